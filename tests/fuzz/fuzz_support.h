// Shared pieces of the fuzz targets: a private scratch folder for readers
// that take a path, a quiet log, and a headless engine over the shipped
// content.
#pragma once
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/core/engine.h"
#include "platform/base/log.h"

namespace fuzz {

// A folder of this process, removed at exit.
inline const std::string& Scratch() {
  static const std::string dir = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "rs_fuzz_XXXXXX").string();
    std::string made = ::mkdtemp(pattern.data()) ? pattern : std::string("/tmp");
    static std::string removeAtExit;
    removeAtExit = made;
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(removeAtExit, ec);
    });
    return made;
  }();
  return dir;
}

// Writes the input as `name` in the scratch folder and returns its path.
inline std::string WriteInput(const std::string& name, const uint8_t* data, size_t size) {
  std::string path = Scratch() + "/" + name;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                static_cast<std::streamsize>(size));
  return path;
}

// Errors are the expected outcome of most inputs; keep them off the console.
inline void QuietLog() {
  static bool once = [] {
    platform::Log::SetConsole(false);
    return true;
  }();
  (void)once;
}

// A headless engine over the content folder, made on first use and kept
// for the whole run, so that its assets load once and not per input.
inline platform::Engine& ContentEngine() {
  static platform::Engine* engine = [] {
    platform::EngineConfig config;
    config.contentRoot = RS_FUZZ_CONTENT;
    config.headless = true;
    return new platform::Engine(config);
  }();
  return *engine;
}

// A wrong result that is no crash (a reader that accepts what it cannot
// write back, a value outside its range): stops the run as a finding.
[[noreturn]] inline void Fail(const std::string& what) {
  std::fprintf(stderr, "fuzz: %s\n", what.c_str());
  std::abort();
}

}  // namespace fuzz
