// The screen audit of the windowed runs (screen_audit.h) on small canvases
// of its own: what it reports as overlapping, as covering something in
// view, and as a text that does not fit, and what it lets pass because it
// is drawn one over the other on purpose.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "screen_audit.h"
#include "ui_fixture.h"
#include "platform/render/ui_image.h"
#include "platform/render/ui_text.h"

namespace {

// Builds small canvases of images and texts and runs the audit functions of screen_audit.h over
// them. VisibleInterface lists the elements in view; Overlaps compares them with each other and
// CoveredHazards with given boxes, while TextsThatDoNotFit looks at the engine directly. Elements
// are placed by their centre, measured from the middle of the screen with y upwards, but the audit
// works in pixels from the top-left corner with y downwards. The table tests that build a canvas
// per case destroy it at once, so no case sees the elements of the one before.
class ScreenAuditTest : public ui_test::UiTest {
 public:  // the table cases build their canvases through these
  // Turns a position into audit pixels: an element at {0, 400} has its centre at x = 270 + 0 and y
  // = 480 - 400 = 80.
  const glm::vec2 screen_{540, 960};

  platform::UIImage* Image(platform::SceneObject* parent, const std::string& name, glm::vec2 pos, glm::vec2 size) {
    platform::SceneObject* o = Obj(name, parent);
    Rect(o, pos, size);
    return o->AddComponent<platform::UIImage>();
  }
  // The font size is fixed at 36, so whether a text fits depends on its words, its box and `wrap`
  // alone.
  platform::UIText* Text(platform::SceneObject* parent, const std::string& name, glm::vec2 pos, glm::vec2 size,
                         const std::string& text, bool wrap = true) {
    platform::SceneObject* o = Obj(name, parent);
    Rect(o, pos, size);
    auto* t = o->AddComponent<platform::UIText>();
    t->text = text;
    t->fontSize = 36;
    t->wrap = wrap;
    t->alignment = platform::TextAnchor::MiddleCenter;
    return t;
  }
};

TEST_F(ScreenAuditTest, OverlapsAreReportedUnlessOneHoldsTheOtherOrTheyAreDrawnSoOnPurpose) {
  struct Case {
    const char* what;
    std::function<void(ScreenAuditTest&, platform::SceneObject*)> build;
    size_t findings;
  };
  // The last field is the exact number of findings, so an overlap reported twice fails a case just
  // as a missed one does.
  const Case cases[] = {
      {"two chips apart", [](ScreenAuditTest& t, platform::SceneObject* c) {
         t.Image(c, "Money", {-150, 400}, {150, 50});
         t.Image(c, "Percent", {150, 400}, {150, 50});
       }, 0},
      {"a card over a chip", [](ScreenAuditTest& t, platform::SceneObject* c) {
         // The label spans y 368 to 432 and the card 382.5 to 437.5, so they share a band 49.5
         // high across the label's whole width.
         t.Image(c, "LevelLabel", {0, 400}, {230, 64});
         t.Image(c, "Card", {0, 410}, {320, 55});
       }, 1},
      {"a label on its chip", [](ScreenAuditTest& t, platform::SceneObject* c) {
         // The text is a child of the chip and fills the same rectangle; the parent link is what
         // sets this case apart from two siblings lying on each other.
         platform::UIImage* chip = t.Image(c, "Money", {0, 0}, {200, 60});
         t.Text(&chip->Object(), "Text", {0, 0}, {200, 60}, "$10");
       }, 0},
      {"corners that only touch", [](ScreenAuditTest& t, platform::SceneObject* c) {
         // A ends at x = 100 and B begins at 98: a shared strip two pixels wide is within what the
         // audit tolerates.
         t.Image(c, "A", {0, 0}, {200, 100});
         t.Image(c, "B", {198, 0}, {200, 100});
       }, 0},
      {"the face on its round back, as designed", [](ScreenAuditTest& t, platform::SceneObject* c) {
         t.Image(c, "SmileyBack", {200, 300}, {80, 80});
         t.Image(c, "Smiley", {200, 300}, {70, 70});
       }, 0},
      {"a title over a button beside it in a full-screen card", [](ScreenAuditTest& t, platform::SceneObject* c) {
         // The chip spans y 368 to 432 and would also meet the title (375 to 435) and the button
         // (350 to 410). The single finding expected therefore shows that the card hides it from
         // the audit.
         t.Image(c, "Chip", {0, 400}, {230, 64});
         platform::UIImage* card = t.Image(c, "Interstitial", {0, 0}, {540, 960});
         t.Text(&card->Object(), "Title", {0, 405}, {400, 60}, "Advertisement");
         t.Image(&card->Object(), "Close", {0, 380}, {300, 60});
       }, 1},  // the title and the button inside the card overlap; the chip under the card does not count
      {"a transparent element", [](ScreenAuditTest& t, platform::SceneObject* c) {
         t.Image(c, "A", {0, 0}, {200, 100});
         // It has the very rectangle of A, so only its alpha of 0 keeps the pair from being
         // reported.
         t.Image(c, "Faded", {0, 0}, {200, 100})->SetAlpha(0);
       }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::SceneObject* canvas = MakeCanvas();
    c.build(*this, canvas);
    // The last argument lists pairs of names that may overlap by design. It is passed for each
    // case, but only the smiley case has elements with those names.
    const std::vector<std::string> found =
        e2e::Overlaps(e2e::VisibleInterface(engine_, screen_), screen_, {{"SmileyBack", "Smiley"}});
    EXPECT_EQ(found.size(), c.findings) << (found.empty() ? std::string("none") : found[0]);
    // Destroyed at once and not at the end of a frame, since no frame runs between the cases and
    // the next audit would still find these elements.
    engine_.DestroyImmediate(canvas);
  }
}

TEST_F(ScreenAuditTest, TheOverlapNamesBothElementsAndTheirRectanglesFromTheTopLeft) {
  platform::SceneObject* canvas = MakeCanvas();
  Image(canvas, "LevelLabel", {0, 400}, {200, 60});  // y 50..110 from the top of the 960-high screen
  // Centre at x = 270 and y = 480 - 420 = 60, which with a size of 300 by 40 gives the 120, 40 ..
  // 420, 80 expected below.
  Image(canvas, "Card", {0, 420}, {300, 40});
  const std::vector<std::string> found = e2e::Overlaps(e2e::VisibleInterface(engine_, screen_), screen_, {});
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0], "LevelLabel [170, 50 .. 370, 110] overlaps Card [120, 40 .. 420, 80]");
}

TEST_F(ScreenAuditTest, TextsThatRunPastTheirBoxesAreReported) {
  struct Case {
    const char* what;
    const char* text;
    glm::vec2 size;
    bool wrap;
    bool fits;
  };
  // The same long text is tried three ways: on one line it is too wide for 200, wrapped it is too
  // tall for 60, and wrapped in a box 260 high it fits. The rule thus has to look at width and
  // height both.
  const Case cases[] = {
      {"a short label", "PLAY", {300, 60}, true, true},
      {"a long line that may not wrap", "drag to steer, or press SPACE to play", {200, 60}, false, false},
      {"a wrapped text taller than its box", "drag to steer, or press SPACE to play", {200, 60}, true, false},
      {"a wrapped text in a box tall enough", "drag to steer, or press SPACE to play", {200, 260}, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::SceneObject* canvas = MakeCanvas();
    Text(canvas, "Hint", {0, 0}, c.size, c.text, c.wrap);
    const std::vector<std::string> found = e2e::TextsThatDoNotFit(engine_, screen_);
    EXPECT_EQ(found.empty(), c.fits) << (found.empty() ? std::string("none") : found[0]);
    engine_.DestroyImmediate(canvas);
  }
}

TEST_F(ScreenAuditTest, AnElementOverSomethingInViewCoversIt) {
  platform::SceneObject* canvas = MakeCanvas();
  Image(canvas, "Percent", {150, 250}, {150, 50});  // x 345..495, y 205..255 from the top
  // Taken once, before the full-screen image is added below, so the cases of the table see the
  // chip alone.
  const std::vector<e2e::Element> shown = e2e::VisibleInterface(engine_, screen_);
  struct Case {
    const char* what;
    e2e::Box hazard;
    bool covered;
  };
  // The boxes are left, top, right, bottom. The half-covered block shares 25 of its 40 pixels of
  // width with the chip and counts; the last one shares a corner of 5 by 5 pixels and does not;
  // the one below starts 3 pixels under the chip's edge.
  const Case cases[] = {
      {"a block under the chip", {380, 210, 420, 250}, true},
      {"a block half under it", {330, 215, 370, 255}, true},
      {"a block just below it", {380, 258, 420, 300}, false},
      {"a corner a few pixels under it", {490, 250, 530, 290}, false},
  };
  for (const Case& c : cases) {
    const auto found = e2e::CoveredHazards(shown, {{"Block", c.hazard}}, screen_);
    EXPECT_EQ(!found.empty(), c.covered) << c.what;
  }
  // Under a full-screen card the whole view is covered on purpose.
  Image(canvas, "Fade", {0, 0}, {540, 960});
  // The same box as the table's first case, which the chip did cover, so the full-screen image is
  // what makes the result empty. The interface is listed anew to include it.
  EXPECT_TRUE(e2e::CoveredHazards(e2e::VisibleInterface(engine_, screen_), {{"Block", {380, 210, 420, 250}}}, screen_)
                  .empty());
}

}  // namespace
