/*
 * Turns an Ogg Vorbis file held in memory into samples the mixer can add directly. DecodeOgg
 * checks size and format, collects blocks at the stream's own rate, replaces or clamps bad values,
 * then hands the whole buffer to ToMixingFormat for resampling. Each failure returns false with a
 * reason and leaves the output empty.
 */
#include "platform/audio/detail/audio_decode.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

#define STB_VORBIS_NO_STDIO
#define STB_VORBIS_NO_PUSHDATA_API
#define STB_VORBIS_MAX_CHANNELS 2
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wunused-value"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include "platform/audio/detail/stb_vorbis.h"
#pragma GCC diagnostic pop

namespace platform::detail {

namespace {
constexpr int kRate = 48000;
}  // namespace

std::vector<float> ToMixingFormat(const float* samples, size_t frames, int channels, int rate) {
  std::vector<float> out;
  if (!samples || frames == 0 || channels < 1 || channels > 2 || rate <= 0) return out;
  auto at = [&](size_t f, int side) { return samples[f * channels + (channels == 2 ? side : 0)]; };
  if (rate == kRate) {
    out.resize(frames * 2);
    for (size_t f = 0; f < frames; ++f) {
      out[2 * f] = at(f, 0);
      out[2 * f + 1] = at(f, 1);
    }
    return out;
  }
  const size_t outFrames = static_cast<size_t>(std::llround(static_cast<double>(frames) * kRate / rate));
  out.resize(outFrames * 2);
  const double step = static_cast<double>(rate) / kRate;
  for (size_t f = 0; f < outFrames; ++f) {
    const double pos = static_cast<double>(f) * step;
    // Both indices stop at the last frame, so the tail holds it instead of reading past the input:
    // 3 frames at 22050 Hz make 7, and output frame 6 sits at 2.756, where i0 and i1 are both 2.
    const size_t i0 = std::min(static_cast<size_t>(pos), frames - 1);
    const size_t i1 = std::min(i0 + 1, frames - 1);
    const float t = static_cast<float>(pos - static_cast<double>(i0));
    for (int side = 0; side < 2; ++side)
      out[2 * f + side] = at(i0, side) + (at(i1, side) - at(i0, side)) * t;
  }
  return out;
}

bool DecodeOgg(const std::vector<uint8_t>& bytes, std::vector<float>& out, std::string& error, double maxSeconds) {
  out.clear();
  // The decoder takes the length as an int, so a larger size must be refused before the cast.
  if (bytes.empty() || bytes.size() > static_cast<size_t>(std::numeric_limits<int>::max())) {
    error = bytes.empty() ? "the file is empty" : "the file is too large";
    return false;
  }
  int status = 0;
  stb_vorbis* v = stb_vorbis_open_memory(bytes.data(), static_cast<int>(bytes.size()), &status, nullptr);
  if (!v) {
    error = "not an Ogg Vorbis stream (decoder error " + std::to_string(status) + ")";
    return false;
  }
  // A copy, so channels and rate can still be read after the decoder is closed.
  const stb_vorbis_info info = stb_vorbis_get_info(v);
  if (info.channels < 1 || info.channels > 2 || info.sample_rate < 1000 || info.sample_rate > 384000) {
    error = std::to_string(info.channels) + " channels at " + std::to_string(info.sample_rate) +
            " Hz is not a supported format";
    stb_vorbis_close(v);
    return false;
  }
  // The bound is on time, not on the file's frames: a stream at a low rate
  // is stretched to the mixing rate, so a frame count that looks small
  // could still become gigabytes of mixing samples.
  const double maxFrames = maxSeconds * static_cast<double>(info.sample_rate);
  std::vector<float> decoded;
  std::vector<float> block(4096 * static_cast<size_t>(info.channels));
  for (;;) {
    // The size passed counts floats but the result counts frames: stereo offers 8192 floats and
    // gets at most 4096 frames, hence the multiplication by channels below.
    const int got = stb_vorbis_get_samples_float_interleaved(v, info.channels, block.data(),
                                                             static_cast<int>(block.size()));
    if (got <= 0) break;
    decoded.insert(decoded.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(got) * info.channels);
    // Checked after every block, so the buffer passes the limit by one block at most before
    // decoding stops.
    if (static_cast<double>(decoded.size() / static_cast<size_t>(info.channels)) > maxFrames) {
      stb_vorbis_close(v);
      error = "longer than " + std::to_string(static_cast<long long>(maxSeconds)) + " s";
      return false;
    }
  }
  stb_vorbis_close(v);
  const size_t frames = decoded.size() / static_cast<size_t>(info.channels);
  if (frames == 0) {
    error = "holds no samples";
    return false;
  }
  // Without the finite test a NaN would become 1.0, because fmin returns its other argument, and
  // play as a full-scale click.
  for (float& s : decoded) s = std::isfinite(s) ? std::fmax(-1.0f, std::fmin(1.0f, s)) : 0.0f;
  out = ToMixingFormat(decoded.data(), frames, info.channels, static_cast<int>(info.sample_rate));
  return true;
}

}  // namespace platform::detail
