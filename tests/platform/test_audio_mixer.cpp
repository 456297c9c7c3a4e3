// The mixer, sample by sample on small clips: sums and volumes, voice
// limits and priorities, pitch, loops, fades at every start, stop and cut,
// and the limiter on a burst.
#include "platform/audio/detail/audio_mixer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using platform::detail::AudioMixer;
using platform::detail::VoiceSettings;

namespace {

using Samples = std::shared_ptr<const std::vector<float>>;

Samples Constant(int frames, float level) {
  return std::make_shared<const std::vector<float>>(std::vector<float>(static_cast<size_t>(frames) * 2, level));
}
// Frame f holds f / 10000 on both sides.
// Allocated to its exact size, so a read past its end is caught.
Samples Ramp(int frames) {
  std::vector<float> s(static_cast<size_t>(frames) * 2);
  for (int f = 0; f < frames; ++f) s[2 * f] = s[2 * f + 1] = static_cast<float>(f) / 10000.0f;
  return std::make_shared<const std::vector<float>>(std::move(s));
}
Samples Sine(int frames, float hz, float level, float phase = 0) {
  std::vector<float> s;
  for (int f = 0; f < frames; ++f) s.insert(s.end(), 2, level * std::sin(phase + 6.2831853f * hz * f / 48000.0f));
  return std::make_shared<const std::vector<float>>(std::move(s));
}

std::vector<float> Mix(AudioMixer& m, int frames) {
  std::vector<float> out(static_cast<size_t>(frames) * 2, 9.0f);
  m.Mix(out.data(), frames);
  return out;
}

VoiceSettings Vol(float volume) {
  VoiceSettings s;
  s.volume = volume;
  return s;
}

// Past both fades every voice plays at its full set volume.
constexpr int kSettled = 2 * AudioMixer::kFadeFrames;

float LargestStep(const std::vector<float>& a) {
  float step = 0;
  for (size_t i = 2; i < a.size(); ++i) step = std::max(step, std::fabs(a[i] - a[i - 2]));
  return step;
}

}  // namespace

TEST(AudioMixer, SumsVoicesAtTheirVolumesAndRetiresThemAtTheirEnd) {
  AudioMixer m(8);
  const int length = kSettled + 10;
  m.Add(Constant(length, 0.25f), Vol(1.0f));
  m.Add(Constant(length - 4, 0.1f), Vol(0.5f));
  const std::vector<float> out = Mix(m, length + 3);
  EXPECT_FLOAT_EQ(out[0], 0.0f) << "a voice starts from silence";
  EXPECT_FLOAT_EQ(out[2 * kSettled], 0.25f + 0.05f);
  EXPECT_FLOAT_EQ(out[2 * kSettled + 1], 0.25f + 0.05f);
  EXPECT_FLOAT_EQ(out[2 * (length - 4)], 0.25f) << "the shorter voice has ended, exactly at its length";
  EXPECT_FLOAT_EQ(out[2 * length], 0.0f);
  EXPECT_FLOAT_EQ(out[2 * (length + 2) + 1], 0.0f);
  EXPECT_EQ(m.Voices(), 0);
  EXPECT_EQ(m.StoredVoices(), 0);
}

TEST(AudioMixer, VoicesContinueAcrossBlocksAndAreAddressedById) {
  AudioMixer m(4);
  const auto a = m.Add(Ramp(2000), Vol(1.0f));
  const auto b = m.Add(Constant(4000, 0.5f), Vol(1.0f));
  ASSERT_NE(a, 0u);
  ASSERT_NE(b, 0u);
  EXPECT_NE(a, b);
  Mix(m, kSettled);
  std::vector<float> out = Mix(m, 10);
  // The ramp goes on where the last block left it.
  EXPECT_FLOAT_EQ(out[0], static_cast<float>(kSettled) / 10000.0f + 0.5f);
  EXPECT_FLOAT_EQ(out[18], static_cast<float>(kSettled + 9) / 10000.0f + 0.5f);
  m.SetVolume(b, 0.2f);
  Mix(m, kSettled);
  out = Mix(m, 1);
  EXPECT_FLOAT_EQ(out[0], static_cast<float>(2 * kSettled + 10) / 10000.0f + 0.1f) << "volume glided to 0.2";
  m.Stop(a);
  EXPECT_FALSE(m.Contains(a)) << "a stopped voice no longer sounds, though it fades out";
  EXPECT_TRUE(m.Contains(b));
  m.Stop(a);
  m.Stop(12345);
  m.SetVolume(12345, 1.0f);
  m.SetPitch(12345, 2.0f);
  Mix(m, kSettled);
  EXPECT_EQ(m.StoredVoices(), 1) << "the fade-out ended";
  out = Mix(m, 1);
  EXPECT_FLOAT_EQ(out[0], 0.1f);
  EXPECT_EQ(m.Add(nullptr, Vol(1.0f)), 0u) << "nothing to play gets no id";
}

TEST(AudioMixer, LimitsAndPriorities) {
  struct Case {
    const char* name;
    int maxVoices;
    std::vector<VoiceSettings> plays;
    std::vector<bool> sounding;  // after every play
  };
  auto sound = [](uint32_t key, int limit, int priority = 0) {
    VoiceSettings s;
    s.sound = key;
    s.limit = limit;
    s.priority = priority;
    return s;
  };
  const Case cases[] = {
      {"a sound over its limit cuts its own oldest voice, not others'",
       8,
       {sound(1, 2), sound(2, 0), sound(1, 2), sound(1, 2)},
       {false, true, true, true}},
      {"a full mixer cuts the oldest voice",
       2,
       {sound(0, 0), sound(0, 0), sound(0, 0)},
       {false, true, true}},
      {"a full mixer cuts its lowest priority first, even when newer",
       3,
       {sound(0, 0, 5), sound(0, 0, 1), sound(0, 0, 5), sound(0, 0, 3)},
       {true, false, true, true}},
      {"a full mixer of higher priorities refuses a lower one",
       2,
       {sound(0, 0, 5), sound(0, 0, 5), sound(0, 0, 1)},
       {true, true, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AudioMixer m(c.maxVoices);
    std::vector<uint64_t> ids;
    for (const VoiceSettings& s : c.plays) ids.push_back(m.Add(Constant(1000, 0.1f), s));
    for (size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(m.Contains(ids[i]), c.sounding[i]) << "play " << i;
    EXPECT_LE(m.Voices(), c.maxVoices);
  }
}

TEST(AudioMixer, PitchReadsTheClipFasterOrSlower) {
  VoiceSettings s;
  s.pitch = 2.0f;
  AudioMixer fast(2);
  fast.Add(Ramp(2000), s);
  std::vector<float> out = Mix(fast, 1001);
  EXPECT_FLOAT_EQ(out[2 * kSettled], static_cast<float>(2 * kSettled) / 10000.0f);
  EXPECT_FLOAT_EQ(out[2 * 999], 0.1998f);
  EXPECT_FLOAT_EQ(out[2 * 1000], 0.0f) << "twice as fast is half as long";
  EXPECT_EQ(fast.Voices(), 0);

  // A step that passes the end ends the voice there, reading nothing beyond.
  s.pitch = 3.0f;
  AudioMixer odd(2);
  odd.Add(Ramp(1001), s);  // 999 is read, and the step after it passes 1001
  out = Mix(odd, 400);
  EXPECT_FLOAT_EQ(out[2 * 333], 0.0999f) << "frame 999, the last one read";
  EXPECT_FLOAT_EQ(out[2 * 334], 0.0f);
  EXPECT_EQ(odd.Voices(), 0);

  s.pitch = 0.5f;
  AudioMixer slow(2);
  slow.Add(Ramp(2000), s);
  out = Mix(slow, kSettled + 2);
  // Half-way frames are interpolated between their neighbours.
  EXPECT_NEAR(out[2 * kSettled], static_cast<float>(kSettled / 2) / 10000.0f, 1e-6);
  EXPECT_NEAR(out[2 * (kSettled + 1)], (static_cast<float>(kSettled / 2) + 0.5f) / 10000.0f, 1e-6);
}

TEST(AudioMixer, ALoopWrapsWithoutASeamUntilStopped) {
  VoiceSettings s;
  s.loop = true;
  AudioMixer m(2);
  const auto id = m.Add(Ramp(100), s);
  Mix(m, 1000);  // ten loops, past the fade-in
  std::vector<float> out = Mix(m, 200);
  for (int f = 0; f < 200; ++f) ASSERT_FLOAT_EQ(out[2 * f], static_cast<float>(f % 100) / 10000.0f) << f;
  EXPECT_TRUE(m.Contains(id));
  m.Stop(id);
  Mix(m, kSettled);
  EXPECT_EQ(m.StoredVoices(), 0);
  // The same at another pitch: the frame after the last is the first.
  s.pitch = 0.5f;
  AudioMixer half(2);
  half.Add(Ramp(100), s);
  out = Mix(half, 1000);
  EXPECT_NEAR(out[2 * 399], 0.0099f / 2, 1e-6) << "half-way between the last frame (0.0099) and the first (0)";
  // And faster than the clip's own rate, with steps that pass its end.
  s.pitch = 3.0f;
  AudioMixer fast(2);
  fast.Add(Ramp(100), s);
  Mix(fast, 1000);
  out = Mix(fast, 100);
  for (int f = 0; f < 100; ++f) ASSERT_NEAR(out[2 * f], static_cast<float>((3 * (1000 + f)) % 100) / 10000.0f, 1e-6) << f;
}

// A loud constant clip makes every gain change show as a step between
// samples; without fades a start, stop or cut would step by the full level.
// A one-channel clip is heard on both sides exactly as the same clip
// written out in stereo: whole frames, interpolated ones, the last frame
// and the wrap of a loop.
TEST(AudioMixer, AOneChannelClipPlaysAsItsStereoTwinOnBothSides) {
  const int frames = 1001;  // odd, so a stride of two would read past a mono clip
  std::vector<float> mono(frames);
  for (int f = 0; f < frames; ++f) mono[f] = std::sin(0.05f * static_cast<float>(f)) * 0.5f;
  std::vector<float> stereo;
  for (float v : mono) stereo.insert(stereo.end(), 2, v);
  struct Case {
    float pitch;
    bool loop;
  };
  const Case cases[] = {{1.0f, false}, {1.0f, true}, {0.5f, false}, {1.37f, true}, {3.0f, false}, {3.0f, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "pitch " << c.pitch << (c.loop ? ", looped" : ""));
    VoiceSettings s;
    s.pitch = c.pitch;
    s.loop = c.loop;
    AudioMixer two(2), one(2);
    two.Add(std::make_shared<const std::vector<float>>(stereo), s);
    s.channels = 1;
    one.Add(std::make_shared<const std::vector<float>>(mono), s);
    const std::vector<float> a = Mix(two, 2500), b = Mix(one, 2500);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) ASSERT_EQ(a[i], b[i]) << "sample " << i;
    EXPECT_EQ(one.Voices(), two.Voices());
  }
}

TEST(AudioMixer, NothingStepsAtAStartStopCutOrChange) {
  constexpr float kLevel = 0.9f;
  constexpr float kBound = 0.01f;
  struct Case {
    const char* name;
    std::function<void(AudioMixer&, std::vector<uint64_t>&)> act;  // between two blocks
    float end;  // the level it settles at
  };
  VoiceSettings limited;
  limited.sound = 7;
  limited.limit = 1;
  const Case cases[] = {
      {"start", [](AudioMixer& m, auto& ids) { ids.push_back(m.Add(Constant(48000, kLevel), Vol(1))); }, kLevel},
      {"stop", [](AudioMixer& m, auto& ids) { m.Stop(ids[0]); }, 0.0f},
      // The newcomer is quieter, so the old voice's fade shows.
      {"cut by the sound's limit",
       [&](AudioMixer& m, auto&) {
         VoiceSettings quiet = limited;
         quiet.volume = 0.1f;
         m.Add(Constant(48000, kLevel), quiet);
       },
       0.1f * kLevel},
      {"cut by a full mixer", [](AudioMixer& m, auto&) { m.Add(Constant(48000, 0.0f), Vol(1)); }, 0.0f},
      {"volume change", [](AudioMixer& m, auto& ids) { m.SetVolume(ids[0], 0.0f); }, 0.0f},
      {"music bus off", [](AudioMixer& m, auto&) { m.SetBusVolume(AudioMixer::kMusic, 0.0f); }, 0.0f},
      {"effects bus off", [](AudioMixer& m, auto&) { m.SetBusVolume(AudioMixer::kEffects, 0.0f); }, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AudioMixer m(std::string(c.name) == "cut by the sound's limit" ? 4 : 1);
    std::vector<uint64_t> ids;
    VoiceSettings first = limited;
    first.bus = std::string(c.name) == "music bus off" ? AudioMixer::kMusic : AudioMixer::kEffects;
    if (std::string(c.name) != "start") ids.push_back(m.Add(Constant(48000, kLevel), first));
    std::vector<float> out = Mix(m, 1000);
    c.act(m, ids);
    const std::vector<float> after = Mix(m, 1000);
    out.insert(out.end(), after.begin(), after.end());
    EXPECT_LT(LargestStep(out), kBound);
    EXPECT_GT(LargestStep(out), 0.0f) << "the level did change";
    EXPECT_LT(std::fabs(out.back() - c.end), 1e-6)
        << "the change completed within the block";
  }
}

TEST(AudioMixer, TheLimiterKeepsABurstWithinFullScale) {
  AudioMixer m(48);
  for (int i = 0; i < 40; ++i) m.Add(Sine(24000, 110.0f + 37.0f * i, 1.0f, 0.3f * i), Vol(1));
  EXPECT_EQ(m.Voices(), 40);
  const std::vector<float> out = Mix(m, 24000);
  float peak = 0;
  for (float v : out) peak = std::max(peak, std::fabs(v));
  EXPECT_LE(peak, AudioMixer::kCeiling + 1e-6f);
  EXPECT_GT(peak, 0.5f) << "still loud, only held below the ceiling";

  // A voice that stays below the ceiling passes through unchanged.
  AudioMixer quiet(2);
  quiet.Add(Sine(4000, 440.0f, 0.5f), Vol(1));
  const std::vector<float> q = Mix(quiet, 4000);
  const auto ref = Sine(4000, 440.0f, 0.5f);
  for (int f = kSettled; f < 4000; f += 97) ASSERT_FLOAT_EQ(q[2 * f], (*ref)[2 * f]) << f;
}
