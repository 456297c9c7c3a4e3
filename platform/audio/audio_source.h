// AudioSource: a component that plays one clip at a volume and controls
// that sound: Play (restarts), Stop, IsPlaying, a live volume. Its sound
// stops when the source is disabled or destroyed. PlayOneShot fires extra
// sounds through the same mixer that the source does not track or stop.
//
// Without an audio device nothing is heard, but IsPlaying still follows the
// clip's length on the engine's real clock, so game code waiting for a
// sound to end behaves the same on a silent machine.
#pragma once
#include "platform/audio/audio.h"
#include "platform/object/component.h"

namespace platform {

class AudioSource : public Component {
  RS_OBJECT(AudioSource, Component)

 public:
  AudioClip clip;

  void VisitFields(FieldVisitor& v) override {
    Super::VisitFields(v);
    v.Field("volume", volume_);
  }

  float Volume() const { return volume_; }
  // Clamped to [0, 1]; a playing sound changes at once.
  void SetVolume(float volume);

  void Play();
  void Stop();
  bool IsPlaying() const;
  void PlayOneShot(const AudioClip& oneShot, float volumeScale = 1.0f) const;

  void OnDisable() override { Stop(); }

 private:
  float volume_ = 1.0f;
  bool playing_ = false;
  Audio::VoiceId voice_ = 0;
  double silentEnd_ = 0;  // real time the clip ends when no device plays it
};

}  // namespace platform
