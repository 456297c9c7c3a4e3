/*
 * Turns a WAV file held in memory into interleaved stereo floats in one pass over its chunks and
 * one or two over its samples. DecodeWav takes the layout from the format chunk, stops at the
 * first data chunk, and has Sample turn each stored number into a float through the byte readers.
 * If the rate already matches the mixer's, the result is handed over as it is; otherwise it is
 * resampled. Each failure returns false with the output left empty, since it is cleared first and
 * filled only after the checks.
 */
#include "platform/backend/web_wav.h"

#include <cmath>
#include <cstring>

#include "platform/audio/audio.h"

namespace platform {
namespace {

// Building the number byte by byte reads little-endian data at any alignment. The top byte is
// widened to unsigned first: shifting a value of 128 or more by 24 would not fit a signed int.
uint32_t U32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

constexpr uint16_t kPcm = 1, kFloat = 3, kExtensible = 0xFFFE;

// Integer samples are divided by half their range, so they land in [-1, 1). Eight-bit samples are
// unsigned with silence at 128: 0 gives -1 and 192 gives 0.5.
float Sample(const uint8_t* p, int bits, bool isFloat) {
  if (isFloat) {
    float f;
    std::memcpy(&f, p, sizeof f);
    // A NaN or infinity becomes silence, so it cannot spread through the interpolation.
    return std::isfinite(f) ? f : 0.0f;
  }
  switch (bits) {
    case 8: return (static_cast<int>(p[0]) - 128) / 128.0f;
    case 16: return static_cast<int16_t>(U16(p)) / 32768.0f;
    case 24: {
      int32_t v = p[0] | p[1] << 8 | p[2] << 16;
      // Sign extension from 24 bits: 0xFFFFFF is 16777215, less 16777216 is -1.
      if (v & 0x800000) v -= 0x1000000;
      return static_cast<float>(v) / 8388608.0f;
    }
    default: return static_cast<float>(static_cast<int32_t>(U32(p)) / 2147483648.0);
  }
}

}  // namespace

bool DecodeWav(const std::vector<uint8_t>& file, std::vector<float>& stereo, std::string& error) {
  stereo.clear();
  const size_t n = file.size();
  if (n < 12 || std::memcmp(file.data(), "RIFF", 4) != 0 || std::memcmp(file.data() + 8, "WAVE", 4) != 0)
    return error = "not a RIFF/WAVE file", false;
  uint16_t format = 0, channels = 0, bits = 0;
  uint32_t rate = 0;
  const uint8_t* data = nullptr;
  size_t dataSize = 0;
  bool haveFormat = false;
  for (size_t at = 12; at + 8 <= n;) {
    const uint8_t* chunk = file.data() + at;
    const size_t size = U32(chunk + 4);
    const size_t body = at + 8;
    const size_t avail = n - body;
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (size < 16 || size > avail) return error = "damaged format chunk", false;
      format = U16(chunk + 8);
      channels = U16(chunk + 10);
      rate = U32(chunk + 12);
      bits = U16(chunk + 22);
      if (format == kExtensible) {
        if (size < 40) return error = "damaged extensible format chunk", false;
        format = U16(chunk + 8 + 24);  // the first two bytes of the sub-format GUID
      }
      haveFormat = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      if (size > avail)
        return error = "data chunk claims " + std::to_string(size) + " bytes, the file holds " + std::to_string(avail),
               false;
      data = chunk + 8;
      dataSize = size;
      // The format chunk must therefore come before the data; one placed after it is not seen.
      break;
    }
    at = body + size + (size & 1);  // chunks are padded to even sizes
    if (at < body) break;           // size overflow
  }
  if (!haveFormat) return error = "no format chunk", false;
  if (!data) return error = "no data chunk", false;
  const bool isFloat = format == kFloat;
  if (!(format == kPcm && (bits == 8 || bits == 16 || bits == 24 || bits == 32)) && !(isFloat && bits == 32))
    return error = "unsupported sample format " + std::to_string(format) + " with " + std::to_string(bits) + " bits",
           false;
  // The range the desktop's converter takes, so a clip plays on both or neither.
  if (channels < 1 || channels > 8 || rate < 1000 || rate > 384000)
    return error = std::to_string(channels) + " channels at " + std::to_string(rate) + " Hz is not a supported format",
           false;
  const size_t frameBytes = static_cast<size_t>(bits / 8) * channels;
  // Bytes short of a whole frame at the end are dropped: 10 bytes of 16-bit stereo make 2 frames.
  const size_t frames = dataSize / frameBytes;
  if (frames == 0) return error = "no samples", false;

  std::vector<float> source(frames * 2);
  for (size_t f = 0; f < frames; ++f) {
    const uint8_t* p = data + f * frameBytes;
    const float left = Sample(p, bits, isFloat);
    const float right = channels > 1 ? Sample(p + bits / 8, bits, isFloat) : left;
    source[2 * f] = left;
    source[2 * f + 1] = right;
  }
  if (rate == static_cast<uint32_t>(AudioClip::kSampleRate)) {
    stereo = std::move(source);
    return true;
  }
  const double step = static_cast<double>(rate) / AudioClip::kSampleRate;
  // A source at half the mixing rate has a step of 0.5 and yields twice the frames.
  const size_t outFrames = static_cast<size_t>(std::llround(static_cast<double>(frames) / step));
  stereo.resize(outFrames * 2);
  for (size_t f = 0; f < outFrames; ++f) {
    const double x = f * step;
    const size_t i = static_cast<size_t>(x);
    // Past the last source frame there is nothing to blend towards, so that frame is held.
    const size_t j = i + 1 < frames ? i + 1 : frames - 1;
    const float t = static_cast<float>(x - static_cast<double>(i));
    for (int c = 0; c < 2; ++c)
      stereo[2 * f + c] = source[2 * i + c] + (source[2 * j + c] - source[2 * i + c]) * t;
  }
  // A very short clip can round to nothing, such as one frame at over twice the mixing rate.
  if (stereo.empty()) return error = "no samples", false;
  return true;
}

}  // namespace platform
