#include "game/audio/sound_board.h"
#include "game/play/pinjatta_script.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "game/content/transform_array.h"
#include "game/flow/gameplay_manager.h"
#include "game/play/ball_script.h"
#include "game/play/brick_script.h"
#include "game/play/coin_script.h"
#include "game/play/player_ball.h"
#include "havrik/blocks/ddraw.h"
#include "havrik/core/dlog.h"
#include "platform/base/log.h"
#include "platform/physics/collider.h"
#include "platform/physics/configurable_joint.h"
#include "platform/physics/physics_material.h"
#include "platform/base/random.h"
#include "platform/render/mesh_renderer.h"

namespace game {

RS_REGISTER(PinjattaScript);

using havrik::DLog;

namespace {
constexpr float kWaveDelay = 0.12f;         // s from the first strike to the support walk
constexpr float kTiltSin = 0.190809f;       // sin 11°
constexpr float kTiltCos = 0.98162717f;     // cos 11°
constexpr float kFrozenFallSpeed = -5.f;    // coins falling faster are left moving at a restart
constexpr float kKindZeroChance = 0.3f;     // share of piñatas whose plain coins are of kind 0

// Null is allowed, so an object that is not set is simply skipped.
void SetShown(platform::SceneObject* o, bool shown) {
  if (o) o->SetActive(shown);
}
}  // namespace

// Running state such as fallTimer and coinDestrAmount is visited beside the setup values.
// shapeChangeDepth_ and bodyTakenOut_ are left out, as they only mean something between
// BeginShapeChange and EndShapeChange.
void PinjattaScript::VisitFields(platform::FieldVisitor& v) {
  Super::VisitFields(v);
  v.Field("bricks", bricks);
  v.Field("coins", coins);
  v.Field("rope", rope);
  v.Field("coinsParent", coinsParent);
  v.Field("hitImpulse", hitImpulse);
  v.Field("collisionHappened", collisionHappened);
  v.Field("waveChecked", waveChecked);
  v.Field("coinSucktion", coinSucktion);
  v.Field("collisionTime", collisionTime);
  v.Field("moneyAmount", moneyAmount);
  v.Field("firstCoinFalls", firstCoinFalls);
  v.Field("suckedCoin", suckedCoin);
  v.Field("fallTimer", fallTimer);
  v.Field("drag0", drag0);
  v.Field("coinDestrAmount", coinDestrAmount);
  v.Field("_rb", _rb);
  v.Field("coinSetMode", coinSetMode);
}

// --- assembly ---------------------------------------------------------------

void PinjattaScript::Awake() {
  // Both lists are visited fields and may arrive filled; they are rebuilt from the children, so
  // old entries must go first or bricks and coins would be listed twice.
  bricks.clear();
  coins.clear();
  if (platform::SceneObject* shards = Object().FindChild("Shards")) {
    BuildTwins(*shards);
  } else {
    platform::Log::Error("piñata has no child \"Shards\": no bricks", this);
  }
  // AssignCoins reads coinsParent, so the lookup has to come first.
  GetCoinsParent();
  AssignCoins();
  _rb = GetComponent<platform::Rigidbody>();
  platform::Rigidbody* body = _rb.Get();
  if (!body) platform::Log::Error("piñata has no rigid body", this);
  // In this mode the piñata is frozen in place and its coins are let loose outside it; it is not
  // hung or tilted. AssignCoins reads the same flag to free the coins instead of putting them to
  // sleep.
  if (coinSetMode) {
    if (body) body->SetConstraints(platform::kFreezeAll);
    if (platform::SceneObject* cp = coinsParent.Get()) {
      cp->GetTransform().SetParent(nullptr, true);
      cp->SetActive(true);
    }
  } else {
    // Needs _rb already set, because the tilt moves the body as well as the transform.
    HangWithTilt();
  }
  // Restart puts drag0 on the body, so after a restart the drag is ten times the one found here:
  // 0.1 becomes 1.
  if (body) drag0 = body->Drag() * 10.f;
  rope = Object().FindChild("Rope");
}

// Pairs shell bricks with copies by child index, which works because the copy has its children in
// the same order as the original. An empty slot holds the place of a child without a BrickScript:
// if child 2 of 5 has none, children 3 and 4 still meet twins 3 and 4.
void PinjattaScript::BuildTwins(platform::SceneObject& shards) {
  platform::Transform& st = shards.GetTransform();
  for (platform::Transform* child : st.Children()) {
    if (auto* bs = child->Object().GetComponent<BrickScript>())
      bricks.emplace_back(bs);
    else
      bricks.emplace_back();  // keeps the n-th twin with the n-th brick; logged below
  }
  // The copy is made under an inactive holder, so no twin wakes (joins the
  // physics world and the renderer only to leave them again) before it is
  // hidden; the copy then moves under the piñata with its twins hidden.
  platform::Engine& engine = GetEngine();
  platform::SceneObject* holder = engine.CreateObject("LooseShardsHolder");
  holder->SetActive(false);
  platform::SceneObject* loose = engine.Instantiate(shards, st.Position(), st.Rotation(), &holder->GetTransform());
  loose->SetName("LooseShards");
  const auto& twins = loose->GetTransform().Children();
  for (size_t n = 0; n < twins.size(); ++n) twins[n]->Object().SetActive(false);
  loose->GetTransform().SetParent(&GetTransform(), true);
  // The holder goes only after the copy has moved out from under it.
  engine.DestroyImmediate(holder);
  for (size_t n = 0; n < twins.size() && n < bricks.size(); ++n) {
    platform::SceneObject& tw = twins[n]->Object();
    BrickScript* shell = bricks[n].Get();
    auto* body = tw.AddComponent<platform::Rigidbody>();
    body->SetInterpolation(platform::RigidbodyInterpolation::Interpolate);
    auto* twin = tw.GetComponent<BrickScript>();
    // The twin has its body by now, but without both scripts there is nothing to link, so the pair
    // is skipped and the rest go on.
    if (!shell || !twin) {
      platform::Log::Error("child " + std::to_string(n) + " of \"Shards\" carries no BrickScript", this);
      continue;
    }
    twin->rb = body;
    shell->twin = twin;
  }
  // Empty slots may go only now; removing them before the pairing would shift the later bricks
  // onto the wrong twins.
  std::erase_if(bricks, [](const platform::Ref<BrickScript>& b) { return !b; });
}

// The parent's name is used for the log line alone, and a piñata at the scene root has none.
// coinsParent ends up null when there is no such child, which callers check.
void PinjattaScript::GetCoinsParent() {
  const platform::Transform* parent = GetTransform().Parent();
  DLog::Log("Trying coinfind for " + (parent ? parent->Object().Name() : std::string("(none)")),
            DLog::Level::Normal, this);
  coinsParent = Object().FindChild("Coins");
}

// Fills coins and moneyAmount. The total takes in gems as well, and WinThreshold is a share of it,
// so coin values must not change afterwards without changing moneyAmount too.
void PinjattaScript::AssignCoins() {
  moneyAmount = 0;
  // Drawn once, outside the loop, so the plain coins of one piñata all get the same kind.
  const int kind = platform::Random::Global().Value() < kKindZeroChance ? 0 : 1;
  GameplayManager* gm = GameplayManager::Existing();
  // kind is 0 or 1, so both entries must exist before either list is indexed. Values and looks are
  // checked apart, and one may be applied without the other.
  const bool haveValues = gm && gm->coinValues.size() >= 2;
  const bool haveLooks = gm && gm->coinMaterials.size() >= 2;
  if (gm && !haveValues) platform::Log::Error("coinValues needs two values; coins keep their own", gm);
  platform::SceneObject* cp = coinsParent.Get();
  if (!cp) {
    platform::Log::Error("piñata has no child \"Coins\": it holds no money and cannot be won", this);
    return;
  }
  for (platform::Transform* child : cp->GetTransform().Children()) {
    auto* coin = child->Object().GetComponent<CoinScript>();
    if (!coin) continue;
    coins.emplace_back(coin);
    // Gems keep the value and material they came with.
    if (!coin->gem) {
      if (haveValues) coin->value = gm->coinValues[static_cast<size_t>(kind)];
      if (haveLooks)
        if (auto* mr = coin->GetComponent<platform::MeshRenderer>())
          mr->SetSharedMaterial(gm->coinMaterials[static_cast<size_t>(kind)].Get());
    }
    moneyAmount += coin->value;
    if (platform::Rigidbody* body = CoinBody(*coin)) {
      // In normal play the coins sleep inside the shell until something wakes them, such as
      // WakeAll.
      if (coinSetMode)
        body->SetConstraints(platform::kConstraintsNone);
      else
        body->Sleep();
    }
  }
  if (moneyAmount <= 0) platform::Log::Warning("piñata holds no money: it cannot be won", this);
}

// Moves the piñata to a point on the circle around its anchor, so the distance to the anchor stays
// the same and the swing starts from the side. Without a joint it stays where it is.
void PinjattaScript::HangWithTilt() {
  auto* joint = GetComponent<platform::ConfigurableJoint>();
  if (!joint) {
    platform::Log::Error("piñata has no configurable joint to hang on", this);
    return;
  }
  platform::Transform& t = GetTransform();
  // Length from the pivot to the anchor; moving by the chord of an 11°
  // swing about the anchor leaves the joint to pull it back.
  const float a = joint->anchor.y * t.LossyScale().y;
  const glm::vec3 from = t.Position();
  const glm::vec3 top = from + glm::vec3(0, a, 0);
  // With a = 10 the piñata moves 1.908 sideways and 0.184 up. Seen from the anchor that is (1.908,
  // -9.816), still 10 long.
  const glm::vec3 to = from + glm::vec3(1, 0, 0) * (a * kTiltSin) + glm::vec3(0, 1, 0) * (a * (1.f - kTiltCos));
  t.SetPosition(to);
  // The body holds a position of its own, so it is given the new one together with the transform.
  if (platform::Rigidbody* body = _rb.Get()) body->SetPosition(to);
  havrik::DDraw::DrawLine(from, top, std::nullopt, 0.1f);
  havrik::DDraw::DrawLine(top, to, platform::Color{0, 0, 1, 1}, 0.1f);
  havrik::DDraw::DrawPoint(to, std::nullopt, 0.1f);
}

platform::Rigidbody* PinjattaScript::CoinBody(const CoinScript& coin) const {
  return coin.GetComponent<platform::Rigidbody>();
}

// --- calls from the game flow ----------------------------------------------

void PinjattaScript::Restart() {
  // Clearing waveChecked together with collisionHappened lets the next strike start a support walk
  // again.
  collisionHappened = waveChecked = coinSucktion = firstCoinFalls = false;
  fallTimer = 0;
  coinDestrAmount = 1;
  if (platform::Rigidbody* body = _rb.Get()) body->SetDrag(drag0);
  // Undoes the move made by WakeAll or by coinSetMode in Awake, so the coins travel with the
  // piñata again.
  if (platform::SceneObject* cp = coinsParent.Get()) cp->GetTransform().SetParent(&GetTransform(), true);
  for (const auto& ref : coins) {
    CoinScript* coin = ref.Get();
    // Fallen coins are left alone, and in coinSetMode none are frozen.
    if (!coin || coin->fallen || coinSetMode) continue;
    platform::Rigidbody* body = CoinBody(*coin);
    // Vertical speed is negative when falling: a coin at -2 is stopped and frozen, one at -6 is
    // left to fall.
    if (!body || body->Velocity().y <= kFrozenFallSpeed) continue;
    body->SetVelocity(glm::vec3(0.f));
    body->SetConstraints(platform::kFreezeAll);
  }
  GameplayManager* gm = GameplayManager::Existing();
  if (gm && gm->coinMat && gm->coinMatEnd) gm->coinMat->CopyValuesFrom(*gm->coinMatEnd);
}

void PinjattaScript::StartPressed() {
  platform::Rigidbody* body = _rb.Get();
  if (!body) return;
  // Read before the drag is raised, since both factors apply to the drag found on entry: 0.1 gives
  // a drag0 of 1 and a body drag of 1.5. Calls stack, because each starts from the current drag.
  drag0 = body->Drag() * 10.f;
  body->SetDrag(body->Drag() * 15.f);
}

// Moves the coins beside the piñata instead of under it, so they no longer follow its transform,
// and switches them on before their bodies are freed and woken.
void PinjattaScript::WakeAll() {
  platform::SceneObject* cp = coinsParent.Get();
  if (cp) {
    cp->GetTransform().SetParent(GetTransform().Parent(), true);
    cp->SetActive(true);
  }
  for (const auto& ref : coins)
    if (CoinScript* coin = ref.Get())
      if (platform::Rigidbody* body = CoinBody(*coin)) {
        body->SetConstraints(platform::kConstraintsNone);
        body->WakeUp();
      }
}

// Swings the body and knocks out the struck brick. The hit power and position are not used.
// ballScript and bs may be null: the hit then counts as a plain one, or frees no brick.
void PinjattaScript::DoHit(BallScript* ballScript, BrickScript* bs, int32_t, glm::vec3 impulse, glm::vec3) {
  collisionHappened = true;
  // Overwritten by each strike, so a second strike within the wave delay moves the support walk
  // back, and the time limits in Tick count from the latest strike.
  collisionTime = static_cast<float>(GetEngine().GetTime().TimeSinceLevelLoad());
  // Must be set before the call to Wake below, which pushes the loose twin with it.
  hitImpulse = impulse;
  if (platform::Rigidbody* body = _rb.Get()) {
    glm::vec3 v = body->Velocity() + impulse * 0.000001f;
    const PlayerBall* pb = ballScript ? ballScript->GetComponent<PlayerBall>() : nullptr;
    if (pb && pb->perfect) {
      // A perfect ball pushes about twice as hard: an impulse of 10000 adds 2.542 to the speed,
      // against 1.21 for a plain one. It also cuts the drag to an eighth instead of a quarter, so
      // the swing lasts longer.
      v += impulse * (0.000211f * 1.2f);
      body->SetDrag(body->Drag() * 0.125f);
    } else {
      v += impulse * 0.00012f;
      body->SetDrag(body->Drag() * 0.25f);
    }
    body->SetVelocity(v);
  }
  // Basis bricks are never knocked out by a strike; the support walk starts from them.
  if (bs && !bs->basis) Wake(bs);
}

// Changes the values inside coinMat instead of giving the coins another material; Restart copies
// the coinMatEnd values in the same way.
void PinjattaScript::OnCoinHit() {
  GameplayManager* gm = GameplayManager::Existing();
  if (gm && gm->coinMat && gm->coinMatStart) gm->coinMat->CopyValuesFrom(*gm->coinMatStart);
}

// Restarts the quiet time, so collecting waits until no coin has fallen for a while. The timer and
// flag are set before the null check, so even a call without a coin counts.
void PinjattaScript::AnotherCoinFalls(CoinScript* cs) {
  firstCoinFalls = true;
  fallTimer = 0;
  if (!cs) return;
  GameplayManager* gm = GameplayManager::Existing();
  if (auto* col = cs->GetComponent<platform::Collider>(); col && gm && gm->fallenCoinMat)
    col->SetSharedMaterial(gm->fallenCoinMat.Get());
}

void PinjattaScript::SuckCoin(CoinScript* coin) {
  GameplayManager* gm = GameplayManager::Existing();
  if (!coin || !gm) return;
  gm->AddCoin(coin);
  ++collectedCoins_;
  // Each coin of a run a semitone above the last, up to an octave; a pause
  // starts the run again from the bottom.
  const double now = GetEngine().GetTime().RealtimeSinceStartup();
  suckRun_ = now - lastSuck_ < 0.6 ? std::min(suckRun_ + 1, 12) : 0;
  lastSuck_ = now;
  SoundBoard::Play("suck", 1.0f, std::pow(2.0f, static_cast<float>(suckRun_) / 12.0f));
  suckedCoin += 1;
  const int32_t n = std::max<int32_t>(1, gm->increaseAfterNCoins);
  if (suckedCoin % (n * coinDestrAmount * coinDestrAmount) == 0) {
    coinDestrAmount += 1;
    suckedCoin = 0;
  }
  fallTimer = 0;
}

// --- strikes and the support walk ------------------------------------------

void PinjattaScript::BeginShapeChange() {
  // Each shell collider that leaves or joins the body would rebuild its
  // whole shape; with the body out of the world the shape is built once
  // when it comes back. A body out of the world keeps the velocity set on
  // it and takes it back in, so strikes meanwhile still push it.
  if (shapeChangeDepth_++ > 0) return;
  platform::Rigidbody* body = _rb.Get();
  // A body that is already out is not ours to bring back, so EndShapeChange is told to leave it
  // alone.
  if (!body || !body->Enabled() || !body->IsActiveAndEnabled()) {
    bodyTakenOut_ = false;
    return;
  }
  // Saved before the body is switched off and written back after, so the swing goes on when it
  // returns.
  const glm::vec3 velocity = body->Velocity(), spin = body->AngularVelocity();
  body->SetEnabled(false);
  body->SetVelocity(velocity);
  body->SetAngularVelocity(spin);
  bodyTakenOut_ = true;
}

void PinjattaScript::EndShapeChange() {
  // Only the outermost call brings the body back; a call without a matching begin is ignored.
  if (shapeChangeDepth_ == 0 || --shapeChangeDepth_ > 0) return;
  if (platform::Rigidbody* body = _rb.Get(); body && bodyTakenOut_) body->SetEnabled(true);
  bodyTakenOut_ = false;
}

// The change must not throw: EndShapeChange would be missed and the body would stay out.
template <class F>
void PinjattaScript::WithBodyOutOfTheWorld(F&& change) {
  BeginShapeChange();
  change();
  EndShapeChange();
}

// Swaps a shell brick for its loose twin. The shell brick goes off before the twin comes on, so
// the two are not active in the same place at once. A brick without a twin just disappears.
void PinjattaScript::Wake(BrickScript* bs) {
  if (!bs) return;
  BrickScript* twin = bs->twin.Get();
  bs->Object().SetActive(false);
  bs->awaken = true;
  if (!twin) return;
  twin->Object().SetActive(true);
  twin->awaken = true;
  if (platform::Rigidbody* body = twin->rb.Get()) {
    body->SetConstraints(platform::kConstraintsNone);
    body->SetIsKinematic(false);
    // Uses the shared hitImpulse: the strike's own when called from DoHit, zero when called from
    // the support walk.
    body->AddForce(hitImpulse, platform::ForceMode::Impulse);
  }
  twin->GetTransform().SetParent(nullptr, true);
}

// Spreads support outwards from the intact basis bricks, one ring of neighbours at a time, and
// drops whatever it does not reach. The waved flag means "reached" during the walk and is false on
// every listed brick when it ends.
void PinjattaScript::WaveFromBasis2() {
  DLog::Log("WAVED!", DLog::Level::Normal, this);
  std::vector<BrickScript*> all;
  all.reserve(bricks.size());
  for (const auto& b : bricks)
    if (BrickScript* bs = b.Get()) all.push_back(bs);
  for (BrickScript* bs : all) bs->waved = false;
  std::vector<BrickScript*> frontier;
  for (BrickScript* bs : all)
    if (bs->basis && !bs->awaken) {
      // Marked when queued, not when visited, so a brick with several supported neighbours enters
      // the frontier once.
      bs->waved = true;
      frontier.push_back(bs);
    }
  std::vector<BrickScript*> next;
  while (!frontier.empty()) {
    next.clear();
    for (BrickScript* bs : frontier)
      for (const auto& sref : bs->sideBricks) {
        BrickScript* s = sref.Get();
        if (!s || s->waved || s->awaken) continue;
        // A neighbour needs at least two intact neighbours to be held and to pass support on. One
        // hanging by a single brick therefore falls, even next to a basis brick, unless it is a
        // basis brick itself.
        if (s->IntactNeighbours() >= 2) {
          s->waved = true;
          next.push_back(s);
        }
      }
    frontier.swap(next);
  }
  const int fallLayer = GetEngine().Settings().LayerIndex("Collision3");
  // Collected first and dropped later, so that waking one brick cannot affect how the others are
  // judged.
  std::vector<BrickScript*> unsupported;
  for (BrickScript* bs : all) {
    if (bs->waved || bs->awaken)
      bs->waved = false;
    else
      unsupported.push_back(bs);
  }
  if (unsupported.empty()) return;
  WithBodyOutOfTheWorld([&] {
    for (BrickScript* bs : unsupported) {
      // These bricks fall under their own weight, without the push of the last strike.
      hitImpulse = glm::vec3(0.f);
      Wake(bs);
      if (BrickScript* twin = bs->twin.Get(); twin && fallLayer >= 0) twin->Object().SetLayer(fallLayer);
    }
  });
}

// --- the frame tick ---------------------------------------------------------

void PinjattaScript::Update() {
  Tick(GetEngine().GetTime().DeltaTime(), static_cast<float>(GetEngine().GetTime().TimeSinceLevelLoad()));
}

// Coins switched off are left out, so Tick can add this sum to the money already collected.
int32_t PinjattaScript::FallenUncollectedMoney() const {
  int32_t sum = 0;
  for (const auto& ref : coins)
    if (const CoinScript* c = ref.Get(); c && c->fallen && c->Object().ActiveSelf()) sum += c->value;
  return sum;
}

int32_t PinjattaScript::MovingLooseMoney() const {
  // Faster than a coin at rest jitters; slower than any coin falls or rolls.
  constexpr float kMovingSpeed = 0.3f;
  int32_t sum = 0;
  for (const auto& ref : coins) {
    const CoinScript* c = ref.Get();
    if (!c || c->fallen || !c->Object().ActiveInHierarchy()) continue;
    const platform::Rigidbody* body = CoinBody(*c);
    if (body && body->Enabled() && !body->IsKinematic() && !body->IsSleeping() &&
        glm::length(body->Velocity()) > kMovingSpeed)
      sum += c->value;
  }
  return sum;
}

bool PinjattaScript::CanStillBeWon() const {
  const GameplayManager* gm = GameplayManager::Existing();
  if (!gm || moneyAmount <= 0) return false;
  const float reachable = static_cast<float>(gm->money.Value() + FallenUncollectedMoney() + MovingLooseMoney());
  return WinThreshold() <= reachable;
}

float PinjattaScript::WinThreshold() const {
  const GameplayManager* gm = GameplayManager::Existing();
  return gm ? gm->MoneyShare() * static_cast<float>(moneyAmount) : 0.f;
}

void PinjattaScript::Tick(float deltaTime, float now) {
  if (collisionHappened && !waveChecked && now - collisionTime >= kWaveDelay) {
    waveChecked = true;
    WaveFromBasis2();
  }
  if (!collisionHappened && !coinSucktion) return;
  GameplayManager* gm = GameplayManager::Existing();
  if (!gm) return;
  // A piñata with no money at all is broken data (logged at assembly): it
  // is not counted as won, so the level ends on the try-again control.
  const float money = static_cast<float>(gm->money.Value() + FallenUncollectedMoney());
  if (moneyAmount > 0 && WinThreshold() <= money && !gm->ended) DropPinjatta();
  if (coinSucktion) {
    fallTimer += deltaTime;
    SuctionSteps(*gm);
    if (now - collisionTime > gm->fallTimeGuarantee && !gm->ended) ShowTryAgain();
  } else {
    fallTimer += deltaTime;
    if (firstCoinFalls ? fallTimer > gm->fallTime : fallTimer > gm->fallTimeGuarantee) SucktionEnabled();
    if (now - collisionTime > 0.5f * gm->fallTimeGuarantee) SucktionEnabled();
  }
}

void PinjattaScript::SuctionSteps(const GameplayManager& gm) {
  // One step for every whole tick since the last coin was taken, and what
  // is left of a tick carried over: the pace is the tick's, whatever the
  // frame rate. (One step a frame at most, the rest dropped, took a step
  // every three frames at 60 frames a second and every frame at 20, and the
  // piñata was won later on a slow phone.)
  const float tick = gm.coinDestrTick;
  if (!(fallTimer > tick)) return;
  const int due = tick > 0 ? std::max(1, static_cast<int>(std::min(fallTimer / tick, 64.f))) : 1;
  const float left = tick > 0 ? std::max(0.f, fallTimer - static_cast<float>(due) * tick) : 0.f;
  bool took = false;
  for (int step = 0; step < due; ++step) {
    const int before = collectedCoins_;
    for (int32_t calls = 0; calls < coinDestrAmount; ++calls) DestroyOldestCoin();
    if (collectedCoins_ == before) break;  // nothing left to take
    took = true;
  }
  if (took) fallTimer = left;
}

// Stops the coins before collecting begins. fallTimer is not reset, so the time already waited
// counts towards the first collecting tick.
void PinjattaScript::SucktionEnabled() {
  for (const auto& ref : coins)
    if (CoinScript* coin = ref.Get())
      if (platform::Rigidbody* body = CoinBody(*coin)) body->SetVelocity(glm::vec3(0.f));
  suckedCoin = 0;
  coinSucktion = true;
}

// Takes the fallen coin with the earliest timeOfFall, leaving out those marked added or
// unsuckable.
void PinjattaScript::DestroyOldestCoin() {
  CoinScript* oldest = nullptr;
  for (const auto& ref : coins) {
    CoinScript* c = ref.Get();
    if (!c || !c->fallen || c->added || c->unsuckable) continue;
    if (!oldest || c->timeOfFall < oldest->timeOfFall) oldest = c;  // ties: the first in the list
  }
  if (oldest) {
    SuckCoin(oldest);
    return;
  }
  GameplayManager* gm = GameplayManager::Existing();
  // SuckCoin and AnotherCoinFalls both reset fallTimer, so the prompt comes only after a stretch
  // with no coin collected or falling.
  if (gm && fallTimer > gm->endDelayTryAgain && !gm->ended) ShowTryAgain();
}

// Only once the level can no longer be won: a tap on it would throw a win
// away. (At a low frame rate the coins take more frames to land, and the
// times that call this come before the money is in.)
void PinjattaScript::ShowTryAgain() {
  if (CanStillBeWon()) return;
  if (GameplayManager* gm = GameplayManager::Existing()) SetShown(gm->tryAgainUI.Get(), true);
}

// --- the drop -----------------------------------------------------------------

void PinjattaScript::DropPinjatta() {
  if (GameplayManager* gm = GameplayManager::Existing()) gm->PinjattaDropped();
  platform::Engine& engine = GetEngine();
  if (auto* joint = GetComponent<platform::ConfigurableJoint>()) {
    // Switched off before Destroy, so the release does not depend on when the joint is removed.
    joint->SetEnabled(false);
    engine.Destroy(joint);
  }
  hitImpulse = glm::vec3(0.f);
  const int fallLayer = engine.Settings().LayerIndex("Collision3");
  // Every intact brick changes places with its twin in the body's shape.
  // The body stays in the world: each swap only marks its shape, rebuilt
  // once at the next step, while a body taken out would hand every twin a
  // library object of its own on the way and take it back on return.
  for (const auto& ref : bricks) {
    BrickScript* bs = ref.Get();
    BrickScript* twin = bs ? bs->twin.Get() : nullptr;
    if (!twin) continue;
    // Set on every twin, including those knocked loose earlier; the swap below is for bricks still
    // in the shell.
    twin->wakeable = true;
    if (bs->awaken) continue;
    if (fallLayer >= 0) twin->Object().SetLayer(fallLayer);
    // Frozen in the falling shell: without a body of its own the twin's
    // collider rides on the piñata's body until it lands and bursts.
    if (platform::Rigidbody* own = twin->rb.Get()) {
      own->SetConstraints(platform::kFreezeAll);
      own->SetEnabled(false);
    }
    bs->Object().SetActive(false);
    twin->Object().SetActive(true);
  }
  platform::SceneObject* r = rope.Get();
  if (!r) return;
  auto& rng = platform::Random::Global();
  const auto segments = r->GetTransform().Children();
  std::vector<platform::Rigidbody*> bodies(segments.size(), nullptr);
  // Runs from the last segment to the first, because each joint needs the body of the segment
  // after it. With three segments, 2 is tied to the world, then 1 to 2, then 0 to 1.
  for (size_t i = segments.size(); i-- > 0;) {
    platform::SceneObject& seg = segments[i]->Object();
    auto* body = seg.GetComponent<platform::Rigidbody>();
    if (!body) body = seg.AddComponent<platform::Rigidbody>();
    body->SetIsKinematic(false);
    body->SetConstraints(platform::kConstraintsNone);
    bodies[i] = body;
    auto* joint = seg.AddComponent<platform::ConfigurableJoint>();
    // The last segment stays held where it is in the world.
    joint->connectedBody = i + 1 < segments.size() ? bodies[i + 1] : nullptr;
    // Locked motion keeps the segments together while free rotation lets the rope bend.
    joint->xMotion = joint->yMotion = joint->zMotion = platform::JointMotion::Locked;
    joint->angularXMotion = joint->angularYMotion = joint->angularZMotion = platform::JointMotion::Free;
    joint->Apply();
    // The two segments at the start of the list are flung: 17.5 along the rope's own up axis plus
    // a random part of up to 37.5 in any direction.
    if (i <= 1) {
      glm::vec3 local = glm::vec3(0, 0.7f, 0) + rng.InsideUnitSphere() * 1.5f;
      body->SetVelocity(body->Velocity() + r->GetTransform().TransformDirection(local) * 25.f);
    }
  }
  // Detached so that the rope stays behind when the piñata falls.
  r->GetTransform().SetParent(nullptr, true);
}

// --- authoring tools ------------------------------------------------------

void PinjattaScript::GetCoinPositions() {
  if (!coinsParent) GetCoinsParent();
  GameplayManager* gm = GameplayManager::Existing();
  TransformArray* store = gm ? gm->taSO.Get() : nullptr;
  if (!store || !coinsParent) {
    platform::Log::Error("no pose store or no \"Coins\" to read coin poses from", this);
    return;
  }
  store->LoadFromParent(coinsParent->GetTransform());
}

// The reverse of GetCoinPositions: the stored poses are written onto the coins.
void PinjattaScript::SetCoinPositions() {
  if (!coinsParent) GetCoinsParent();
  GameplayManager* gm = GameplayManager::Existing();
  TransformArray* store = gm ? gm->taSO.Get() : nullptr;
  if (!store || !coinsParent) {
    platform::Log::Error("no pose store or no \"Coins\" to write coin poses to", this);
    return;
  }
  store->SaveToParent(coinsParent->GetTransform());
}

// Goes through the children instead of the bricks list, which is filled only in Awake.
void PinjattaScript::ConnectShards() {
  platform::SceneObject* shards = Object().FindChild("Shards");
  if (!shards) return;
  for (platform::Transform* child : shards->GetTransform().Children())
    if (auto* bs = child->Object().GetComponent<BrickScript>()) bs->SettleConnections();
}

}  // namespace game
