// One-shot audio: WAV clips load into the mixing format, play through the
// dummy driver, fail softly on bad files, and mix additively with a clip.
#include "platform/audio/audio.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/audio/audio_source.h"
#include "platform/base/log.h"
#include "platform/core/engine.h"

namespace fs = std::filesystem;
using platform::Audio;
using platform::AudioClip;
using platform::LogCapture;
using platform::LogKind;

namespace {

// Checks audio loading and playback against files the tests write themselves, plus one Ogg
// fixture. MakeWav builds WAV bytes in memory, WriteFile puts them in a per-test temporary folder,
// and the loaded clip is then inspected or played. The SDL driver is chosen through an environment
// variable, which has to be set before a play opens the device. Device, voices and play count are
// reached through static Audio calls, so each test shuts audio down at its end and compares play
// counts with a value read beforehand.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "audio_test_XXXXXX").string();
    // mkdtemp overwrites the XXXXXX in place with the name it picked, hence the writable buffer.
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempDir() {
    // The error_code overload reports file system failures through ec, which keeps them from being
    // thrown out of the destructor.
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  std::string File(const std::string& name) const { return (fs::path(path_) / name).string(); }

 private:
  std::string path_;
};

// WAV numbers are little-endian, so the low byte goes first: 0x1234 is written as 34 12.
void Put16(std::string& s, uint16_t v) { s += char(v & 0xff); s += char(v >> 8); }
void Put32(std::string& s, uint32_t v) { for (int i = 0; i < 4; ++i) s += char((v >> (8 * i)) & 0xff); }

// A PCM WAV whose every sample holds `level` (as a fraction of full scale).
std::string MakeWav(int rate, int channels, int bits, int frames, float level) {
  std::string data;
  for (int f = 0; f < frames; ++f) {
    for (int c = 0; c < channels; ++c) {
      // 16-bit WAV samples are signed, while 8-bit ones are unsigned around 128. A level of 0.5
      // becomes 16383 in 16 bits; -0.5 becomes 64 in 8 bits.
      if (bits == 16) Put16(data, static_cast<uint16_t>(static_cast<int16_t>(level * 32767)));
      else data += static_cast<char>(static_cast<uint8_t>(128 + level * 127));
    }
  }
  // Bytes per frame over all channels: 16-bit stereo gives 2 * 16 / 8 = 4.
  const int blockAlign = channels * bits / 8;
  std::string wav = "RIFF";
  // The RIFF size leaves out its own first 8 bytes: 4 for "WAVE", 24 for the fmt chunk and 8 for
  // the data chunk's header make 36, plus the samples.
  Put32(wav, static_cast<uint32_t>(36 + data.size()));
  wav += "WAVEfmt ";
  Put32(wav, 16);
  Put16(wav, 1);  // PCM
  Put16(wav, static_cast<uint16_t>(channels));
  Put32(wav, static_cast<uint32_t>(rate));
  Put32(wav, static_cast<uint32_t>(rate * blockAlign));
  Put16(wav, static_cast<uint16_t>(blockAlign));
  Put16(wav, static_cast<uint16_t>(bits));
  wav += "data";
  Put32(wav, static_cast<uint32_t>(data.size()));
  return wav + data;
}

// The temporary stream is closed at the end of the statement, so the content is flushed before a
// test loads the file. Binary mode keeps the bytes untranslated.
void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

class AudioTest : public ::testing::Test {
 protected:
  // The final 1 overwrites an existing value, so a driver name left by an earlier test in the same
  // process does not carry over.
  void SetUp() override { ::setenv("SDL_AUDIODRIVER", "dummy", 1); }
  // Closing the device here makes the next test open its own under the driver it selected.
  void TearDown() override { Audio::Shutdown(); }
  TempDir dir;
};

}  // namespace

TEST_F(AudioTest, HelloWorld) {
  WriteFile(dir.File("blip.wav"), MakeWav(22050, 1, 16, 441, 0.5f));
  AudioClip clip = AudioClip::LoadWav(dir.File("blip.wav"));
  ASSERT_FALSE(clip.Empty());
  const int before = Audio::PlayedCount();
  Audio::PlayOneShot(clip, 0.8f);
  EXPECT_EQ(Audio::PlayedCount(), before + 1);
}

TEST_F(AudioTest, LoadConvertsToTheMixingFormat) {
  struct Case { int rate, channels, bits; float level; };
  // Together the cases cover different rates, mono and stereo input, both sample widths and a
  // negative level.
  const Case cases[] = {{22050, 1, 16, 0.5f}, {48000, 2, 8, -0.5f}, {44100, 2, 16, 0.25f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rate << " Hz, " << c.channels << " ch, " << c.bits
                                    << " bit");
    const int frames = c.rate / 10;  // 0.1 s
    WriteFile(dir.File("clip.wav"), MakeWav(c.rate, c.channels, c.bits, frames, c.level));
    LogCapture log;
    AudioClip clip = AudioClip::LoadWav(dir.File("clip.wav"));
    ASSERT_FALSE(clip.Empty());
    EXPECT_EQ(log.Count(LogKind::Error), 0);
    // The whole clip survives resampling, tail included.
    EXPECT_NEAR(clip.Length(), 0.1f, 0.001f);
    const std::vector<float>& s = *clip.Samples();
    ASSERT_EQ(s.size() % 2, 0u);
    // Clearing the lowest bit makes the index even, which is a left sample in interleaved stereo:
    // a size of 9602 gives 4801, then 4800. The middle also stays clear of resampling effects at
    // the clip's ends.
    const size_t mid = s.size() / 2 & ~size_t(1);
    EXPECT_NEAR(s[mid], c.level, 0.02f);      // left
    EXPECT_NEAR(s[mid + 1], c.level, 0.02f);  // right (mono is copied to both)
  }
}

TEST_F(AudioTest, BadFilesGiveAnEmptyClipAndOneError) {
  // 30 bytes end inside the fmt chunk, whose body runs from byte 20 to 35.
  std::string truncated = MakeWav(22050, 1, 16, 100, 0.5f).substr(0, 30);
  std::string zeroChannels = MakeWav(22050, 1, 16, 100, 0.5f);
  // Byte 22 is the low byte of the channel count; the high byte is already 0 for mono, so the
  // count becomes 0.
  zeroChannels[22] = 0;
  const std::pair<const char*, std::string> cases[] = {
      {"garbage", "this is not a wave file at all, just some text..."},
      {"empty", ""},
      {"truncated header", truncated},
      {"zero channels", zeroChannels},
      {"no samples", MakeWav(22050, 1, 16, 0, 0.0f)},
  };
  for (const auto& [name, content] : cases) {
    SCOPED_TRACE(name);
    WriteFile(dir.File("bad.wav"), content);
    LogCapture log;
    AudioClip clip = AudioClip::LoadWav(dir.File("bad.wav"));
    EXPECT_TRUE(clip.Empty());
    EXPECT_EQ(clip.Frames(), 0);
    EXPECT_EQ(log.Count(LogKind::Error), 1);
    const int before = Audio::PlayedCount();
    Audio::PlayOneShot(clip, 1.0f);  // harmless, and not counted
    EXPECT_EQ(Audio::PlayedCount(), before);
  }
}

TEST_F(AudioTest, MissingFileGivesAnEmptyClipAndOneError) {
  LogCapture log;
  AudioClip clip = AudioClip::LoadWav(dir.File("nope.wav"));
  EXPECT_TRUE(clip.Empty());
  EXPECT_EQ(log.Count(LogKind::Error), 1);
  EXPECT_TRUE(log.Contains("nope.wav"));
}

TEST_F(AudioTest, PlaysThroughTheDummyDeviceUntilDone) {
  WriteFile(dir.File("blip.wav"), MakeWav(48000, 1, 16, 480, 0.5f));  // 10 ms
  AudioClip clip = AudioClip::LoadWav(dir.File("blip.wav"));
  const int before = Audio::PlayedCount();
  Audio::PlayOneShot(clip, 1.0f);
  Audio::PlayOneShot(clip, 2.0f);   // clamped, still played
  Audio::PlayOneShot(clip, -1.0f);  // silent, still a play
  EXPECT_EQ(Audio::PlayedCount(), before + 3);
  // The steps below rely on an open device, so the test stops here without one.
  ASSERT_TRUE(Audio::DeviceOpen());
  {
    // The clip may go away while its sound plays: the samples are shared.
    AudioClip copy = clip;
    clip = AudioClip();
    Audio::PlayOneShot(copy, 0.5f);
  }
  // The dummy driver consumes the sound at its real pace; allow a slow machine.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The loop ends when the voices run out or at the deadline; the check after it tells the two
  // apart.
  while (Audio::ActiveVoices() > 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(Audio::ActiveVoices(), 0);
  // Closing and playing again reopens the device.
  Audio::Shutdown();
  EXPECT_FALSE(Audio::DeviceOpen());
  WriteFile(dir.File("blip.wav"), MakeWav(48000, 1, 16, 480, 0.5f));
  // The clip is a temporary that dies with this statement, so the sound must not depend on the
  // clip object living on.
  Audio::PlayOneShot(AudioClip::LoadWav(dir.File("blip.wav")), 1.0f);
  EXPECT_TRUE(Audio::DeviceOpen());
}

TEST_F(AudioTest, NoAudioDeviceIsSilentAndHarmless) {
  WriteFile(dir.File("blip.wav"), MakeWav(48000, 1, 16, 480, 0.5f));
  AudioClip clip = AudioClip::LoadWav(dir.File("blip.wav"));
  ::setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
  // Created after the clip is loaded, so the counts below cover only messages from playing.
  LogCapture log;
  const int before = Audio::PlayedCount();
  for (int i = 0; i < 3; ++i) Audio::PlayOneShot(clip, 1.0f);
  EXPECT_FALSE(Audio::DeviceOpen());
  EXPECT_EQ(Audio::ActiveVoices(), 0);
  // A missing device still counts plays, whereas an empty clip does not.
  EXPECT_EQ(Audio::PlayedCount(), before + 3);
  EXPECT_EQ(log.Count(LogKind::Warning), 1);  // said once, not per play
  EXPECT_EQ(log.Count(LogKind::Error), 0);
}

class AudioSourceTest : public AudioTest {
 protected:
  static platform::EngineConfig Config() {
    platform::EngineConfig cfg;
    cfg.loadContent = false;
    return cfg;
  }
  AudioClip QuarterSecond() {
    // The samples are interleaved stereo, so half a second's worth of floats lasts a quarter
    // second: at 48000 Hz, 24000 floats are 12000 frames.
    return AudioClip::FromSamples(std::vector<float>(AudioClip::kSampleRate / 2, 0.25f));
  }
  // Built before SetUp runs and destroyed after TearDown, so Audio::Shutdown happens while the
  // engine and its sources still exist.
  platform::Engine engine{Config()};
};

TEST_F(AudioSourceTest, PlayStopVolumeAndIsPlaying) {
  auto* src = engine.CreateObject("speaker")->AddComponent<platform::AudioSource>();
  EXPECT_FALSE(src->IsPlaying());
  src->Play();  // no clip: nothing happens
  EXPECT_FALSE(src->IsPlaying());
  EXPECT_EQ(Audio::ActiveVoices(), 0);
  src->clip = QuarterSecond();
  EXPECT_FLOAT_EQ(src->clip.Length(), 0.25f);
  src->SetVolume(3);
  EXPECT_FLOAT_EQ(src->Volume(), 1) << "clamped";
  src->Play();
  EXPECT_TRUE(src->IsPlaying());
  EXPECT_EQ(Audio::ActiveVoices(), 1);
  src->Play();  // restarts, does not stack
  EXPECT_EQ(Audio::ActiveVoices(), 1);
  src->SetVolume(0.5f);
  EXPECT_FLOAT_EQ(src->Volume(), 0.5f);
  src->Stop();
  EXPECT_FALSE(src->IsPlaying());
  EXPECT_EQ(Audio::ActiveVoices(), 0);
  src->Stop();  // twice is harmless

  // One-shots mix beside the source's own sound and are not stopped by it.
  src->Play();
  src->PlayOneShot(src->clip, 0.5f);
  src->PlayOneShot(src->clip);
  // One voice from Play and two one-shots. The clip lasts only 0.25 s in real time, so the counts
  // must be read promptly.
  EXPECT_EQ(Audio::ActiveVoices(), 3);
  src->Stop();
  EXPECT_EQ(Audio::ActiveVoices(), 2);

  // The sound ends by itself at the clip's end (the dummy device plays in real time).
  src->Play();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Waits on the source and not on ActiveVoices, because the earlier one-shots may still be
  // sounding.
  while (src->IsPlaying() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_FALSE(src->IsPlaying());
}

TEST_F(AudioSourceTest, DisablingOrDestroyingTheSourceStopsItsSound) {
  auto* src = engine.CreateObject("speaker")->AddComponent<platform::AudioSource>();
  src->clip = QuarterSecond();
  src->Play();
  src->SetEnabled(false);
  EXPECT_FALSE(src->IsPlaying());
  EXPECT_EQ(Audio::ActiveVoices(), 0);
  src->SetEnabled(true);
  src->Play();
  EXPECT_EQ(Audio::ActiveVoices(), 1);
  // Immediate destruction needs no further frame before the check. src dangles from here on, so
  // only the global voice count is read.
  engine.DestroyImmediate(&src->Object());
  EXPECT_EQ(Audio::ActiveVoices(), 0);
}

TEST_F(AudioSourceTest, WithoutADeviceItIsSilentButKeepsTheClipsTime) {
  ::setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
  LogCapture log;
  auto* src = engine.CreateObject("speaker")->AddComponent<platform::AudioSource>();
  src->clip = QuarterSecond();
  src->Play();
  EXPECT_FALSE(Audio::DeviceOpen());
  EXPECT_TRUE(src->IsPlaying()) << "game code waiting for the sound still sees it play";
  // Without a device the clip's time advances with engine frames: 10 frames are about 0.17 s,
  // short of 0.25 s, and 20 are about 0.33 s, past it.
  for (int i = 0; i < 10; ++i) engine.Frame(1.f / 60);
  EXPECT_TRUE(src->IsPlaying());
  for (int i = 0; i < 10; ++i) engine.Frame(1.f / 60);
  EXPECT_FALSE(src->IsPlaying());
  src->Play();
  src->Stop();
  EXPECT_FALSE(src->IsPlaying());
  EXPECT_EQ(log.Count(LogKind::Error), 0);
}

// Ogg Vorbis clips: decoded to the mixing format at the file's own length;
// anything else named .ogg is an empty clip and one error naming the file.
TEST_F(AudioTest, OggClipsDecodeAndBadOnesFailSoftly) {
  const std::string fixture = std::string(RS_TEST_DATA) + "/platform/data/audio/tap.ogg";  // 0.08 s, mono, 48 kHz
  {
    LogCapture log;
    const AudioClip clip = AudioClip::Load(fixture);
    ASSERT_FALSE(clip.Empty());
    // 0.08 s at 48000 Hz is 3840 frames; with one channel the sample count is the same.
    EXPECT_EQ(clip.Frames(), 3840);
    // A mono file keeps one channel (the mixer plays it on both sides).
    EXPECT_EQ(clip.Channels(), 1);
    const auto& s = *clip.Samples();
    EXPECT_EQ(s.size(), 3840u);
    float peak = 0;
    for (float v : s) peak = std::max(peak, std::fabs(v));
    // Vorbis is lossy, so the peak is held to a range and not to an exact value.
    EXPECT_GT(peak, 0.2f);
    EXPECT_LE(peak, 0.4f);
    EXPECT_EQ(log.Count(LogKind::Error), 0);
  }
  std::ifstream in(fixture, std::ios::binary);
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  struct Case {
    const char* what;
    std::string content;
  };
  const Case cases[] = {
      {"text", "not a sound at all"},
      {"empty", ""},
      {"a WAV under the wrong name", MakeWav(48000, 1, 16, 100, 0.5f)},
      {"only the headers", bytes.substr(0, 200)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The upper-case extension must still select the Ogg decoder. The valid WAV bytes among the
    // cases show that the name decides the format, not the content.
    const std::string path = dir.File("bad.OGG");
    WriteFile(path, c.content);
    LogCapture log;
    EXPECT_TRUE(AudioClip::Load(path).Empty());
    EXPECT_EQ(log.Count(LogKind::Error), 1);
    EXPECT_TRUE(log.Contains(path));
  }
  // A file cut short keeps what it holds, or is refused; it never reads on.
  const std::string cut = dir.File("cut.ogg");
  WriteFile(cut, bytes.substr(0, bytes.size() * 2 / 3));
  LogCapture log;
  const AudioClip partial = AudioClip::Load(cut);
  // Holds for both permitted outcomes, since a refused file gives an empty clip with 0 frames.
  EXPECT_LT(partial.Frames(), 3840);
  EXPECT_EQ(AudioClip::Load(dir.File("missing.ogg")).Empty(), true);
}
