// Preference store: values survive a new instance, keep their kind, and a
// bad file or a failed save never loses the previous store.
#include "platform/base/preference_store.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <limits>
#include <sstream>

#include "platform/base/log.h"

namespace fs = std::filesystem;
using platform::LogCapture;
using platform::LogKind;
using platform::PreferenceStore;

namespace {

// Each object owns a new directory of its own and deletes it, with whatever the test left inside,
// when it goes out of scope. Stores opened on paths in it therefore never see files from another
// test.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "prefs_test_XXXXXX").string();
    // mkdtemp replaces the X characters in place and returns a pointer into the same buffer, so it
    // needs a writable string, and the result is copied into the member before that local string
    // dies.
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempDir() {
    std::error_code ec;
    // Write permission is added back first, because entries cannot be removed from a folder left
    // read-only by a test. The error_code overloads keep a failed cleanup from throwing out of the
    // destructor.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
  }
  // Builds a path without creating anything. The name may contain subfolders, as in
  // "a/b/c/prefs.json".
  std::string File(const std::string& name) const { return (fs::path(path_) / name).string(); }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// Replaces the whole file. The stream is closed on return, so a store constructed on the next line
// sees the complete content. Binary mode keeps the bytes as given.
void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
}

// Yields an empty string for a file that cannot be opened as well as for an empty one, so tests
// that care about existence ask the file system instead.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class PreferenceStoreTest : public ::testing::Test {
 protected:
  // Must stay declared before the file path below: members are initialised in declaration order,
  // and that path is built by calling this one.
  TempDir dir;
  std::string file = dir.File("prefs.json");
};

}  // namespace

TEST_F(PreferenceStoreTest, HelloWorld) {
  PreferenceStore prefs("test", file);
  prefs.SetInt("Level_intPrefs", 7);
  ASSERT_TRUE(prefs.Save());
  // Built after the save, so its value can only come from the file, not from memory shared with
  // the first instance.
  PreferenceStore again("test", file);
  EXPECT_EQ(again.GetInt("Level_intPrefs"), 7);
}

TEST_F(PreferenceStoreTest, RoundTripKeepsExactValuesAcrossInstances) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  {
    PreferenceStore prefs("test", file);
    prefs.SetInt("min", std::numeric_limits<int32_t>::min());
    prefs.SetInt("max", std::numeric_limits<int32_t>::max());
    // 0.1 has no exact binary form. The checks below compare with ==, so the text in the file
    // needs enough digits to parse back to the very same float.
    prefs.SetFloat("tenth", 0.1f);
    // The smallest positive float, about 1.4e-45, becomes zero if the writer rounds to a fixed
    // number of decimals or the reader flushes denormals.
    prefs.SetFloat("tiny", std::numeric_limits<float>::denorm_min());
    // JSON has no number literal for NaN or the infinities, so these three values show that the
    // store carries them through the file in some other form and still returns them as floats.
    prefs.SetFloat("nan", nan);
    prefs.SetFloat("inf", inf);
    prefs.SetFloat("-inf", -inf);
    prefs.SetString("name", "Ünïcode \"quoted\"\n");
    prefs.SetString("", "empty key");
    prefs.SetString("Level with spaces_intPrefs", "");
    ASSERT_TRUE(prefs.Save());
  }
  PreferenceStore prefs("test", file);
  // Ten different keys were set above, so a lost, merged or invented entry changes this count even
  // if the lookups below happen to pass.
  EXPECT_EQ(prefs.Count(), 10u);
  EXPECT_EQ(prefs.GetInt("min"), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(prefs.GetInt("max"), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(prefs.GetFloat("tenth"), 0.1f);
  EXPECT_EQ(prefs.GetFloat("tiny"), std::numeric_limits<float>::denorm_min());
  // NaN is unequal to itself, so an equality check could never succeed here.
  EXPECT_TRUE(std::isnan(prefs.GetFloat("nan")));
  EXPECT_EQ(prefs.GetFloat("inf"), inf);
  EXPECT_EQ(prefs.GetFloat("-inf"), -inf);
  EXPECT_EQ(prefs.GetString("name"), "Ünïcode \"quoted\"\n");
  EXPECT_EQ(prefs.GetString(""), "empty key");
  EXPECT_TRUE(prefs.HasKey("Level with spaces_intPrefs"));
  // The default "x" differs from the stored text, so it would show up if the entry were missing or
  // had come back as another kind.
  EXPECT_EQ(prefs.GetString("Level with spaces_intPrefs", "x"), "");
}

TEST_F(PreferenceStoreTest, UnsavedChangesAreNotOnDisk) {
  PreferenceStore prefs("test", file);
  prefs.SetInt("a", 1);
  // Opened while the first store is alive and holds its change: a setter alters memory, and Save
  // is what makes it visible to others.
  PreferenceStore other("test", file);
  EXPECT_FALSE(other.HasKey("a"));
}

TEST_F(PreferenceStoreTest, KindsAreDistinct) {
  PreferenceStore prefs("test", file);
  prefs.SetInt("i", 3);
  prefs.SetFloat("f", 2.5f);
  prefs.SetString("s", "7");
  ASSERT_TRUE(prefs.Save());
  PreferenceStore p("test", file);  // kinds must also survive the file
  // One row gives the answer of the three getters for one key. A getter of another kind must
  // return the default passed in, and the defaults differ from the stored values so the two cannot
  // be confused.
  struct Case { const char* key; int32_t i; float f; const char* s; };
  const Case cases[] = {
      {"i", 3, -1.0f, "dflt"},
      {"f", -1, 2.5f, "dflt"},
      {"s", -1, -1.0f, "7"},
      {"missing", -1, -1.0f, "dflt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    // The getters with a default do not convert: for "i", GetFloat gives -1 although 3 fits a
    // float, and for "s", GetInt gives -1 although the text is "7". ReadInt and ReadFloat, tested
    // at the end, do convert when the result is exact.
    EXPECT_EQ(p.GetInt(c.key, -1), c.i);
    EXPECT_EQ(p.GetFloat(c.key, -1.0f), c.f);
    EXPECT_EQ(p.GetString(c.key, "dflt"), c.s);
  }
  // Setting another kind replaces the entry and its kind.
  p.SetFloat("i", 4.0f);
  // A key holds one entry, not one per kind. After the float is set the old integer 3 is gone and
  // the caller's default comes back.
  EXPECT_EQ(p.GetInt("i", -1), -1);
  EXPECT_EQ(p.GetFloat("i"), 4.0f);
}

TEST_F(PreferenceStoreTest, DeleteKeyAndDeleteAllLastAfterSave) {
  PreferenceStore prefs("test", file);
  prefs.SetInt("a", 1);
  prefs.SetInt("b", 2);
  prefs.SetString("c", "x");
  ASSERT_TRUE(prefs.Save());
  prefs.DeleteKey("a");
  // Deleting a key that was never set is allowed and must not disturb the others; "b" is checked
  // below.
  prefs.DeleteKey("never there");
  EXPECT_FALSE(prefs.HasKey("a"));
  ASSERT_TRUE(prefs.Save());
  {
    // A separate instance looks at the file, since the first one would report "a" as gone even if
    // the deletion had never been written.
    PreferenceStore p("test", file);
    EXPECT_FALSE(p.HasKey("a"));
    EXPECT_TRUE(p.HasKey("b"));
  }
  prefs.DeleteAll();
  EXPECT_EQ(prefs.Count(), 0u);
  // An emptied store still has to be saved; without this the file would keep "b" and "c" and the
  // next instance would load them.
  ASSERT_TRUE(prefs.Save());
  PreferenceStore p("test", file);
  EXPECT_EQ(p.Count(), 0u);
}

TEST_F(PreferenceStoreTest, MissingFileIsAnEmptyStoreWithoutError) {
  // The capture has to exist before the store, because loading, and any error it logs, happens in
  // the constructor. A missing file is the normal first start, so it must stay silent, unlike a
  // damaged one.
  LogCapture log;
  PreferenceStore prefs("test", file);
  EXPECT_EQ(prefs.Count(), 0u);
  EXPECT_EQ(log.Count(LogKind::Error), 0);
}

TEST_F(PreferenceStoreTest, CorruptFileGivesEmptyStoreAndOneError) {
  // The first row passes its length, 12, because its content begins with a zero byte and a plain C
  // string would end there, turning it into a second "empty file" case.
  const std::pair<const char*, std::string> cases[] = {
      {"garbage bytes", std::string("\x00\xff\x13garbage{{", 12)},
      {"empty file", ""},
      {"truncated", R"({"version": 1, "entries": {"a": {"type": "int", "val)"},
      {"array", "[1, 2, 3]"},
      {"number", "42"},
      {"no entries", R"({"version": 1})"},
      {"entries not object", R"({"version": 1, "entries": [1]})"},
      {"no version", R"({"entries": {}})"},
      {"future version", R"({"version": 2, "entries": {"a": {"type": "int", "value": 1}}})"},
  };
  for (const auto& [name, content] : cases) {
    SCOPED_TRACE(name);
    WriteFile(file, content);
    LogCapture log;
    PreferenceStore prefs("test", file);
    // The "future version" row holds a well-formed entry, yet it must not load: a version other
    // than 1 rejects the whole file instead of reading what looks familiar.
    EXPECT_EQ(prefs.Count(), 0u);
    // Checked before the save, so the single error belongs to loading. An empty file counts as
    // damaged, whereas a missing one does not.
    EXPECT_EQ(log.Count(LogKind::Error), 1);
    // The store stays usable and the next save replaces the bad file.
    prefs.SetInt("a", 5);
    ASSERT_TRUE(prefs.Save());
    // Reads through a fresh instance, which proves that the file left by the save is valid again.
    // The next round then overwrites it with its own bad content.
    EXPECT_EQ(PreferenceStore("test", file).GetInt("a"), 5);
  }
}

TEST_F(PreferenceStoreTest, EntriesOfWrongKindAreSkippedOthersKept) {
  WriteFile(file, R"({"version": 1, "entries": {
      "good_int":    {"type": "int", "value": -12},
      "good_float":  {"type": "float", "value": 3},
      "good_string": {"type": "string", "value": "ok"},
      "int_too_big": {"type": "int", "value": 4294967296},
      "int_as_float":{"type": "int", "value": 1.5},
      "float_bool":  {"type": "float", "value": true},
      "float_huge":  {"type": "float", "value": 1e300},
      "float_word":  {"type": "float", "value": "many"},
      "string_num":  {"type": "string", "value": 3},
      "odd_type":    {"type": "bool", "value": true},
      "no_value":    {"type": "int"},
      "bare":        5
  }})");
  LogCapture log;
  PreferenceStore prefs("test", file);
  // The rejected entries share one message, so a badly damaged file does not flood the log.
  EXPECT_EQ(log.Count(LogKind::Error), 1);
  // Twelve entries minus the three good ones. Among the nine, 4294967296 is beyond the int32
  // maximum of 2147483647, 1.5 is no integer, and 1e300 exceeds the float maximum of about 3.4e38.
  EXPECT_TRUE(log.Contains("skipped 9"));
  EXPECT_EQ(prefs.Count(), 3u);
  EXPECT_EQ(prefs.GetInt("good_int"), -12);
  // The file has 3 without a decimal point. For an entry of type "float" a whole number is
  // accepted, while the reverse, 1.5 under "int", is not.
  EXPECT_EQ(prefs.GetFloat("good_float"), 3.0f);
  EXPECT_EQ(prefs.GetString("good_string"), "ok");
  EXPECT_FALSE(prefs.HasKey("int_too_big"));
}

TEST_F(PreferenceStoreTest, UnreadableLocationIsEmptyWithOneError) {
  fs::create_directory(file);  // the store's path is a folder
  LogCapture log;
  PreferenceStore prefs("test", file);
  EXPECT_EQ(prefs.Count(), 0u);
  // Unlike a missing file, something that exists but cannot be read as a file is an error.
  EXPECT_EQ(log.Count(LogKind::Error), 1);
  prefs.SetInt("a", 1);
  EXPECT_FALSE(prefs.Save());  // cannot rename a file over a folder
  EXPECT_TRUE(fs::is_directory(file));
  // A failed save must leave no temporary file beside the store.
  EXPECT_FALSE(fs::exists(file + ".tmp"));
}

TEST_F(PreferenceStoreTest, UnwritableLocationFailsSaveWithError) {
  WriteFile(dir.File("plain_file"), "x");
  const std::string inside = dir.File("plain_file") + "/sub/prefs.json";  // parent is a file
  LogCapture log;
  PreferenceStore prefs("test", inside);
  EXPECT_EQ(log.Count(LogKind::Error), 1);  // the location cannot even be looked at
  prefs.SetInt("a", 1);
  EXPECT_FALSE(prefs.Save());
  // The capture spans both steps, so this is a running total: one error from loading and one more
  // from the failed save.
  EXPECT_EQ(log.Count(LogKind::Error), 2);
  // The save may create missing folders, but must not replace an ordinary file that stands where a
  // folder is needed.
  EXPECT_EQ(ReadFile(dir.File("plain_file")), "x");
}

TEST_F(PreferenceStoreTest, SaveCreatesMissingFolders) {
  const std::string deep = dir.File("a/b/c/prefs.json");
  PreferenceStore prefs("test", deep);
  prefs.SetInt("a", 1);
  // None of the folders a, b and c exists in the new temporary directory, so success here means
  // the save made the whole chain.
  ASSERT_TRUE(prefs.Save());
  EXPECT_EQ(PreferenceStore("test", deep).GetInt("a"), 1);
}

TEST_F(PreferenceStoreTest, LeftoverTempFileIsIgnoredAndReplaced) {
  // A crash between writing the temporary file and the rename leaves it behind.
  WriteFile(file + ".tmp", R"({"version": 1, "entries": {"ghost": {"type": "int", "value": 9}}})");
  ::chmod((file + ".tmp").c_str(), 0400);
  {
    PreferenceStore prefs("test", file);
    // The leftover is complete and valid, so its entry would appear if loading ever fell back to
    // the temporary file.
    EXPECT_FALSE(prefs.HasKey("ghost"));
    prefs.SetInt("real", 1);
    // The leftover has mode 0400. For an ordinary user, simply opening it for writing would fail,
    // so the save has to get past it another way.
    ASSERT_TRUE(prefs.Save());
  }
  EXPECT_FALSE(fs::exists(file + ".tmp"));
  // Also with an older store in place: the stale temp neither wins nor blocks.
  WriteFile(file + ".tmp", "half-writ");
  PreferenceStore prefs("test", file);
  EXPECT_EQ(prefs.GetInt("real"), 1);
  EXPECT_FALSE(prefs.HasKey("ghost"));
  prefs.SetInt("real", 2);
  ASSERT_TRUE(prefs.Save());
  // The value 2 shows that the second save went through despite the half-written leftover; 1 would
  // mean the older store was still in place.
  EXPECT_EQ(PreferenceStore("test", file).GetInt("real"), 2);
}

// Runs `body` in a forked child so limits and identity changes stay there.
using PreferenceStoreDeathTest = PreferenceStoreTest;

// The child allows files of at most 64 bytes and then saves a 1000-character string, so the write
// must fail part way. SIGXFSZ is ignored because its default action kills the process; ignored,
// the write returns an error that Save can handle. The child exits with 0 when Save reports
// failure, and with 1 when it claims success.
TEST_F(PreferenceStoreDeathTest, FailedTempWriteKeepsOldFile) {
  {
    PreferenceStore prefs("test", file);
    prefs.SetInt("level", 3);
    ASSERT_TRUE(prefs.Save());
  }
  const std::string before = ReadFile(file);
  // A file size limit makes the write fail like a full disk, for root too.
  EXPECT_EXIT(
      {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        limit.rlim_cur = limit.rlim_max = 64;
        setrlimit(RLIMIT_FSIZE, &limit);
        PreferenceStore prefs("test", file);
        prefs.SetInt("level", 4);
        prefs.SetString("big", std::string(1000, 'x'));
        bool saved = prefs.Save();
        std::exit(saved ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(ReadFile(file), before);
  // The parent has cleaned up nothing itself, so the child's failed save must have removed its
  // partly written file.
  EXPECT_FALSE(fs::exists(file + ".tmp"));
  EXPECT_EQ(PreferenceStore("test", file).GetInt("level"), 3);
}

TEST_F(PreferenceStoreDeathTest, ReadOnlyFolderKeepsOldFile) {
  {
    PreferenceStore prefs("test", file);
    prefs.SetInt("level", 3);
    ASSERT_TRUE(prefs.Save());
  }
  // The file stays readable (0644) and only the folder is closed to changes (0555), so the child
  // can load but cannot create or rename anything. Its exit code tells what happened: 77 if it
  // could not change user, 2 if loading failed, 1 if the save succeeded, and 0 for the expected
  // refusal. The group is changed before the user, since a process that has given up root may no
  // longer change its group.
  const std::string before = ReadFile(file);
  ::chmod(file.c_str(), 0644);
  ::chmod(dir.Path().c_str(), 0555);
  // Root ignores folder permissions, so the child drops to an unprivileged user.
  EXPECT_EXIT(
      {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) std::exit(77);
        PreferenceStore prefs("test", file);
        if (prefs.GetInt("level") != 3) std::exit(2);
        prefs.SetInt("level", 4);
        std::exit(prefs.Save() ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "");
  ::chmod(dir.Path().c_str(), 0700);
  EXPECT_EQ(ReadFile(file), before);
}

TEST(PreferenceStorePath, FollowsXdgDataHomeThenHome) {
  const char* oldXdg = std::getenv("XDG_DATA_HOME");
  const char* oldHome = std::getenv("HOME");
  // The texts are copied before the first setenv, which may invalidate what getenv returned. From
  // then on the old pointers serve only as flags for whether each variable existed.
  std::string savedXdg = oldXdg ? oldXdg : "", savedHome = oldHome ? oldHome : "";

  ::setenv("HOME", "/home/player", 1);
  ::setenv("XDG_DATA_HOME", "/data/xdg", 1);
  EXPECT_EQ(PreferenceStore::DefaultPath("game"), "/data/xdg/game/prefs.json");
  ::setenv("XDG_DATA_HOME", "relative/ignored", 1);
  // The XDG base directory rules accept absolute paths only, so a relative value is treated as if
  // it were unset.
  EXPECT_EQ(PreferenceStore::DefaultPath("game"), "/home/player/.local/share/game/prefs.json");
  ::unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(PreferenceStore::DefaultPath("game"), "/home/player/.local/share/game/prefs.json");
  // The application name is one folder, never a path.
  EXPECT_EQ(PreferenceStore::DefaultPath("../evil"), "/home/player/.local/share/.._evil/prefs.json");
  // The slash in "../evil" became an underscore, which is enough to keep that name a single
  // folder. ".." has no slash to replace but still means the parent folder, so it is swapped for
  // "app".
  EXPECT_EQ(PreferenceStore::DefaultPath(".."), "/home/player/.local/share/app/prefs.json");

  // The environment is shared by the whole test process. A variable that was absent is removed
  // again, because being set to an empty text is a different state.
  if (oldXdg) ::setenv("XDG_DATA_HOME", savedXdg.c_str(), 1); else ::unsetenv("XDG_DATA_HOME");
  if (oldHome) ::setenv("HOME", savedHome.c_str(), 1); else ::unsetenv("HOME");
}

TEST(PreferenceStorePath, DefaultLocationIsUsedWhenNoPathGiven) {
  TempDir dir;
  const char* oldXdg = std::getenv("XDG_DATA_HOME");
  std::string savedXdg = oldXdg ? oldXdg : "";
  ::setenv("XDG_DATA_HOME", dir.Path().c_str(), 1);
  {
    PreferenceStore prefs("mygame");
    // Constructed without a path, the store takes the one DefaultPath describes. The "mygame"
    // folder does not exist yet, so the save below also creates it.
    EXPECT_EQ(prefs.Path(), dir.File("mygame/prefs.json"));
    prefs.SetFloat("f", 1.25f);
    ASSERT_TRUE(prefs.Save());
  }
  // Has to run before the variable is restored, as the default location is derived from it.
  EXPECT_EQ(PreferenceStore("mygame").GetFloat("f"), 1.25f);
  if (oldXdg) ::setenv("XDG_DATA_HOME", savedXdg.c_str(), 1); else ::unsetenv("XDG_DATA_HOME");
}

// A value stored as another kind (a level as 3.0, or as "3"): converted when
// the conversion is exact, otherwise reported with the file kept aside, so
// that the next save cannot lose the progress.
TEST_F(PreferenceStoreTest, AValueOfTheWrongKindIsConvertedOnlyWhenExactOtherwiseReportedAndKeptAside) {
  struct Case {
    const char* entry;  // the stored entry of "levelN"
    // Empty means that ReadInt must give no value. 3.5 has a fraction and 3e9 is above 2147483647,
    // so neither becomes an int, though both are fine as floats.
    std::optional<int32_t> asInt;
    // Empty means that ReadFloat must give no value. 16777217 is 2^24 + 1, and a float with its 24
    // significant bits would round it to 16777216, so the conversion is refused.
    std::optional<float> asFloat;
    // True when at least one of the two reads fails, since both run before the log is examined.
    bool reported;
  } cases[] = {
      {R"({"type": "int", "value": 7})", 7, 7.f, false},
      {R"({"type": "float", "value": 3.0})", 3, 3.f, false},
      {R"({"type": "float", "value": -2.0})", -2, -2.f, false},
      {R"({"type": "float", "value": 3.5})", std::nullopt, 3.5f, true},
      {R"({"type": "float", "value": 3e9})", std::nullopt, 3e9f, true},
      {R"({"type": "string", "value": "3"})", std::nullopt, std::nullopt, true},
      {R"({"type": "int", "value": 16777217})", 16777217, std::nullopt, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    // Starts each case in an empty folder; otherwise copies kept by earlier cases would still be
    // lying beside the store.
    fs::remove_all(dir.File(""));
    fs::create_directories(dir.File(""));
    const std::string text = std::string(R"({"version": 1, "entries": {"levelN": )") + c.entry + "}}";
    WriteFile(file, text);
    LogCapture log;
    PreferenceStore prefs("test", file);
    std::optional<int32_t> i = prefs.ReadInt("levelN");
    std::optional<float> f = prefs.ReadFloat("levelN");
    EXPECT_EQ(i, c.asInt);
    if (c.asFloat) {
      ASSERT_TRUE(f.has_value());
      EXPECT_EQ(*f, *c.asFloat);
    } else {
      EXPECT_FALSE(f.has_value());
    }
    // Tests for some error instead of an exact number, because the string row fails both reads and
    // the others at most one.
    EXPECT_EQ(log.Count(LogKind::Error) > 0, c.reported) << (log.Entries().empty() ? "" : log.Entries()[0].message);
    // Whatever the next save writes, the file as it was is still there.
    prefs.SetInt("levelN", 1);
    ASSERT_TRUE(prefs.Save());
    int kept = 0;
    // Counts a file only if its name starts with the prefix and its content equals the original
    // text byte for byte, since the comparison adds 1 or 0.
    for (const auto& e : fs::directory_iterator(dir.File("")))
      if (e.path().filename().string().rfind("prefs.json.bad-", 0) == 0) kept += ReadFile(e.path().string()) == text;
    // One copy even for the string row, where two reads fail, and none when the conversions were
    // exact.
    EXPECT_EQ(kept, c.reported ? 1 : 0);
  }
  // A key that is absent gives an empty optional, so callers can tell "never stored" from a stored
  // zero.
  EXPECT_FALSE(PreferenceStore("test", dir.File("none.json")).ReadInt("levelN").has_value());
}
