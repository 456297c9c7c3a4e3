// The things drawer: place layouts, showing the first `amount` fronts, and
// rebuilding when the spacing changes.
#include <glm/geometric.hpp>

#include "game/ui/ui_things_drawer.h"
#include "platform/render/ui_image.h"
#include "platform/object/transform.h"
#include "ui_fixture.h"

using namespace game;
using Style = UIThingsDrawer::PlacementStyle;

namespace {

// Builds a drawer with icon templates and checks the icons it lays out under its two holders,
// `Backs` and `Fronts`. `MakeDrawer` sets the fields, and the holders are created when a frame
// runs, so a test changes fields first, calls `Frame` and then inspects the result. `Kids`,
// `PlaceOf` and `Shown` turn a holder into plain lists of icons, positions and active flags.
// Layout arithmetic is tested apart from that, by asking `GetPos` directly without running a
// frame.
class DrawerTest : public ui_test::UiTest {
 protected:
  // A drawer on a canvas with icon templates that are canvas images.
  UIThingsDrawer* MakeDrawer(Style style, int max, int width, glm::vec2 step, int amount, bool onCanvas = true) {
    // Without a canvas the parent is null, and the drawer and its icons become plain scene objects
    // without a rectangle.
    platform::SceneObject* parent = onCanvas ? MakeCanvas() : nullptr;
    platform::SceneObject* o = Obj("Drawer", parent);
    if (onCanvas) Rect(o, {0, 0}, {300, 100});
    auto* d = o->AddComponent<UIThingsDrawer>();
    // The templates are siblings of the drawer, not children, so the drawer's own children are
    // just the holders it makes.
    d->frontObject.Reset(Icon("Front", parent, onCanvas));
    d->backObject.Reset(Icon("Back", parent, onCanvas));
    d->placementStyle = style;
    // These are constant references. Tests change them later through `constantValue`, which the
    // drawer reads again while running.
    d->max = havrik::IntegerReference(max);
    d->width = havrik::IntegerReference(width);
    d->amount = havrik::IntegerReference(amount);
    d->stepDist = step;
    return d;
  }
  platform::SceneObject* Icon(const char* name, platform::SceneObject* parent, bool onCanvas) {
    platform::SceneObject* t = Obj(name, parent);
    if (onCanvas) {
      Rect(t, {0, 0}, {20, 20});
      t->AddComponent<platform::UIImage>();
    }
    t->SetActive(false);  // a template kept inactive in the scene
    return t;
  }
  // Children come in the order they were made, so an index in this list is also the index of the
  // place.
  static std::vector<platform::SceneObject*> Kids(platform::SceneObject* holder) {
    std::vector<platform::SceneObject*> out;
    for (platform::Transform* c : holder->GetTransform().Children()) out.push_back(&c->Object());
    return out;
  }
  // Canvas icons are placed by their anchored position, others by the x and y of their local
  // position.
  static glm::vec2 PlaceOf(platform::SceneObject* icon) {
    if (auto* rt = icon->GetComponent<platform::RectTransform>()) return rt->anchoredPosition;
    return glm::vec2(icon->GetTransform().LocalPosition());
  }
  static std::vector<bool> Shown(platform::SceneObject* holder) {
    std::vector<bool> out;
    // Looks at the icon's own flag, so the result does not depend on whether a parent is active.
    for (auto* k : Kids(holder)) out.push_back(k->ActiveSelf());
    return out;
  }
};

TEST_F(DrawerTest, RowOfFiveWithThreeShownFollowsTheAmount) {
  UIThingsDrawer* d = MakeDrawer(Style::Ortho, 5, 0, {40, 0}, 3);
  Frame();
  ASSERT_TRUE(d->Backs() && d->Fronts());
  auto backs = Kids(d->Backs());
  ASSERT_EQ(backs.size(), 5u);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(PlaceOf(backs[static_cast<size_t>(i)]), glm::vec2(40.f * i, 0)) << i;
    EXPECT_TRUE(backs[static_cast<size_t>(i)]->ActiveSelf());
  }
  EXPECT_EQ(Shown(d->Fronts()), (std::vector<bool>{true, true, true, false, false}));
  // "Backs" is made first, so the backgrounds draw below the fronts.
  EXPECT_EQ(d->GetTransform().Children().front(), &d->Backs()->GetTransform());
  // Changing the amount switches existing fronts on or off in the next frame, with no need to
  // change the spacing.
  d->amount.constantValue = 1;
  Frame();
  EXPECT_EQ(Shown(d->Fronts()), (std::vector<bool>{true, false, false, false, false}));
  d->amount.constantValue = 9;  // above max: everything shows
  Frame();
  EXPECT_EQ(Shown(d->Fronts()), (std::vector<bool>(5, true)));
}

// With width 3, place 4 is column 4 % 3 = 1 and row 4 / 3 = 1, at {10, 20}. Width 0 keeps one row.
// Radial divides the full circle by `max`: with three places and a step of {10, 0}, place 1 is at
// 120 degrees, or {-5, 8.66}. Custom leaves placing to others and returns zero.
TEST_F(DrawerTest, PlaceLayouts) {
  struct Case {
    const char* name;
    Style style;
    int width, max;
    glm::vec2 step;
    std::vector<glm::vec2> places;
  } cases[] = {
      {"rows of 3, 3 and 1", Style::Ortho, 3, 7, {10, 20}, {{0, 0}, {10, 0}, {20, 0}, {0, 20}, {10, 20}, {20, 20}, {0, 40}}},
      {"one unbroken row", Style::Ortho, 0, 3, {5, 9}, {{0, 0}, {5, 0}, {10, 0}}},
      {"circle of 4", Style::Radial, 0, 4, {100, 0}, {{100, 0}, {0, 100}, {-100, 0}, {0, -100}}},
      {"circle of 3", Style::Radial, 0, 3, {10, 0}, {{10, 0}, {-5, 8.660254f}, {-5, -8.660254f}}},
      {"custom places nothing", Style::Custom, 0, 3, {10, 0}, {{0, 0}, {0, 0}, {0, 0}}},
  };
  for (const auto& c : cases) {
    UIThingsDrawer* d = MakeDrawer(c.style, c.max, c.width, c.step, 0);
    for (size_t i = 0; i < c.places.size(); ++i) {
      glm::vec2 p = d->GetPos(static_cast<int>(i));
      // Radial places come from sine and cosine, which do not give exact zeros, so positions are
      // compared with a tolerance.
      EXPECT_NEAR(p.x, c.places[i].x, 1e-3) << c.name << " place " << i;
      EXPECT_NEAR(p.y, c.places[i].y, 1e-3) << c.name << " place " << i;
    }
  }
}

TEST_F(DrawerTest, IconsOutsideACanvasUseLocalPositions) {
  UIThingsDrawer* d = MakeDrawer(Style::Ortho, 3, 2, {1, 2}, 2, false);
  Frame();
  auto fronts = Kids(d->Fronts());
  ASSERT_EQ(fronts.size(), 3u);
  // With two icons per row, the third starts the second row: x = 0 and y = 1 * 2.
  EXPECT_EQ(fronts[2]->GetTransform().LocalPosition(), glm::vec3(0, 2, 0));
  EXPECT_EQ(Shown(d->Fronts()), (std::vector<bool>{true, true, false}));
}

// Place 0 must land on the drawer's pivot and not on the middle of its rectangle. The drawer is
// 300 wide, so with the pivot on the left edge the two points are 150 apart and a mix-up would
// show.
TEST_F(DrawerTest, CanvasIconsSitAroundTheDrawersPivot) {
  UIThingsDrawer* d = MakeDrawer(Style::Ortho, 2, 0, {40, 0}, 2);
  auto* rt = d->Object().GetComponent<platform::RectTransform>();
  rt->pivot = {0, 0.5f};  // the row starts at the drawer's left edge
  Frame();
  auto backs = Kids(d->Backs());
  glm::vec3 drawerPivot = rt->WorldPosition();
  glm::vec3 first = backs[0]->GetComponent<platform::RectTransform>()->WorldPosition();
  glm::vec3 second = backs[1]->GetComponent<platform::RectTransform>()->WorldPosition();
  EXPECT_NEAR(glm::distance(first, drawerPivot), 0, 1e-3);
  EXPECT_NEAR(second.x - first.x, 40, 1e-3);
}

// Just the spacing is watched for a rebuild. A new `max` waits until the spacing changes by more
// than the tolerance, and the rebuild then reads all fields afresh.
TEST_F(DrawerTest, SpacingChangeRebuildsOtherChangesWait) {
  UIThingsDrawer* d = MakeDrawer(Style::Ortho, 3, 0, {10, 0}, 1);
  Frame();
  platform::SceneObject* oldBacks = d->Backs();
  d->max.constantValue = 5;  // alone, no rebuild
  Frame();
  EXPECT_EQ(d->Backs(), oldBacks);
  EXPECT_EQ(Kids(d->Backs()).size(), 3u);
  d->stepDist = {10.00001f, 0};  // within the tolerance
  Frame();
  EXPECT_EQ(d->Backs(), oldBacks);
  d->stepDist = {20, 0};
  Frame();
  ASSERT_NE(d->Backs(), nullptr);
  // New holders replace the old ones. The pending `max` of 5 now takes effect, so the last place
  // is 4 * 20 = 80, and the amount of 1 is applied to the new fronts as well.
  EXPECT_NE(d->Backs(), oldBacks);
  auto backs = Kids(d->Backs());
  ASSERT_EQ(backs.size(), 5u);
  EXPECT_EQ(PlaceOf(backs[4]), glm::vec2(80, 0));
  EXPECT_EQ(Shown(d->Fronts()), (std::vector<bool>{true, false, false, false, false}));
  // Another frame runs before the children are counted, so that the replaced holders have been
  // removed.
  Frame();
  EXPECT_EQ(d->GetTransform().Children().size(), 2u);  // the old holders are gone
}

// Copying the drawer as its own icon would put more drawers inside it, each building icons in
// turn. Just the faulty template is refused: the fronts are still built.
TEST_F(DrawerTest, DrawerAsItsOwnIconTemplateIsRefused) {
  UIThingsDrawer* d = MakeDrawer(Style::Ortho, 3, 0, {10, 0}, 2);
  d->backObject.Reset(&d->Object());
  Frame();
  // A second frame would bring out copies that start building one frame later.
  Frame();
  EXPECT_EQ(Kids(d->Backs()).size(), 0u);
  EXPECT_EQ(Kids(d->Fronts()).size(), 3u);
  EXPECT_EQ(engine_.FindObjectsOfType<UIThingsDrawer>().size(), 1u);
  EXPECT_TRUE(log_.Contains("icon template is the drawer"));
}

// A missing template affects its own holder alone: the fronts stay empty while the three backs are
// made.
TEST_F(DrawerTest, MissingTemplatesAndCustomStyleBuildNothingToShow) {
  UIThingsDrawer* d = MakeDrawer(Style::Ortho, 3, 0, {10, 0}, 2);
  d->frontObject.Reset();
  Frame();
  EXPECT_EQ(Kids(d->Fronts()).size(), 0u);
  EXPECT_EQ(Kids(d->Backs()).size(), 3u);
  d->amount.constantValue = 0;
  Frame();  // nothing to hide, no failure

  UIThingsDrawer* custom = MakeDrawer(Style::Custom, 3, 0, {10, 0}, 2);
  Frame();
  EXPECT_EQ(custom->Backs(), nullptr);
  EXPECT_EQ(custom->Fronts(), nullptr);
  // A spacing change is what rebuilds the other styles, so this checks that Custom still creates
  // no holders after one.
  custom->stepDist = {30, 0};
  custom->amount.constantValue = 1;
  Frame();
  EXPECT_EQ(custom->GetTransform().Children().size(), 0u);
}

}  // namespace
