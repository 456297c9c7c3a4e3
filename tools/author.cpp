// The authoring tool.
//
//   rollsmash_author --check [--content DIR]
//
// --check validates every scene and template of the content folder (default:
// content/ of the sources) against what the game relies on (see
// game/authoring/content_check.h), prints one line per problem (file, object
// path, field) and exits 1 when there is any, 0 when there is none.
#include <cstdio>
#include <string>
#include <vector>

#include "game/authoring/content_check.h"

namespace {

int Usage(const char* self) {
  std::fprintf(stderr, "usage: %s --check [--content DIR]\n", self);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string content = std::string(RS_SOURCE_DIR) + "/content";
  bool check = false;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--check") {
      check = true;
    } else if (args[i] == "--content" && i + 1 < args.size()) {
      content = args[++i];
    } else if (args[i] == "--help" || args[i] == "-h") {
      Usage(argv[0]);
      return 0;
    } else {
      std::fprintf(stderr, "unknown option %s\n", args[i].c_str());
      return Usage(argv[0]);
    }
  }
  if (!check) return Usage(argv[0]);
  const auto problems = game::ContentCheck(content).Run();
  for (const auto& p : problems) std::printf("%s\n", p.Text().c_str());
  std::printf("%zu problem%s in %s\n", problems.size(), problems.size() == 1 ? "" : "s", content.c_str());
  return problems.empty() ? 0 : 1;
}
