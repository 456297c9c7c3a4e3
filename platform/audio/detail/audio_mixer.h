// Mixer of sounds into an interleaved stereo float buffer. Plain code with
// no locking and no SDL, so it can be tested sample by sample; the audio
// backend guards it with the device lock.
//
// Every voice plays one clip at its own volume and pitch (a playback rate,
// read with linear interpolation), once or looped, on one of two buses
// (effects and music, each with a volume of its own). Nothing ever jumps:
// a voice fades in over kStartFrames, fades out over kFadeFrames when it
// is stopped or cut to make room, and volume and bus changes glide over
// kFadeFrames, so no start, stop, cut or change makes a click. After the
// sum a master limiter (instant attack, slow release) keeps every sample
// within kCeiling, so a burst of voices gets quieter instead of clipping.
//
// Room: at most `maxVoices` voices sound at once. A sound may have its own
// limit (`VoiceSettings::limit` voices of the same `sound` key): a new play
// beyond it cuts the oldest of them. A full mixer cuts its oldest voice of
// the lowest priority, if that priority is not above the new voice's;
// otherwise the new play is refused (id 0). Voices being faded out after a
// stop or cut no longer count as sounding.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/audio/audio.h"

namespace platform::detail {

struct VoiceSettings {
  float volume = 1.0f;    // [0, 1]
  float pitch = 1.0f;     // playback rate, clamped to [kMinPitch, kMaxPitch]
  uint32_t sound = 0;     // which sound this is, for `limit`; 0 is none
  int limit = 0;          // voices of this sound at once; 0 is no limit
  int priority = 0;       // a full mixer keeps voices of a higher priority
  bool loop = false;      // plays until stopped, wrapping without a seam
  int bus = 0;            // kEffects or kMusic
  int channels = 2;       // samples a frame: 2 interleaved, 1 heard on both sides
};

class AudioMixer {
 public:
  static constexpr int kEffects = 0;
  static constexpr int kMusic = 1;
  static constexpr int kBuses = 2;
  static constexpr int kStartFrames = 96;  // 2 ms at 48 kHz
  static constexpr int kFadeFrames = 240;  // 5 ms at 48 kHz
  static constexpr float kCeiling = 0.98f;
  static constexpr float kMinPitch = 0.125f;
  static constexpr float kMaxPitch = 8.0f;

  explicit AudioMixer(int maxVoices);

  // Starts a voice on `samples` (interleaved stereo, or one channel when
  // settings.channels is 1) and gives its id
  // (never 0); 0 when there is nothing to play or no room (see above).
  uint64_t Add(std::shared_ptr<const std::vector<float>> samples, const VoiceSettings& settings);
  uint64_t Add(std::shared_ptr<const std::vector<float>> samples, float volume) {
    VoiceSettings s;
    s.volume = volume;
    return Add(std::move(samples), s);
  }
  // Fades the voice out; ids of voices that ended, were cut or never
  // existed are ignored.
  void Stop(uint64_t id);
  void SetVolume(uint64_t id, float volume);  // glides there
  void SetPitch(uint64_t id, float pitch);    // from the next mixed block
  void SetBusVolume(int bus, float volume);   // glides there
  // Sounding: started, and not ended, stopped or cut.
  bool Contains(uint64_t id) const;
  // Fills `frames` stereo frames (2 * frames floats); ended voices go.
  void Mix(float* out, int frames);
  int Voices() const;        // sounding voices
  int StoredVoices() const { return static_cast<int>(voices_.size()); }  // with those fading out
  void Clear() { voices_.clear(); }
  // The first frames of each newly started voice were mixed in the last
  // Mix: how many voices started sounding there (for latency figures).
  int StartedInLastMix() const { return startedInLastMix_; }

 private:
  struct Voice {
    std::shared_ptr<const std::vector<float>> samples;
    uint64_t position = 0; // in frames, 32 bits of fraction
    float pitch = 1.0f;
    float volume = 0.0f;   // current, gliding towards target
    float target = 1.0f;
    float envelope = 0.0f; // fade in and out, 0..1
    bool stopping = false;
    bool started = false;  // mixed at least once
    bool loop = false;
    int bus = 0;
    int priority = 0;
    int limit = 0;
    uint32_t sound = 0;
    uint64_t id = 0;
    int channels = 2;
  };
  Voice* Find(uint64_t id);
  void Cut(Voice& v) { v.stopping = true; }
  // Mixes one voice into out; false when it has ended.
  bool MixVoice(Voice& v, float* out, int frames);

  std::vector<Voice> voices_;  // oldest first
  int maxVoices_;
  uint64_t nextId_ = 1;
  float busVolume_[kBuses] = {1.0f, 1.0f};
  float busTarget_[kBuses] = {1.0f, 1.0f};
  float limiterGain_ = 1.0f;
  int startedInLastMix_ = 0;
};

// A sound as the backends hand it to the mixer.
inline VoiceSettings VoiceFor(const PlayOptions& o) {
  VoiceSettings v;
  v.volume = o.volume;
  v.pitch = o.pitch;
  v.sound = o.sound;
  v.limit = o.limit;
  v.priority = o.priority;
  v.loop = o.loop;
  v.bus = o.music ? AudioMixer::kMusic : AudioMixer::kEffects;
  return v;
}

}  // namespace platform::detail
