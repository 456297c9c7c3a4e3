#include "game/bot/autoplay_bot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "game/flow/gameplay_manager.h"
#include "game/play/deadly_trap.h"
#include "game/play/pinjatta_script.h"
#include "game/play/player_ball.h"
#include "game/play/size_increase.h"
#include "platform/core/engine.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/camera.h"
#include "platform/render/rect_transform.h"

namespace game {
namespace {

constexpr float kRoadHalf = 4.2f;        // lanes stay inside the ball's x bound
constexpr float kMaxStepPerFrame = 0.3f; // world units of steering per 1/60 s
constexpr float kSteerGain = 0.35f;      // share of the gap to the lane closed per 1/60 s
constexpr float kHazardMargin = 0.6f;    // clearance kept beside a hazard
// An attempt with no outcome after this much game time is reported as
// unfinished (a level that cannot end, or a ball stuck on the road).
constexpr double kStuckSeconds = 90;
constexpr int kRetryCooldownFrames = 180;  // a retry's white fade takes about a second
constexpr int kRetriesBeforeGivingUp = 3;
constexpr float kSweepSeconds = 1.5f;
constexpr float kBesideAhead = 1.5f;  // how far ahead a hazard still counts as beside the ball

bool Shown(const platform::Ref<platform::SceneObject>& o) { return o && o->ActiveInHierarchy(); }
bool Shown(const platform::SceneObject* o) { return o && o->ActiveInHierarchy(); }

// Where a button is drawn: the centre of its face (the child that takes
// the touch), else of its own rectangle, in screen pixels.
std::optional<glm::vec2> ButtonCentre(platform::SceneObject& button) {
  platform::RectTransform* rect = nullptr;
  for (platform::Transform* child : button.GetTransform().Children())
    if (child->Object().ActiveInHierarchy())
      if (auto* r = child->Object().GetComponent<platform::RectTransform>()) {
        rect = r;
        break;
      }
  if (!rect) rect = button.GetComponent<platform::RectTransform>();
  if (!rect) return std::nullopt;
  glm::vec2 c[4];
  rect->GetScreenCorners(c);
  return (c[0] + c[1] + c[2] + c[3]) * 0.25f;
}
// A kept component that is live this frame: destroyed ones read as null,
// those asked to go at the end of the frame no longer count.
bool Shown(const platform::Component* c) { return c && c->IsActiveAndEnabled() && !c->DestroyPending(); }

// The footprint of an object on the road: its collider's (or a child's)
// world bounds, else a unit box at its position.
AutoplayBot::Obstacle Footprint(platform::SceneObject& o) {
  const platform::Collider* c = o.GetComponent<platform::Collider>();
  if (!c) c = o.GetComponentInChildren<platform::Collider>();
  platform::Bounds b;
  if (c && c->IsActiveAndEnabled()) {
    b = c->GetBounds();
  } else {
    b.center = o.GetTransform().Position();
    b.extents = glm::vec3(0.5f) * o.GetTransform().LossyScale();
  }
  return {b.center.x, std::abs(b.extents.x), b.center.z - std::abs(b.extents.z), b.center.z + std::abs(b.extents.z)};
}

// A body that moves by itself sweeps a strip ahead of it.
AutoplayBot::Obstacle Sweep(AutoplayBot::Obstacle o, const platform::Rigidbody* body) {
  if (!body || body->IsKinematic()) return o;
  return AutoplayBot::Swept(o, body->Velocity(), kSweepSeconds);
}

}  // namespace

AutoplayBot::Obstacle AutoplayBot::Swept(Obstacle o, glm::vec3 velocity, float seconds) {
  const glm::vec3 v = velocity * seconds;
  const float x0 = std::min(o.x, o.x + v.x), x1 = std::max(o.x, o.x + v.x);
  o.halfWidth += (x1 - x0) / 2;
  o.x = (x0 + x1) / 2;
  o.zMin = std::min(o.zMin, o.zMin + v.z);
  o.zMax = std::max(o.zMax, o.zMax + v.z);
  return o;
}

float AutoplayBot::ChooseLane(float ballX, float ballZ, float ballRadius, const std::vector<Obstacle>& hazards,
                              const std::vector<Obstacle>& pickups, float lookAhead, std::optional<Goal> goal) {
  float best = std::clamp(ballX, -kRoadHalf, kRoadHalf);
  float bestCost = 1e30f;
  // Nearer things weigh far more: the ball can still change lanes for the
  // far ones once it has passed the near ones.
  auto weight = [&](float zMin) { return std::exp(-std::max(0.f, zMin - ballZ) / (0.3f * lookAhead)); };
  // A ball that dodged the last hazards to a side would roll past the
  // piñata: the pull towards it outweighs keeping the lane once the goal is
  // about a look-ahead away, and never a hazard.
  const float goalPull = goal ? std::exp(-std::max(0.f, goal->z - ballZ) / lookAhead) : 0.f;
  for (float x = -kRoadHalf; x <= kRoadHalf + 1e-3f; x += 0.1f) {
    float cost = 0.05f * std::abs(x - ballX);
    if (goal) cost += goalPull * std::abs(x - goal->x);
    // A hazard beside the ball now is a wall: a lane beyond it cannot be
    // reached without touching it (a shot passing by, a rail).
    const float lo = std::min(x, ballX), hi = std::max(x, ballX);
    for (const Obstacle& h : hazards) {
      if (h.zMin > ballZ + ballRadius + kBesideAhead || h.zMax < ballZ - ballRadius) continue;
      const float reach = h.halfWidth + ballRadius + 0.2f;
      const float a = h.x - reach, b = h.x + reach;
      if (ballX > a && ballX < b) continue;  // already touching: nothing to route around
      if (b > lo && a < hi) cost += 1000.f;
    }
    for (const Obstacle& h : hazards) {
      if (h.zMax < ballZ - ballRadius || h.zMin > ballZ + lookAhead) continue;
      const float gap = std::abs(x - h.x) - (h.halfWidth + ballRadius + kHazardMargin);
      if (gap < 0) cost += 100.f * weight(h.zMin) * (1.f - gap);
      else if (gap < 0.5f) cost += 2.f * weight(h.zMin) * (0.5f - gap);
    }
    for (const Obstacle& p : pickups) {
      if (p.zMax < ballZ || p.zMin > ballZ + lookAhead) continue;
      const float reach = p.halfWidth + ballRadius + 0.5f;
      cost -= 5.f * weight(p.zMin) * std::max(0.f, 1.f - std::abs(x - p.x) / reach);
    }
    if (cost < bestCost - 1e-4f) bestCost = cost, best = x;
  }
  return best;
}

const char* AutoplayBot::OutcomeName(Outcome o) {
  return o == Outcome::Won ? "won" : o == Outcome::Lost ? "lost" : "unfinished";
}

std::string AutoplayBot::Describe(const LevelResult& r) {
  char line[160];
  std::snprintf(line, sizeof line, "level %d: %s, money %.0f%%, coins %d, %.1f s", r.level, OutcomeName(r.outcome),
                static_cast<double>(r.moneyPercentage), r.coins, r.seconds);
  std::string text = line;
  if (r.rolling >= 0) {
    std::snprintf(line, sizeof line, " (%.1f s rolling)", r.rolling);
    text += line;
  }
  return text;
}

bool AutoplayBot::ParsePointer(const std::string& name, Pointer& out) {
  for (Pointer p : {Pointer::Touch, Pointer::Mouse, Pointer::Keys})
    if (name == PointerName(p)) return out = p, true;
  return false;
}

const char* AutoplayBot::PointerName(Pointer p) {
  return p == Pointer::Touch ? "touch" : p == Pointer::Mouse ? "mouse" : "keys";
}

// The finger of the drag; a tap on a control uses another, so a drag
// lifted in the same frame never turns into the tap.
constexpr int kSteerFinger = 0, kTapFinger = 1;

void AutoplayBot::PointerDown(glm::vec2 at, std::vector<platform::InputEvent>& out) {
  if (pointer_ == Pointer::Mouse) {
    out.push_back(platform::InputEvent::MouseMove(at));
    out.push_back(platform::InputEvent::MouseDown(0, at));
  } else {
    out.push_back(platform::InputEvent::FingerDown(kSteerFinger, at));
  }
}

void AutoplayBot::PointerMove(glm::vec2 at, std::vector<platform::InputEvent>& out) {
  out.push_back(pointer_ == Pointer::Mouse ? platform::InputEvent::MouseMove(at)
                                           : platform::InputEvent::FingerMove(kSteerFinger, at));
}

void AutoplayBot::PointerUp(glm::vec2 at, std::vector<platform::InputEvent>& out) {
  out.push_back(pointer_ == Pointer::Mouse ? platform::InputEvent::MouseUp(0, at)
                                           : platform::InputEvent::FingerUp(kSteerFinger, at));
}

void AutoplayBot::Press(platform::SceneObject* screen, const char* button, platform::Key key,
                        std::vector<platform::InputEvent>& out, int cooldown) {
  if (keyCooldown_ > 0 || !Shown(screen)) return;
  if (pointer_ == Pointer::Keys) return PressKey(key, out, cooldown);
  platform::SceneObject* b = screen->FindChild(button);
  if (!Shown(b)) return;
  const std::optional<glm::vec2> at = ButtonCentre(*b);
  if (!at) return;
  // Down now, up on the next poll: a press and its release in one frame
  // would show as one press in this frame and a release in the next anyway.
  tapAt_ = *at;
  tapHeld_ = true;
  if (pointer_ == Pointer::Mouse) {
    out.push_back(platform::InputEvent::MouseMove(tapAt_));
    out.push_back(platform::InputEvent::MouseDown(0, tapAt_));
  } else {
    out.push_back(platform::InputEvent::FingerDown(kTapFinger, tapAt_));
  }
  keyCooldown_ = cooldown;
}

void AutoplayBot::PressKey(platform::Key key, std::vector<platform::InputEvent>& out, int cooldown) {
  if (keyCooldown_ > 0) return;
  out.push_back(platform::InputEvent::KeyDown(key));
  keyHeld_ = key;
  keyCooldown_ = cooldown;
}

void AutoplayBot::Lift(std::vector<platform::InputEvent>& out) {
  if (!fingerDown_) return;
  PointerUp(fingerPixels_, out);
  fingerDown_ = false;
}

void AutoplayBot::Poll(std::vector<platform::InputEvent>& out) {
  if (keyHeld_ != platform::Key::Unknown) {
    out.push_back(platform::InputEvent::KeyUp(keyHeld_));
    keyHeld_ = platform::Key::Unknown;
  }
  if (tapHeld_) {
    out.push_back(pointer_ == Pointer::Mouse ? platform::InputEvent::MouseUp(0, tapAt_)
                                             : platform::InputEvent::FingerUp(kTapFinger, tapAt_));
    tapHeld_ = false;
  }
  if (keyCooldown_ > 0) --keyCooldown_;
  GameplayManager* gm = GameplayManager::Existing();
  if (!gm) return Lift(out);
  if (gm->endedLost) {
    Lift(out);
    if (!Shown(gm->looseScreen)) return;
    // A retry rebuilds the level behind the white fade; the manager stays
    // lost for the rest of the scene's run unless the content's try-again
    // control also restarts the scene. After a few tries without a new
    // attempt the bot gives up.
    if (keyCooldown_ == 0 && retriesWithoutAttempt_ >= kRetriesBeforeGivingUp) {
      gaveUp_ = true;
      return;
    }
    const int before = keyCooldown_;
    Press(gm->looseScreen.Get(), "LooseScreenButton", platform::Key::Return, out, kRetryCooldownFrames);
    if (before == 0 && keyCooldown_ > 0) ++retriesWithoutAttempt_;
    return;
  }
  if (gm->ended) {
    Lift(out);
    Press(gm->endScreen.Get(), "EndScreenButton", platform::Key::Return, out);
    return;
  }
  if (Shown(gm->mainMenu)) {
    Lift(out);
    Press(gm->mainMenu.Get(), "PlayButton", platform::Key::Space, out);
    return;
  }
  // A struck piñata that can no longer be won shows TRY AGAIN in play.
  if (Shown(gm->tryAgainUI)) {
    Lift(out);
    Press(gm->tryAgainUI.Get(), "TryAgainButton", platform::Key::Return, out, kRetryCooldownFrames);
    return;
  }
  Steer(out);
}

void AutoplayBot::RefreshLevel(const GameplayManager& gm) {
  const uint64_t made = platform::EngineObject::NextInstanceId();
  const int level = gm.levelN.Value();
  if (levelScans_ > 0 && made == scannedMade_ && gm.InstanceId() == scannedManager_ && level == scannedLevel_) return;
  hazards_.clear();
  pickups_.clear();
  for (DeadlyTrap* t : engine_.FindObjectsOfType<DeadlyTrap>(true)) hazards_.emplace_back(t);
  for (SizeIncrease* s : engine_.FindObjectsOfType<SizeIncrease>(true)) pickups_.emplace_back(s);
  scannedMade_ = made;
  scannedManager_ = gm.InstanceId();
  scannedLevel_ = level;
  ++levelScans_;
}

void AutoplayBot::Steer(std::vector<platform::InputEvent>& out) {
  GameplayManager* gm = GameplayManager::Existing();
  PlayerBall* ball = gm->CurrentPlayerBall();
  platform::Camera* cam = platform::Camera::Main();
  // Past the finish line the ball still answers the finger while it
  // accelerates: the bot keeps it in line with the piñata.
  const bool steerable = ball && ball->IsActiveAndEnabled() &&
                         (!ball->finished || ball->finishAccelerateTimer < ball->finishAccelerateTime);
  if (!steerable || !cam || ball->sensitivity == 0 || !skill_.Skill().steers) return Lift(out);

  const glm::vec3 pos = ball->GetTransform().Position();
  const Obstacle self = Footprint(ball->Object());
  std::vector<Obstacle> hazards, pickups;
  if (!ball->finished) {
    RefreshLevel(*gm);
    // The flow switches a level's hazards off by their component.
    for (const auto& ref : hazards_)
      if (DeadlyTrap* t = ref.Get(); Shown(t))
        hazards.push_back(Sweep(Footprint(t->Object()), t->GetComponent<platform::Rigidbody>()));
    for (const auto& ref : pickups_)
      if (SizeIncrease* s = ref.Get(); Shown(s) && skill_.Notices(s->InstanceId()))
        pickups.push_back(Footprint(s->Object()));
  }
  std::optional<Goal> goal;
  if (PinjattaScript* pig = gm->piggy.Get()) {
    const glm::vec3 at = pig->GetTransform().Position();
    goal = Goal{at.x, at.z};
  }
  // A less skilled bot looks at the road now and then, and acts on what it
  // saw a moment ago.
  if (skill_.Looks())
    chosenLane_ = ChooseLane(pos.x, pos.z, std::max(self.halfWidth, 0.3f), hazards, pickups, skill_.Skill().lookAhead, goal);
  const float target = skill_.Aim(chosenLane_);

  // The ball moves by the finger's viewport movement × sensitivity.
  // The body follows a drag a step late, so the drag closes only part of
  // the gap each frame: a full step would overshoot and swing.
  // Per 1/60 s of real time, as a hand moves: at 20 frames a second each
  // frame closes what three would at 60, or the bot steers three times
  // slower on a slow phone and runs into hazards it clears at 60.
  float frames = std::clamp(engine_.GetTime().UnscaledDeltaTime() * 60.f, 0.f, 6.f);
  if (std::abs(frames - 1.f) < 1e-3f) frames = 1.f;  // at 60 exactly as one share a frame
  const float share = std::clamp(kSteerGain * skill_.Skill().steerGain, 0.f, 1.f);
  const float gain = 1.f - std::pow(1.f - share, frames);
  const float maxStep = kMaxStepPerFrame * frames;
  const float step = std::clamp(gain * (target - pos.x), -maxStep, maxStep);
  const float nextViewportX = fingerViewportX_ + step / ball->sensitivity;
  if (!fingerDown_ || nextViewportX < 0.05f || nextViewportX > 0.95f) {
    if (fingerDown_) return Lift(out);  // put down again at the centre next frame
    fingerViewportX_ = 0.5f;
    const glm::vec3 p = cam->ViewportToScreenPoint(glm::vec3(fingerViewportX_, 0.3f, 0));
    fingerPixels_ = {p.x, p.y};
    PointerDown(fingerPixels_, out);
    fingerDown_ = true;
    return;
  }
  if (std::abs(step) < 1e-4f) return;
  fingerViewportX_ = nextViewportX;
  const glm::vec3 p = cam->ViewportToScreenPoint(glm::vec3(fingerViewportX_, 0.3f, 0));
  fingerPixels_ = {p.x, p.y};
  PointerMove(fingerPixels_, out);
}

bool AutoplayBot::Observe() {
  GameplayManager* gm = GameplayManager::Existing();
  if (!gm) return false;
  const double now = engine_.GetTime().GameTime();
  if (!attemptOpen_) {
    PlayerBall* ball = gm->CurrentPlayerBall();
    if (!gm->ended && !gm->endedLost && ball && ball->IsActiveAndEnabled()) {
      attemptOpen_ = true;
      retriesWithoutAttempt_ = 0;
      attemptLevel_ = gm->levelN.Value();
      attemptStart_ = now;
      attemptFinish_ = -1;
      attemptManager_ = gm->InstanceId();
      attemptTry_ = gm->levelTry.Value();
    }
    return false;
  }
  if (attemptFinish_ < 0)
    if (PlayerBall* ball = gm->CurrentPlayerBall(); ball && ball->finished) attemptFinish_ = now;
  const bool stuck = now - attemptStart_ > kStuckSeconds;
  // TRY AGAIN in play rebuilds the level without a loss: the attempt that
  // could not be won any more ends there, as lost.
  const bool retried = gm->InstanceId() == attemptManager_ && gm->levelTry.Value() != attemptTry_;
  if (!gm->ended && !gm->endedLost && !stuck && !retried) return false;
  LevelResult r;
  r.level = attemptLevel_;
  r.outcome = gm->ended ? Outcome::Won : gm->endedLost || retried ? Outcome::Lost : Outcome::Unfinished;
  r.moneyPercentage = gm->moneyPercentage.Value() * 100.f;
  r.coins = gm->coinsAmount.Value();
  r.seconds = now - attemptStart_;
  r.rolling = attemptFinish_ >= 0 ? attemptFinish_ - attemptStart_ : -1;
  results_.push_back(r);
  attemptOpen_ = false;
  return true;
}

}  // namespace game


