// Progress bars, buttons and the number tweaker.
#include <glm/geometric.hpp>

#include "game/ui/ui_button_logic.h"
#include "game/ui/ui_number_tweaker.h"
#include "game/ui/ui_progress_bar.h"
#include "havrik/blocks/smart_integer_var.h"
#include "platform/render/sprite_renderer.h"
#include "platform/render/ui_image.h"
#include "platform/render/ui_text.h"
#include "platform/object/transform.h"
#include "ui_fixture.h"

using namespace game;
using havrik::NumberReference;
using havrik::UseMode;

namespace {

// Const and Of build the two kinds of reference the bars read: a fixed number, or a variable
// looked up while the test changes it. The mode decides which one counts, not whether a variable
// is set. RangedVariablesBringTheirOwnRange relies on this when it switches a reference back to
// constant while its variable stays attached.
NumberReference Const(float v) { return NumberReference(v); }
NumberReference Of(havrik::NumberVariable* var) {
  NumberReference r;
  r.useMode = UseMode::useVariable;
  r.variable.Reset(var);
  return r;
}

// --- progress bars ------------------------------------------------------------------------

class BarTest : public ui_test::UiTest {
 protected:
  // A bar drawing into a canvas image 200 x 40.
  UIProgressBar* ImageBar(platform::ImageType type, bool vertical = false) {
    // A call makes a fresh canvas and points image_ at the new bar's image, so a test must check
    // one image bar before it builds the next.
    platform::SceneObject* canvas = MakeCanvas();
    platform::SceneObject* o = Obj("Bar", canvas);
    Rect(o, {0, 0}, {200, 40});
    image_ = o->AddComponent<platform::UIImage>();
    // The image type picks how the fraction is shown: Filled writes fillAmount, while Simple
    // resizes the rectangle, along its height when vertical is set.
    image_->type = type;
    auto* bar = o->AddComponent<UIProgressBar>();
    bar->vertical = vertical;
    return bar;
  }
  // scaleX is the full length of the bar. The fraction multiplies it, so a scale of 3 at one half
  // becomes 1.5. No canvas is needed, since a sprite is sized through its transform.
  UIProgressBar* SpriteBar(float scaleX) {
    platform::SceneObject* o = Obj("Bar");
    o->GetTransform().SetLocalScale({scaleX, 1, 1});
    sprite_ = o->AddComponent<platform::SpriteRenderer>();
    return o->AddComponent<UIProgressBar>();
  }
  platform::UIImage* image_ = nullptr;
  platform::SpriteRenderer* sprite_ = nullptr;
};

// Both bars live through the same frame. They can be checked together because one sets image_ and
// the other sprite_. The sprite's y scale stays at 1, but its z scale is expected to be 0 after
// drawing, although it started at 1.
TEST_F(BarTest, ConstantValueBetweenMinAndMaxFillsImagesAndScalesSprites) {
  UIProgressBar* filled = ImageBar(platform::ImageType::Filled);
  filled->current = Const(5);
  filled->min = Const(0);
  filled->max = Const(10);
  UIProgressBar* sprite = SpriteBar(3);
  sprite->current = Const(5);
  sprite->min = Const(0);
  sprite->max = Const(10);
  Frame();
  EXPECT_FLOAT_EQ(filled->GetPercentage(), 0.5f);
  EXPECT_FLOAT_EQ(image_->fillAmount, 0.5f);
  glm::vec3 s = sprite_->GetTransform().LocalScale();
  EXPECT_FLOAT_EQ(s.x, 1.5f);
  EXPECT_FLOAT_EQ(s.y, 1);
  EXPECT_FLOAT_EQ(s.z, 0);
}

// With a range of 0 to 10, a value of 15 is the fraction 1.5. The fill stops at 1, while the width
// becomes 200 * 1.5 = 300, the vertical height 40 * 1.5 = 60 and the sprite scale 2 * 1.5 = 3. A
// value of -5 gives -0.5, so the resized kinds turn negative where the fill stays at 0.
TEST_F(BarTest, FillsClampButResizedImagesAndSpritesFollowAnyFraction) {
  struct Case {
    float current;
    float fill, width, verticalHeight, spriteScale;
  } cases[] = {
      {15, 1, 300, 60, 3}, {-5, 0, -100, -20, -1}, {2.5f, 0.25f, 50, 10, 0.5f},
  };
  for (const auto& c : cases) {
    for (int kind = 0; kind < 4; ++kind) {
      UIProgressBar* bar = kind == 0   ? ImageBar(platform::ImageType::Filled)
                           : kind == 1 ? ImageBar(platform::ImageType::Simple)
                           : kind == 2 ? ImageBar(platform::ImageType::Simple, true)
                                       : SpriteBar(2);
      bar->current = Const(c.current);
      bar->min = Const(0);
      bar->max = Const(10);
      Frame();
      switch (kind) {
        case 0: EXPECT_FLOAT_EQ(image_->fillAmount, c.fill) << c.current; break;
        case 1:
          EXPECT_FLOAT_EQ(image_->Rect().Rect().width, c.width) << c.current;
          // A horizontal bar must leave the other axis at its original 40.
          EXPECT_FLOAT_EQ(image_->Rect().Rect().height, 40) << c.current;
          break;
        case 2: EXPECT_FLOAT_EQ(image_->Rect().Rect().height, c.verticalHeight) << c.current; break;
        default: EXPECT_FLOAT_EQ(sprite_->GetTransform().LocalScale().x, c.spriteScale) << c.current;
      }
      // The finished bar is removed so that later frames update just the bar under test. image_ or
      // sprite_ dangles from here until the next ImageBar or SpriteBar call sets it again.
      engine_.DestroyImmediate(&bar->Object());
    }
  }
}

// A dynamic bar writes the wider bound back into the variable itself, so other readers of that
// variable see it too. First 12 lifts the maximum from 10 to 12 and the bar is full. Then -3
// lowers the minimum, and (-3 - -3) / (12 - -3) gives 0.
TEST_F(BarTest, DynamicRangeWidensThroughTheReferencedVariables) {
  auto* cur = Float("cur", 12);
  auto* lo = Float("lo", 0);
  auto* hi = Float("hi", 10);
  UIProgressBar* bar = ImageBar(platform::ImageType::Filled);
  bar->current = Of(cur);
  bar->min = Of(lo);
  bar->max = Of(hi);
  bar->dynamic = true;
  Frame();
  EXPECT_FLOAT_EQ(hi->Value(), 12);
  EXPECT_FLOAT_EQ(image_->fillAmount, 1);
  cur->SetValue(-3);
  Frame();
  EXPECT_FLOAT_EQ(lo->Value(), -3);
  EXPECT_FLOAT_EQ(image_->fillAmount, 0);
  // With the option off, 30 lies above the maximum but must leave it at the 12 reached earlier.
  bar->dynamic = false;
  cur->SetValue(30);
  Frame();
  EXPECT_FLOAT_EQ(hi->Value(), 12);
}

// The same bar is read with three kinds of current value. The plain variable uses the bar's
// bounds: (3 - 2) / (4 - 2) = 0.5. The ranged one ignores them and uses its own: (1 - 0) / (4 - 0)
// = 0.25. No frame is run, because GetPercentage works from the references at the time of the
// call.
TEST_F(BarTest, RangedVariablesBringTheirOwnRange) {
  auto* plain = Float("plain", 3);
  auto* ranged = Var<havrik::SmartIntegerVar>("ranged");
  // The bounds are set before the value, so 1 already lies inside 0 to 4 when it is stored.
  ranged->minValue = havrik::IntegerReference(0);
  ranged->maxValue = havrik::IntegerReference(4);
  ranged->SetValue(1);
  UIProgressBar* bar = ImageBar(platform::ImageType::Filled);
  bar->min = Const(2);
  bar->max = Const(4);
  bar->current = Of(plain);
  EXPECT_TRUE(bar->UseSeperateMinMax());
  EXPECT_FLOAT_EQ(bar->GetPercentage(), 0.5f);
  bar->current = Of(ranged);
  EXPECT_FALSE(bar->UseSeperateMinMax());
  EXPECT_FLOAT_EQ(bar->GetPercentage(), 0.25f);
  bar->current.useMode = UseMode::useConstant;  // a constant always uses min and max
  bar->current.constantValue = 3;
  EXPECT_TRUE(bar->UseSeperateMinMax());
  EXPECT_FLOAT_EQ(bar->GetPercentage(), 0.5f);
}

// With equal bounds the usual division would be by zero, so the result is a step: 1 once the value
// reaches the bound, 0 below it.
TEST_F(BarTest, EmptyRangeIsFullOnceReachedAndNeverNaN) {
  UIProgressBar* bar = ImageBar(platform::ImageType::Simple);
  bar->min = Const(3);
  bar->max = Const(3);
  bar->current = Const(3);
  EXPECT_FLOAT_EQ(bar->GetPercentage(), 1);
  bar->current = Const(2);
  EXPECT_FLOAT_EQ(bar->GetPercentage(), 0);
  auto* ranged = Var<havrik::SmartIntegerVar>("ranged");  // 0..0: its own fraction is not finite
  bar->current = Of(ranged);
  Frame();
  // The check is on the drawn width, not the percentage, because a fraction that is not finite
  // must be stopped before it reaches the rectangle.
  EXPECT_TRUE(std::isfinite(image_->Rect().Rect().width));
}

// A sprite scales about its centre, so the bar has to shift by half of any change in length to
// hold its left edge. At one half the length is 1 and the edge is at 1 - 0.5 = 0.5. At full length
// 2 the centre moves to 1.5 and the edge is still 1.5 - 1 = 0.5. At zero length the centre lands
// on that edge.
TEST_F(BarTest, CentredSpriteKeepsItsStartingEdge) {
  auto* cur = Float("cur", 5);
  UIProgressBar* bar = SpriteBar(2);
  bar->current = Of(cur);
  bar->min = Const(0);
  bar->max = Const(10);
  bar->centered = true;
  platform::Transform& t = bar->GetTransform();
  t.SetLocalPosition({1, 7, 0});
  Frame();  // starts at 0.5: no move yet, half length
  EXPECT_FLOAT_EQ(t.LocalPosition().x, 1);
  EXPECT_FLOAT_EQ(t.LocalScale().x, 1);
  cur->SetValue(10);
  Frame();
  EXPECT_FLOAT_EQ(t.LocalPosition().x, 1.5f);
  EXPECT_FLOAT_EQ(t.LocalPosition().y, 7);
  EXPECT_FLOAT_EQ(t.LocalScale().x, 2);
  cur->SetValue(0);
  Frame();
  EXPECT_FLOAT_EQ(t.LocalPosition().x, 0.5f);
}

TEST_F(BarTest, FirstEnablingBeforeStartDrawsNothing) {
  platform::SceneObject* canvas = MakeCanvas();
  platform::SceneObject* o = Obj("Bar", canvas);
  // The object stays inactive while it is assembled, so the first enabling happens at one chosen
  // moment, after the references are set.
  o->SetActive(false);
  Rect(o, {0, 0}, {200, 40});
  auto* img = o->AddComponent<platform::UIImage>();
  img->type = platform::ImageType::Filled;
  img->fillAmount = 0.9f;
  auto* bar = o->AddComponent<UIProgressBar>();
  bar->current = Const(1);
  bar->max = Const(10);
  o->SetActive(true);
  // Enabling alone must leave the old fill of 0.9 in place. The next frame starts the bar and
  // draws 1 / 10 = 0.1.
  EXPECT_FLOAT_EQ(img->fillAmount, 0.9f);
  Frame();
  EXPECT_FLOAT_EQ(img->fillAmount, 0.1f);
  EXPECT_FLOAT_EQ(bar->ImageWidth0(), 200);
}

// --- buttons ------------------------------------------------------------------------------

class ButtonTest : public ui_test::UiTest {
 protected:
  // The face covers heights -20 to 30 and the side -30 to 20, so together they fill the 60 high
  // button with the face on top. The rest pose is recorded after one frame, once the logic has run
  // with its references set, and later checks measure against it.
  ButtonTest() {
    platform::SceneObject* canvas = MakeCanvas();
    button_ = Obj("Button", canvas);
    Rect(button_, {0, 0}, {120, 60});
    platform::SceneObject* side = Obj("Side", button_);
    Rect(side, {0, -5}, {120, 50});
    sideImg_ = side->AddComponent<platform::UIImage>();
    platform::SceneObject* top = Obj("Top", button_);
    Rect(top, {0, 5}, {120, 50});
    topImg_ = top->AddComponent<platform::UIImage>();
    logic_ = button_->AddComponent<UIButtonLogic>();
    logic_->buttonTop.Reset(topImg_);
    logic_->buttonSide.Reset(sideImg_);
    logic_->pressDepth = 20;
    // The assignment inside the call keeps the trigger for the tests and hands the same one to the
    // logic, so raising it acts as the input signal.
    logic_->pressedTrig.Reset(press_ = Trig("press"));
    logic_->outtedTrig.Reset(out_ = Trig("out"));
    logic_->outtedGeneralTrig.Reset(missed_ = Trig("missed"));
    logic_->actionTrig.Reset(action_ = Trig("action"));
    actions_ = CountRaises(action_);
    Frame();
    top0_ = topImg_->Rect().WorldPosition();
    side0_ = sideImg_->Rect().sizeDelta;
  }
  // The face is measured in world space, so it also picks up movement of the whole button. The
  // side is measured by its own size, which scrolling leaves alone.
  glm::vec3 TopMove() const { return topImg_->Rect().WorldPosition() - top0_; }
  float SideChange() const { return sideImg_->Rect().sizeDelta.y - side0_.y; }

  platform::SceneObject* button_;
  platform::UIImage *topImg_, *sideImg_;
  UIButtonLogic* logic_;
  havrik::SimpleTrigger *press_, *out_, *missed_, *action_;
  ui_test::RaiseCounter* actions_;
  glm::vec3 top0_;
  glm::vec2 side0_;
};

// With a depth of 20 the face sinks by half of it, 10, and the side loses a quarter, 5. The
// release is checked without a frame in between, so the triggers must take effect at once.
TEST_F(ButtonTest, PressSinksTheFaceAndReleaseOverTheButtonActs) {
  press_->Raise();
  EXPECT_TRUE(logic_->Pressed());
  EXPECT_NEAR(TopMove().y, -10, 1e-4);
  EXPECT_NEAR(TopMove().x, 0, 1e-4);
  EXPECT_NEAR(SideChange(), -5, 1e-4);
  out_->Raise();
  EXPECT_EQ(actions_->n, 1);
  EXPECT_FALSE(logic_->Pressed());
  EXPECT_NEAR(glm::length(TopMove()), 0, 1e-4);
  EXPECT_NEAR(SideChange(), 0, 1e-4);
}

// The cases share one button and just the action count is reset, so any press left over from one
// sequence would spoil the next. The checks after each sequence make sure it ends released and
// back in its rest pose, which also shows that a second press does not sink the face twice.
TEST_F(ButtonTest, SignalSequences) {
  struct Case {
    const char* name;
    std::vector<char> signals;  // p press, o release over, m missed release
    int actions;
  } cases[] = {
      {"press, release elsewhere", {'p', 'm'}, 0},
      {"release without a press", {'o'}, 0},
      {"missed release without a press", {'m'}, 0},
      {"second press during a press", {'p', 'p', 'o'}, 1},
      {"release twice", {'p', 'o', 'o'}, 1},
      {"two full presses", {'p', 'o', 'p', 'o'}, 2},
      {"missed then released", {'p', 'm', 'o'}, 0},
  };
  for (const auto& c : cases) {
    actions_->n = 0;
    for (char s : c.signals) (s == 'p' ? press_ : s == 'o' ? out_ : missed_)->Raise();
    EXPECT_EQ(actions_->n, c.actions) << c.name;
    EXPECT_FALSE(logic_->Pressed()) << c.name;
    EXPECT_NEAR(glm::length(TopMove()), 0, 1e-4) << c.name;
    EXPECT_NEAR(SideChange(), 0, 1e-4) << c.name;
  }
}

// The limit is 10. The first scroll of 6 stays under it. The second brings the total to 36, so the
// press is dropped and the later release raises no action. The frames are needed because the
// movement is noticed during the update, not when the position is written.
TEST_F(ButtonTest, SwipingTheButtonAwayCancelsThePress) {
  logic_->ignoreIfSwiped = true;
  logic_->maxSwiped = 10;
  press_->Raise();
  button_->GetComponent<platform::RectTransform>()->anchoredPosition.y += 6;  // a small scroll keeps the press
  Frame();
  EXPECT_TRUE(logic_->Pressed());
  button_->GetComponent<platform::RectTransform>()->anchoredPosition.y += 30;
  Frame();
  EXPECT_FALSE(logic_->Pressed());
  out_->Raise();
  EXPECT_EQ(actions_->n, 0);
  EXPECT_NEAR(TopMove().y, 36, 1e-4);  // back up, carried along by the scroll
  EXPECT_NEAR(SideChange(), 0, 1e-4);
}

// ignoreIfSwiped is left at its default here, so a scroll of 100 does not stop the release from
// acting.
TEST_F(ButtonTest, SwipeIsIgnoredWithoutTheOption) {
  press_->Raise();
  button_->GetComponent<platform::RectTransform>()->anchoredPosition.y += 100;
  Frame();
  out_->Raise();
  EXPECT_EQ(actions_->n, 1);
}

// This style takes the full depth of 20 off both sides of the face, from 120 x 50 to 100 x 30. The
// centre and the side image stay put. A missed release must restore the size as well.
TEST_F(ButtonTest, RadialPressShrinksTheFaceEvenly) {
  logic_->style = UIButtonLogic::PressedStyle::PushRadial;
  glm::vec2 size0 = topImg_->Rect().sizeDelta;
  press_->Raise();
  EXPECT_NEAR(topImg_->Rect().sizeDelta.x, size0.x - 20, 1e-4);
  EXPECT_NEAR(topImg_->Rect().sizeDelta.y, size0.y - 20, 1e-4);
  EXPECT_NEAR(glm::length(TopMove()), 0, 1e-4);
  EXPECT_NEAR(SideChange(), 0, 1e-4);
  missed_->Raise();
  EXPECT_NEAR(topImg_->Rect().sizeDelta.x, size0.x, 1e-4);
}

TEST_F(ButtonTest, FaceMovesInScreenPixelsOnAScaledCanvas) {
  // A 1080 x 1920 reference canvas on the 540 x 960 screen scales by 0.5:
  // the face goes down 10 screen pixels, which are 20 canvas units.
  auto* canvas = engine_.FindObjectOfType<platform::Canvas>();
  canvas->referenceResolution = {1080, 1920};
  // The new reference size changes world positions, so the rest position taken by the constructor
  // no longer applies and is read again before the press.
  top0_ = topImg_->Rect().WorldPosition();
  glm::vec2 anchored0 = topImg_->Rect().anchoredPosition;
  press_->Raise();
  EXPECT_NEAR(TopMove().y, -10, 1e-3);
  EXPECT_NEAR(topImg_->Rect().anchoredPosition.y - anchored0.y, -20, 1e-3);
}

// --- number tweaker -----------------------------------------------------------------------

class TweakerTest : public ui_test::UiTest {};

// An integer variable drops the fraction of the result: 3 + 0.5 stays 3, while 3 - 0.5 becomes 2.
// With a step below 1, plus therefore has no effect but minus takes off a whole unit. A float
// keeps 3.5, and just its text is cut to "3". A value of -0.5 is shown as "0", without a minus
// sign.
TEST_F(TweakerTest, TweakerStepsAndTruncatesIntegers) {
  struct Case {
    bool integer;
    float start, step;
    char op;
    float after;
    const char* shown;
  } cases[] = {
      {true, 3, 0.5f, '+', 3, "3"},   {true, 3, 0.5f, '-', 2, "2"},    {true, 3, 2, '+', 5, "5"},
      {false, 3, 0.5f, '+', 3.5f, "3"}, {false, 3, 0.5f, '-', 2.5f, "2"}, {false, -1, 0.5f, '+', -0.5f, "0"},
  };
  int k = 0;
  for (const auto& c : cases) {
    // A running number keeps the names distinct, as the objects of earlier cases stay alive in the
    // same engine.
    std::string name = "tuned" + std::to_string(k++);
    // The cast gives both branches a common pointer type; the two variable classes do not convert
    // to each other.
    havrik::NumberVariable* var = c.integer ? static_cast<havrik::NumberVariable*>(Int(name, static_cast<int>(c.start)))
                                            : Float(name, c.start);
    platform::SceneObject* o = Obj("Tweaker");
    auto* number = Obj("Number", o)->AddComponent<platform::UIText>();
    auto* label = Obj("Label", o)->AddComponent<platform::UIText>();
    auto* tw = o->AddComponent<UINumberTweaker>();
    tw->tickAddition = c.step;
    auto* plus = Trig(name + "+");
    auto* minus = Trig(name + "-");
    tw->plusAction.Reset(plus);
    tw->minusAction.Reset(minus);
    tw->number.Reset(var);
    tw->numberText.Reset(number);
    tw->labelText.Reset(label);
    // The first frame fills in both texts, so the label and the starting number are there before
    // any button is pressed.
    Frame();
    EXPECT_EQ(label->text, name);
    EXPECT_EQ(number->text, std::to_string(static_cast<int>(c.start)));
    (c.op == '+' ? plus : minus)->Raise();
    EXPECT_FLOAT_EQ(var->GetFloat(), c.after) << name;
    EXPECT_EQ(number->text, c.shown) << name;
  }
}

// The number reference, the minus trigger and the label are all left unset. Neither the first
// frame nor a press may touch the text, so the placeholder "x" has to survive.
TEST_F(TweakerTest, TweakerWithoutAVariableDoesNothing) {
  platform::SceneObject* o = Obj("Tweaker");
  auto* number = o->AddComponent<platform::UIText>();
  number->text = "x";
  auto* tw = o->AddComponent<UINumberTweaker>();
  auto* plus = Trig("plus");
  tw->plusAction.Reset(plus);
  tw->numberText.Reset(number);
  Frame();
  plus->Raise();
  EXPECT_EQ(number->text, "x");
}

}  // namespace
