// GameplayManager: level preparation — the difficulty group from the remote
// settings, the clones of a new level, and the content variant of a try.
#include <string>
#include <vector>

#include "game/flow/difficulty_groups.h"
#include "game/flow/gameplay_manager.h"
#include "game/flow/flow_helpers.h"
#include "game/flow/level_manager.h"
#include "game/flow/level_tuning.h"
#include "game/play/player_ball.h"
#include "game/play/ball_script.h"
#include "game/play/pinjatta_script.h"
#include "game/publisher/quenta.h"
#include "havrik/core/dlog.h"
#include "platform/render/material.h"
#include "platform/render/particle_system.h"
#include "platform/render/ui_image.h"

namespace game {

using havrik::DLog;
using flow::SetShown;
using flow::IsVariant;

namespace {

const glm::vec3 kForward{0, 0, 1};
// Game time between the destruction of two difficulty groups not kept: a
// little over a frame at 60 frames a second.
constexpr float kGroupDropSpacing = 0.02f;

std::vector<platform::Transform*> ChildrenOf(const platform::SceneObject& o) {
  return o.GetTransform().Children();  // a copy: callers reparent while walking
}

}  // namespace

void GameplayManager::PrepareFromQuenta() {
  Quenta::showBanner();
  const QuentaGameConfig& settings = Quenta::remoteConfig().game_settings;
  platform::SceneObject* parent = contentParent.Get();
  if (!parent) {
    DLog::Error("GameplayManager: contentParent is not set; difficulty groups not chosen", DLog::Level::Normal, this);
  } else {
    platform::Engine& engine = GetEngine();
    std::vector<platform::Transform*> groups = ChildrenOf(*parent);
    const int count = static_cast<int>(groups.size());
    // A setting naming no group keeps the nearest one rather than leaving
    // the run without level contents; the scene loader built that one
    // (DifficultyGroups), the others bare.
    const int wanted = DifficultyGroups::Chosen(settings.game_hardness, count);
    if (count > 0 && wanted != settings.game_hardness) DLog::Error("Something gone wrong!");
    difficultyGroup_ = wanted;
    // The groups not kept go one a frame: in a scene without DifficultyGroups
    // each holds a few hundred objects, and destroying them all at once
    // weighed on the frame that wakes the scene (the start, and the reload
    // after a boss level). Switched off first, nothing in them is found or
    // run meanwhile.
    platform::SceneObject* chosen = nullptr;
    int dropped = 0;
    for (int i = count - 1; i >= 0; --i) {
      platform::SceneObject& group = groups[static_cast<size_t>(i)]->Object();
      if (i + 1 == wanted) {
        chosen = &group;
      } else {
        group.SetActive(false);
        engine.Destroy(&group, kGroupDropSpacing * static_cast<float>(++dropped));
      }
      group.GetTransform().SetParent(nullptr, true);
    }
    if (!chosen) {
      DLog::Error("Something gone wrong!");
    } else {
      for (platform::Transform* c : ChildrenOf(*chosen)) c->SetParent(&parent->GetTransform(), true);
      engine.Destroy(chosen);
    }
  }
  platform::SceneObject* b = ball0.Get();
  BallScript* bs = b ? b->GetComponent<BallScript>() : nullptr;
  if (bs)
    bs->blowness = static_cast<float>(settings.pinata_blowness) / 100.f;
  else
    DLog::Error("GameplayManager: ball0 has no BallScript; blowness not set", DLog::Level::Normal, this);
}

void GameplayManager::PrepareLevel() {
  platform::Engine& engine = GetEngine();
  const int32_t lvl = levelN.Value();
  const float shift = static_cast<float>(playedLvlN) * zedShift;
  platform::SceneObject* templates = levelsArray.Get();
  if (!templates || templates->GetTransform().ChildCount() == 0) {
    DLog::Error("GameplayManager: levelsArray has no piñata templates; piñata not built", DLog::Level::Normal, this);
  } else {
    for (platform::Transform* c : templates->GetTransform().Children()) c->Object().SetActive(false);  // 1
    PinjattaScript* old = piggy.Get();
    if (old) {  // 2
      if (platform::SceneObject* s = stand.Get()) {
        platform::Transform& st = s->GetTransform();
        engine.Instantiate(*s, st.Position() + kForward * shift, st.Rotation(), st.Parent());
      }
      if (platform::SceneObject* d = levelDesign.Get()) d->GetTransform().Translate(kForward * zedShift, true);
    }
    const int32_t n = templates->GetTransform().ChildCount();  // 3
    platform::SceneObject& chosen = templates->GetTransform().GetChild(PinataTemplateIndex(lvl, n))->Object();
    platform::Transform& ct = chosen.GetTransform();
    platform::SceneObject* level =
        engine.Instantiate(chosen, ct.Position() + kForward * shift, ct.Rotation(), templates->GetTransform().Parent());
    level->SetActive(true);
    if (old) {  // 4
      SetShown(endScreen, false);
      ended = false;
      continued_ = false;
      if (LevelManager* lm = LevelManager::Existing()) {
        lm->z0 += zedShift;
        lm->z1 += zedShift;
      }
      if (platform::SceneObject* rope = old->rope.Get()) engine.Destroy(rope, 2.f);
      if (platform::Transform* p = old->GetTransform().Parent()) engine.Destroy(&p->Object(), 2.f);
      old->SetEnabled(false);
    }
    piggy.Reset();  // 5
    platform::SceneObject* form = level->FindChild("Form");
    if (PinjattaScript* pig = form ? form->GetComponent<PinjattaScript>() : nullptr)
      piggy.Reset(pig);
    else
      DLog::Error("GameplayManager: piñata template '" + chosen.Name() + "' has no Form with a PinjattaScript",
                  DLog::Level::Normal, this);
  }

  platform::SceneObject* contents = contentParent.Get();  // 6
  const int32_t m = contents ? contents->GetTransform().ChildCount() : 0;
  if (platform::SceneObject* current = content.Get()) engine.Destroy(current);
  content.Reset();
  if (m == 0) {
    DLog::Error("GameplayManager: contentParent holds no level contents; content not built", DLog::Level::Normal,
                this);
  } else {
    int32_t index = ContentIndex(lvl, m);
    if (const LevelTuningEntry* e = LevelTuningFor(); e && !e->content.empty()) {
      int32_t named = -1;
      for (int32_t k = 0; k < m && named < 0; ++k)
        if (contents->GetTransform().GetChild(k)->Object().Name() == e->content) named = k;
      if (named >= 0)
        index = named;
      else
        DLog::Error("GameplayManager: level tuning asks for content '" + e->content + "' on level " +
                        std::to_string(lvl) + ", which the difficulty group has not; the level's turn is played",
                    DLog::Level::Normal, this);
    }
    platform::SceneObject& chosen = contents->GetTransform().GetChild(index)->Object();
    platform::Transform& ct = chosen.GetTransform();
    platform::SceneObject* clone =
        engine.Instantiate(chosen, ct.Position() + kForward * shift, ct.Rotation(), contents->GetTransform().Parent());
    clone->SetActive(true);
    content.Reset(clone);
  }

  if (platform::ParticleSystem* wind = globalWind.Get())  // 7
    wind->GetTransform().Translate(kForward * shift, true);
  if (platform::UIImage* back = smileyBack.Get()) back->material = UIcoloredMat;  // 8
}

float GameplayManager::MoneyShare() const { return levelMoneyShareSet_ ? levelMoneyShare_ : moneyToEndLevel; }

// Looked up by id at every build, not held: a table refused at load is
// absent (its error logged) and the scene's values hold, and a live reload
// replaces the entries in place.
const LevelTuningEntry* GameplayManager::LevelTuningFor() const {
  const LevelTuning* table = GetEngine().Assets().Find<LevelTuning>(LevelTuning::kAssetId);
  return table ? table->For(RuleLevel(levelN.Value()), difficultyGroup_) : nullptr;
}

void GameplayManager::ApplyLevelTuning(PlayerBall* ball) {
  const LevelTuningEntry* e = LevelTuningFor();
  levelMoneyShareSet_ = e && LevelTuningEntry::Given(e->moneyToEndLevel);
  levelMoneyShare_ = levelMoneyShareSet_ ? e->moneyToEndLevel : 0.f;
  if (!e || !ball) return;
  ball->speedForward0 = LevelTuningEntry::Or(e->speedForward0, ball->speedForward0);
  ball->speedForward1 = LevelTuningEntry::Or(e->speedForward1, ball->speedForward1);
  ball->sensitivity = LevelTuningEntry::Or(e->sensitivity, ball->sensitivity);
}

// Needs the content made by PrepareLevel. All variants are switched off, the chosen one included,
// and contentVariance only records which one was picked.
void GameplayManager::GetContentVariance() {
  contentVariance.Reset();
  platform::SceneObject* c = content.Get();
  if (!c) return;
  int32_t v = 0;
  for (platform::Transform* child : c->GetTransform().Children()) {
    if (!IsVariant(child->Object())) continue;
    child->Object().SetActive(false);
    ++v;
  }
  if (v == 0) {
    DLog::Error("GameplayManager: level content '" + c->Name() + "' has no variant; none placed", DLog::Level::Normal,
                this);
    return;
  }
  // k counts down over the variants alone. With children Var0, Floor, Var1 and k = 1, Var0 lowers
  // k to 0, Floor is skipped and Var1 is taken. Both loops must use the same IsVariant test, or
  // the index would no longer match the count v.
  int32_t k = VarianceIndex(levelTry.Value(), v);
  for (platform::Transform* child : c->GetTransform().Children()) {
    if (!IsVariant(child->Object())) continue;
    if (k-- == 0) {
      contentVariance.Reset(&child->Object());
      return;
    }
  }
}

}  // namespace game
