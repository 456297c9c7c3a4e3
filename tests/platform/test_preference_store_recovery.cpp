// A preference file that cannot be read is never lost: it is set aside
// before the first save, or, when even that fails, never saved over.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "platform/base/log.h"
#include "platform/base/preference_store.h"

namespace fs = std::filesystem;
using platform::LogCapture;
using platform::LogKind;
using platform::PreferenceStore;

namespace {

// Gives each test a new folder and the path of a store file that does not exist until the test
// writes it.
class PreferenceRecovery : public ::testing::Test {
 protected:
  PreferenceRecovery() {
    std::string pattern = (fs::temp_directory_path() / "prefs_recovery_XXXXXX").string();
    dir_ = ::mkdtemp(pattern.data());
    file_ = dir_ + "/prefs.json";
  }
  ~PreferenceRecovery() override {
    std::error_code ec;
    // A test may leave the file with no permissions, or never create it. Errors go into the code,
    // so neither case throws from the destructor.
    fs::permissions(file_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(dir_, ec);
  }
  // The unnamed stream is destroyed at the end of the statement, which flushes and closes the file
  // before a store opens it.
  void Write(const std::string& text) const { std::ofstream(file_, std::ios::binary | std::ios::trunc) << text; }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Finds the kept files by the start of their name. Directory order is unspecified, so the paths
  // are sorted; the test of the newest few relies on a later file also sorting later.
  std::vector<std::string> SetAside() const {
    std::vector<std::string> out;
    for (auto& e : fs::directory_iterator(dir_))
      if (e.path().filename().string().rfind("prefs.json.bad-", 0) == 0) out.push_back(e.path().string());
    std::sort(out.begin(), out.end());
    return out;
  }

  std::string dir_, file_;
};

TEST_F(PreferenceRecovery, AnUnreadableFileIsSetAsideBeforeTheFirstSave) {
  const std::string cases[] = {
      R"({"version": 2, "entries": {"Level_intPrefs": {"type": "int", "value": 40}}})",
      R"({"version": 1, "entries": {"Level_intPrefs": {"type": "int", "val)",
      "not json at all",
  };
  for (const std::string& content : cases) {
    SCOPED_TRACE(content);
    // Clears what the previous case set aside, so that exactly one such file can be expected
    // below.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    Write(content);
    LogCapture log;
    PreferenceStore prefs("test", file_);
    EXPECT_EQ(log.Count(LogKind::Error), 1);
    EXPECT_EQ(prefs.Count(), 0u);
    prefs.SetInt("Level_intPrefs", 1);
    ASSERT_TRUE(prefs.Save());
    auto aside = SetAside();
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(Read(aside[0]), content) << "what could not be read survives the save";
    // The message has to contain the full path, so that whoever reads the log can find the old
    // data.
    EXPECT_TRUE(log.Contains(aside[0]));
    EXPECT_EQ(PreferenceStore("test", file_).GetInt("Level_intPrefs"), 1);
  }
}

TEST_F(PreferenceRecovery, SkippedEntriesAreKeptInACopyAndTheRestLoads) {
  const std::string content =
      R"({"version": 1, "entries": {"good": {"type": "int", "value": 3}, "odd": {"type": "bool", "value": true}}})";
  Write(content);
  LogCapture log;
  PreferenceStore prefs("test", file_);
  EXPECT_EQ(prefs.GetInt("good"), 3);
  ASSERT_TRUE(prefs.Save());
  auto aside = SetAside();
  // The unknown type "bool" makes the store drop "odd" from memory, so the save would lose it for
  // good. The copy holds the whole original, including the entry that did load.
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(Read(aside[0]), content);
}

TEST_F(PreferenceRecovery, OnlyTheNewestFewSetAsideFilesAreKept) {
  // Nothing is saved here: constructing the store is enough to set a broken file aside. Six rounds
  // would leave six files without a limit.
  for (int i = 0; i < 6; ++i) {
    Write("broken " + std::to_string(i));
    LogCapture log;
    PreferenceStore prefs("test", file_);
  }
  auto aside = SetAside();
  ASSERT_EQ(aside.size(), 3u);
  // The last name in order holds the last text written, so the cleanup removed older files and not
  // the newest.
  EXPECT_EQ(Read(aside.back()), "broken 5");
}

// Root reads and writes everything, so these children drop to an
// unprivileged user; the temporary folder is theirs to enter.
void DropRoot() {
  // The group goes first, because without root it could no longer be changed. Exit code 77 differs
  // from the 0 that callers expect, so a child that could not drop root fails the test instead of
  // passing by accident.
  if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) std::exit(77);
}

using PreferenceRecoveryDeathTest = PreferenceRecovery;

TEST_F(PreferenceRecoveryDeathTest, AFileThatCannotBeReadIsNeverSavedOver) {
  // The content is valid and only mode 0 keeps it from being read. The folder is open to everyone
  // (0777), so the system would let the child replace the file; the store itself must refuse,
  // which it announces through Guarded. The child exits with 0 only if Save returns false.
  const std::string content = R"({"version": 1, "entries": {"Level_intPrefs": {"type": "int", "value": 40}}})";
  Write(content);
  ::chmod(dir_.c_str(), 0777);
  ::chmod(file_.c_str(), 0);
  EXPECT_EXIT(
      {
        DropRoot();
        LogCapture log;
        PreferenceStore prefs("test", file_);
        if (!prefs.Guarded()) std::exit(2);
        prefs.SetInt("Level_intPrefs", 1);
        std::exit(prefs.Save() ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "");
  ::chmod(file_.c_str(), 0600);
  EXPECT_EQ(Read(file_), content);
}

TEST_F(PreferenceRecoveryDeathTest, AFileThatCannotBeSetAsideIsNeverSavedOver) {
  // The reverse of the case above: the file may be read and written (0666), but its folder (0555)
  // allows no rename and no new file, so the broken content cannot be moved away.
  Write("broken");
  ::chmod(file_.c_str(), 0666);
  ::chmod(dir_.c_str(), 0555);
  EXPECT_EXIT(
      {
        DropRoot();
        LogCapture log;
        PreferenceStore prefs("test", file_);
        if (!prefs.Guarded()) std::exit(2);
        prefs.SetInt("a", 1);
        std::exit(prefs.Save() ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "");
  ::chmod(dir_.c_str(), 0700);
  EXPECT_EQ(Read(file_), "broken");
  // The failed attempt must not leave a partial or empty copy that looks like a rescued file.
  EXPECT_TRUE(SetAside().empty());
}

}  // namespace
