// The strike on a full piñata, headless: a shell of 386 bricks around 160
// coins (made here with the authoring routines: the neighbour graph from
// the physics queries, the coins settled in the frozen shell) on the short
// test road, with the shipped game's physics settings. Every frame from the first strike until the piñata drops is
// timed as a whole (game logic and physics), and, in the same frames, the
// time spent inside the physics library's own step, taken from the
// library's profile zones.
//
// Prints, per run and for all runs together: frames, mean / p99 / max frame
// time, mean library step time per frame, and the frame-to-library ratio;
// then how the worst frame grows with bricks and coins (the test road has
// no camera: the renderer's time of a strike is bench_game_bot's). Target:
// worst frame 1.5 ms, and a 320-coin piñata inside the 3.3 ms budget. Run it pinned to one
// core (taskset -c N) for the one-core figures. STRIKE_PROJECT=FILE takes
// the physics settings from another project file; STRIKE_TRACE=1 prints
// every frame; STRIKE_MATERIALS=FILE takes the coin materials from
// another asset file; STRIKE_RUNS=N runs N strikes instead of 3 (1 under an
// instruction counter). Instructions of the frames after the strike, one
// file per frame (the "summary:" line of each holds its count):
//   STRIKE_RUNS=1 STRIKE_DUMP_FRAMES=1 valgrind --tool=callgrind
//     --toggle-collect='*StrikeFrame*' ./bench_game_strike   (one line)
#include <algorithm>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <string>
#include <vector>

#include <LinearMath/btQuickprof.h>
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#endif

#include "game/content/transform_array.h"
#include "game/flow/gameplay_manager.h"
#include "game/play/pinjatta_script.h"
#include "game/publisher/quenta.h"
#include "havrik/blocks/simple_trigger.h"
#include "platform/core/engine.h"
#include "platform/base/log.h"
#include "platform/base/random.h"
#include "platform/scene/scene_manager.h"
#include "tools/pinata_authoring.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// The time this thread has run: on a shared machine the wall clock also
// counts the time other programs hold the core, the thread's own time does not.
// Where there is no such clock (WebAssembly) the wall clock stands in.
double ThreadSeconds() {
  timespec t{};
  if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t) != 0)
    return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// --- the library's own step, from its profile zones -----------------------------
// Every outermost zone is library work (the single simulation step with its
// collision detection, islands and solver; state synchronisation): its time
// is summed. The little the step does outside any zone (gravity, clearing
// forces) is missed, so the library figure is a slight underestimate and
// the ratio a slight overestimate.
int gDepth = 0;
double gZoneBegan = 0;
double gLibrarySeconds = 0;

void EnterZone(const char*) {
  if (gDepth++ == 0) gZoneBegan = ThreadSeconds();
}

void LeaveZone() {
  if (gDepth > 0 && --gDepth == 0) gLibrarySeconds += ThreadSeconds() - gZoneBegan;
}

// --- the content: the test road with a full piñata -------------------------------
std::string MakeContent(int bricksPerEdge = 9, int coins = 160) {
  const fs::path src = fs::path(RS_SOURCE_DIR) / "tests/game/data/pinata";
  // One folder per process, so runs with other settings can go side by side.
  const fs::path dst = fs::temp_directory_path() / ("bench_game_strike." + std::to_string(getpid()) + "." +
                                                   std::to_string(bricksPerEdge) + "." + std::to_string(coins));
  fs::remove_all(dst);
  fs::copy(src, dst, fs::copy_options::recursive);
  // The shipped game's physics settings (solver, sleeping, layer pairs), so
  // the figures are those of the game's own strike.
  {
    nlohmann::json project = nlohmann::json::parse(std::ifstream(dst / "project.json"));
    const char* other = std::getenv("STRIKE_PROJECT");  // to try other settings
    const fs::path from = other ? fs::path(other) : fs::path(RS_SOURCE_DIR) / "content/project.json";
    const nlohmann::json shipped = nlohmann::json::parse(std::ifstream(from));
    project["physics"] = shipped.at("physics");
    std::ofstream(dst / "project.json") << project.dump(1);
  }
  // And the shipped coin materials (the one the coins share and those the
  // flow copies into it), which decide how long flung coins bounce about.
  {
    const fs::path fixture = dst / "assets/pinata.json";
    nlohmann::json assets = nlohmann::json::parse(std::ifstream(fixture));
    const char* other = std::getenv("STRIKE_MATERIALS");  // to try other materials
    const fs::path from = other ? fs::path(other) : fs::path(RS_SOURCE_DIR) / "content/assets/pinata/pinata.json";
    const nlohmann::json shipped = nlohmann::json::parse(std::ifstream(from));
    for (const nlohmann::json& from : shipped.at("assets")) {
      if (from.value("class", "") != "PhysicsMaterial") continue;
      for (nlohmann::json& to : assets.at("assets"))
        if (to.value("id", "") == from.value("id", "")) to["fields"] = from.at("fields");
    }
    std::ofstream(fixture) << assets.dump(1);
  }
  // And the shipped sound board with its sounds: without one, every sound
  // event of the strike looked for a board through the whole scene (a
  // scene lacking a service finds none by a full search), a cost the game
  // never pays.
  {
    const nlohmann::json play = nlohmann::json::parse(std::ifstream(fs::path(RS_SOURCE_DIR) / "content/scenes/Play.json"));
    const nlohmann::json* sounds = nullptr;
    for (const nlohmann::json& o : play.at("objects"))
      if (o.value("name", "") == "Sounds") sounds = &o;
    if (sounds) {
      const fs::path scene = dst / "scenes/Strike.json";
      nlohmann::json strike = nlohmann::json::parse(std::ifstream(scene));
      strike.at("objects").push_back(*sounds);
      std::ofstream(scene) << strike.dump(1);
      fs::copy(fs::path(RS_SOURCE_DIR) / "content/sounds", dst / "sounds", fs::copy_options::recursive);
    } else {
      std::fprintf(stderr, "the shipped play scene has no \"Sounds\" object: the strike runs without sounds\n");
    }
  }
  pinata_tools::ShellSpec spec;
  spec.bricksPerEdge = bricksPerEdge;  // 9: 9³ − 7³ = 386 bricks
  spec.brickSize = 0.3f;
  spec.coins = coins;
  spec.coinMaterial = "coinMat";
  nlohmann::json tpl = pinata_tools::MakeShellTemplate(spec);
  const std::string path = (dst / "templates/pinata_small.json").string();
  std::ofstream(path) << tpl.dump();
  std::string error;
  platform::EngineConfig c;
  c.contentRoot = dst.string();
  c.preferencesPath = (dst / "prefs.json").string();
  {
    platform::Engine engine(c);
    if (pinata_tools::ConnectShards(engine, path, tpl, error) < 0) std::fprintf(stderr, "%s\n", error.c_str());
  }
  std::ofstream(path) << tpl.dump();
  {
    platform::Engine engine(c);
    auto* store = engine.Assets().Create<game::TransformArray>();
    if (pinata_tools::GetCoinPositions(engine, path, 2.f, *store, error) < 0 ||
        pinata_tools::SetCoinPositions(engine, path, *store, tpl, error) < 0)
      std::fprintf(stderr, "%s\n", error.c_str());
  }
  std::ofstream(path) << tpl.dump();
  return dst.string();
}

// The frames after the one of the strike run through here, so an
// instruction counter can count them alone
// (valgrind --tool=callgrind --toggle-collect='*StrikeFrame*').
// Under callgrind with STRIKE_DUMP_FRAMES=1 every such frame's counts are
// dumped to a file of their own, for the figures of single frames.
bool gDumpFrames = false;

[[gnu::noinline]] void StrikeFrame(platform::Engine& engine, float dt) {
  engine.Frame(dt);
#if __has_include(<valgrind/callgrind.h>)
  if (gDumpFrames) CALLGRIND_DUMP_STATS;
#endif
  asm volatile("" ::: "memory");  // no tail call: the counter sees the frame end here
}

// Frame times of one or more strikes, and their figures.
struct Times {
  std::vector<double> frames, library, walls;

  void Add(const Times& other) {
    frames.insert(frames.end(), other.frames.begin(), other.frames.end());
    library.insert(library.end(), other.library.begin(), other.library.end());
    walls.insert(walls.end(), other.walls.begin(), other.walls.end());
  }
  static double Mean(const std::vector<double>& v) {
    return v.empty() ? 0.0 : std::accumulate(v.begin(), v.end(), 0.0) / double(v.size());
  }
  static double Percentile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(q * double(v.size())))];
  }
  // One row: frames, mean, p99, max, library mean, ratio, wall p99 (ms).
  void Print(const char* label, int bricks, int coins, const char* note) const {
    const double mean = Mean(frames), lib = Mean(library);
    std::printf("%4s %6d %5d %6zu %8.3f %8.3f %8.3f %10.3f %7.3f %9.3f %s\n", label, bricks, coins, frames.size(),
                mean * 1e3, Percentile(frames, 0.99) * 1e3, Percentile(frames, 1.0) * 1e3, lib * 1e3,
                lib > 0 ? mean / lib : 0.0, Percentile(walls, 0.99) * 1e3, note);
  }
};

struct Figures {
  int bricks = 0, coins = 0;
  Times times;
  bool dropped = false;
};

Figures Run(const std::string& root, uint32_t seed) {
  Figures f;
  game::Quenta::Reset();
  platform::Random::Global().Seed(seed);
  platform::EngineConfig c;
  c.contentRoot = root;
  c.preferencesPath = root + "/prefs.json";
  platform::Engine engine(c);
  if (!engine.Scenes().LoadSceneNow("Strike")) return f;
  constexpr float kFrame = 1.f / 60.f;
  for (int i = 0; i < 30; ++i) engine.Frame(kFrame);
  if (auto* play = engine.Assets().Find<havrik::SimpleTrigger>("onPlayPressed")) play->Raise();
  game::GameplayManager* gm = game::GameplayManager::Existing();
  game::PinjattaScript* pig = gm ? gm->piggy.Get() : nullptr;
  if (!pig) return f;
  f.bricks = static_cast<int>(pig->bricks.size());
  f.coins = static_cast<int>(pig->coins.size());
  // Every frame is timed; the figures start with the frame of the strike.
  std::vector<double>& frames = f.times.frames;
  std::vector<double>& library = f.times.library;
  std::vector<double>& walls = f.times.walls;
  btEnterProfileZoneFunc* oldEnter = btGetCurrentEnterProfileZoneFunc();
  btLeaveProfileZoneFunc* oldLeave = btGetCurrentLeaveProfileZoneFunc();
  btSetCustomEnterProfileZoneFunc(&EnterZone);
  btSetCustomLeaveProfileZoneFunc(&LeaveZone);
  const bool trace = std::getenv("STRIKE_TRACE") != nullptr;
  for (int i = 0; i < 60 * 40 && !gm->ended; ++i) {
    gLibrarySeconds = 0;
    const auto t0 = Clock::now();
    const double c0 = ThreadSeconds();
    if (pig->collisionHappened) StrikeFrame(engine, kFrame);
    else engine.Frame(kFrame);
    const double seconds = ThreadSeconds() - c0;
    const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    if (!pig->collisionHappened) continue;
    frames.push_back(seconds);
    walls.push_back(wall);
    library.push_back(gLibrarySeconds);

    if (trace) std::fprintf(stderr, "frame %zu %.3f ms, library %.3f ms\n", frames.size() - 1, seconds * 1e3,
                            gLibrarySeconds * 1e3);
  }
  btSetCustomEnterProfileZoneFunc(oldEnter);  // the library calls them unchecked
  btSetCustomLeaveProfileZoneFunc(oldLeave);
  f.dropped = gm->ended;
  return f;
}

}  // namespace

int main() {
  platform::Log::SetMinimumKind(platform::LogKind::Warning);
  const std::string root = MakeContent();
  std::printf("strike on a full piñata, frames from the first strike until the drop (ms of the thread's own time;\n"
              "wall p99 also counts the time other programs held the core)\n");
  std::printf("%4s %6s %5s %6s %8s %8s %8s %10s %7s %9s %s\n", "run", "bricks", "coins", "frames", "mean", "p99", "max",
              "library", "ratio", "wall p99", "");
  gDumpFrames = std::getenv("STRIKE_DUMP_FRAMES") != nullptr;
  const char* runsText = std::getenv("STRIKE_RUNS");  // 1 for an instruction count
  const uint32_t runs = runsText ? static_cast<uint32_t>(std::max(1, std::atoi(runsText))) : 3u;
  Times all;
  int bricks = 0, coins = 0, dropped = 0;
  for (uint32_t run = 0; run < runs; ++run) {
    Figures f = Run(root, 11 + run);
    f.times.Print(std::to_string(run).c_str(), f.bricks, f.coins, f.dropped ? "dropped" : "NOT DROPPED");
    all.Add(f.times);
    bricks = f.bricks;
    coins = f.coins;
    dropped += f.dropped ? 1 : 0;
  }
  // Every run's frames together: the p99 of a single strike of forty-odd
  // frames is its slowest frame.
  if (runs > 1) all.Print("all", bricks, coins, (std::to_string(dropped) + " of " + std::to_string(runs) + " dropped").c_str());

  // How the worst frame grows with bricks and coins (STRIKE_SCALING=0 skips
  // it): three strikes of each piñata, worst and p99 of all their frames.
  const char* scaling = std::getenv("STRIKE_SCALING");
  if (!scaling || std::atoi(scaling) != 0) {
    std::printf("scaling (worst frame of three strikes each; budget 3.3 ms, the shipped piñata's target 1.5 ms):\n");
    std::printf("%6s %5s %8s %8s %8s\n", "bricks", "coins", "mean", "p99", "max");
    const int shapes[][2] = {{7, 160}, {9, 80}, {9, 160}, {9, 320}, {11, 160}};
    for (const auto& shape : shapes) {
      const std::string dir = MakeContent(shape[0], shape[1]);
      Times t;
      int b = 0, k = 0, ok = 0;
      for (uint32_t run = 0; run < 3; ++run) {
        Figures f = Run(dir, 11 + run);
        t.Add(f.times);
        b = f.bricks;
        k = f.coins;
        ok += f.dropped ? 1 : 0;
      }
      std::printf("%6d %5d %8.3f %8.3f %8.3f  %d of 3 dropped\n", b, k, Times::Mean(t.frames) * 1e3,
                  Times::Percentile(t.frames, 0.99) * 1e3, Times::Percentile(t.frames, 1.0) * 1e3, ok);
      std::filesystem::remove_all(dir);
    }
  }
  std::filesystem::remove_all(root);
  return 0;
}
