// Canvas layout details the widgets rely on: a text's wrapped lines follow
// every change of text, width and wrap (they are kept between frames), and
// an element's screen position can be read and set through its anchors.
#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/render/canvas.h"
#include "platform/render/rect_transform.h"
#include "platform/render/ui_text.h"
#include "platform/object/scene_object.h"

using namespace platform;

namespace {

class CanvasLayout : public ::testing::Test {
 protected:
  CanvasLayout() : engine_(Config()) { Input::Current().SetScreenSize(540, 960); }
  ~CanvasLayout() override { Input::Current().Reset(); }
  static EngineConfig Config() {
    EngineConfig c;
    c.loadContent = false;
    return c;
  }
  Engine engine_;
};

TEST_F(CanvasLayout, WrappedLinesFollowTextWidthAndWrap) {
  SceneObject* o = engine_.CreateObject("Text");
  auto* t = o->AddComponent<UIText>();
  t->fontSize = 20;
  t->text = "one two three four";
  const float narrow = 60;
  size_t wrapped = t->Lines(narrow).size();
  EXPECT_GT(wrapped, 1u);
  EXPECT_EQ(t->Lines(10000).size(), 1u);  // a wider box
  EXPECT_EQ(t->Lines(narrow).size(), wrapped);
  t->text = "one";
  ASSERT_EQ(t->Lines(narrow).size(), 1u);
  EXPECT_EQ(t->Lines(narrow)[0], "one");
  t->text = "one two three four";
  t->wrap = false;
  EXPECT_EQ(t->Lines(narrow).size(), 1u);
  t->wrap = true;
  t->fontSize = 5;  // smaller letters fit more per line
  EXPECT_LT(t->Lines(narrow).size(), wrapped);
  t->text = "a\nb";
  EXPECT_EQ(t->Lines(narrow), (std::vector<std::string>{"a", "b"}));
}

TEST_F(CanvasLayout, WorldPositionIsThePivotOnTheScreen) {
  SceneObject* cv = engine_.CreateObject("Canvas");
  cv->AddComponent<Canvas>()->referenceResolution = {1080, 1920};  // scale 0.5
  SceneObject* panel = engine_.CreateObject("Panel", &cv->GetTransform());
  auto* prt = panel->AddComponent<RectTransform>();
  prt->SetAnchoredRect({0, 0}, {200, 400}, {300, 300});
  SceneObject* e = engine_.CreateObject("E", &panel->GetTransform());
  auto* rt = e->AddComponent<RectTransform>();
  rt->SetAnchoredRect({0.5f, 0.5f}, {20, -10}, {40, 40});
  glm::vec3 p = rt->WorldPosition();
  EXPECT_NEAR(p.x, (200 + 20) * 0.5f, 1e-3);
  EXPECT_NEAR(p.y, (400 - 10) * 0.5f, 1e-3);
  rt->SetWorldPosition(p + glm::vec3(0, -10, 0));
  EXPECT_NEAR(rt->anchoredPosition.y, -30, 1e-3);  // 10 pixels are 20 canvas units
  EXPECT_NEAR(rt->anchoredPosition.x, 20, 1e-3);
  panel->GetTransform().SetLocalScale({2, 2, 1});
  rt->SetWorldPosition(p);
  EXPECT_NEAR(rt->WorldPosition().x, p.x, 1e-3);
  EXPECT_NEAR(rt->WorldPosition().y, p.y, 1e-3);
}

}  // namespace
