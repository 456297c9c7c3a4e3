/*
 * Ties a source to at most one tracked mixer voice: Play stops the old one before starting the
 * next, and IsPlaying asks that voice, or the real clock when Play got id 0.
 */
#include "platform/audio/audio_source.h"

#include "platform/core/engine.h"

namespace platform {

RS_REGISTER(AudioSource);

void AudioSource::SetVolume(float volume) {
  // The negated test also sends NaN to 0, since NaN > 0 is false.
  volume_ = !(volume > 0.0f) ? 0.0f : volume > 1.0f ? 1.0f : volume;
  if (voice_) Audio::SetVolume(voice_, volume_);
}

void AudioSource::Play() {
  Stop();
  if (clip.Empty()) return;
  voice_ = Audio::Play(clip, volume_);
  playing_ = true;
  silentEnd_ = GetEngine().GetTime().RealtimeSinceStartup() + clip.Length();
}

void AudioSource::Stop() {
  if (voice_) Audio::Stop(voice_);
  voice_ = 0;
  playing_ = false;
}

bool AudioSource::IsPlaying() const {
  if (!playing_) return false;
  if (voice_) return Audio::IsPlaying(voice_);
  return GetEngine().GetTime().RealtimeSinceStartup() < silentEnd_;
}

void AudioSource::PlayOneShot(const AudioClip& oneShot, float volumeScale) const {
  Audio::PlayOneShot(oneShot, volume_ * volumeScale);
}

}  // namespace platform
