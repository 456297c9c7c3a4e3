// Live reload of a running engine's content folder. A few times a second
// (Poll) it compares the times and sizes of the content's files with what
// it saw last, and takes up each file that changed:
//   - an asset file (assets/**.json): the fields that differ from the file's
//     last good text are read into the live assets in place (Asset::
//     OnReloaded follows), assets with new ids are added;
//   - a scene or template file: read and built, held, in a scratch scene
//     with the checker's loader, then dropped; the next load of the scene
//     (or of a scene that instances the template) reads the new file;
//   - project.json: read; it is taken up at the next start.
// A file that does not read changes nothing: the running game keeps its last
// good data, and Problem() holds the file's first problem, in one line, until
// the file is saved again and reads. Each reload and each problem is logged.
#pragma once
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace platform {

class Engine;

class ContentWatcher {
 public:
  // Seconds of real time between two looks at the file times.
  static constexpr double kInterval = 0.25;

  // Takes the content folder's present state as the state loaded.
  explicit ContentWatcher(Engine& engine);

  // Looks at the files when kInterval has passed since the last look
  // (`now`: seconds on any steady clock).
  void Poll(double now);
  // Looks now.
  void CheckNow();

  // The first problem of a file that does not read, in one line
  // ("assets/x.json:3: asset 'a': field 'f': expected a number"); empty
  // when every changed file read.
  std::string Problem() const;
  // Scene names whose files changed and read since the last call.
  std::vector<std::string> TakeChangedScenes();
  size_t FileCount() const { return files_.size(); }

 private:
  struct Seen {
    std::filesystem::file_time_type time;
    std::uintmax_t size = 0;
  };
  std::map<std::string, Seen> List() const;
  void TakeUp(const std::string& file);
  bool ReloadAssets(const std::string& file, const std::string& text, std::string& problem);
  bool CheckScene(const std::string& file, bool isTemplate, std::string& problem);

  Engine& engine_;
  std::string root_;
  double last_ = -1e9;
  std::map<std::string, Seen> files_;                   // relative path -> last seen
  std::map<std::string, nlohmann::json> goodAssets_;    // asset file -> its last good document
  std::map<std::string, std::string> problems_;        // relative path -> its problem
  std::vector<std::string> changedScenes_;
};

}  // namespace platform
