// scripts/setup as a fresh machine runs it: packages missing, a normal
// user with sudo. Fake dpkg-query, id, sudo and apt-get on PATH record
// what apt-get would see; the fake sudo clears the environment as sudo's
// default policy does.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

void WriteTool(const fs::path& dir, const std::string& name, const std::string& body) {
  const fs::path p = dir / name;
  std::ofstream(p) << "#!/bin/sh\n" << body << "\n";
  fs::permissions(p, fs::perms::owner_all);
}

TEST(SetupScript, AptRunsNoninteractiveThroughSudo) {
  std::string pattern = (fs::temp_directory_path() / "setup_test_XXXXXX").string();
  const fs::path dir = ::mkdtemp(pattern.data());
  const fs::path log = dir / "apt.log";
  WriteTool(dir, "dpkg-query", "exit 1");  // nothing is installed
  WriteTool(dir, "id", "echo 1000");
  WriteTool(dir, "sudo", "exec env -i PATH=\"$PATH\" \"$@\"");
  WriteTool(dir, "apt-get", "echo \"${DEBIAN_FRONTEND:-unset} $1\" >> '" + log.string() + "'");
  const std::string script = std::string(RS_TEST_DATA) + "/../scripts/setup";
  const std::string cmd = "env -u DEBIAN_FRONTEND PATH='" + dir.string() + "':\"$PATH\" bash '" + script +
                          "' > /dev/null 2>&1";
  EXPECT_EQ(std::system(cmd.c_str()), 0);
  std::ifstream in(log);
  std::stringstream seen;
  seen << in.rdbuf();
  EXPECT_EQ(seen.str(), "noninteractive update\nnoninteractive install\n");
  std::error_code ec;
  fs::remove_all(dir, ec);
}

// Each command installs what it needs and no more, and a run that needs
// several sets asks apt once for all of them (a second sudo prompt in the
// middle of a long run would wait for ever).
TEST(SetupScript, EachCommandAsksOnceForWhatItNeedsAndNoMore) {
  struct Case {
    std::string args;
    std::vector<std::string> wanted, unwanted;
    bool npmCommand = false;  // a Node.js from elsewhere, with its own npm
  };
  const std::vector<Case> cases = {
      {"play", {"libsdl2-dev", "libbullet-dev", "g++"}, {"chromium", "emscripten", "clang-14", "npm", "libgtest-dev"}},
      {"test", {"libgtest-dev", "clang-14", "libsdl2-dev"}, {"chromium", "emscripten", "npm"}},
      {"web", {"emscripten", "brotli"}, {"chromium", "npm", "clang-14"}},
      {"test web-test", {"libgtest-dev", "clang-14", "emscripten", "npm", "chromium"}, {}},
      // Debian's npm conflicts with such a nodejs: the npm it brings is enough.
      {"web-test", {"chromium", "emscripten"}, {"npm"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    std::string pattern = (fs::temp_directory_path() / "setup_test_XXXXXX").string();
    const fs::path dir = ::mkdtemp(pattern.data());
    const fs::path log = dir / "apt.log";
    WriteTool(dir, "dpkg-query", "exit 1");
    WriteTool(dir, "id", "echo 0");
    WriteTool(dir, "apt-get", "echo \"$*\" >> '" + log.string() + "'");
    // Only the tools the script needs: no npm command of the machine's.
    for (const char* tool : {"awk", "grep"}) {
      for (const char* bin : {"/usr/bin/", "/bin/"}) {
        std::error_code ec;
        if (fs::exists(std::string(bin) + tool, ec)) {
          fs::create_symlink(std::string(bin) + tool, dir / tool, ec);
          break;
        }
      }
    }
    if (c.npmCommand) WriteTool(dir, "npm", "exit 0");
    const std::string script = std::string(RS_TEST_DATA) + "/../scripts/setup";
    const std::string cmd =
        "PATH='" + dir.string() + "' /bin/bash '" + script + "' " + c.args + " > /dev/null 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    std::ifstream in(log);
    std::vector<std::string> calls;
    for (std::string line; std::getline(in, line);) calls.push_back(line);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], "update -q");
    const std::string install = " " + calls[1] + " ";
    for (const std::string& p : c.wanted) EXPECT_NE(install.find(" " + p + " "), std::string::npos) << p;
    for (const std::string& p : c.unwanted) EXPECT_EQ(install.find(" " + p + " "), std::string::npos) << p;
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
}

TEST(SetupScript, AnUnknownCommandIsRefusedBeforeAnythingIsInstalled) {
  const std::string script = std::string(RS_TEST_DATA) + "/../scripts/setup";
  const std::string cmd = "bash '" + script + "' plya > /dev/null 2>&1";
  const int status = std::system(cmd.c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2);
}

}  // namespace
