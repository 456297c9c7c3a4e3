// WAV chunk headers are checked against the file before decoding: a tiny
// file claiming a huge chunk is refused at once instead of taking gigabytes.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "platform/audio.h"
#include "platform/detail/wav_chunks.h"
#include "platform/log.h"

using namespace platform;

namespace {

void Put32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xff);
}

// 8 kHz mono 16-bit PCM; `claimed` is the data chunk's declared length.
std::string Wav(const std::string& samples, uint32_t claimed, const std::string& extraChunk = "") {
  std::string fmt("\x01\x00\x01\x00", 4);
  Put32(fmt, 8000);
  Put32(fmt, 16000);
  fmt += std::string("\x02\x00\x10\x00", 4);
  std::string body = "WAVEfmt ";
  Put32(body, 16);
  body += fmt + extraChunk + "data";
  Put32(body, claimed);
  body += samples;
  std::string wav = "RIFF";
  Put32(wav, static_cast<uint32_t>(body.size()));
  return wav + body;
}

TEST(WavChunks, ChunksClaimingMoreThanTheFileHoldsAreRefused) {
  std::string path = (std::filesystem::temp_directory_path() / ("rs_wav_" + std::to_string(::getpid()) + ".wav")).string();
  std::string odd = "LIST";  // an odd-sized chunk, padded to even
  Put32(odd, 3);
  odd += std::string("abc\0", 4);
  struct Row {
    const char* name;
    std::string bytes;
    bool fits;
  };
  const Row rows[] = {
      {"whole", Wav(std::string(8, '\x10'), 8), true},
      {"padded odd chunk", Wav(std::string(8, '\x10'), 8, odd), true},
      {"not RIFF: left to the decoder", "plain text", true},
      {"data claims 4 GB", Wav(std::string(8, '\x10'), 0xfffffff0u), false},
      {"data claims one byte too many", Wav(std::string(8, '\x10'), 9), false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << r.bytes;
    std::string error;
    EXPECT_EQ(detail::WavChunksFit(path, error), r.fits) << error;
    if (!r.fits) {
      EXPECT_NE(error.find("claims"), std::string::npos) << error;
      LogCapture log;
      EXPECT_TRUE(AudioClip::LoadWav(path).Empty());
      EXPECT_EQ(log.Count(LogKind::Error), 1);
    }
  }
  std::filesystem::remove(path);
}

}  // namespace
