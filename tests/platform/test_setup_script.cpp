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

}  // namespace
