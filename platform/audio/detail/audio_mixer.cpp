// Additive mixing with a hard clip: one-shots are short and few, so no
// limiter or resampling happens here (clips arrive in the mixing format).
#include "platform/audio/detail/audio_mixer.h"

#include <algorithm>

namespace platform::detail {

uint64_t AudioMixer::Add(std::shared_ptr<const std::vector<float>> samples, float volume) {
  if (!samples || samples->empty() || maxVoices_ <= 0) return 0;
  if (static_cast<int>(voices_.size()) >= maxVoices_) voices_.erase(voices_.begin());
  const uint64_t id = nextId_++;
  voices_.push_back(Voice{std::move(samples), 0, volume, id});
  return id;
}

AudioMixer::Voice* AudioMixer::Find(uint64_t id) {
  for (Voice& v : voices_)
    if (v.id == id) return &v;
  return nullptr;
}

void AudioMixer::Stop(uint64_t id) {
  std::erase_if(voices_, [id](const Voice& v) { return v.id == id; });
}

void AudioMixer::SetVolume(uint64_t id, float volume) {
  if (Voice* v = Find(id)) v->volume = volume;
}

bool AudioMixer::Contains(uint64_t id) const {
  return std::any_of(voices_.begin(), voices_.end(), [id](const Voice& v) { return v.id == id; });
}

void AudioMixer::Mix(float* out, int frames) {
  const size_t count = static_cast<size_t>(std::max(frames, 0)) * 2;
  std::fill(out, out + count, 0.0f);
  for (Voice& v : voices_) {
    const std::vector<float>& s = *v.samples;
    const size_t n = std::min(count, s.size() - v.position);
    for (size_t i = 0; i < n; ++i) out[i] += s[v.position + i] * v.volume;
    v.position += n;
  }
  for (size_t i = 0; i < count; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
  voices_.erase(std::remove_if(voices_.begin(), voices_.end(),
                               [](const Voice& v) { return v.position >= v.samples->size(); }),
                voices_.end());
}

}  // namespace platform::detail
