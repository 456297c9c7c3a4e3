/*
 * Walks a WAV file's chunk headers from byte 12 and rejects the file at the first length that runs
 * past its end.
 */
#include "platform/audio/detail/wav_chunks.h"

#include <cstdint>
#include <cstring>

#include "platform/base/content_file.h"

namespace platform::detail {
namespace {
uint32_t Le32(const char* p) {
  const auto* b = reinterpret_cast<const unsigned char*>(p);
  return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
}
}  // namespace

bool WavChunksFit(const std::string& path, std::string& error) {
  std::string bytes;
  if (!ReadContentFile(path, bytes, error)) return false;
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
    return true;
  size_t at = 12;
  while (at + 8 <= bytes.size()) {
    uint64_t length = Le32(bytes.data() + at + 4);
    // Cannot wrap below zero: the loop condition guarantees the 8 header bytes.
    size_t left = bytes.size() - at - 8;
    if (length > left) {
      error = path + ": chunk '" + std::string(bytes.data() + at, 4) + "' claims " + std::to_string(length) +
              " bytes, but only " + std::to_string(left) + " follow";
      return false;
    }
    // A 5-byte chunk at 12 moves on to 26; if a final pad byte is absent, the loop just ends.
    at += 8 + static_cast<size_t>(length) + (length & 1);  // chunks are padded to even sizes
  }
  return true;
}

}  // namespace platform::detail
