// Additive mixing with a hard clip: one-shots are short and few, so no
// limiter or resampling happens here (clips arrive in the mixing format).
#include "platform/detail/audio_mixer.h"

#include <algorithm>

namespace platform::detail {

void AudioMixer::Add(std::shared_ptr<const std::vector<float>> samples, float volume) {
  if (!samples || samples->empty() || maxVoices_ <= 0) return;
  if (static_cast<int>(voices_.size()) >= maxVoices_) voices_.erase(voices_.begin());
  voices_.push_back(Voice{std::move(samples), 0, volume});
}

void AudioMixer::Mix(float* out, int frames) {
  const size_t count = static_cast<size_t>(std::max(frames, 0)) * 2;
  std::fill(out, out + count, 0.0f);
  for (Voice& v : voices_) {
    const std::vector<float>& s = *v.samples;
    // Positions count floats, not frames, and never pass the end, so the subtraction can't wrap. A
    // request for 100 frames wants 200 floats; a voice with 50 left adds 50 and leaves the rest as
    // it was.
    const size_t n = std::min(count, s.size() - v.position);
    for (size_t i = 0; i < n; ++i) out[i] += s[v.position + i] * v.volume;
    v.position += n;
  }
  // Clipped only after summing: 0.8 and 0.6 make 1.4, which becomes 1.0.
  for (size_t i = 0; i < count; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
  voices_.erase(std::remove_if(voices_.begin(), voices_.end(),
                               [](const Voice& v) { return v.position >= v.samples->size(); }),
                voices_.end());
}

}  // namespace platform::detail
