// Decoding of compressed clips into the mixing format (interleaved stereo
// float at 48 kHz), shared by both audio backends.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace platform::detail {

// The longest clip decoded: ten minutes of mixing samples are 230 MB.
inline constexpr double kMaxClipSeconds = 600;

// Ogg Vorbis bytes to the mixing format; false and a reason on failure
// (not Vorbis, more than two channels, no samples, longer than `maxSeconds`).
bool DecodeOgg(const std::vector<uint8_t>& bytes, std::vector<float>& out, std::string& error,
               double maxSeconds = kMaxClipSeconds);

// Interleaved samples of 1 or 2 channels at `rate` to interleaved stereo at
// 48 kHz, by linear interpolation (mono is copied to both sides).
std::vector<float> ToMixingFormat(const float* samples, size_t frames, int channels, int rate);

}  // namespace platform::detail
