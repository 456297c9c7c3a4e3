// The Ogg Vorbis reader on the shipped clips and on damaged streams: the
// shipped clips decode to exactly the samples they always gave, and every
// damaged stream the fuzzer has found gives an empty clip and one error
// naming the file (the sanitizer build runs them for leaks, overflows and
// bad frees inside the decoder).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/audio/detail/audio_decode.h"
#include "platform/base/log.h"

namespace fs = std::filesystem;
using platform::AudioClip;
using platform::LogCapture;
using platform::LogKind;

namespace {

// FNV-1a over the bits of every sample: one changed sample changes it.
uint64_t Digest(const std::vector<float>& samples) {
  uint64_t h = 1469598103934665603ull;
  for (float s : samples) {
    uint32_t bits;
    std::memcpy(&bits, &s, sizeof bits);
    for (int i = 0; i < 4; ++i) {
      h ^= (bits >> (8 * i)) & 0xffu;
      h *= 1099511628211ull;
    }
  }
  return h;
}

std::vector<uint8_t> ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<fs::path> FilesIn(const fs::path& dir, const std::string& ext) {
  std::vector<fs::path> files;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec))
    if (entry.is_regular_file() && (ext.empty() || entry.path().extension() == ext)) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace

// What each shipped clip decodes to (frames at 48 kHz, digest of the mixing
// format's samples). A change of decoder or of its guards that changes one
// sample of a good stream shows here.
TEST(OggStreams, ShippedClipsDecodeToTheSameSamples) {
  const std::map<std::string, std::pair<size_t, uint64_t>> expected = {
      {"bossTitle.ogg", {36000, 0xa107f5a16d48afffull}},
      {"brickLand.ogg", {7200, 0xdf0d24614f57cf33ull}},
      {"brickLoose.ogg", {5760, 0xda1157e96e2ae717ull}},
      {"coinLand.ogg", {3840, 0xa21df4c69216e57ull}},
      {"coinSpill.ogg", {10560, 0x5d4e736524e0d863ull}},
      {"confetti.ogg", {21600, 0xa7136867ce9b5f3bull}},
      {"count.ogg", {2400, 0xd26ec181f5d02543ull}},
      {"drop.ogg", {31200, 0x598f8bfbebda9d07ull}},
      {"endScreen.ogg", {62400, 0x599ca635078b5583ull}},
      {"finish.ogg", {24000, 0xdbbec8d49e86cabfull}},
      {"flyover.ogg", {67200, 0xe02e840b1eb526e3ull}},
      {"grow.ogg", {19200, 0x77d07d0af00cd65bull}},
      {"hazard.ogg", {21600, 0xadbfa756b6165857ull}},
      {"lose.ogg", {36000, 0x897cd89129454c9bull}},
      {"music.ogg", {460800, 0x20779941087da11full}},
      {"perfect.ogg", {28800, 0x46427155212911full}},
      {"pickup.ogg", {10560, 0x4ff6558331d33c17ull}},
      {"release.ogg", {28800, 0xb875e21453b25a03ull}},
      {"roll.ogg", {38400, 0x1a75ce6923dad45bull}},
      {"strike.ogg", {26400, 0xed3dae9f95bb342bull}},
      {"strikePerfect.ogg", {38400, 0x2e5f88241d9c1d7full}},
      {"suck.ogg", {5760, 0x993f55191239ff0full}},
      {"tap.ogg", {3840, 0x6fca3dae2da60607ull}},
      {"win.ogg", {40800, 0x731cedd0a61fe8dfull}},
  };
  const auto clips = FilesIn(fs::path(RS_SOURCE_DIR) / "content/sounds", ".ogg");
  ASSERT_FALSE(clips.empty());
  for (const fs::path& clip : clips) {
    SCOPED_TRACE(clip.filename().string());
    std::vector<float> samples;
    std::string error;
    ASSERT_TRUE(platform::detail::DecodeOgg(ReadBytes(clip), samples, error)) << error;
    const auto it = expected.find(clip.filename().string());
    if (it == expected.end()) {
      ADD_FAILURE() << "a clip with no recorded digest: {\"" << clip.filename().string() << "\", {"
                                  << samples.size() / 2 << ", 0x" << std::hex << Digest(samples) << "ull}},";
      continue;
    }
    EXPECT_EQ(samples.size() / 2, it->second.first);
    EXPECT_EQ(Digest(samples), it->second.second) << std::hex << "0x" << Digest(samples);
  }
}

// Every damaged stream the fuzzer has found (a lost temporary block, sizes
// and casts that overflowed, a free of pointers never set, comment lengths
// read on for ever, a 31-bit code): an empty clip and one error naming the
// file, or a clip of whole frames within [-1, 1]; nothing else.
TEST(OggStreams, DamagedStreamsGiveOneErrorOrAClip) {
  const auto inputs = FilesIn(fs::path(RS_SOURCE_DIR) / "tests/fuzz/seeds/ogg", ".ogg");
  ASSERT_FALSE(inputs.empty());
  int refused = 0;
  for (const fs::path& input : inputs) {
    SCOPED_TRACE(input.filename().string());
    LogCapture log;
    const AudioClip clip = AudioClip::LoadOgg(input.string());
    if (clip.Empty()) {
      ++refused;
      EXPECT_EQ(log.Count(LogKind::Error), 1);
      EXPECT_TRUE(log.Contains(input.string()));
    } else {
      EXPECT_EQ(log.Count(LogKind::Error), 0);
      for (float s : *clip.Samples()) ASSERT_LE(std::fabs(s), 1.0f);
    }
  }
  EXPECT_GT(refused, 0);
}

// The decoder's own bounds: a codebook table past its limit, and comment
// lengths past the stream, are refused before anything is allocated for them.
TEST(OggStreams, HeaderCountsBeyondTheStreamAreRefused) {
  const auto tap = ReadBytes(fs::path(RS_SOURCE_DIR) / "tests/platform/data/audio/tap.ogg");
  ASSERT_GT(tap.size(), 200u);
  // The comment header follows the first page (58 bytes: a 27-byte page
  // header, one lacing value, the 30-byte identification packet); its second
  // page's header and lacing come next, then "\x03vorbis" and the vendor
  // length.
  const size_t secondPage = 58;
  ASSERT_EQ(std::string(tap.begin() + secondPage, tap.begin() + secondPage + 4), "OggS");
  const size_t lacing = tap[secondPage + 26];
  const size_t vendorLength = secondPage + 27 + lacing + 7;
  ASSERT_EQ(std::string(tap.begin() + vendorLength - 6, tap.begin() + vendorLength), "vorbis");
  struct Case {
    const char* what;
    uint32_t value;
  } cases[] = {
      {"a vendor string just past the stream", static_cast<uint32_t>(tap.size() + 1)},
      {"a negative vendor length", 0xffffffffu},
      {"a vendor string of 2 GB", 0x7fffffffu},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> bytes = tap;
    for (int i = 0; i < 4; ++i) bytes[vendorLength + i] = static_cast<uint8_t>(c.value >> (8 * i));
    std::vector<float> samples;
    std::string error;
    EXPECT_FALSE(platform::detail::DecodeOgg(bytes, samples, error));
    EXPECT_FALSE(error.empty());
  }
}

// Clips are bounded in time at the stream's own rate, so a stream that
// would stretch into gigabytes of mixing samples is refused while decoding.
TEST(OggStreams, ClipsLongerThanTheBoundAreRefused) {
  const auto tap = ReadBytes(fs::path(RS_SOURCE_DIR) / "tests/platform/data/audio/tap.ogg");  // 0.08 s
  struct Case {
    double maxSeconds;
    bool decodes;
  } cases[] = {{0.1, true}, {0.05, false}, {platform::detail::kMaxClipSeconds, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.maxSeconds);
    std::vector<float> samples;
    std::string error;
    EXPECT_EQ(platform::detail::DecodeOgg(tap, samples, error, c.maxSeconds), c.decodes) << error;
    if (!c.decodes) {
      EXPECT_NE(error.find("longer than"), std::string::npos) << error;
    }
  }
}
