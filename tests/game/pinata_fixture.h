// Builders for the play-object tests: an engine on the piñata test project
// (its layers and collision matrix), a GameplayManager with the tuning
// values the piñata reads, a piñata built in code from hand-made bricks
// and coins, and a player ball.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game/flow/gameplay_manager.h"
#include "game/flow/level_manager.h"
#include "game/play/ball_script.h"
#include "game/play/brick_script.h"
#include "game/play/coin_script.h"
#include "game/play/pinjatta_script.h"
#include "game/play/player_ball.h"
#include "game/publisher/quenta.h"
#include "platform/core/engine.h"
#include "platform/base/log.h"
#include "platform/physics/collider.h"
#include "platform/physics/configurable_joint.h"
#include "platform/physics/physics_material.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/base/random.h"
#include "platform/render/sprite.h"
#include "platform/render/ui_image.h"

namespace pinata_test {

// Content root of the engine in Config(). The layer names that Layer() looks up come from the
// project in this folder.
inline std::string DataRoot() { return std::string(RS_TEST_DATA) + "/game/data/pinata"; }

// GoogleTest builds a new fixture for each test, so the engine, its objects and the log start
// anew. Process-wide state does not, which is why the constructor resets what it needs.
struct PinataTest : ::testing::Test {
  // Built from the seed and the test's name, so repeated calls within one test give the same
  // folder. It needs a running test, since current_test_info() is null outside one. The folder is
  // not removed afterwards.
  static std::string ScratchDir() {
    auto dir = std::filesystem::temp_directory_path() /
               ("pinata_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir);
    return dir.string();
  }
  // Static because it runs in the initializer of `engine`, before the constructor body.
  static platform::EngineConfig Config() {
    platform::EngineConfig c;
    c.contentRoot = DataRoot();
    c.preferencesPath = ScratchDir() + "/prefs.json";
    return c;
  }

  // Declared before `engine`, so it exists while the engine is built and is destroyed after it.
  platform::LogCapture log;
  platform::Engine engine{Config()};
  // Both components sit on the "Flow" object made in the constructor; the fixture only points at
  // them.
  game::GameplayManager* gm = nullptr;
  game::LevelManager* lm = nullptr;

  PinataTest() {
    game::Quenta::Reset();  // its data folder is this test's scratch folder
    // A later run can get the same folder name, and lines left there would mix with this test's.
    // Removing a file that does not exist is no error.
    std::filesystem::remove(ScratchDir() + "/analytics.jsonl");
    // A fixed seed makes draws from the global generator repeat from run to run.
    platform::Random::Global().Seed(7);
    // A static field, so a value set by an earlier test in the process would carry over.
    game::BrickScript::dropVibration = false;
    auto* flow = engine.CreateObject("Flow");
    flow->SetActive(false);  // fields first, then it wakes
    gm = flow->AddComponent<game::GameplayManager>();
    lm = flow->AddComponent<game::LevelManager>();
    gm->moneyToEndLevel = 0.8f;
    gm->coinValues = {1, 1};
    gm->fallTime = 1.f;
    gm->fallTimeGuarantee = 6.f;
    gm->coinDestrTick = 0.1f;
    gm->endDelayTryAgain = 2.f;
    gm->increaseAfterNCoins = 2;
    gm->coinMat = engine.Assets().Create<platform::PhysicsMaterial>();
    gm->coinMatStart = engine.Assets().Create<platform::PhysicsMaterial>();
    gm->coinMatEnd = engine.Assets().Create<platform::PhysicsMaterial>();
    gm->fallenCoinMat = engine.Assets().Create<platform::PhysicsMaterial>();
    gm->coinMatStart->bounciness = 0.7f;
    gm->coinMatEnd->bounciness = 0.1f;
    auto* tryAgain = engine.CreateObject("TryAgain");
    tryAgain->SetActive(false);
    gm->tryAgainUI = tryAgain;
    lm->deadY = -10;
    // Only its operations are under test here: no level start-up, no ticks.
    gm->SetEnabled(false);
    lm->SetEnabled(false);
    // Has to stay after the two SetEnabled(false) calls, or the components would wake enabled.
    flow->SetActive(true);
  }

  // The index also serves as a shift (1u << index) for the layer masks below, so it has to lie in
  // 0 to 31 there.
  int Layer(const char* name) const { return engine.Settings().LayerIndex(name); }

  // Six faces and the smiley images, so the outcome's face can be read.
  void GiveSmiley() {
    // The position in smilesWin is the number Face() returns. Call this once per test: a second
    // call would append six more.
    for (int i = 0; i < 6; ++i)
      gm->smilesWin.emplace_back(engine.Assets().Create<platform::Sprite>("face" + std::to_string(i)));
    auto* smile = engine.CreateObject("Smile");
    gm->smileWinImg = smile->AddComponent<platform::UIImage>();
    gm->smileWinParent = smile;
    gm->smileyBack = engine.CreateObject("Back")->AddComponent<platform::UIImage>();
    gm->smileyBack->color = platform::Color{1, 0.5f, 0, 1};
  }
  // Index of the first face whose sprite is the one shown, or -1 when none matches. With an empty
  // smilesWin the image is not touched.
  int Face() const {
    for (size_t i = 0; i < gm->smilesWin.size(); ++i)
      if (gm->smileWinImg->sprite.SameTarget(gm->smilesWin[i])) return int(i);
    return -1;
  }

  // A hanging piñata at `at` with `brickCount` bricks in a row (1 m cubes
  // on layer Brick) and `coinCount` coins; its joint anchor 2 m above.
  // The first `gems` coins are gems worth 10.
  game::PinjattaScript* MakePinata(int brickCount, int coinCount, int coinValue = 1, glm::vec3 at = {0, 5, 0},
                                   int gems = 0) {
    auto* root = engine.CreateObject("Pinata");
    root->GetTransform().SetPosition(at);
    auto* form = engine.CreateObject("Form", &root->GetTransform());
    form->GetTransform().SetLocalPosition({0, 0, 0});
    auto* shards = engine.CreateObject("Shards", &form->GetTransform());
    for (int i = 0; i < brickCount; ++i) {
      auto* b = engine.CreateObject("Brick" + std::to_string(i), &shards->GetTransform());
      b->SetLayer(Layer("Brick"));
      // Bricks stand 1 m apart: three get x = -1.5, -0.5 and 0.5, so the row's middle is at -0.5,
      // not at the form's origin. The 0.98 m colliders leave 0.02 m between neighbours.
      b->GetTransform().SetLocalPosition({float(i) - brickCount / 2.f, 0, 0});
      b->AddComponent<platform::BoxCollider>()->SetSize({0.98f, 0.98f, 0.98f});
      b->AddComponent<game::BrickScript>()->brickMask = platform::LayerMask(1u << Layer("Brick"));
    }
    auto* coinsObj = engine.CreateObject("Coins", &form->GetTransform());
    // The holder is left inactive when this method returns, and the coins under it with it.
    coinsObj->SetActive(false);
    for (int i = 0; i < coinCount; ++i) {
      auto* c = engine.CreateObject("Coin" + std::to_string(i), &coinsObj->GetTransform());
      c->SetTag("Coin");
      c->SetLayer(Layer("Coin"));
      c->GetTransform().SetLocalPosition({0.1f * i, 0.2f, 2.f});
      c->AddComponent<platform::MeshCollider>()->SetDisc(0.15f, 0.03f, 8);
      c->AddComponent<platform::Rigidbody>()->SetMass(0.05f);
      auto* cs = c->AddComponent<game::CoinScript>();
      // With coinCount 5, gems 2 and coinValue 1 the values are 10, 10, 1, 1, 1, 23 in all.
      cs->value = i < gems ? 10 : coinValue;
      cs->gem = i < gems;
    }
    engine.CreateObject("Rope", &form->GetTransform());
    auto* body = form->AddComponent<platform::Rigidbody>();
    body->SetDrag(0.2f);
    auto* joint = form->AddComponent<platform::ConfigurableJoint>();
    joint->anchor = {0, 2, 0};
    // Only the linear axes are locked here, which holds the anchor point in place; angular motion
    // is not set.
    joint->xMotion = joint->yMotion = joint->zMotion = platform::JointMotion::Locked;
    // Added last: nothing here fills the script's `bricks` and `coins`, so the children it gathers
    // must already exist.
    auto* pig = form->AddComponent<game::PinjattaScript>();
    gm->piggy = pig;
    return pig;
  }
  // `i` counts from 0 and must be within the list; a negative value would turn into a huge index.
  static game::BrickScript* Brick(game::PinjattaScript* pig, int i) { return pig->bricks[size_t(i)].Get(); }
  static game::CoinScript* Coin(game::PinjattaScript* pig, int i) { return pig->coins[size_t(i)].Get(); }

  // The player ball: body, sphere collider, striking logic and PlayerBall.
  platform::SceneObject* MakeBall(glm::vec3 at = {0, 1, 0}) {
    auto* ball = engine.CreateObject("Ball");
    // Inactive until its components and striking values are set, so it does not wake half built.
    ball->SetActive(false);
    ball->SetLayer(Layer("Ball"));
    ball->GetTransform().SetPosition(at);
    ball->AddComponent<platform::Rigidbody>();
    ball->AddComponent<platform::SphereCollider>()->SetRadius(0.5f);
    auto* bs = ball->AddComponent<game::BallScript>();
    // The same layers MakePinata gives its bricks and coins; change them together.
    bs->brickLayer = platform::LayerMask(1u << Layer("Brick"));
    bs->coinsLayer = platform::LayerMask(1u << Layer("Coin"));
    bs->rayLength = 3;
    bs->hitPower = 10;
    bs->coinHitPower = 1;
    ball->AddComponent<game::PlayerBall>();
    auto* pieces = engine.CreateObject("Pieces", &ball->GetTransform());
    pieces->SetActive(false);
    ball->SetActive(true);
    ball->GetComponent<game::PlayerBall>()->ballDestroyed = pieces;
    gm->curBall = ball;
    return ball;
  }

  // The analytics lines recorded so far.
  std::vector<std::string> Analytics() const {
    std::vector<std::string> lines;
    // The file is read anew on each call. If it cannot be opened, the loop ends at once and the
    // list is empty.
    std::ifstream in(game::Quenta::AnalyticsPath());
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  // Everything this test's log recorded that mentions `text`.
  int LogLines(const std::string& text) const {
    // Counts entries, not occurrences: a message holding `text` twice adds one. An empty `text`
    // matches every entry.
    int n = 0;
    for (const auto& e : log.Entries())
      if (e.message.find(text) != std::string::npos) ++n;
    return n;
  }
};

}  // namespace pinata_test
