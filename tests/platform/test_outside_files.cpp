// Files that are not files: directories, FIFOs and devices where a reader
// expects a file, or where a writer is pointed. Readers refuse them at once
// with one error naming the path (never waiting on a FIFO, never reading
// /dev/zero until memory runs out); writers never replace them.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>

#include <gtest/gtest.h>

#include "platform/base/content_file.h"
#include "platform/core/engine.h"
#include "platform/base/file_replace.h"
#include "platform/base/log.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

// Creates each kind of path in a throwaway directory, calls the platform's read, replace, append,
// log and engine code on it, then checks the result, the error text and what is left on disk. Make
// puts a path of the wanted kind into a Folder, and calls that might wait on a FIFO go through
// WithinSeconds on a second thread. Folder itself uses only the standard library, so its view of
// the disk does not depend on the functions being tested. Its directory lives exactly as long as
// the object.
class Folder {
 public:
  Folder() {
    static int counter = 0;
    // The process id keeps test processes running at the same time apart; the counter keeps
    // Folders within one process apart. Process 4242 gets rs_outside_4242_1, then
    // rs_outside_4242_2.
    root_ = fs::temp_directory_path() / ("rs_outside_" + std::to_string(::getpid()) + "_" + std::to_string(++counter));
    fs::create_directories(root_);
  }
  ~Folder() {
    // With an error code remove_all reports failure without throwing a filesystem error, which
    // would end the process if it left a destructor.
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  // An empty name gives the directory itself with a trailing separator, which is how the tests
  // below pass the whole folder.
  std::string operator/(const std::string& name) const { return (root_ / name).string(); }
  void Write(const std::string& name, const std::string& text) const {
    fs::create_directories(fs::path(*this / name).parent_path());
    // The stream is a temporary, so the text is flushed and the file closed by the end of this
    // statement, before any test reads it.
    std::ofstream(*this / name, std::ios::binary) << text;
  }
  // A file that cannot be opened reads as an empty string, so callers compare with non-empty text
  // to tell the two apart.
  std::string Read(const std::string& name) const {
    std::ifstream in(*this / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  fs::path root_;
};

enum class Kind { Directory, Fifo, Regular, Missing };

// Returns the path for every kind, even Missing, where nothing is created. A name may be used for
// only one FIFO per folder, because mkfifo fails on an existing path. Regular files start as
// "old", so a test can tell replaced content from untouched content.
std::string Make(const Folder& folder, const std::string& name, Kind kind) {
  std::string path = folder / name;
  switch (kind) {
    case Kind::Directory: fs::create_directories(path); break;
    case Kind::Fifo: EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0); break;
    case Kind::Regular: folder.Write(name, "old"); break;
    case Kind::Missing: break;
  }
  return path;
}

// Runs `f` with a deadline, so that a reader blocking on a FIFO fails the
// test instead of hanging the suite.
template <class F>
auto WithinSeconds(F f) {
  // The explicit policy forces a separate thread. A deferred call would not start until get(), and
  // wait_for would report it as deferred instead of ready.
  auto done = std::async(std::launch::async, f);
  EXPECT_EQ(done.wait_for(std::chrono::seconds(20)), std::future_status::ready) << "blocked";
  return done.get();
}

}  // namespace

TEST(OutsideFiles, ReadersRefuseWhatIsNotARegularFileWithOneErrorNamingThePath) {
  Folder folder;
  struct Case {
    std::string path;
    std::string expected;  // in the error
  } cases[] = {
      {Make(folder, "dir.json", Kind::Directory), "a directory"},
      {Make(folder, "fifo.json", Kind::Fifo), "a FIFO"},
      {"/dev/zero", "a character device"},
      {Make(folder, "missing.json", Kind::Missing), "cannot read"},
      {"", "empty name"},
  };
  for (const Case& c : cases) {
    // The text starts out filled so that the emptiness check below proves a refused read clears
    // it, not merely that nothing was added.
    std::string text = "left over", error;
    bool ok = WithinSeconds([&] { return ReadContentFile(c.path, text, error); });
    EXPECT_FALSE(ok) << c.path;
    EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    EXPECT_NE(error.find(c.path), std::string::npos) << error;
    EXPECT_TRUE(text.empty()) << c.path;
  }
  // A regular file within the limit reads whole; one past it is refused.
  folder.Write("ok.json", std::string(5000, 'x'));
  std::string text, error;
  EXPECT_TRUE(ReadContentFile(folder / "ok.json", text, error)) << error;
  EXPECT_EQ(text.size(), 5000u);
  // The file holds 5000 bytes, so a limit of 4999 is passed by a single byte.
  EXPECT_FALSE(ReadContentFile(folder / "ok.json", text, error, 4999));
  EXPECT_NE(error.find("limit"), std::string::npos) << error;
}

TEST(OutsideFiles, ProjectSettingsThatAreNotAFileAreAContentErrorNotAHangOrCrash) {
  for (Kind kind : {Kind::Directory, Kind::Fifo}) {
    // Both rounds use the name project.json, so each needs a fresh folder.
    Folder folder;
    std::string path = Make(folder, "project.json", kind);
    // The capture has to exist before the engine is built, since the error is logged while the
    // lambda runs.
    LogCapture log;
    bool ok = WithinSeconds([&] {
      EngineConfig config;
      config.contentRoot = folder / "";
      Engine engine(config);
      return engine.ContentOk();
    });
    EXPECT_FALSE(ok);
    // The expected text stops at "it is a" because the rest differs between a directory and a
    // FIFO.
    EXPECT_TRUE(log.Contains("project.json: cannot read file: it is a")) << path;
  }
}

TEST(OutsideFiles, TheWriterReplacesRegularFilesAndRefusesEverythingElseLeavingItAsItWas) {
  Folder folder;
  struct Case {
    std::string name;
    Kind kind;
    bool written;
  } cases[] = {
      {"new.txt", Kind::Missing, true},
      {"old.txt", Kind::Regular, true},
      {"dir.txt", Kind::Directory, false},
      {"fifo.txt", Kind::Fifo, false},
  };
  for (const Case& c : cases) {
    std::string path = Make(folder, c.name, c.kind);
    std::string error;
    // WriteInPlace is the more permissive setting, so the refusals show that it does not extend to
    // directories or FIFOs.
    bool ok = WithinSeconds([&] { return ReplaceFileText(path, "new", error, Devices::WriteInPlace); });
    EXPECT_EQ(ok, c.written) << c.name << ": " << error;
    if (c.written) {
      EXPECT_EQ(folder.Read(c.name), "new");
    } else {
      EXPECT_NE(error.find(path), std::string::npos) << error;
      EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
      // Together these two checks show that the path still has its original kind: a FIFO must be a
      // FIFO and not a directory, and the reverse.
      EXPECT_EQ(fs::is_directory(path), c.kind == Kind::Directory);
      EXPECT_EQ(fs::is_fifo(path), c.kind == Kind::Fifo);
    }
  }
  // Nothing of a temporary file is left beside them.
  for (const auto& entry : fs::directory_iterator(folder / ""))
    EXPECT_EQ(entry.path().string().find(".part"), std::string::npos) << entry.path();
}

TEST(OutsideFiles, ADeviceIsWrittenInPlaceOnlyWhenTheUserNamedItAndIsNeverReplaced) {
  std::string error;
  EXPECT_FALSE(ReplaceFileText("/dev/null", "x", error));
  EXPECT_NE(error.find("character device"), std::string::npos) << error;
  EXPECT_TRUE(ReplaceFileText("/dev/null", "x", error, Devices::WriteInPlace)) << error;
  struct stat st {};
  // A writer with enough rights could rename a regular file over the device and still return true,
  // so the file type is checked separately.
  ASSERT_EQ(::stat("/dev/null", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode)) << "/dev/null was replaced";
  // A full device reports the failed write.
  if (fs::exists("/dev/full")) {
    EXPECT_FALSE(ReplaceFileText("/dev/full", "x", error, Devices::WriteInPlace));
    EXPECT_NE(error.find("/dev/full"), std::string::npos) << error;
  }
}

TEST(OutsideFiles, ALinkStaysALinkAndAStaleTemporaryLinkIsNeverFollowed) {
  Folder folder;
  folder.Write("real.txt", "old");
  folder.Write("victim.txt", "keep");
  fs::create_symlink(folder / "real.txt", folder / "link.txt");
  // An earlier writer's fixed temporary name, planted as a link elsewhere.
  fs::create_symlink(folder / "victim.txt", folder / "link.txt.part");
  // The stale name is planted beside both the link and its target, so the test holds whichever of
  // the two directory entries the writer derives a temporary name from.
  fs::create_symlink(folder / "victim.txt", folder / "real.txt.part");
  std::string error;
  ASSERT_TRUE(ReplaceFileText(folder / "link.txt", "new", error)) << error;
  // Renaming over the path as given would turn the link into a regular file and leave real.txt
  // with "old"; this check and the next catch both.
  EXPECT_TRUE(fs::is_symlink(folder / "link.txt"));
  EXPECT_EQ(folder.Read("real.txt"), "new");
  EXPECT_EQ(folder.Read("victim.txt"), "keep");
}

TEST(OutsideFiles, AppendingGoesToRegularFilesOnlyAndNeverWaitsOnAFifo) {
  Folder folder;
  std::string error;
  EXPECT_TRUE(AppendToFile(folder / "log.jsonl", "a\n", error)) << error;
  EXPECT_TRUE(AppendToFile(folder / "log.jsonl", "b\n", error)) << error;
  EXPECT_EQ(folder.Read("log.jsonl"), "a\nb\n");
  for (Kind kind : {Kind::Directory, Kind::Fifo}) {
    std::string path = Make(folder, kind == Kind::Fifo ? "fifo.jsonl" : "dir.jsonl", kind);
    bool ok = WithinSeconds([&] { return AppendToFile(path, "x\n", error); });
    EXPECT_FALSE(ok) << path;
    EXPECT_NE(error.find(path), std::string::npos) << error;
  }
  if (fs::exists("/dev/full")) {
    EXPECT_FALSE(AppendToFile("/dev/full", "x\n", error));
  }
}

TEST(OutsideFiles, ALogFileThatIsAFifoOrADirectoryIsAnErrorNotAHang) {
  Folder folder;
  for (Kind kind : {Kind::Fifo, Kind::Directory}) {
    std::string path = Make(folder, kind == Kind::Fifo ? "log.fifo" : "log.dir", kind);
    LogCapture log;
    WithinSeconds([&] {
      // SetFile's outcome is judged from the log alone; the lambda's true only gives WithinSeconds
      // a value to return.
      Log::SetFile(path);
      return true;
    });
    EXPECT_TRUE(log.Contains("cannot open log file " + path)) << path;
    Log::SetFile("");
  }
}

TEST(OutsideFiles, ANewFileGetsTheModeAskedAndAReplacedOneKeepsItsOwn) {
  Folder folder;
  std::string error;
  ASSERT_TRUE(ReplaceFileText(folder / "private.json", "a", error, Devices::Refuse, 0600)) << error;
  // The mask keeps the nine read, write and execute bits and drops set-user-ID, set-group-ID and
  // sticky.
  EXPECT_EQ(fs::status(folder / "private.json").permissions() & fs::perms::all, fs::perms(0600));
  // 0640 differs from the 0600 passed again below, so the last mode check can tell a kept mode
  // from a reapplied one.
  ASSERT_EQ(::chmod((folder / "private.json").c_str(), 0640), 0);
  ASSERT_TRUE(ReplaceFileText(folder / "private.json", "b", error, Devices::Refuse, 0600)) << error;
  EXPECT_EQ(fs::status(folder / "private.json").permissions() & fs::perms::all, fs::perms(0640));
  EXPECT_EQ(folder.Read("private.json"), "b");
}
