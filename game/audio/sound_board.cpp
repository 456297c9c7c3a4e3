#include "game/audio/sound_board.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>

#include "game/flow/existing_service.h"
#include "game/persistence/game_settings.h"
#include "platform/core/engine.h"
#include "platform/base/log.h"

namespace game {

RS_REGISTER(SoundBoard);

namespace {

// Decoded clips kept across scene loads, by file: the play scene wakes again
// after every boss level, and decoding every sound anew took most of that
// frame (about 23 ms). A file changed since (size or time) is read again.
struct CachedClip {
  std::uintmax_t size = 0;
  std::filesystem::file_time_type time;
  platform::AudioClip clip;
};

std::map<std::string, CachedClip>& Cache() {
  static std::map<std::string, CachedClip> cache;
  return cache;
}

// The clip decoded before from `path`, when the file is unchanged since.
bool TakeCached(const std::string& path, platform::AudioClip& clip) {
  std::error_code ec1, ec2;
  const std::uintmax_t size = std::filesystem::file_size(path, ec1);
  const std::filesystem::file_time_type time = std::filesystem::last_write_time(path, ec2);
  auto it = Cache().find(path);
  if (ec1 || ec2 || it == Cache().end() || it->second.size != size || it->second.time != time) return false;
  clip = it->second.clip;
  return true;
}

platform::AudioClip LoadCached(const std::string& path) {
  std::map<std::string, CachedClip>& cache = Cache();
  std::error_code ec1, ec2;
  const std::uintmax_t size = std::filesystem::file_size(path, ec1);
  const std::filesystem::file_time_type time = std::filesystem::last_write_time(path, ec2);
  if (ec1 || ec2) return platform::AudioClip::Load(path);  // reports the error with the path
  auto it = cache.find(path);
  if (it != cache.end() && it->second.size == size && it->second.time == time) return it->second.clip;
  platform::AudioClip clip = platform::AudioClip::Load(path);
  if (clip.Empty()) {
    cache.erase(path);
    return clip;
  }
  cache[path] = CachedClip{size, time, clip};
  return clip;
}

}  // namespace

bool SoundBoard::ClipPathIsSafe(const std::string& path) {
  if (path.empty() || path[0] == '/' || path.find('\\') != std::string::npos) return false;
  size_t at = 0;
  while (at <= path.size()) {
    const size_t end = std::min(path.find('/', at), path.size());
    const std::string part = path.substr(at, end - at);
    if (part.empty() || part == "." || part == "..") return false;
    at = end + 1;
  }
  return true;
}

namespace {

float Clamp(float v, float lo, float hi) { return !(v >= lo) ? lo : v > hi ? hi : v; }

std::vector<SoundLogEntry>* runLog = nullptr;

}  // namespace

void SoundBoard::Awake() {
  random_ = GetEngine().Config().seed * 2654435761u + 12345u;
  if (random_ == 0) random_ = 1;
  clips_.assign(cues.size(), platform::AudioClip());
  pending_.assign(cues.size(), false);
  waiting_ = 0;
  updates_ = 0;
  const std::string root = GetEngine().Config().contentRoot;
  for (size_t i = 0; i < cues.size(); ++i) {
    if (!ClipPathIsSafe(cues[i].clip)) {
      platform::Log::Error(Where(i) + "\"" + cues[i].clip + "\" is not a path under the content folder");
      continue;
    }
    // Decoding every sound here was a fifth of the start-up to the menu:
    // the music (heard from the first frame) and clips decoded before are
    // made now, the others one a frame from the second frame on, or at once
    // when one is played first. A file that is not there is reported now.
    const std::string path = root + "/" + cues[i].clip;
    std::error_code ec;
    if (TakeCached(path, clips_[i])) continue;
    if (cues[i].event == musicEvent || !std::filesystem::is_regular_file(path, ec)) {
      LoadClip(i);
    } else {
      pending_[i] = true;
      ++waiting_;
    }
  }
  GameSettings::Apply(GetEngine());
}

std::string SoundBoard::Where(size_t i) const {
  return "SoundBoard on \"" + Object().Name() + "\": cues[" + std::to_string(i) + "] (\"" + cues[i].event +
         "\"): field \"clip\": ";
}

void SoundBoard::LoadClip(size_t i) {
  if (i < pending_.size() && pending_[i]) {
    pending_[i] = false;
    --waiting_;
  }
  // A damaged or missing clip is one error: the loader's, which names the
  // file and the fault; this cue only adds its own when the loader was silent.
  const int errorsBefore = platform::Log::ErrorCount();
  clips_[i] = LoadCached(GetEngine().Config().contentRoot + "/" + cues[i].clip);
  if (clips_[i].Empty() && platform::Log::ErrorCount() == errorsBefore)
    platform::Log::Error(Where(i) + "the sound \"" + cues[i].clip + "\" did not load");
}

void SoundBoard::LoadNextPending() {
  for (size_t i = 0; waiting_ > 0 && i < pending_.size(); ++i)
    if (pending_[i]) {
      LoadClip(i);
      return;
    }
}

void SoundBoard::Start() {
  begun_ = true;
  ApplySettings();
}

void SoundBoard::OnDestroy() {
  StopMusic();
}

const SoundCue* SoundBoard::Find(const std::string& event) const {
  for (const SoundCue& c : cues)
    if (c.event == event) return &c;
  return nullptr;
}

float SoundBoard::Jitter(float spread) {
  random_ ^= random_ << 13;
  random_ ^= random_ >> 17;
  random_ ^= random_ << 5;
  const float unit = static_cast<float>(random_ >> 8) / 8388608.0f - 1.0f;  // -1..1
  return 1.0f + Clamp(spread, 0.0f, 0.9f) * unit;
}

platform::Audio::VoiceId SoundBoard::PlayCue(const std::string& event, float volume, float pitch) {
  if (!GameSettings::Get(GetEngine(), GameSettings::Switch::Sound)) return 0;
  size_t index = cues.size();
  for (size_t i = 0; i < cues.size(); ++i)
    if (cues[i].event == event) index = i;
  if (index < pending_.size() && pending_[index]) LoadClip(index);
  if (index == cues.size() || index >= clips_.size() || clips_[index].Empty()) return 0;
  const SoundCue& cue = cues[index];
  // A cue starts at most `voices` times in one frame: a strike knocks out a
  // hundred bricks at once, and all but the last few would be cut unheard.
  const platform::Time& t = GetEngine().GetTime();
  if (startsFrame_ != t.FrameCount()) {
    startsFrame_ = t.FrameCount();
    starts_.assign(cues.size(), 0);
  }
  if (starts_.size() != cues.size()) starts_.assign(cues.size(), 0);
  if (cue.voices > 0 && starts_[index] >= cue.voices) return 0;
  ++starts_[index];
  platform::PlayOptions o;
  o.volume = Clamp(cue.volume * volume * Jitter(cue.volumeJitter), 0.0f, 1.0f);
  o.pitch = Clamp(pitch * Jitter(cue.pitchJitter), 0.125f, 8.0f);
  o.sound = static_cast<uint32_t>(index + 1);
  o.limit = std::max(0, cue.voices);
  o.priority = cue.priority;
  o.loop = cue.loop;
  o.music = event == musicEvent;
  log_.push_back({event, t.RealtimeSinceStartup(), t.FrameCount(), o.volume, o.pitch});
  if (log_.size() > kRunLogLimit) log_.erase(log_.begin(), log_.begin() + static_cast<std::ptrdiff_t>(kRunLogLimit / 2));
  if (runLog && runLog->size() < kRunLogLimit) runLog->push_back(log_.back());
  return platform::Audio::Play(clips_[index], o);
}

platform::Audio::VoiceId SoundBoard::Play(const std::string& event, float volume, float pitch) {
  SoundBoard* board = ExistingService<SoundBoard>();
  return board ? board->PlayCue(event, volume, pitch) : 0;
}

void SoundBoard::Steer(platform::Audio::VoiceId voice, const std::string& event, float volume, float pitch) {
  if (voice == 0) return;
  SoundBoard* board = ExistingService<SoundBoard>();
  const SoundCue* cue = board ? board->Find(event) : nullptr;
  const float base = cue ? cue->volume : 1.0f;
  platform::Audio::SetVolume(voice, Clamp(base * volume, 0.0f, 1.0f));
  platform::Audio::SetPitch(voice, pitch);
}

void SoundBoard::Stop(platform::Audio::VoiceId voice) {
  if (voice != 0) platform::Audio::Stop(voice);
}

void SoundBoard::Duck() {
  SoundBoard* board = ExistingService<SoundBoard>();
  if (!board || !board->musicOn_) return;
  const SoundCue* cue = board->Find(board->musicEvent);
  if (board->musicVoice_ && cue) platform::Audio::SetVolume(board->musicVoice_, cue->volume * board->duckVolume);
  board->duckUntil_ = board->GetEngine().GetTime().RealtimeSinceStartup() + board->duckSeconds;
}

void SoundBoard::Update() {
  // Not in the scene's first frame, which wakes every object and builds the
  // first level: the heaviest frame of a start.
  if (waiting_ > 0 && updates_++ > 0) LoadNextPending();
  // A page's audio starts only with the player's first touch: the music
  // the board started before then (logged, unheard) begins once it can.
  if (musicOn_ && musicVoice_ == 0 && platform::Audio::DeviceOpen()) {
    const SoundCue* cue = Find(musicEvent);
    for (size_t i = 0; cue && i < cues.size(); ++i)
      if (&cues[i] == cue && i < clips_.size() && !clips_[i].Empty()) {
        platform::PlayOptions o;
        o.volume = cue->volume;
        o.sound = static_cast<uint32_t>(i + 1);
        o.limit = 1;
        o.priority = cue->priority;
        o.loop = true;
        o.music = true;
        musicVoice_ = platform::Audio::Play(clips_[i], o);
        if (musicVoice_ == 0) break;
      }
  }
  if (duckUntil_ < 0 || !musicVoice_) return;
  const SoundCue* cue = Find(musicEvent);
  if (!cue) return;
  // Back up in a straight line over duckRelease once the hold is over.
  const double now = GetEngine().GetTime().RealtimeSinceStartup();
  const float back = duckRelease > 0 ? static_cast<float>((now - duckUntil_) / duckRelease) : 1.0f;
  if (back <= 0) return;
  const float share = duckVolume + (1.0f - duckVolume) * std::min(back, 1.0f);
  platform::Audio::SetVolume(musicVoice_, cue->volume * share);
  if (back >= 1) duckUntil_ = -1;
}

void SoundBoard::StartMusic() {
  if (musicOn_ || !Find(musicEvent)) return;
  musicOn_ = true;
  musicVoice_ = PlayCue(musicEvent, 1.0f, 1.0f);
}

void SoundBoard::StopMusic() {
  if (musicVoice_) platform::Audio::Stop(musicVoice_);
  musicVoice_ = 0;
  musicOn_ = false;
}

void SoundBoard::ApplySettings() {
  // Only once the board has started: its Awake applies the switches before
  // the scene's first frame, and the music waits for that frame.
  if (!begun_) return;
  const bool sound = GameSettings::Get(GetEngine(), GameSettings::Switch::Sound);
  const bool music = GameSettings::Get(GetEngine(), GameSettings::Switch::Music);
  if (sound && music) StartMusic();
  else StopMusic();
}

void SoundBoard::SetRunLog(std::vector<SoundLogEntry>* log) { runLog = log; }

std::string SoundBoard::LogText() const { return Text(log_); }

std::string SoundBoard::Text(const std::vector<SoundLogEntry>& log) {
  std::string text;
  char line[256];
  for (const SoundLogEntry& e : log) {
    std::snprintf(line, sizeof line, "%.4f %lld %s %.3f %.3f\n", e.time, static_cast<long long>(e.frame),
                  e.event.c_str(), e.volume, e.pitch);
    text += line;
  }
  return text;
}

}  // namespace game
