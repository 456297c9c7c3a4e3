// AutoplayBot: plays the game by itself through synthesized input, as a
// player would: it presses play, steers the ball by dragging one finger
// across the screen, and presses try-again or continue on the lose and end
// screens. It reads the level each frame: the ball's position, the road's
// bound, the hazards (`DeadlyTrap`) and size pickups (`SizeIncrease`) ahead,
// and drags towards the lane that keeps clear of hazards and collects
// pickups.
//
// The bot presses the on-screen controls (PLAY, TRY AGAIN on the lose screen
// and in play, CONTINUE) where they are drawn, through the same path as a
// player's finger or mouse: platform events, the input state, the canvas's
// ray caster, the clicker host and the button. `Pointer::Touch` taps and
// drags with a finger, `Pointer::Mouse` clicks and drags with the left
// button, `Pointer::Keys` presses the controls' keys (Space, Return) and
// drags with a finger, as the bot did before it could see the buttons.
// A button acts on release, a frame after it was pressed, where a key acts
// on its down edge: a pointer run plays a frame later than a key run after
// each press, so their digests differ.
//
// Level results: an attempt opens when a live ball rolls with the level not
// yet ended, and closes as won when the manager's `ended` turns true
// (`PinjattaDropped`) or lost when `endedLost` does, or when TRY AGAIN in
// play (a struck piñata that cannot be won any more) retries the level; one
// with none of these after 90 s of game time closes as unfinished, and the
// bot stops playing.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "game/bot/bot_skill.h"
#include "platform/input/input.h"
#include "platform/object/object.h"
#include "platform/object/scene_object.h"

namespace platform {
class Engine;
}

namespace game {

class DeadlyTrap;
class GameplayManager;
class SizeIncrease;

class AutoplayBot : public platform::InputSource {
 public:
  enum class Outcome { Won, Lost, Unfinished };
  struct LevelResult {
    int level = 0;
    Outcome outcome = Outcome::Unfinished;
    float moneyPercentage = 0;  // 0..100
    int coins = 0;
    double seconds = 0;  // game time of the attempt
    double rolling = -1;  // game time from the first roll to the finish line; -1 when it was not crossed
  };
  // Something on the road, seen from above: its x centre, half width, and z span.
  struct Obstacle {
    float x = 0, halfWidth = 0, zMin = 0, zMax = 0;
  };

  enum class Pointer { Touch, Mouse, Keys };
  // "touch", "mouse", "keys"; false for anything else.
  static bool ParsePointer(const std::string& name, Pointer& out);
  static const char* PointerName(Pointer p);

  explicit AutoplayBot(platform::Engine& engine, Pointer pointer = Pointer::Touch)
      : engine_(engine), pointer_(pointer) {}

  void Poll(std::vector<platform::InputEvent>& out) override;
  // Call after each frame: closes an attempt whose outcome arrived.
  // Returns true when an attempt closed this frame.
  bool Observe();
  const std::vector<LevelResult>& Results() const { return results_; }

  // Where the level's piñata hangs, seen from above: the ball is aimed at it.
  struct Goal {
    float x = 0, z = 0;
  };
  // The x the ball should head for: clear of every hazard ahead (the
  // nearer, the more it weighs), towards pickups ahead, in line with the
  // goal the nearer it comes, and not far from where it is. Lanes stay
  // within the road bound.
  static float ChooseLane(float ballX, float ballZ, float ballRadius, const std::vector<Obstacle>& hazards,
                          const std::vector<Obstacle>& pickups, float lookAhead = 22.f,
                          std::optional<Goal> goal = std::nullopt);
  // A moving hazard (a shot) as the strip it covers over the next
  // `seconds`, so the ball keeps out of its path, not only out of where it
  // is now.
  static Obstacle Swept(Obstacle o, glm::vec3 velocity, float seconds);
  static const char* OutcomeName(Outcome o);
  static std::string Describe(const LevelResult& r);
  // True once the bot cannot go on: an unfinished attempt, or retries on the
  // lose screen that bring no new attempt.
  bool Stuck() const {
    return gaveUp_ || (!results_.empty() && results_.back().outcome == Outcome::Unfinished);
  }
  // How many times the bot has walked the scene for hazards and pickups.
  int LevelScans() const { return levelScans_; }
  // How well it plays (bot_skill.h); the expert by default. `seed` draws
  // its errors, so a run plays the same game each time.
  void SetSkill(const BotSkill& skill, uint64_t seed) { skill_.Reset(skill, seed); }
  const BotSkill& Skill() const { return skill_.Skill(); }

 private:
  static constexpr int kKeyCooldownFrames = 20;  // between presses
  void PressKey(platform::Key key, std::vector<platform::InputEvent>& out, int cooldown = kKeyCooldownFrames);
  // Presses the control: a tap or click on `button` (a `UIButtonLogic`
  // object, found under `screen` by name) at its place on the screen, or
  // its key in the key mode. Nothing when the button is not shown.
  void Press(platform::SceneObject* screen, const char* button, platform::Key key,
             std::vector<platform::InputEvent>& out, int cooldown = kKeyCooldownFrames);
  void PointerDown(glm::vec2 at, std::vector<platform::InputEvent>& out);
  void PointerMove(glm::vec2 at, std::vector<platform::InputEvent>& out);
  void PointerUp(glm::vec2 at, std::vector<platform::InputEvent>& out);
  void Steer(std::vector<platform::InputEvent>& out);
  void Lift(std::vector<platform::InputEvent>& out);
  // Walks the scene for hazards and pickups again when what they were found
  // in has changed.
  void RefreshLevel(const GameplayManager& gm);

  platform::Engine& engine_;
  Pointer pointer_;
  std::vector<LevelResult> results_;
  bool attemptOpen_ = false;
  int attemptLevel_ = 0;
  double attemptStart_ = 0;
  double attemptFinish_ = -1;
  uint64_t attemptManager_ = 0;  // the run of the play scene and the try the attempt began in
  int attemptTry_ = 0;
  platform::Key keyHeld_ = platform::Key::Unknown;
  bool tapHeld_ = false;  // a press of a control lifts on the next poll
  glm::vec2 tapAt_{0.f};
  int keyCooldown_ = 0;
  int retriesWithoutAttempt_ = 0;
  bool gaveUp_ = false;
  bool fingerDown_ = false;
  float fingerViewportX_ = 0.5f;
  glm::vec2 fingerPixels_{0.f};

  // Every hazard and pickup of the loaded scenes, shown or not: which are
  // shown is read each frame, so variants and switched-off hazards need no
  // walk; made objects do.
  std::vector<platform::Ref<DeadlyTrap>> hazards_;
  std::vector<platform::Ref<SizeIncrease>> pickups_;
  uint64_t scannedMade_ = 0;  // EngineObject::NextInstanceId at the last walk
  uint64_t scannedManager_ = 0;
  int scannedLevel_ = 0;
  int levelScans_ = 0;
  SkillFilter skill_;
  float chosenLane_ = 0.f;  // the lane chosen at the last look at the road
};

}  // namespace game
