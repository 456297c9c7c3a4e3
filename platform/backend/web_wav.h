// WAV decoding for the browser build, which has no SDL to read clips:
// RIFF/WAVE files holding integer PCM (8, 16, 24 or 32 bits) or 32-bit
// float samples, plain or in the extensible header, any channel count and
// rate. The result is the mixing format of platform/audio/audio.h: interleaved
// stereo floats at AudioClip::kSampleRate (mono is doubled, channels past
// the second are dropped, other rates are resampled linearly). Plain code,
// built and tested on the desktop too.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// False with `error` set for anything that is not such a file, a chunk
// claiming more bytes than the file holds, channel counts past 8 or rates
// outside 1 to 384 kHz (what the desktop's converter takes), or no whole
// sample frame.
bool DecodeWav(const std::vector<uint8_t>& file, std::vector<float>& stereo, std::string& error);

}  // namespace platform
