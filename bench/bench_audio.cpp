// Audio figures:
//   mix_ms_per_frame:  the mixer's cost for 1/60 s of audio (800 frames)
//                      with 32 voices sounding, at the clips' own pitch and
//                      all pitched                         (target <= 0.05 ms)
//   latency_ms:        from a play request to the end of the device callback
//                      that first carried it (its first samples handed to
//                      the device), SDL's dummy device, mean and max over
//                      plays at odd moments                (target <= 30 ms)
//   sounds_kb:         what the shipped sounds and music add to the page's
//                      download (Ogg Vorbis, sent as they are: compression
//                      gains nothing on them)            (target <= 400 KB)
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/audio/detail/audio_mixer.h"

using platform::detail::AudioMixer;
using platform::detail::VoiceSettings;

namespace {

std::shared_ptr<const std::vector<float>> Noise(int frames, unsigned seed) {
  std::vector<float> s(static_cast<size_t>(frames) * 2);
  for (float& v : s) {
    seed = seed * 1664525u + 1013904223u;
    v = static_cast<float>(seed >> 8) / 16777216.0f * 0.2f - 0.1f;
  }
  return std::make_shared<const std::vector<float>>(std::move(s));
}

void MixVoices(benchmark::State& state, bool pitched) {
  AudioMixer mixer(32);
  for (int i = 0; i < 32; ++i) {
    VoiceSettings s;
    s.loop = true;  // so the voices never run out while timed
    s.pitch = pitched ? 0.8f + 0.013f * static_cast<float>(i) : 1.0f;
    s.volume = 0.5f;
    mixer.Add(Noise(48000 + 17 * i, 7u + static_cast<unsigned>(i)), s);
  }
  std::vector<float> out(800 * 2);
  double ms = 0;
  for (auto _ : state) {
    const auto a = std::chrono::steady_clock::now();
    mixer.Mix(out.data(), 800);
    benchmark::DoNotOptimize(out.data());
    ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - a).count();
  }
  if (mixer.Voices() != 32) state.SkipWithError("voices were lost");
  state.counters["mix_ms_per_frame"] = benchmark::Counter(ms, benchmark::Counter::kAvgIterations);
}

void BM_Mix32Voices(benchmark::State& state) { MixVoices(state, false); }
void BM_Mix32VoicesPitched(benchmark::State& state) { MixVoices(state, true); }
BENCHMARK(BM_Mix32Voices)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Mix32VoicesPitched)->Unit(benchmark::kMicrosecond);

void BM_PlayLatency(benchmark::State& state) {
  ::setenv("SDL_AUDIODRIVER", ::getenv("SDL_AUDIODRIVER") ? ::getenv("SDL_AUDIODRIVER") : "dummy", 1);
  const platform::AudioClip clip = platform::AudioClip::FromSamples(std::vector<float>(4800 * 2, 0.1f));
  std::vector<double> figures;
  for (auto _ : state) {
    figures.clear();
    for (int i = 0; i < 40; ++i) {
      const double before = platform::Audio::LastStartLatency();
      if (platform::Audio::Play(clip, 0.5f) == 0) {
        state.SkipWithError("no audio device");
        return;
      }
      // Wait for the callback to carry it, then rest an odd while so the
      // next play lands somewhere else in the device's block.
      const auto start = std::chrono::steady_clock::now();
      while (platform::Audio::LastStartLatency() == before &&
             std::chrono::steady_clock::now() - start < std::chrono::milliseconds(500))
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      figures.push_back(platform::Audio::LastStartLatency() * 1e3);
      std::this_thread::sleep_for(std::chrono::microseconds(3700 + 1300 * (i % 7)));
    }
  }
  double sum = 0;
  for (double f : figures) sum += f;
  state.counters["latency_ms_mean"] = sum / static_cast<double>(std::max<size_t>(figures.size(), 1));
  state.counters["latency_ms_max"] = figures.empty() ? 0 : *std::max_element(figures.begin(), figures.end());
  platform::Audio::Shutdown();
}
BENCHMARK(BM_PlayLatency)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_SoundsDownload(benchmark::State& state) {
  double bytes = 0, files = 0;
  for (auto _ : state) {
    bytes = files = 0;
    for (const auto& f : std::filesystem::directory_iterator(std::string(RS_SOURCE_DIR) + "/content/sounds")) {
      bytes += static_cast<double>(f.file_size());
      ++files;
    }
  }
  state.counters["sounds_kb"] = bytes / 1024;
  state.counters["files"] = files;
}
BENCHMARK(BM_SoundsDownload)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
