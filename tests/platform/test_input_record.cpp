// Input recordings: the text round trip of every kind of event, the errors
// of bad files (one message, nothing replayed or written), and the runner's
// --record / --replay options.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "platform/input/input_record.h"
#include "platform/base/log.h"
#include "platform/app/record_replay.h"
#include "platform/app/runner.h"

using namespace platform;

namespace {

// Holds every event kind and values that are hard to write as text: a seed above the signed 32-bit
// range, fractions such as 1/3, a negative coordinate and an empty frame. The bad-file test
// searches the written text for pieces of these values, such as "md 2 3 4", so changing a number
// here means changing its rows too.
InputRecording Sample() {
  InputRecording r;
  r.seed = 4000000000u;
  r.content = "00112233aabbccdd";
  r.screen = {720, 1280};
  r.frames.push_back({1.f / 60.f, {}});
  r.frames.push_back({0.0171234f,
                      {InputEvent::FingerDown(0, {360.25f, 200.f}), InputEvent::MouseMove({1.f / 3.f, -2.5f}),
                       InputEvent::KeyDown(Key::LeftShift), InputEvent::MouseDown(2, {3, 4})}});
  r.finalDigest = "0123456789abcdef";
  r.frames.push_back({0.02f,
                      {InputEvent::FingerMove(0, {361.f, 200.f}), InputEvent::FingerUp(0, {361.f, 201.f}),
                       InputEvent::FingerCancel(3, {0, 0}), InputEvent::MouseUp(2, {3, 4}), InputEvent::KeyUp(Key::F12),
                       InputEvent::Resize(640, 480), InputEvent::FocusLost()}});
  return r;
}

// Compares floats exactly on purpose: a replay that is slightly off could play out differently.
bool SameEvent(const InputEvent& a, const InputEvent& b) {
  return a.type == b.type && a.id == b.id && a.position == b.position && a.key == b.key && a.size == b.size;
}

// Floats survive the text only if enough digits are written; 0.02f, for example, is stored as
// 0.0199999996.
TEST(InputRecording, WritesAndReadsBackEveryEventExactly) {
  const InputRecording r = Sample();
  std::stringstream text;
  r.Write(text);
  InputRecording back;
  std::string error;
  ASSERT_TRUE(InputRecording::Read(text, back, error)) << error;
  EXPECT_EQ(back.seed, r.seed);
  EXPECT_EQ(back.content, r.content);
  EXPECT_EQ(back.screen, r.screen);
  EXPECT_EQ(back.finalDigest, r.finalDigest);
  // Stops the test on a wrong frame count, since the loop indexes both recordings by the same
  // number.
  ASSERT_EQ(back.frames.size(), r.frames.size());
  for (size_t f = 0; f < r.frames.size(); ++f) {
    EXPECT_EQ(back.frames[f].dt, r.frames[f].dt) << "frame steps read back bit for bit";
    ASSERT_EQ(back.frames[f].events.size(), r.frames[f].events.size());
    for (size_t e = 0; e < r.frames[f].events.size(); ++e)
      EXPECT_TRUE(SameEvent(back.frames[f].events[e], r.frames[f].events[e])) << "frame " << f << " event " << e;
  }
}

// Each row damages a good recording in one place, so the error found can only come from that
// damage.
TEST(InputRecording, BadFilesAreRefusedWithOneClearMessageAndLeaveTheTargetAlone) {
  std::stringstream good;
  Sample().Write(good);
  const std::string text = good.str();
  // Changes the first match only. If the text is not there, find returns npos and
  // std::string::replace throws, so a row can't quietly test an undamaged file after the format
  // changes.
  auto replace = [&](const std::string& from, const std::string& to) {
    std::string s = text;
    s.replace(s.find(from), from.size(), to);
    return s;
  };
  struct Row {
    const char* what;
    std::string file;
    const char* message;  // part of the error
  };
  // The end line carries the number of frames, which is how lost frames are noticed: with "end 4"
  // over three frames the file counts as truncated, just like one without an end line.
  const Row rows[] = {
      {"empty", "", "not an input recording"},
      {"another kind of file", "{\"objects\": []}\n", "not an input recording"},
      {"a newer version", replace("version 1", "version 2"), "version 2 is not supported"},
      {"a version that is no number", replace("version 1", "version one"), "bad version"},
      {"a seed out of range", replace("seed 4000000000", "seed 5000000000"), "bad seed"},
      {"a bad screen size", replace("screen 720 1280", "screen 720"), "bad screen size"},
      {"header cut short", text.substr(0, text.find("content")), "missing 'content' line"},
      {"no end line", text.substr(0, text.find("end 3")), "truncated"},
      {"a frame cut off", replace("f 0.0199999996", "x"), "expected a frame line"},
      {"fewer frames than the end says", replace("end 3", "end 4"), "truncated"},
      {"an unknown event", replace("fl", "zz"), "unknown event 'zz'"},
      {"an event missing its values", replace("md 2 3 4", "md 2"), "needs ID X Y"},
      {"a position that is no number", replace("fd 0 360.25 200", "fd 0 abc 200"), "needs ID X Y"},
      {"an unknown key", replace("kd left_shift", "kd hyper"), "unknown key 'hyper'"},
      {"a negative step", replace("f 0.0171233993", "f -1"), "bad frame step"},
      {"text after the end", text + "f 0.1\n", "text after the end line"},
      {"a frame after the digest", replace("digest 0123456789abcdef\n", "digest 0123456789abcdef\nf 0.1\n"),
       "frames after the digest line"},
      {"two digests", replace("digest 0123456789abcdef", "digest 1\ndigest 2"), "bad digest line"},
  };
  for (const Row& r : rows) {
    std::stringstream in(r.file);
    InputRecording out = Sample();
    // Differs from the seed in every file above, so a reader that fills the target before it finds
    // the error is caught.
    out.seed = 7;
    std::string error;
    EXPECT_FALSE(InputRecording::Read(in, out, error)) << r.what;
    EXPECT_NE(error.find(r.message), std::string::npos) << r.what << ": " << error;
    EXPECT_EQ(out.seed, 7u) << r.what << ": the target is unchanged";
  }
}

TEST(InputRecording, AFilePastTheSizeLimitIsRefusedBeforeItIsRead) {
  // Sparse: the size is there without the bytes. Read, its "fl" events
  // would take many times the file's size.
  const std::string path = testing::TempDir() + "/huge_" + std::to_string(::getpid()) + ".rec";
  {
    // The block closes the stream, so these bytes are on disk before the file is resized. The
    // header is valid, which means only the size can be the reason for refusal.
    std::ofstream f(path, std::ios::binary);
    f << "rollsmash input recording\nversion 1\nseed 1\ncontent x\nscreen 1 1\nf 0.1 fl fl fl";
  }
  std::filesystem::resize_file(path, InputRecording::kMaxFileBytes + 1);
  InputRecording out;
  out.seed = 7;
  std::string error;
  EXPECT_FALSE(InputRecording::Load(path, out, error));
  EXPECT_NE(error.find("larger than the limit"), std::string::npos) << error;
  EXPECT_EQ(out.seed, 7u);
  std::filesystem::remove(path);
}

// The recorder sits between the live source and the game: each Poll passes the events on and
// stores them as one frame. Frame 1 has no events but must still be stored, or the up at frame 2
// would replay too early.
TEST(InputRecording, RecordingInputPassesEventsThroughAndScriptsThemBackInOrder) {
  ScriptedInput live;
  live.Push(0, InputEvent::FingerDown(1, {10, 20}));
  live.Push(2, InputEvent::FingerUp(1, {12, 20}));
  RecordingInput rec(&live);
  std::vector<std::vector<InputEvent>> seen;
  for (int f = 0; f < 3; ++f) {
    // Set before Poll, because the poll stores the frame together with its step. The steps are
    // 0.01, 0.02 and 0.03, so frame 1 must hold 0.02.
    rec.SetFrameStep(0.01f * static_cast<float>(f + 1));
    std::vector<InputEvent> out;
    rec.Poll(out);
    seen.push_back(out);
  }
  ASSERT_EQ(rec.Recording().frames.size(), 3u);
  EXPECT_FLOAT_EQ(rec.Recording().frames[1].dt, 0.02f);
  ScriptedInput replay;
  rec.Recording().ScriptInto(replay);
  for (int f = 0; f < 3; ++f) {
    std::vector<InputEvent> out;
    replay.Poll(out);
    ASSERT_EQ(out.size(), seen[f].size()) << "frame " << f;
    for (size_t e = 0; e < out.size(); ++e) EXPECT_TRUE(SameEvent(out[e], seen[f][e]));
  }
  EXPECT_TRUE(replay.Finished());
}

// The identity covers file names as well as contents, so a recording can be matched to the content
// it was made with. It is 16 characters long, and empty if the folder doesn't exist.
TEST(InputRecording, ContentIdentityFollowsNamesAndBytes) {
  auto dir = std::filesystem::temp_directory_path() / ("rs_identity_" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir / "scenes");
  // The temporary stream closes at the end of the statement, so the bytes are on disk before the
  // identity is computed.
  std::ofstream(dir / "project.json") << "{}";
  std::ofstream(dir / "scenes" / "A.json") << "{\"objects\": []}";
  const std::string a = ContentIdentity(dir.string());
  EXPECT_EQ(a.size(), 16u);
  EXPECT_EQ(ContentIdentity(dir.string()), a) << "stable";
  std::ofstream(dir / "scenes" / "A.json") << "{\"objects\": [ ]}";
  const std::string b = ContentIdentity(dir.string());
  EXPECT_NE(b, a) << "a changed byte";
  std::filesystem::rename(dir / "scenes" / "A.json", dir / "scenes" / "B.json");
  EXPECT_NE(ContentIdentity(dir.string()), b) << "a renamed file";
  EXPECT_EQ(ContentIdentity((dir / "missing").string()), "");
  std::filesystem::remove_all(dir);
}

// The replay file is read only when the run starts, so parsing accepts the bad path and
// RunApplication is what fails. It must do so before the recording is opened.
TEST(RecordReplayOptions, ABadReplayStopsTheRunBeforeAnythingStartsAndWritesNothing) {
  auto dir = std::filesystem::temp_directory_path() / ("rs_replay_" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string bad = (dir / "bad.rec").string(), out = (dir / "out.rec").string();
  std::ofstream(bad) << "rollsmash input recording\nversion 1\nseed 3\n";
  RecordReplayOptions options;
  // Registered before parsing, since the extension is what makes --replay and --record known
  // options. It is passed by address, so the object has to outlive its registration, which
  // ClearRunExtensions ends.
  AddRunExtension(&options);
  RunOptions o;
  std::string error;
  ASSERT_TRUE(ParseRunOptions({"--replay", bad, "--record", out, "--headless"}, o, error)) << error;
  EXPECT_EQ(options.ReplayPath(), bad);
  EXPECT_EQ(options.RecordPath(), out);
  EXPECT_FALSE(ParseRunOptions({"--replay"}, o, error));
  EXPECT_EQ(error, "--replay needs a file");
  // An empty name (an unset shell variable) is no file either: never a normal game.
  for (const char* option : {"--replay", "--record"}) {
    EXPECT_FALSE(ParseRunOptions({option, ""}, o, error)) << option;
    EXPECT_EQ(error, std::string(option) + " needs a file");
  }
  {
    LogCapture log;
    o.contentRoot = dir.string();
    // The failed parses above have not replaced the paths from the first one: the run still tries
    // bad.rec and returns 1.
    EXPECT_EQ(RunApplication(o), 1);
    int errors = 0;
    for (auto& e : log.Entries()) errors += e.kind == LogKind::Error;
    // Exactly one error, so the cause isn't buried under follow-up messages.
    EXPECT_EQ(errors, 1);
    EXPECT_TRUE(log.Contains("bad.rec: missing 'content' line (truncated)"));
  }
  EXPECT_FALSE(std::filesystem::exists(out)) << "no recording is written";
  // Neither the recording nor its ".part" file may be left behind.
  EXPECT_FALSE(std::filesystem::exists(out + ".part"));
  ClearRunExtensions();
  std::filesystem::remove_all(dir);
}

}  // namespace

namespace {

// The window's size still matters while a bot plays, so Resize gets through, but a real finger or
// key would disturb the scripted run and is dropped. Of the four events, two remain: the resize
// first, then the bot's Space.
TEST(ReplacedInput, PollsTheLiveSourceButPassesOnlyItsResizes) {
  ScriptedInput live, bot;
  live.Push(0, InputEvent::FingerDown(0, {5, 5}));
  live.Push(0, InputEvent::Resize(800, 600));
  live.Push(0, InputEvent::KeyDown(Key::Escape));
  bot.Push(0, InputEvent::KeyDown(Key::Space));
  ReplacedInput input(&live, bot);
  std::vector<InputEvent> out;
  input.Poll(out);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].type, InputEventType::Resize);
  EXPECT_EQ(out[1].key, Key::Space);
  EXPECT_EQ(live.NextFrame(), 1) << "the live source was polled";
  // Without a live source only the bot is polled. It is the same bot, already past frame 0, so
  // there is nothing left to deliver.
  ReplacedInput alone(nullptr, bot);
  out.clear();
  alone.Poll(out);
  EXPECT_TRUE(out.empty());
}

}  // namespace
