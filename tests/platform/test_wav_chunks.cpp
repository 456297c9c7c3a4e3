// WAV chunk headers are checked against the file before decoding: a tiny
// file claiming a huge chunk is refused at once instead of taking gigabytes.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "platform/audio/audio.h"
#include "platform/audio/detail/wav_chunks.h"
#include "platform/base/log.h"

using namespace platform;

namespace {

// Builds small WAV files byte by byte, writes them to a temporary path and checks that bad headers
// are refused with one logged error and an empty clip. Put32 appends a number lowest byte first,
// as RIFF needs, whatever the byte order of the machine. Wav keeps the declared data length apart
// from the samples really written, so a test can make the header disagree with the file.
void Put32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xff);
}

// 8 kHz mono 16-bit PCM; `claimed` is the data chunk's declared length.
std::string Wav(const std::string& samples, uint32_t claimed, const std::string& extraChunk = "") {
  // The length is given because the bytes contain zeros, at which a plain C string would end.
  std::string fmt("\x01\x00\x01\x00", 4);
  Put32(fmt, 8000);
  // Bytes per second: 8000 samples of one channel at 2 bytes each.
  Put32(fmt, 16000);
  fmt += std::string("\x02\x00\x10\x00", 4);
  std::string body = "WAVEfmt ";
  Put32(body, 16);
  // The extra chunk sits before "data", so a reader must step over it correctly to find the
  // samples.
  body += fmt + extraChunk + "data";
  Put32(body, claimed);
  body += samples;
  std::string wav = "RIFF";
  // The RIFF size counts what follows this field and is always true to the body: 44 for 8 samples
  // bytes and no extra chunk. Only the data chunk's claim can be wrong.
  Put32(wav, static_cast<uint32_t>(body.size()));
  return wav + body;
}

TEST(WavChunks, ChunksClaimingMoreThanTheFileHoldsAreRefused) {
  std::string path = (std::filesystem::temp_directory_path() / ("rs_wav_" + std::to_string(::getpid()) + ".wav")).string();
  std::string odd = "LIST";  // an odd-sized chunk, padded to even
  // The header says 3 while 4 bytes follow, since the pad byte is not counted. A reader that skips
  // only 3 looks for the next header one byte early.
  Put32(odd, 3);
  odd += std::string("abc\0", 4);
  struct Row {
    const char* name;
    std::string bytes;
    bool fits;
  };
  // The 4 GB claim sits near the top of 32 bits: added to the samples' offset of 44 it would wrap
  // round to 28 and seem to fit. The claim of 9 against 8 bytes tests the exact limit.
  const Row rows[] = {
      {"whole", Wav(std::string(8, '\x10'), 8), true},
      {"padded odd chunk", Wav(std::string(8, '\x10'), 8, odd), true},
      {"not RIFF: left to the decoder", "plain text", true},
      {"data claims 4 GB", Wav(std::string(8, '\x10'), 0xfffffff0u), false},
      {"data claims one byte too many", Wav(std::string(8, '\x10'), 9), false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // The temporary stream closes at the end of this statement, so the bytes are on disk before
    // the check opens the path. Each row overwrites the one before.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << r.bytes;
    std::string error;
    EXPECT_EQ(detail::WavChunksFit(path, error), r.fits) << error;
    // Fitting rows are not loaded, because plain text passes the chunk check without being a WAV.
    if (!r.fits) {
      EXPECT_NE(error.find("claims"), std::string::npos) << error;
      LogCapture log;
      EXPECT_TRUE(AudioClip::LoadWav(path).Empty());
      EXPECT_EQ(log.Count(LogKind::Error), 1);
    }
  }
  std::filesystem::remove(path);
}

TEST(WavChunks, FormatsTheConverterCannotTakeAreRefused) {
  std::string path = (std::filesystem::temp_directory_path() / ("rs_wav_fmt_" + std::to_string(::getpid()) + ".wav")).string();
  // Found by fuzzing: 34 channels at 5,636,608 Hz, which the decoder accepts.
  const char bytes[] = "\x52\x49\x46\x46\x44\x00\x00\x00\x57\x41\x56\x45\x66\x6d\x74\x20\x10\x00\x00\x00\x01\x00\x22\x00\x00\x02\x56\x00\x44\xac\x00\x00\x02\x00\x08\x00\x64\x61\x74\x61\x20\x00\x00\x00\x80\x80\xa0\xa0\xbd\xbd\xd4\xd4\xe1\xe1\xe3\xe3\xda\xda\xc8\xc8\xad\xad\x8e\x8e\x6c\x6c\x4d\x4d\x34\x34\x23\x23\x1c\x1c\x20\x20";
  // One less than sizeof leaves out the terminator that the literal adds, which is not part of the
  // file.
  std::string wav(bytes, sizeof bytes - 1);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << wav;
  LogCapture log;
  EXPECT_TRUE(AudioClip::LoadWav(path).Empty());
  EXPECT_EQ(log.Count(LogKind::Error), 1);
  // The message tells this refusal, made for the format, from one made for a chunk's claimed
  // length.
  EXPECT_TRUE(log.Contains("not a supported format"));
  std::filesystem::remove(path);
}

}  // namespace
