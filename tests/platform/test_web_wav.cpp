// The browser build's WAV decoder: sample formats, channel counts and rates
// into the mixing format, damaged files refused with a reason, and the same
// clip as the desktop's SDL reader gives.
#include "platform/backend/web_wav.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/audio/audio.h"

using platform::AudioClip;
using platform::DecodeWav;

namespace {

// Low byte first, as RIFF files store their numbers, whatever the order of the machine running the
// test: 0xFFFE is written as FE FF.
void Put16(std::vector<uint8_t>& b, uint16_t v) {
  b.push_back(v & 0xff);
  b.push_back(v >> 8);
}
void Put32(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back((v >> (8 * i)) & 0xff);
}
// Byte by byte: GCC 12 takes an insert of a literal's bytes for an overflow.
void PutTag(std::vector<uint8_t>& b, const char* tag) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(tag[i]));
}

// The defaults make a valid 16-bit stereo PCM file at 48000 Hz, so a test sets just the fields it
// is about. Bytes() writes the fields as they stand without checking them, which is how the
// damaged files further down are made.
struct Wav {
  uint16_t format = 1;  // PCM
  uint16_t channels = 2;
  uint32_t rate = 48000;
  uint16_t bits = 16;
  bool extensible = false;
  std::vector<uint8_t> data;
  std::vector<uint8_t> extraChunk;  // an odd-sized chunk before the data
  // Below zero, the data chunk states its true size. From zero up, this number is written instead
  // while the data bytes stay the same, so the header and the contents can disagree.
  long dataSizeOverride = -1;

  std::vector<uint8_t> Bytes() const {
    std::vector<uint8_t> fmt;
    // An extensible header carries 0xFFFE here, and the real format moves into the sub-format
    // field further on.
    Put16(fmt, extensible ? 0xFFFE : format);
    Put16(fmt, channels);
    Put32(fmt, rate);
    // Multiplied before dividing, so no bits are lost: 48000 * 2 * 16 / 8 gives 192000 bytes a
    // second, and the next field 2 * 16 / 8 = 4 bytes a frame.
    Put32(fmt, rate * channels * bits / 8);
    Put16(fmt, static_cast<uint16_t>(channels * bits / 8));
    Put16(fmt, bits);
    if (extensible) {
      // The size of the extension that follows: 2 bytes of valid bits, 4 of channel mask and 16 of
      // GUID make 22. With it the format chunk is 40 bytes long instead of 16.
      Put16(fmt, 22);
      Put16(fmt, bits);
      Put32(fmt, 3);  // channel mask
      Put16(fmt, format);  // sub-format GUID, its first two bytes the format
      const uint8_t rest[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
      fmt.insert(fmt.end(), rest, rest + 14);
    }
    std::vector<uint8_t> b;
    PutTag(b, "RIFF");
    Put32(b, 0);  // readers do not rely on it
    PutTag(b, "WAVE");
    PutTag(b, "fmt ");
    Put32(b, static_cast<uint32_t>(fmt.size()));
    b.insert(b.end(), fmt.begin(), fmt.end());
    if (!extraChunk.empty()) {
      PutTag(b, "LIST");
      Put32(b, static_cast<uint32_t>(extraChunk.size()));
      b.insert(b.end(), extraChunk.begin(), extraChunk.end());
      // The pad byte is left out of the chunk's stated size: three bytes of contents state 3 and
      // take up 4. A reader has to skip it by itself to land on the next tag.
      if (extraChunk.size() & 1) b.push_back(0);
    }
    PutTag(b, "data");
    Put32(b, dataSizeOverride >= 0 ? static_cast<uint32_t>(dataSizeOverride) : static_cast<uint32_t>(data.size()));
    b.insert(b.end(), data.begin(), data.end());
    return b;
  }
};

// Uses EXPECT because gtest's ASSERT cannot leave a function that returns a value. After a failed
// decode the caller still gets `out`, so callers check the size before they index into it.
std::vector<float> Decode(const Wav& w) {
  std::vector<float> out;
  std::string error;
  EXPECT_TRUE(DecodeWav(w.Bytes(), out, error)) << error;
  return out;
}

TEST(WebWav, SampleFormatsBecomeStereoFloats) {
  Wav pcm16;
  // The cast to unsigned keeps the bit pattern, so -32768 is stored as 0x8000. Four values are two
  // stereo frames; divided by 32768 they become 0, 0.5, -1 and 0.99997, the last one hence
  // compared with a tolerance.
  for (int16_t v : {int16_t{0}, int16_t{16384}, int16_t{-32768}, int16_t{32767}}) Put16(pcm16.data, static_cast<uint16_t>(v));
  std::vector<float> s = Decode(pcm16);
  ASSERT_EQ(s.size(), 4u);
  EXPECT_FLOAT_EQ(s[1], 0.5f);
  EXPECT_FLOAT_EQ(s[2], -1.0f);
  EXPECT_NEAR(s[3], 1.0f, 1e-4f);

  Wav pcm8;
  pcm8.channels = 1;
  pcm8.bits = 8;
  // 8-bit samples are unsigned with silence at 128: (255 - 128) / 128 is 127/128 and (0 - 128) /
  // 128 is -1.
  pcm8.data = {128, 255, 0};
  s = Decode(pcm8);
  ASSERT_EQ(s.size(), 6u);  // mono is doubled
  EXPECT_EQ(s[0], 0.0f);
  EXPECT_EQ(s[1], 0.0f);
  EXPECT_FLOAT_EQ(s[2], 127 / 128.0f);
  EXPECT_EQ(s[3], s[2]);
  EXPECT_FLOAT_EQ(s[4], -1.0f);

  Wav pcm24;
  pcm24.bits = 24;
  // Three bytes a sample, lowest first: 0x800000 is -2^23 once the sign is extended, and 0x400000
  // is 2^22, half of full scale.
  pcm24.data = {0x00, 0x00, 0x80, 0x00, 0x00, 0x40};  // -1, +0.5
  s = Decode(pcm24);
  ASSERT_EQ(s.size(), 2u);
  EXPECT_FLOAT_EQ(s[0], -1.0f);
  EXPECT_FLOAT_EQ(s[1], 0.5f);

  Wav pcm32;
  pcm32.channels = 1;
  pcm32.bits = 32;
  Put32(pcm32.data, 0xC0000000u);  // -0.5
  s = Decode(pcm32);
  ASSERT_EQ(s.size(), 2u);
  EXPECT_FLOAT_EQ(s[0], -0.5f);

  Wav f32;
  f32.format = 3;
  f32.bits = 32;
  f32.extensible = true;
  f32.channels = 4;  // only the first two channels are kept
  // Two frames of four channels. The 0.9 values sit in the third and fourth channels, so one of
  // them in the result would mean that the wrong channels were kept.
  for (float v : {0.25f, -0.75f, 0.9f, 0.9f, NAN, 1.5f, 0.9f, 0.9f}) {
    uint32_t u;
    // Copies the bits of the float; a plain assignment would convert the value to an integer
    // instead.
    std::memcpy(&u, &v, 4);
    Put32(f32.data, u);
  }
  s = Decode(f32);
  ASSERT_EQ(s.size(), 4u);
  EXPECT_EQ(s[0], 0.25f);
  EXPECT_EQ(s[1], -0.75f);
  EXPECT_EQ(s[2], 0.0f);  // not a number: silence
  EXPECT_EQ(s[3], 1.5f);  // the mixer clips, not the decoder
}

TEST(WebWav, OtherRatesAreResampled) {
  Wav w;
  w.channels = 1;
  w.rate = 24000;
  for (int16_t v : {int16_t{0}, int16_t{16384}, int16_t{0}, int16_t{-16384}}) Put16(w.data, static_cast<uint16_t>(v));
  std::vector<float> s = Decode(w);
  ASSERT_EQ(s.size(), 16u);  // 4 frames at half the rate: 8 frames
  // Output frame f lies at source position f / 2 and is blended from its two neighbours: frame 1
  // is halfway between 0 and 0.5, so 0.25. Frame 7 lies at 3.5, past the last source frame, and
  // repeats that frame's -0.5.
  const float expected[] = {0, 0.25f, 0.5f, 0.25f, 0, -0.25f, -0.5f, -0.5f};
  for (int f = 0; f < 8; ++f) EXPECT_FLOAT_EQ(s[2 * f], expected[f]) << "frame " << f;
}

TEST(WebWav, ChunksAreWalkedOverTheirPadding) {
  Wav w;
  w.channels = 1;
  w.extraChunk = {1, 2, 3};  // odd size: padded
  Put16(w.data, 16384);
  Put16(w.data, 16384);
  // Five bytes of 2-byte frames hold two whole ones. The odd byte is dropped, not refused, and two
  // mono frames doubled to stereo give the four floats expected.
  w.data.push_back(7);  // half a frame at the end
  EXPECT_EQ(Decode(w).size(), 4u);
}

TEST(WebWav, DamagedFilesAreRefusedWithAReason) {
  Wav good;
  Put16(good.data, 0);
  Put16(good.data, 0);
  // 48 bytes: 12 of RIFF header, 24 of format chunk, 8 of data chunk header and 4 of samples. The
  // cases cut by these offsets: byte 12 is where the format tag starts, and the last 12 bytes are
  // the whole data chunk.
  const std::vector<uint8_t> ok = good.Bytes();
  // Starts from a file with one silent stereo frame that would decode, so the change made by the
  // case is the only reason to refuse it.
  auto withFormat = [](auto change) {
    Wav w;
    Put32(w.data, 0);
    change(w);
    return w.Bytes();
  };
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* reason;
  } cases[] = {
      {"empty", {}, "not a RIFF/WAVE file"},
      {"not RIFF", std::vector<uint8_t>(ok.begin() + 4, ok.end()), "not a RIFF/WAVE file"},
      {"no format", [&] { auto b = ok; std::memcpy(b.data() + 12, "junk", 4); return b; }(), "no format chunk"},
      {"no data", std::vector<uint8_t>(ok.begin(), ok.end() - 12), "no data chunk"},
      {"compressed", withFormat([](Wav& w) { w.format = 2; }), "unsupported sample format 2 with 16 bits"},
      {"12 bits", withFormat([](Wav& w) { w.bits = 12; }), "unsupported sample format 1 with 12 bits"},
      {"no channels", withFormat([](Wav& w) { w.channels = 0; }), "0 channels at 48000 Hz is not a supported format"},
      {"9 channels", withFormat([](Wav& w) { w.channels = 9; }), "9 channels at 48000 Hz is not a supported format"},
      {"rate 0", withFormat([](Wav& w) { w.rate = 0; }), "2 channels at 0 Hz is not a supported format"},
      {"rate 999", withFormat([](Wav& w) { w.rate = 999; }), "2 channels at 999 Hz is not a supported format"},
      {"rate 384001", withFormat([](Wav& w) { w.rate = 384001; }), "2 channels at 384001 Hz is not a supported format"},
      {"data past the end", withFormat([](Wav& w) { w.dataSizeOverride = 5; }),
       "data chunk claims 5 bytes, the file holds 4"},
      {"no whole frame", [] { Wav w; w.data = {1, 2, 3}; return w.Bytes(); }(), "no samples"},
  };
  for (const Case& c : cases) {
    // Filled beforehand, so the check for emptiness proves that a refusal clears old contents and
    // does not merely add nothing.
    std::vector<float> out = {1.0f};
    std::string error;
    EXPECT_FALSE(DecodeWav(c.bytes, out, error)) << c.name;
    EXPECT_EQ(error, c.reason) << c.name;
    EXPECT_TRUE(out.empty()) << c.name;
  }
}

// The desktop reads clips with SDL; a clip must sound the same in the page.
TEST(WebWav, MatchesTheDesktopReader) {
  // 44100 Hz makes both readers resample. The two channels differ in pitch and loudness, so
  // swapped or mixed channels would show up as a difference.
  Wav w;
  w.rate = 44100;
  const int frames = 4410;
  for (int i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / w.rate;
    Put16(w.data, static_cast<uint16_t>(static_cast<int16_t>(std::lround(12000 * std::sin(2 * M_PI * 220 * t)))));
    Put16(w.data, static_cast<uint16_t>(static_cast<int16_t>(std::lround(8000 * std::cos(2 * M_PI * 330 * t)))));
  }
  // The process id keeps test runs going on at the same time from sharing a file.
  const auto path = std::filesystem::temp_directory_path() / ("rs_web_wav_" + std::to_string(getpid()) + ".wav");
  const std::vector<uint8_t> bytes = w.Bytes();
  // The stream is a temporary, closed at the end of this statement, so the file is complete before
  // the desktop reader opens it.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  AudioClip desktop = AudioClip::LoadWav(path.string());
  std::filesystem::remove(path);
  ASSERT_FALSE(desktop.Empty());
  std::vector<float> web = Decode(w);
  const std::vector<float>& sdl = *desktop.Samples();
  ASSERT_EQ(web.size(), sdl.size());
  // Resamplers differ in their filters; away from the ends, the waves agree.
  double worst = 0;
  // Leaves out 200 values, or 100 stereo frames, at either end. Adding to i rather than
  // subtracting from the size keeps the unsigned comparison right for a short result. The limit of
  // 0.02 compares with a peak of about 0.37 (12000 / 32768).
  for (size_t i = 200; i + 200 < web.size(); ++i) worst = std::max(worst, std::abs(double(web[i]) - sdl[i]));
  EXPECT_LT(worst, 0.02);
}

}  // namespace
