// Gains change in straight lines over chunks of kChunk frames: each voice's
// gain (volume x envelope x bus) is worked out at the chunk's two ends and
// stepped linearly between them, which keeps the inner loops to one
// multiply-add per sample and every change free of steps.
#include "platform/audio/detail/audio_mixer.h"

#include <algorithm>
#include <cmath>

namespace platform::detail {
namespace {

constexpr int kChunk = 64;
constexpr int kMaxChunks = 128;  // one Mix pass; longer requests are split
// About 80 ms back to full gain after the limiter pulled it down.
constexpr float kRelease = 1.0f / (0.08f * 48000.0f);

float Clamp01(float v) { return !(v > 0.0f) ? 0.0f : v > 1.0f ? 1.0f : v; }
float ClampPitch(float p) {
  if (!(p > AudioMixer::kMinPitch)) return AudioMixer::kMinPitch;  // also NaN
  return p > AudioMixer::kMaxPitch ? AudioMixer::kMaxPitch : p;
}
float Toward(float from, float to, float step) {
  return from < to ? std::min(to, from + step) : std::max(to, from - step);
}

}  // namespace

AudioMixer::AudioMixer(int maxVoices) : maxVoices_(std::max(maxVoices, 0)) {
  // Voices fading out keep their place for a few milliseconds beyond the
  // sounding ones; reserving both keeps Add from allocating under the lock.
  voices_.reserve(static_cast<size_t>(maxVoices_) * 2 + 1);
}

AudioMixer::Voice* AudioMixer::Find(uint64_t id) {
  for (Voice& v : voices_)
    if (v.id == id && !v.stopping) return &v;
  return nullptr;
}

int AudioMixer::Voices() const {
  return static_cast<int>(std::count_if(voices_.begin(), voices_.end(), [](const Voice& v) { return !v.stopping; }));
}

uint64_t AudioMixer::Add(std::shared_ptr<const std::vector<float>> samples, const VoiceSettings& settings) {
  if (!samples || samples->size() < (settings.channels == 1 ? 1u : 2u) || maxVoices_ <= 0) return 0;
  // Its own limit first: the oldest voice of the same sound makes room.
  if (settings.sound != 0 && settings.limit > 0) {
    int same = 0;
    for (const Voice& v : voices_) same += !v.stopping && v.sound == settings.sound;
    for (Voice& v : voices_) {
      if (same < settings.limit) break;
      if (!v.stopping && v.sound == settings.sound) {
        Cut(v);
        --same;
      }
    }
  }
  if (Voices() >= maxVoices_) {
    Voice* victim = nullptr;
    for (Voice& v : voices_)
      if (!v.stopping && (!victim || v.priority < victim->priority)) victim = &v;
    if (!victim || victim->priority > settings.priority) return 0;
    Cut(*victim);
  }
  // Fading voices beyond the reserve are dropped at once, oldest first; only
  // a flood of plays within a few milliseconds gets here.
  while (voices_.size() >= voices_.capacity()) {
    auto fading = std::find_if(voices_.begin(), voices_.end(), [](const Voice& v) { return v.stopping; });
    if (fading == voices_.end()) break;
    voices_.erase(fading);
  }
  Voice v;
  v.samples = std::move(samples);
  v.pitch = ClampPitch(settings.pitch);
  v.target = v.volume = Clamp01(settings.volume);
  v.loop = settings.loop;
  v.bus = std::clamp(settings.bus, 0, kBuses - 1);
  v.priority = settings.priority;
  v.limit = settings.limit;
  v.sound = settings.sound;
  v.channels = settings.channels == 1 ? 1 : 2;
  v.id = nextId_++;
  voices_.push_back(std::move(v));
  return voices_.back().id;
}

void AudioMixer::Stop(uint64_t id) {
  if (Voice* v = Find(id)) Cut(*v);
}

void AudioMixer::SetVolume(uint64_t id, float volume) {
  if (Voice* v = Find(id)) v->target = Clamp01(volume);
}

void AudioMixer::SetPitch(uint64_t id, float pitch) {
  if (Voice* v = Find(id)) v->pitch = ClampPitch(pitch);
}

void AudioMixer::SetBusVolume(int bus, float volume) {
  if (bus >= 0 && bus < kBuses) busTarget_[bus] = Clamp01(volume);
}

bool AudioMixer::Contains(uint64_t id) const {
  return std::any_of(voices_.begin(), voices_.end(), [id](const Voice& v) { return v.id == id && !v.stopping; });
}

bool AudioMixer::MixVoice(Voice& v, float* out, int frames) {
  const float* s = v.samples->data();
  // A frame is `c` samples; its right side is sample `r` of it (the left
  // one again for a single channel).
  const size_t c = static_cast<size_t>(v.channels), r = c - 1;
  const size_t total = v.samples->size() / c;
  // Bus volume at each chunk boundary, as Mix glides it.
  float bus = busVolume_[v.bus];
  const float busTo = busTarget_[v.bus];
  for (int at = 0; at < frames; at += kChunk) {
    const int n = std::min(kChunk, frames - at);
    const float step = static_cast<float>(n) / kFadeFrames;
    const float g0 = v.volume * v.envelope * bus;
    v.volume = Toward(v.volume, v.target, step);
    v.envelope = v.stopping ? std::max(0.0f, v.envelope - step)
                            : std::min(1.0f, v.envelope + static_cast<float>(n) / kStartFrames);
    bus = Toward(bus, busTo, step);
    const float g1 = v.volume * v.envelope * bus;
    const float dg = (g1 - g0) / static_cast<float>(n);
    float* o = out + 2 * at;
    float g = g0;
    // Positions in frames with 32 bits of fraction: steps add exactly, so
    // the frames left before the clip's end are known up front.
    const uint64_t end = static_cast<uint64_t>(total) << 32;
    const uint64_t rate = static_cast<uint64_t>(std::llround(static_cast<double>(v.pitch) * 4294967296.0));
    uint64_t pos = v.position;
    int i = 0;
    if (rate == (uint64_t{1} << 32) && (pos & 0xffffffffu) == 0) {
      // Whole frames at the clip's own rate: a plain scaled copy.
      while (i < n) {
        const size_t p = static_cast<size_t>(pos >> 32);
        const int run = static_cast<int>(std::min<size_t>(static_cast<size_t>(n - i), total - p));
        const float* src = s + c * p;
        float* dst = o + 2 * i;
        for (int k = 0; k < run; ++k, g += dg) {
          dst[2 * k] += src[c * k] * g;
          dst[2 * k + 1] += src[c * k + r] * g;
        }
        i += run;
        pos += static_cast<uint64_t>(run) << 32;
        if (pos >= end) {
          if (!v.loop) return false;
          pos = 0;
        }
      }
    } else {
      const uint64_t last = end - (uint64_t{1} << 32);  // from here on the next frame is past the end
      while (i < n) {
        // Frames whose both neighbours lie inside the clip, unchecked.
        const int safe = pos < last ? static_cast<int>(std::min<uint64_t>(static_cast<uint64_t>(n - i),
                                                                          (last - pos + rate - 1) / rate))
                                    : 0;
        for (int k = 0; k < safe; ++k, ++i, g += dg, pos += rate) {
          const size_t i0 = static_cast<size_t>(pos >> 32);
          const float frac = static_cast<float>(static_cast<uint32_t>(pos)) * (1.0f / 4294967296.0f);
          const float* f = s + c * i0;
          o[2 * i] += (f[0] + (f[c] - f[0]) * frac) * g;
          o[2 * i + 1] += (f[r] + (f[c + r] - f[r]) * frac) * g;
        }
        if (i >= n) break;
        if (pos >= end) {  // the last step of the run went past the end
          if (!v.loop) return false;
          pos %= end;
          continue;
        }
        // The last frame: its right neighbour is the first (a loop) or silence.
        const size_t i0 = static_cast<size_t>(pos >> 32);
        const float frac = static_cast<float>(static_cast<uint32_t>(pos)) * (1.0f / 4294967296.0f);
        const float l1 = v.loop ? s[0] : 0.0f, r1 = v.loop ? s[r] : 0.0f;
        o[2 * i] += (s[c * i0] + (l1 - s[c * i0]) * frac) * g;
        o[2 * i + 1] += (s[c * i0 + r] + (r1 - s[c * i0 + r]) * frac) * g;
        ++i;
        g += dg;
        pos += rate;
        if (pos >= end) {
          if (!v.loop) return false;
          pos %= end;  // a clip may be shorter than one step
        }
      }
    }
    v.position = pos;
    if (v.stopping && v.envelope <= 0.0f) return false;
  }
  return true;
}

void AudioMixer::Mix(float* out, int frames) {
  frames = std::max(frames, 0);
  std::fill(out, out + static_cast<size_t>(frames) * 2, 0.0f);
  startedInLastMix_ = 0;
  for (int at = 0; at < frames; at += kChunk * kMaxChunks) {
    const int n = std::min(kChunk * kMaxChunks, frames - at);
    float* o = out + 2 * static_cast<size_t>(at);
    for (Voice& v : voices_) {
      if (!v.started) {
        v.started = true;
        ++startedInLastMix_;
      }
      if (!MixVoice(v, o, n)) v.samples.reset();
    }
    std::erase_if(voices_, [](const Voice& v) { return !v.samples; });
    for (int b = 0; b < kBuses; ++b) {
      const int chunks = (n + kChunk - 1) / kChunk;
      for (int c = 0; c < chunks; ++c) {
        const int len = std::min(kChunk, n - c * kChunk);
        busVolume_[b] = Toward(busVolume_[b], busTarget_[b], static_cast<float>(len) / kFadeFrames);
      }
    }
    // The limiter: the gain drops at once to what keeps this frame within
    // the ceiling and climbs back slowly.
    float g = limiterGain_;
    for (int i = 0; i < n; ++i) {
      const float peak = std::max(std::fabs(o[2 * i]), std::fabs(o[2 * i + 1]));
      if (peak * g > kCeiling) g = kCeiling / peak;
      o[2 * i] *= g;
      o[2 * i + 1] *= g;
      g += (1.0f - g) * kRelease;
    }
    limiterGain_ = g;
  }
}

}  // namespace platform::detail
