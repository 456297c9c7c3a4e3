// SoundBoard: which game event plays which sound, at what volume and with
// what variation; data in the play scene. Game code names the event
// ("strike", "coinLand") and the board plays its cue, or nothing when the
// event has none, the player switched sound off or the clip failed to load.
//
// Each cue gives its clip (a path under the content folder, WAV or Ogg
// Vorbis), its volume, a random spread of volume and pitch (so a hundred
// bricks landing do not sound like one machine gun), how many of its
// voices may sound at once (more cut the oldest) and its priority in a full
// mixer. Loops (the ball's rolling) are started once and then steered
// (volume and pitch) by their owner. The music is the cue named by
// `musicEvent`, looped on the music bus from the board's start, and ducked
// (`Duck`) under the loudest moments.
//
// Every sound started is kept in a log (event, time, frame, volume, pitch),
// the same with or without an audio device, so a headless run can be
// checked against what it played; `--sound-log FILE` writes it at the end.
// Variation draws on the board's own generator, seeded from the engine's
// seed: sounds never change the game's shared random sequence.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "havrik/core/singleton_mono.h"
#include "platform/audio/audio.h"

namespace game {

struct SoundCue {
  std::string event;
  std::string clip;        // under the content folder
  float volume = 1.0f;     // 0..1
  float volumeJitter = 0;  // each play's volume scaled by 1 ± up to this
  float pitchJitter = 0;   // each play's pitch scaled by 1 ± up to this
  int32_t voices = 0;      // of this cue at once; 0 is no limit
  int32_t priority = 0;
  bool loop = false;

  void VisitFields(platform::FieldVisitor& v) {
    v.Field("event", event);
    v.Field("clip", clip);
    v.Field("volume", volume);
    v.Field("volumeJitter", volumeJitter);
    v.Field("pitchJitter", pitchJitter);
    v.Field("voices", voices);
    v.Field("priority", priority);
    v.Field("loop", loop);
  }
};

struct SoundLogEntry {
  std::string event;
  double time = 0;  // the engine's real time since start, seconds
  int64_t frame = 0;
  float volume = 0;
  float pitch = 0;
};

class SoundBoard : public havrik::SingletonMono<SoundBoard> {
  RS_OBJECT(SoundBoard, havrik::SingletonMono<SoundBoard>)

 public:
  std::vector<SoundCue> cues;
  std::string musicEvent = "music";
  float duckVolume = 0.35f;   // the music's share while ducked
  float duckSeconds = 1.2f;   // held that low, then back over duckRelease
  float duckRelease = 0.8f;

  void VisitFields(platform::FieldVisitor& v) override {
    Super::VisitFields(v);
    v.Field("cues", cues);
    v.Field("musicEvent", musicEvent);
    v.Field("duckVolume", duckVolume);
    v.Field("duckSeconds", duckSeconds);
    v.Field("duckRelease", duckRelease);
  }

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  // Plays the event's cue through this engine's board; the voice (0 when
  // nothing sounds or no device plays it). `volume` and `pitch` scale the
  // cue's own.
  static platform::Audio::VoiceId Play(const std::string& event, float volume = 1.0f, float pitch = 1.0f);
  // A loop's volume and pitch, as scales of its cue's own.
  static void Steer(platform::Audio::VoiceId voice, const std::string& event, float volume, float pitch);
  static void Stop(platform::Audio::VoiceId voice);
  static void Duck();
  // A clip path stays inside the content folder: relative, no "." or ".."
  // parts, no backslashes.
  static bool ClipPathIsSafe(const std::string& path);

  // The player's switches changed (GameSettings): music starts or stops.
  void ApplySettings();
  bool MusicPlaying() const { return musicVoice_ != 0 || musicOn_; }
  const std::vector<SoundLogEntry>& Log() const { return log_; }
  // The log as text, one "time frame event volume pitch" line per sound.
  std::string LogText() const;
  const SoundCue* Find(const std::string& event) const;
  // Where every board of the process also appends its entries (the run's
  // log, across scene reloads); null: nowhere. Bounded by kRunLogLimit.
  static void SetRunLog(std::vector<SoundLogEntry>* log);
  static constexpr size_t kRunLogLimit = 1000000;
  static std::string Text(const std::vector<SoundLogEntry>& log);

 private:
  platform::Audio::VoiceId PlayCue(const std::string& event, float volume, float pitch);
  float Jitter(float spread);
  void StartMusic();
  void StopMusic();

  std::string Where(size_t cue) const;  // "SoundBoard on ...: cues[i] (...): field \"clip\": "
  void LoadClip(size_t cue);           // decodes (or takes from the kept clips) and logs a failure
  void LoadNextPending();

  std::vector<platform::AudioClip> clips_;  // one per cue
  std::vector<bool> pending_;               // per cue: still to decode
  size_t waiting_ = 0;                      // cues still to decode
  int updates_ = 0;                         // frames since the board woke, up to the first decode
  std::vector<SoundLogEntry> log_;
  uint32_t random_ = 1;
  platform::Audio::VoiceId musicVoice_ = 0;
  bool musicOn_ = false;  // started (a silent machine has no voice, but the music still "plays")
  double duckUntil_ = -1;
  bool begun_ = false;
  long startsFrame_ = -1;
  std::vector<int> starts_;  // per cue, this frame
};

}  // namespace game
