// Canvas layout details the widgets rely on: a text's wrapped lines follow
// every change of text, width and wrap (they are kept between frames), an
// element's screen position can be read and set through its anchors, and a
// safe-area root keeps its children clear of a phone's notch.
#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/render/canvas.h"
#include "platform/render/rect_transform.h"
#include "platform/render/safe_area.h"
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

// A notched phone (insets in pixels): a root fitted inside keeps a chip at
// its top edge and a button at its bottom edge clear of the insets, a
// backdrop below it reaches the whole screen again, and a slide of the
// root (as the debug panel does) still moves everything.
TEST_F(CanvasLayout, SafeAreaKeepsChildrenClearOfTheInsetsAndBackdropsFull) {
  struct Row {
    const char* name;
    Input::Insets insets;
  } rows[] = {
      {"no insets", {}},
      {"portrait notch and home indicator", {0, 141, 0, 102}},
      {"landscape notch at the left", {141, 0, 60, 63}},
      {"insets larger than the screen are ignored on that axis", {300, 600, 300, 500}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Input::Current().SetSafeAreaInsets(r.insets);
    SceneObject* cv = engine_.CreateObject("Canvas");
    cv->AddComponent<Canvas>()->referenceResolution = {1080, 1920};  // scale 0.5
    SceneObject* root = engine_.CreateObject("Root", &cv->GetTransform());
    auto* rrt = root->AddComponent<RectTransform>();
    rrt->anchorMin = {0, 0};
    rrt->anchorMax = {1, 1};
    rrt->sizeDelta = {0, 0};
    auto* safe = root->AddComponent<SafeArea>();
    SceneObject* chip = engine_.CreateObject("Chip", &root->GetTransform());
    chip->AddComponent<RectTransform>()->SetAnchoredRect({0.5f, 1}, {0, -50}, {200, 100});  // touching the top
    SceneObject* button = engine_.CreateObject("Button", &root->GetTransform());
    button->AddComponent<RectTransform>()->SetAnchoredRect({0, 0}, {100, 50}, {200, 100});  // the lower left corner
    SceneObject* back = engine_.CreateObject("Back", &root->GetTransform());
    auto* brt = back->AddComponent<RectTransform>();
    brt->anchorMin = {0, 0};
    brt->anchorMax = {1, 1};
    brt->sizeDelta = {0, 0};
    back->AddComponent<SafeArea>()->fit = SafeAreaFit::WholeScreen;
    // A title strip across the full-screen backdrop, kept clear at the sides.
    SceneObject* title = engine_.CreateObject("Title", &back->GetTransform());
    auto* trt = title->AddComponent<RectTransform>();
    title->AddComponent<SafeArea>()->fit = SafeAreaFit::InsideSides;  // its rectangle as a loaded scene sets it
    trt->anchorMin = {0, 0.5f};
    trt->anchorMax = {1, 0.5f};
    trt->sizeDelta = {0, 140};
    trt->anchoredPosition = {0, 220};
    safe->Apply();
    back->GetComponent<SafeArea>()->Apply();
    title->GetComponent<SafeArea>()->Apply();

    const bool ignoredX = r.insets.left + r.insets.right >= 540, ignoredY = r.insets.top + r.insets.bottom >= 960;
    const float l = ignoredX ? 0 : r.insets.left, b = ignoredY ? 0 : r.insets.bottom;
    const float t = ignoredY ? 0 : r.insets.top;
    glm::vec2 c[4];
    chip->GetComponent<RectTransform>()->GetScreenCorners(c);
    EXPECT_NEAR(c[1].y, 960 - t, 1e-2) << "the chip's top edge at the inset";
    button->GetComponent<RectTransform>()->GetScreenCorners(c);
    EXPECT_NEAR(c[0].x, l, 1e-2);
    EXPECT_NEAR(c[0].y, b, 1e-2);
    brt->GetScreenCorners(c);
    EXPECT_NEAR(c[0].x, 0, 1e-2);
    EXPECT_NEAR(c[0].y, 0, 1e-2);
    EXPECT_NEAR(c[2].x, 540, 1e-2);
    EXPECT_NEAR(c[2].y, 960, 1e-2);
    trt->GetScreenCorners(c);
    const float rr = ignoredX ? 0 : r.insets.right;
    EXPECT_NEAR(c[0].x, l, 1e-2) << "the title's left end clear of the notch";
    EXPECT_NEAR(c[2].x, 540 - rr, 1e-2);
    EXPECT_NEAR(c[0].y, 480 + 110 - 35, 1e-2) << "its own height and place on the screen kept";
    EXPECT_NEAR(c[2].y, 480 + 110 + 35, 1e-2);

    rrt->anchoredPosition.x = 1500;  // slid aside: the fit keeps the slide
    safe->Apply();
    button->GetComponent<RectTransform>()->GetScreenCorners(c);
    EXPECT_NEAR(c[0].x, l + 750, 1e-2);
    engine_.DestroyImmediate(cv);
  }
  Input::Current().SetSafeAreaInsets({});
}

}  // namespace
