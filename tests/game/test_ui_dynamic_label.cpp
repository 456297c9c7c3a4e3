// Dynamic labels: the invariant number formats, the cut decimals, big-number
// reduction, Complex format strings, the label's refresh into its displays,
// and independence from the machine's locale.
#include <clocale>
#include <cmath>
#include <limits>
#include <locale>

#include "game/ui/composite_format.h"
#include "game/ui/invariant_number.h"
#include "game/ui/ui_dynamic_label.h"
#include "platform/render/text_mesh.h"
#include "platform/render/ui_text.h"
#include "ui_fixture.h"

using namespace game;

namespace {

// Checks the exact text produced for numbers, format strings and on-screen labels. The plain tests
// run rows of values through FormatFloat, FormatInt, ClampFloatText and CompositeFormat. The
// LabelTest cases build a UIDynamicLabel beside a text and a mesh display, feed it variables, and
// read both the label's result and the displayed text. Those two can differ: UpdateText writes
// both, while the GetStringFrom calls change only the result. The closing case repeats the
// formatting under a foreign locale, then restores the old one.
struct FloatCase {
  float value;
  const char* spec;
  const char* expected;
};

// A float is first taken to 7 significant digits, and the asked-for decimals are rounded from
// that. 2.675f is stored as about 2.67499995, yet it reads as 2.675 at 7 digits and so becomes
// 2.68 under F2. In the same way 123456789.f under F0 gives 123456800. A result that rounds to
// zero loses its minus sign, as -0.001f under F2 shows.
TEST(InvariantNumber, FloatFormats) {
  const float inf = std::numeric_limits<float>::infinity();
  const FloatCase cases[] = {
      // general format: 7 significant digits, exponent form at 10^7 and below 10^-5
      {2.5f, "", "2.5"},
      {1.f / 3, "", "0.3333333"},
      {-2.5f, "", "-2.5"},
      {0.f, "", "0"},
      {-0.f, "", "0"},
      {100.f, "", "100"},
      {9999999.f, "", "9999999"},
      {10000000.f, "", "1E+07"},
      {12345678.f, "", "1.234568E+07"},
      {0.0001f, "", "0.0001"},
      {0.00002f, "", "0.00002"},
      {0.000001f, "", "1E-06"},
      {0.0000012345f, "", "1.2345E-06"},
      {std::nanf(""), "", "NaN"},
      {inf, "", "Infinity"},
      {-inf, "", "-Infinity"},
      // fixed and number, rounding half away from zero on 7 digits
      {3.14159f, "F2", "3.14"},
      {2.675f, "F2", "2.68"},
      {-2.675f, "F2", "-2.68"},
      {-0.001f, "F2", "0.00"},
      {0.5f, "F0", "1"},
      {1234.5f, "F", "1234.50"},
      {1234567.f, "N0", "1,234,567"},
      {1234.5f, "N2", "1,234.50"},
      {-1234.5f, "N1", "-1,234.5"},
      {999.5f, "N0", "1,000"},
      {123456789.f, "F0", "123456800"},
      {0.125f, "P1", "12.5 %"},
      {1234.5678f, "E2", "1.23E+003"},
      {1234.5678f, "e3", "1.235e+003"},
      {1234.5678f, "G3", "1.23E+03"},
      {2.5f, "G", "2.5"},
      // custom patterns
      {3.14159f, "0.0", "3.1"},
      {3.f, "0.##", "3"},
      {3.456f, "0.##", "3.46"},
      {1234567.f, "#,##0", "1,234,567"},
      {5.f, "00", "05"},
      {0.25f, "0%", "25%"},
      {9.5f, "0.0 m", "9.5 m"},
      {9.5f, "'x'0", "x10"},
  };
  for (const auto& c : cases) {
    auto got = FormatFloat(c.value, c.spec);
    // An empty optional means the specifier was refused, so this check has to come before the
    // dereference.
    ASSERT_TRUE(got.has_value()) << c.value << " " << c.spec;
    EXPECT_EQ(*got, c.expected) << c.value << " with \"" << c.spec << "\"";
  }
}

// D pads the digits without counting the sign, so -7 under D3 is -007, and 1234 under D2 is not
// shortened. The value is passed as int64_t, but -1 under X gives the eight digits of the 32-bit
// pattern, not sixteen.
TEST(InvariantNumber, IntegerFormats) {
  struct Case {
    int64_t value;
    const char* spec;
    const char* expected;
  } cases[] = {
      {7, "", "7"},         {-7, "", "-7"},          {7, "D3", "007"},         {-7, "D3", "-007"},
      {1234, "D2", "1234"}, {1234, "N0", "1,234"},   {1234, "N2", "1,234.00"}, {1234, "F1", "1234.0"},
      {255, "X", "FF"},     {255, "x4", "00ff"},     {-1, "X", "FFFFFFFF"},    {123456789, "G", "123456789"},
      {0, "D", "0"},        {2147483647, "N0", "2,147,483,647"},
  };
  for (const auto& c : cases) {
    auto got = FormatInt(c.value, c.spec);
    ASSERT_TRUE(got.has_value()) << c.value << " " << c.spec;
    EXPECT_EQ(*got, c.expected) << c.value << " with \"" << c.spec << "\"";
  }
}

TEST(InvariantNumber, SpecifiersThatDoNotFitTheValueAreRefused) {
  EXPECT_FALSE(FormatFloat(2.5f, "D3").has_value());
  EXPECT_FALSE(FormatFloat(2.5f, "X").has_value());
  EXPECT_FALSE(FormatFloat(2.5f, "Q").has_value());
  EXPECT_FALSE(FormatInt(2, "abc").has_value());
  EXPECT_FALSE(FormatInt(2, "'open").has_value());
}

// Digits are cut toward zero, not rounded, so 12.9f becomes 12 and -2.25f becomes -2.2. The stored
// float counts: 3.05f is about 3.04999995 and gives 3.04. In single precision 3.05f * 100 rounds
// up to 305, so multiplying the whole value and truncating would show 3.05 instead. A negative
// precision works like 0 here, and a cut that leaves zero drops the sign.
TEST(ClampFloat, CutsDecimalsInSinglePrecision) {
  struct Case {
    float value;
    int precision;
    bool addZeros;
    const char* expected;
  } cases[] = {
      {12.9f, 0, false, "12"},   {2.9f, 0, false, "2"},     {2.9f, -3, false, "2"},
      {1.25f, 2, false, "1.25"}, {1.2f, 2, false, "1.2"},   {1.f, 2, false, "1"},
      {1.f, 2, true, "1.00"},    {1.2f, 2, true, "1.20"},   {3.5f, 2, false, "3.5"},
      {3.f, 2, false, "3"},      {3.f, 2, true, "3.00"},    {3.05f, 2, false, "3.04"},
      {1.05f, 3, false, "1.049"}, {1.05f, 1, false, "1"},   {0.05f, 3, false, "0.05"},
      {0.05f, 3, true, "0.050"}, {-0.5f, 1, false, "-0.5"}, {-2.25f, 1, false, "-2.2"},
      {-0.04f, 1, false, "0"},   {-12.9f, 0, false, "-12"}, {16777216.f, 2, false, "16777216"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ClampFloatText(c.value, c.precision, c.addZeros), c.expected)
        << c.value << " precision " << c.precision << (c.addZeros ? " addZeros" : "");
}

// A number after the comma is a minimum width, padded on the left when positive and on the right
// when negative, so 7 in {1,4} is three spaces and 7. Text and bool arguments ignore a specifier
// and report no problem.
TEST(CompositeFormat, ItemsBracesAndSpecifiers) {
  // An item's number is its position in this list. glm::quat takes w first, while the expected
  // text puts it last.
  std::vector<FormatArg> args = {FormatArg::Float(1234.5f),  FormatArg::Int(7),      FormatArg::Text("abc"),
                                 FormatArg::Bool(true),      FormatArg::FromColor({1, 0.5f, 0, 1}),
                                 FormatArg::FromVector2({1, 2.25f}), FormatArg::FromQuaternion(glm::quat(1, 0, 0, 0))};
  struct Case {
    const char* format;
    const char* expected;
  } cases[] = {
      {"no items here", "no items here"},
      {"{{0}} and }}", "{0} and }"},
      {"{0}", "1234.5"},
      {"{0:F2}", "1234.50"},
      {"{0:N0} coins", "1,235 coins"},
      {"{1:D3}", "007"},
      {"{2:F2}", "abc"},  // text ignores the specifier
      {"{3}/{3:N2}", "True/True"},
      {"{4}", "RGBA(1.000, 0.500, 0.000, 1.000)"},
      {"{5}", "(1.0, 2.3)"},
      {"{5:F2}", "(1.00, 2.25)"},
      {"{6}", "(0.0, 0.0, 0.0, 1.0)"},
      {"{1}{0:F0}{1}", "712357"},
      {"[{1,4}|{1,-4}]", "[   7|7   ]"},
      {"{ 1 }", "7"},
  };
  for (const auto& c : cases) {
    CompositeFormat f;
    std::string error;
    ASSERT_TRUE(f.Parse(c.format, &error)) << c.format << ": " << error;
    std::string out, problem;
    f.Apply(args, out, &problem);
    EXPECT_EQ(out, c.expected) << c.format;
    EXPECT_EQ(problem, "") << c.format;
  }
}

// A failed Parse leaves the object usable: Apply then gives back the source string. A lone closing
// brace is malformed too, since a literal one has to be doubled.
TEST(CompositeFormat, MalformedStringsShowAsWrittenWithAReason) {
  for (const char* bad : {"{0", "{", "}", "a } b", "{x}", "{0:F2", "{0 x}", "{0,}"}) {
    CompositeFormat f;
    std::string error;
    EXPECT_FALSE(f.Parse(bad, &error)) << bad;
    EXPECT_NE(error, "") << bad;
    std::string out;
    f.Apply({}, out);
    EXPECT_EQ(out, bad);
  }
}

// A bad item does not stop the rest. D2 does not fit a float, so 2.5 falls back to its general
// text, and {3} has no argument and leaves nothing between b and c.
TEST(CompositeFormat, MissingArgumentsAndUnfitSpecifiersAreReported) {
  CompositeFormat f;
  ASSERT_TRUE(f.Parse("a{0:D2}b{3}c"));
  std::vector<FormatArg> args = {FormatArg::Float(2.5f)};
  std::string out, problem;
  f.Apply(args, out, &problem);
  EXPECT_EQ(out, "a2.5bc");
  EXPECT_NE(problem.find("D2"), std::string::npos) << problem;
}

// --- the component ------------------------------------------------------------------------

class LabelTest : public ui_test::UiTest {
 protected:
  // Both displays go on the label's own object, which serves when no target is set. text_ and
  // mesh_ follow the latest label built.
  UIDynamicLabel* MakeLabel(platform::SceneObject* o = nullptr) {
    if (!o) o = Obj("Label");
    text_ = o->AddComponent<platform::UIText>();
    mesh_ = o->AddComponent<platform::TextMesh>();
    return o->AddComponent<UIDynamicLabel>();
  }
  // The order of vars gives the item numbers; a null entry keeps its place and shows as empty
  // text.
  UIDynamicLabel* Complex(const std::string& format, std::vector<havrik::ScriptObj_Variable*> vars) {
    UIDynamicLabel* l = MakeLabel();
    l->labelType = LabelType::Complex;
    l->formatString = format;
    for (auto* v : vars) l->dataArray.emplace_back(v);
    return l;
  }
  std::string Shown(UIDynamicLabel* l) {
    l->UpdateText();
    return l->result.Value();
  }
  platform::UIText* text_ = nullptr;
  platform::TextMesh* mesh_ = nullptr;
};

TEST_F(LabelTest, SimpleLabelWritesPrefixValuePostfixIntoEveryDisplay) {
  auto* money = Float("money", 2.5f);
  UIDynamicLabel* l = MakeLabel();
  l->data.Reset(money);
  l->prefix.constantValue = "$";
  l->postfix.constantValue = "!";
  Frame();
  EXPECT_EQ(l->result.Value(), "$2.5!");
  EXPECT_EQ(text_->text, "$2.5!");
  EXPECT_EQ(mesh_->text, "$2.5!");
  money->SetValue(10000000);
  Frame();
  EXPECT_EQ(text_->text, "$1E+07!");
  l->data.Reset();
  Frame();
  EXPECT_EQ(text_->text, "$!");
}

TEST_F(LabelTest, SimpleValueKinds) {
  UIDynamicLabel* l = MakeLabel();
  auto* b = Var<havrik::BooleanVariable>("b");
  b->SetValue(true);
  auto* i = Int("i", -42);
  auto* s = Var<havrik::StringVariable>("s");
  s->SetValue("hi");
  auto* c = Var<havrik::ColorVariable>("c");
  c->SetValue({0.25f, 0.5f, 1, 1});
  auto* v3 = Var<havrik::Vector3Variable>("v3");
  v3->SetValue({1, 2, 3.25f});
  struct Case {
    havrik::ScriptObj_Variable* var;
    const char* expected;
  } cases[] = {{b, "True"},  {i, "-42"}, {s, "hi"}, {c, "RGBA(0.250, 0.500, 1.000, 1.000)"},
               {v3, "(1.0, 2.0, 3.3)"}, {nullptr, ""}};
  for (const auto& k : cases) {
    l->data.Reset(k.var);
    EXPECT_EQ(Shown(l), k.expected);
  }
}

TEST_F(LabelTest, PrecisionCutsFloatsAndReductionIgnoredOnSimpleLabels) {
  auto* f = Float("f", 2500000.f);
  UIDynamicLabel* l = MakeLabel();
  l->data.Reset(f);
  l->bigNumberReduction = true;
  l->steps = {1000, 1000, 1000};
  l->stepPrefixes = {"K", "M", "B"};
  EXPECT_EQ(Shown(l), "2500000");
  l->precisionPoint = 0;
  f->SetValue(2.9f);
  EXPECT_EQ(Shown(l), "2");
}

// A value is divided by a step only while it is greater than that step times the tolerance. 1000
// is not above 1000 and stays, while 1000.5 becomes 1.0005 and is cut to 1K. 2500000 goes to 2500
// and then 2.5, and takes the second suffix, M. With tolerance 10 the first limit is 10000, so
// 5000 stays and 10001 becomes 10K. The cut comes after the division, so 999999 shows 999.9K and
// does not roll over to 1M.
TEST_F(LabelTest, BigNumberReductionWithStepsAndTolerance) {
  auto* f = Float("f", 0);
  UIDynamicLabel* l = Complex("{0}", {f});
  l->bigNumberReduction = true;
  l->steps = {1000, 1000, 1000};
  l->stepPrefixes = {"K", "M", "B"};
  l->precisionPoint = 1;
  struct Case {
    float value, tolerance;
    int precision;
    const char* expected;
  } cases[] = {
      {2500000, 1, 1, "2.5M"},  {1000, 1, 1, "1000"},     {1000.5f, 1, 1, "1K"}, {999999, 1, 1, "999.9K"},
      {1500, 1, 1, "1.5K"},     {3e9f, 1, 1, "3B"},       {5000, 10, 1, "5000"}, {10001, 10, 1, "10K"},
      {2500000, 1, -1, "2.5M"}, {1234567, 1, -1, "1.234567M"}, {12, 1, -1, "12"},
  };
  for (const auto& c : cases) {
    f->SetValue(c.value);
    l->tolerance = c.tolerance;
    l->precisionPoint = c.precision;
    EXPECT_EQ(Shown(l), c.expected) << c.value << " tolerance " << c.tolerance;
  }
  float reduced = 0;
  // Starts non-empty to prove that a value below the first step clears the suffix.
  std::string suffix = "x";
  l->tolerance = 1;
  l->NumberReduction(999, reduced, suffix);
  EXPECT_EQ(reduced, 999);
  EXPECT_EQ(suffix, "");
}

// 2500000 is divided once, to 2500. That is still above the second step, but dividing again
// without a suffix would show 2.5 with nothing to mark its size.
TEST_F(LabelTest, StepsWithoutASuffixAreNotAppliedAndLoggedOnce) {
  auto* f = Float("f", 2500000);
  UIDynamicLabel* l = Complex("{0}", {f});
  l->bigNumberReduction = true;
  l->steps = {1000, 1000};
  l->stepPrefixes = {"K"};
  EXPECT_EQ(Shown(l), "2500K");
  EXPECT_EQ(Shown(l), "2500K");
  int lines = 0;
  for (const auto& e : log_.Entries()) lines += e.message.find("stepPrefixes") != std::string::npos;
  EXPECT_EQ(lines, 1);
}

TEST_F(LabelTest, ComplexArgumentsKeepTheirValueForTheSpecifier) {
  auto* lvl = Int("level", 7);
  auto* money = Float("money", 1234.5f);
  auto* name = Var<havrik::StringVariable>("name");
  name->SetValue("Bob");
  UIDynamicLabel* l = Complex("{2}: level {0:D3}, {1:N2} ({1:F0}) {3}", {lvl, money, name, nullptr});
  EXPECT_EQ(Shown(l), "Bob: level 007, 1,234.50 (1235) ");
  // With a precision the float arrives as cut text, which ignores the specifier.
  l->precisionPoint = 1;
  // 1234.56 is cut to 1234.5 before formatting, so both items show the same text and N2 adds no
  // group comma. The integer still gets its D3 zeros.
  money->SetValue(1234.56f);
  EXPECT_EQ(Shown(l), "Bob: level 007, 1234.5 (1234.5) ");
}

TEST_F(LabelTest, MalformedFormatShowsAsWrittenAndIsLoggedOnce) {
  auto* f = Float("f", 1);
  UIDynamicLabel* l = Complex("Score {0", {f});
  EXPECT_EQ(Shown(l), "Score {0");
  EXPECT_EQ(Shown(l), "Score {0");
  int lines = 0;
  for (const auto& e : log_.Entries()) lines += e.message.find("Score {0") != std::string::npos;
  EXPECT_EQ(lines, 1);
  l->formatString = "Score {0}";  // a fixed string is parsed again
  EXPECT_EQ(Shown(l), "Score 1");
}

// With updateEveryFrame off, frames and enabling leave the label alone, and the displays change
// only through UpdateText. The GetStringFrom calls format the value they are given, not the
// variable, and stop at result.
TEST_F(LabelTest, TypedEntryPointsSetTheResultOnlyUntilTheNextRefresh) {
  auto* f = Float("f", 3);
  UIDynamicLabel* l = MakeLabel();
  l->data.Reset(f);
  l->prefix.constantValue = "<";
  l->postfix.constantValue = ">";
  l->updateEveryFrame = false;
  Frame();
  EXPECT_EQ(l->result.Value(), "");  // not even the enabling refreshes
  EXPECT_EQ(text_->text, "");
  l->UpdateText();
  ASSERT_EQ(text_->text, "<3>");
  f->SetValue(4);
  // The variable already holds 4, so a refresh caused by this toggle would show up as <4> in the
  // result.
  l->SetEnabled(false);
  l->SetEnabled(true);  // an enabling is a frame update: nothing without updateEveryFrame
  EXPECT_EQ(l->result.Value(), "<3>");
  f->SetValue(3);
  l->GetStringFromInt(5);
  EXPECT_EQ(l->result.Value(), "<5>");
  EXPECT_EQ(text_->text, "<3>");
  l->precisionPoint = 0;
  l->GetStringFromFloat(2.75f);  // always the general format
  EXPECT_EQ(l->result.Value(), "<2.75>");
  l->GetStringFromVector2({1, 2});
  EXPECT_EQ(l->result.Value(), "<(1.0, 2.0)>");
  // On a Complex label the passed value becomes {0}, and the prefix and postfix are left out.
  l->labelType = LabelType::Complex;
  l->formatString = "[{0}]";
  l->GetStringFromBool(false);
  EXPECT_EQ(l->result.Value(), "[False]");
  Frame();
  EXPECT_EQ(text_->text, "<3>");  // no refresh without updateEveryFrame
  l->labelType = LabelType::Simple;
  l->UpdateText();
  EXPECT_EQ(text_->text, "<3>");
}

// The object is inactive while its fields are set, so enabling already finds the variable and the
// target. The target's own display receives the text, but only once a frame has run.
TEST_F(LabelTest, TargetObjectAndTheFirstEnablingBeforeTheDisplaysAreKnown) {
  auto* f = Float("f", 4);
  platform::SceneObject* shown = Obj("Shown");
  auto* t = shown->AddComponent<platform::UIText>();
  platform::SceneObject* o = Obj("Label");
  o->SetActive(false);
  auto* l = o->AddComponent<UIDynamicLabel>();
  l->data.Reset(f);
  l->target.Reset(shown);
  o->SetActive(true);  // OnEnable: the result only
  EXPECT_EQ(l->result.Value(), "4");
  EXPECT_EQ(t->text, "");
  Frame();
  EXPECT_EQ(t->text, "4");
}

// A numpunct that writes a decimal comma and point groups, as many
// European locales do.
struct CommaNumpunct : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
  char do_thousands_sep() const override { return '.'; }
  // The character value 3, not the digit, is the group size, and the last size repeats for further
  // groups.
  std::string do_grouping() const override { return "\3"; }
};

TEST_F(LabelTest, NumbersIgnoreTheMachinesLocale) {
  std::locale before = std::locale::global(std::locale(std::locale::classic(), new CommaNumpunct));
  // Copied into a string because a later setlocale call may overwrite the buffer it returns.
  std::string cBefore = std::setlocale(LC_ALL, nullptr);
  // The system may lack this locale; setlocale then returns null and changes nothing, leaving only
  // the C++ facet to supply the comma.
  bool german = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
  auto* money = Float("money", 1234.5f);
  auto* lvl = Int("lvl", 1234567);
  UIDynamicLabel* l = Complex("{0} {0:N2} {0:F1} {1:N0} {0:0.00}", {money, lvl});
  std::string complex = Shown(l);
  l->labelType = LabelType::Simple;
  l->data.Reset(money);
  l->precisionPoint = 1;
  std::string simple = Shown(l);
  // Both locales go back before the checks, so failure messages print as usual and later tests
  // start unchanged. An ASSERT above this point could leave the test early and skip the restore.
  std::setlocale(LC_ALL, cBefore.c_str());
  std::locale::global(before);
  EXPECT_EQ(complex, "1234.5 1,234.50 1234.5 1,234,567 1234.50") << (german ? "under de_DE" : "comma numpunct");
  EXPECT_EQ(simple, "1234.5");
}

}  // namespace
