// The designer's map of a level: the level the play scene shows now (its
// content with the variant of this try, the finish and the piñata) seen
// from straight above through orthographic cameras, the road folded into
// columns side by side so the whole of it fits one picture, with marks and
// labels laid over it:
//
//   - each column runs forward up the picture (the ball starts at the bottom
//     of the first column, the piñata is at the top of the last), world +X
//     to the right, as the player sees the road; ticks and numbers along its
//     left edge give z from the road's start (the recipes' `at`), every 10;
//   - hazards outlined: white for the content's own, yellow for those of
//     this try's variant, grey (dashed) for the content's hazards switched
//     off on this level (levels 1 and 2 keep only the variant's);
//   - size pickups ringed in green, shooters outlined in magenta with their
//     lane dashed back towards the start, START, FINISH and PIÑATA labelled;
//   - a caption (level, content, difficulty group, variant, colour scheme,
//     piñata) and a legend along the top.
//
// Drawing uses the render system's pictures (RenderSystem::RenderToImage),
// so it needs a drawing renderer (a window, or the hidden GL context of a
// headless run with pictures); the screen is left as it was. It changes
// nothing in the game: the fog is put back, no object is moved, no save is
// touched. Called by the --level-map run option (level_map_option.h) and
// meant for tools inside a running game (an inspector's button).
#pragma once
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "game/authoring/map_picture.h"

namespace platform {
class Engine;
}

namespace game {

// Where the world lies in a map: one column per stretch of the road.
struct LevelMapLayout {
  struct Column {
    float z0 = 0, z1 = 0;        // the world z it shows, bottom to top
    float xMin = 0, xMax = 0;    // the world x it shows, left to right
    int x = 0, y = 0;            // its top-left pixel in the picture
    int width = 0, height = 0;   // in pixels
  };
  std::vector<Column> columns;
  float pixelsPerUnit = 0;
  // The pixel (x right, y down from the picture's top-left) of a world
  // point, in the column whose stretch holds its z; (-1, -1) when none does.
  glm::vec2 WorldToPixel(const glm::vec3& world) const;
  // The same in `column`'s frame, for any z (above or below the column for
  // a z outside its stretch).
  static glm::vec2 InColumn(const Column& column, const glm::vec3& world);
};

// What the map shows, for its caption and for tests.
struct LevelMapFacts {
  int level = 0;
  int group = 0;              // the difficulty group played (0: not known)
  std::string contentName;    // the content object's name ("Content2")
  std::string contentFile;    // its template ("levels/d3_c2"), when the play scene names one
  std::string pinataFile;     // the piñata's template ("pinata_barrel"), likewise
  int variant = 0;            // 1-based; 0: the content has none
  int variantCount = 0;
  int scheme = 0;             // 1-based colour scheme; 0: not known
  float roadStartZ = 0;       // world z of the content's origin (the recipes' z 0)
  struct Mark {
    enum class Kind { Hazard, VariantHazard, SwitchedOffHazard, Pickup, Shooter, Start, Finish, Pinata };
    Kind kind;
    std::string name;
    glm::vec3 min{0}, max{0};  // world bounds
    glm::vec3 Centre() const { return (min + max) * 0.5f; }
  };
  std::vector<Mark> marks;
};

struct LevelMap {
  MapPicture picture;
  LevelMapLayout layout;
  LevelMapFacts facts;
};

// The map of the level the engine's play scene shows now; false with one
// line in `error` when there is no level to map (no play scene, no content
// built yet) or nothing draws.
bool DrawLevelMap(platform::Engine& engine, LevelMap& out, std::string& error);

// The same, written to `path` as a PNG (atomically: the whole picture or no
// file); false with `error` set, and nothing written, when it cannot be
// drawn or written. `caption` (when given) gets the map's caption line.
bool WriteLevelMap(platform::Engine& engine, const std::string& path, std::string& error,
                   std::string* caption = nullptr);

// The caption line of a map ("Level 4 · levels/d3_c4 (Content4), ...").
std::string LevelMapCaption(const LevelMapFacts& facts);

}  // namespace game
