// Mixer of one-shot sounds into an interleaved stereo float buffer. Plain
// code with no locking and no SDL, so it can be tested directly; the audio
// backend guards it with the device lock.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

namespace platform::detail {

class AudioMixer {
 public:
  explicit AudioMixer(int maxVoices) : maxVoices_(maxVoices) {}

  // Adds a sound from its start and gives its id (never 0); when full, the
  // oldest sound is dropped. Nothing to play gives 0.
  uint64_t Add(std::shared_ptr<const std::vector<float>> samples, float volume);
  // Ids of sounds that ended, were cut or never existed are ignored.
  void Stop(uint64_t id);
  void SetVolume(uint64_t id, float volume);
  bool Contains(uint64_t id) const;
  // Fills `frames` stereo frames (2 * frames floats), clipped to [-1, 1];
  // finished sounds are removed.
  void Mix(float* out, int frames);
  int Voices() const { return static_cast<int>(voices_.size()); }
  void Clear() { voices_.clear(); }

 private:
  struct Voice {
    std::shared_ptr<const std::vector<float>> samples;
    size_t position = 0;  // next sample index
    float volume = 1.0f;
    uint64_t id = 0;
  };
  Voice* Find(uint64_t id);
  std::vector<Voice> voices_;  // oldest first
  int maxVoices_;
  uint64_t nextId_ = 1;
};

}  // namespace platform::detail
