// ContentCheck: validates the scenes and templates of a content folder
// against what the game relies on without checking at run time:
//   - a scene with a GameplayManager has a camera rig, and it is a
//     CameraThirdPerson;
//   - every level content (child of a difficulty group under the manager's
//     contentParent) has a "StartPos" child and at least 3 variants (children
//     whose names contain "Var"), a finish line (a FinishTrigger outside
//     its variants), and every Shooter in it names a ball template of the
//     same content that has a Rigidbody;
//   - the manager's smilesWin lists six faces;
//   - every piñata template (child of levelsArray, or a template file with
//     a "Form" or "Shards" child) has a "Form" child with a PinjattaScript;
//   - every child of a "Shards" object has a BrickScript, and a piñata's
//     bricks (two or more) name at least one neighbour (sideBricks);
//   - the ball's forward speeds (PlayerBall speedForward0 / 1) are above 0;
//   - every content the level tuning table names is in each difficulty group its
//     entries cover, and every group it names exists;
//   - every level content's finish line lies where the level's span ends
//     (LevelManager z1), content and parents' positions along z added;
//   - the release default of game_hardness (publisher/remote_defaults.json)
//     names an existing difficulty group;
//   - camera fields of view (PlayerBall fov0 / fov1, CameraThirdPerson fov)
//     stay at least a degree from the poles of the follow camera's tangent
//     (the number handed to it as radians: odd multiples of pi, 53.41, 59.69,
//     65.97, 72.26, ...);
//   - every cue of a SoundBoard names a sound file under the content folder
//     that reads as WAV or Ogg Vorbis.
// Template instances ({"template": name}) are checked as they are expanded.
// Before these rules, the game's own loaders run over the folder without
// starting the game: project.json and every asset file as the engine reads
// them at start-up, every scene and every template (templates/, sub-folders
// too) as the scene loader builds them, going on past each problem so that
// all of them come out in one run (a misspelt field, a wrong type, an
// unknown class, a reference to a missing object or asset, a missing
// template). Every problem names the file, the object path and the field;
// the loaders' ones the line as well.
#pragma once
#include <string>
#include <vector>

namespace game {

struct ContentProblem {
  std::string file;        // relative to the content folder
  std::string objectPath;  // "Contents/Difficulty1/Content1", empty for the file itself
  std::string field;       // field, child or key concerned
  std::string message;
  int line = 0;              // 1-based; 0 when not known
  std::string Text() const;  // "file(:line): object 'path': field 'f': message"
};

class ContentCheck {
 public:
  explicit ContentCheck(std::string contentRoot) : root_(std::move(contentRoot)) {}
  // Checks every scenes/*.json and templates/*.json, in sorted order.
  std::vector<ContentProblem> Run();

  // Distance (in the field's own units) from `fov` to the nearest pole of
  // tan(fov / 2) with fov read as radians.
  static float DistanceToPole(float fov);

 private:
  std::string root_;
};

}  // namespace game
