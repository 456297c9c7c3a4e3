// Colour schemes: slot order and cursors, the targets each pattern writes,
// capture then apply, validity of stored arrays, and the errors for
// missing pieces.
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "game/content/color_scheme_pattern.h"
#include "game/content/color_scheme_so.h"
#include "game/content/ref_connector.h"
#include "havrik/core/dlog.h"
#include "platform/core/engine.h"
#include "platform/base/log.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_system.h"
#include "platform/render/render_settings.h"
#include "platform/render/sprite_renderer.h"
#include "platform/render/trail_renderer.h"
#include "platform/render/ui_image.h"
#include "platform/object/scene_object.h"

using namespace game;
using platform::Color;

namespace {

// Each channel, alpha included, may differ by less than 0.001. One step of an 8-bit channel is
// 1/255, about 0.0039, so colours written as hex still compare equal after conversion while a
// neighbouring shade does not.
bool Same(const Color& a, const Color& b) {
  return std::abs(a.r - b.r) < 1e-3f && std::abs(a.g - b.g) < 1e-3f && std::abs(a.b - b.b) < 1e-3f &&
         std::abs(a.a - b.a) < 1e-3f;
}

class ColorSchemeTest : public ::testing::Test {
 protected:
  // The load result is only stored here, because a fatal gtest assertion cannot be used in a
  // constructor. Tests that need the document assert loaded_ themselves before they look up an
  // asset by id.
  ColorSchemeTest() : engine_(Config()) {
    havrik::DLog::currentLevel = havrik::DLog::Level::Normal;
    const std::string file = std::string(RS_TEST_DATA) + "/game/data/color_schemes.json";
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    loaded_ = engine_.Assets().LoadDocument(text.str(), file);
  }
  static platform::EngineConfig Config() {
    platform::EngineConfig c;
    // The engine starts without a content folder, so the assets a test sees come from the JSON
    // document loaded above or are created in the test.
    c.loadContent = false;
    return c;
  }
  template <class T>
  T* Asset(const char* id) { return engine_.Assets().Find<T>(id); }

  // A pattern made in code, with slots described by `setup`.
  ColorSchemePattern* Pattern(TargetType type, std::vector<PatternElement> slots) {
    // Builds the pattern in the engine's asset store and hands back a plain pointer to it.
    // SetOwners comes after the slots have been moved in, since a slot works out its data kind
    // through its pattern and one without a pattern reports kKindNone.
    auto* p = engine_.Assets().Create<ColorSchemePattern>();
    p->SetName("codePattern");
    p->targetType = type;
    p->elements = std::move(slots);
    p->SetOwners();
    return p;
  }
  // Fields not set here keep their defaults, and the tests lean on them: a MaterialData slot is
  // then a colour, a ComponentData slot is the particle start colour, and a MaterialChange slot
  // swaps the material.
  static PatternElement Slot(ElementType e, int apply = 0) {
    PatternElement s;
    s.elementType = e;
    s.applyToElement = apply;
    return s;
  }

  // Lines of the scheme's own error reports (skipped slots, missing emitters).
  int SchemeErrors() const {
    // Counts log entries, not phrases: an entry that holds both texts still adds one. The whole
    // log since the last Clear is searched, whatever kind the entries have.
    int n = 0;
    for (const auto& e : log_.Entries())
      n += e.message.find("slot skipped") != std::string::npos ||
                   e.message.find("There is no particle system") != std::string::npos
               ? 1
               : 0;
    return n;
  }

  // Members are built in the order they are declared, so the capture is in place before the engine
  // starts and outlives it. Moving it below engine_ would lose what the engine logs while it is
  // built.
  platform::LogCapture log_;
  platform::Engine engine_;
  bool loaded_ = false;
};

TEST_F(ColorSchemeTest, AppliesMaterialFogAndVariableSlotsInOrder) {
  // On a failed load the first captured log line becomes the failure message. The check for an
  // empty log keeps the message itself from reading past the end.
  ASSERT_TRUE(loaded_) << (log_.Entries().empty() ? "" : log_.Entries()[0].message);
  Asset<ColorSchemeSO>("dusk")->SetSchemeToGame();
  auto* mat = Asset<platform::Material>("roadMat");
  // Slots colour, float, colour take colorData[0], floatData[0], colorData[1].
  EXPECT_TRUE(Same(mat->GetColor("_Color"), Color(1, 0, 0, 1)));
  EXPECT_FLOAT_EQ(mat->GetFloat("_Glow"), 0.5f);
  EXPECT_TRUE(Same(mat->GetColor("_Tint"), Color(0, 0, 1, 1)));
  // The fog pattern needs no target: one colour and one float.
  const platform::RenderSettings& rs = platform::RenderSettings::Current();
  // The expected channels are the bytes 10, 20 and 30 in hex, scaled to the range 0 to 1.
  EXPECT_TRUE(Same(rs.fogColor, Color(0x10 / 255.f, 0x20 / 255.f, 0x30 / 255.f, 1)));
  EXPECT_FLOAT_EQ(rs.fogDensity, 0.25f);
  EXPECT_TRUE(Same(Asset<havrik::ColorVariable>("skyTint")->Value(), Color(0.5f, 0.25f, 1, 1)));
  EXPECT_EQ(log_.Count(platform::LogKind::Error), 0);
  EXPECT_EQ(SchemeErrors(), 0);
}

TEST_F(ColorSchemeTest, EmptySchemeChangesNothing) {
  ASSERT_TRUE(loaded_);
  // This must be a copy. Current() gives access to the shared settings, so a reference would
  // follow any change and the comparisons below could never fail.
  const platform::RenderSettings before = platform::RenderSettings::Current();
  Asset<ColorSchemeSO>("empty")->SetSchemeToGame();
  EXPECT_TRUE(Same(platform::RenderSettings::Current().fogColor, before.fogColor));
  EXPECT_EQ(platform::RenderSettings::Current().fogDensity, before.fogDensity);
}

// The pattern's target type is looked at before the slot's own fields: with a ColorVariable target
// the slot is a colour even though its element type says MaterialChange. Enum values outside the
// known range, such as 9 and 7 here, give kKindNone and not a neighbouring kind.
TEST_F(ColorSchemeTest, DataKindOfEachSlot) {
  struct Case {
    TargetType target;
    PatternElement slot;
    int kind;
  };
  // Starts from a default slot and lets the case change just the fields it is about, so each row
  // shows what decides its kind.
  auto with = [](auto f) {
    PatternElement s;
    f(s);
    return s;
  };
  const std::vector<Case> cases = {
      {TargetType::ColorVariable, with([](auto& s) { s.elementType = ElementType::MaterialChange; }), kKindColor},
      {TargetType::FloatVariable, PatternElement{}, kKindFloat},
      {TargetType::RenderSettings, with([](auto& s) { s.renderSettingsType = RenderSettingsType::GroundColor; }),
       kKindColor},
      {TargetType::RenderSettings, with([](auto& s) { s.renderSettingsType = RenderSettingsType::FogDensity; }),
       kKindFloat},
      {TargetType::RenderSettings, with([](auto& s) { s.renderSettingsType = static_cast<RenderSettingsType>(9); }),
       kKindNone},
      {TargetType::Material, with([](auto& s) { s.materialDataType = MaterialDataType::TextureData; }), kKindTexture},
      {TargetType::Template_RefConnector, with([](auto& s) { s.materialDataType = MaterialDataType::IntegerData; }),
       kKindInt},
      {TargetType::Template_RefConnector, with([](auto& s) {
         s.elementType = ElementType::ComponentData;
         s.particleSystemDataType = MBDataType::TR_ColorGradient;
       }),
       kKindGradient},
      {TargetType::Template_RefConnector, with([](auto& s) { s.elementType = ElementType::ComponentData; }),
       kKindColor},
      {TargetType::Template_RefConnector, with([](auto& s) { s.elementType = ElementType::MaterialChange; }),
       kKindMaterial},
      {TargetType::Template_RefConnector, with([](auto& s) {
         s.elementType = ElementType::MaterialChange;
         s.materialChangeType = MaterialChangeType::ChangeSprite;
       }),
       kKindSprite},
      {TargetType::Template_RefConnector, with([](auto& s) { s.elementType = static_cast<ElementType>(7); }),
       kKindNone},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    // The slot is copied into the pattern, and it is that copy which gets an owner. The kind is
    // therefore read from p->elements[0]; the slot in the table has no pattern and would give
    // kKindNone.
    ColorSchemePattern* p = Pattern(cases[i].target, {cases[i].slot});
    EXPECT_EQ(p->elements[0].GetDataType(), cases[i].kind) << "case " << i;
  }
  EXPECT_EQ(PatternElement{}.GetDataType(), kKindNone) << "a slot without a pattern has no kind";
}

// A slot index selects the kind of data, and a separate cursor per kind selects the place in that
// kind's array. The last argument of SetData chooses between filling the next place and
// overwriting the one last used.
TEST_F(ColorSchemeTest, CursorsFillTheNextPlaceOrOverwriteTheLast) {
  PatternElement c = Slot(ElementType::MaterialData);
  PatternElement f = c;
  f.materialDataType = MaterialDataType::FloatData;
  ColorSchemePattern* p = Pattern(TargetType::Material, {c, f, c});
  ConfigurationElement e;
  e.SetPattern(p);
  // Sizes the arrays from the pattern: slots colour, float, colour give two colours and one float,
  // all zero to begin with.
  e.SetAllArrays();
  EXPECT_EQ(e.colorData.size(), 2u);
  EXPECT_EQ(e.floatData.size(), 1u);
  EXPECT_TRUE(Same(e.colorData[0], Color(0, 0, 0, 0)));
  e.ResetCounters();
  e.SetData(0, Color(1, 0, 0, 1), false);
  // Slot 2 is written before slot 1 on purpose. It is the second colour, so it lands in
  // colorData[1] and takes the colour cursor to 2, and the float written afterwards still goes to
  // floatData[0].
  e.SetData(2, Color(0, 1, 0, 1), false);
  e.SetData(1, 3.f, false);
  EXPECT_TRUE(Same(e.colorData[1], Color(0, 1, 0, 1)));
  EXPECT_EQ(e.Cursor(kKindColor), 2);
  e.ResetCounters();
  (void)e.GetData(0);
  // GetData(0) has moved the colour cursor from 0 to 1. Overwriting writes at cursor minus one,
  // which is place 0, and leaves the cursor at 1, so the later read of slot 2 finds the green in
  // colorData[1].
  e.SetData(0, Color(0, 0, 1, 1), true);  // over the value just read
  EXPECT_TRUE(Same(e.colorData[0], Color(0, 0, 1, 1)));
  EXPECT_EQ(e.Cursor(kKindColor), 1);
  EXPECT_EQ(std::get<float>(e.GetData(1)), 3.f);
  EXPECT_TRUE(Same(std::get<Color>(e.GetData(2)), Color(0, 1, 0, 1)));
  // The read before this one took the colour cursor to 2, the size of the array. A further read
  // returns an empty value of kind kKindNone and does not index outside the array.
  EXPECT_EQ(KindOf(e.GetData(2)), kKindNone) << "past the end of the colours";
}

TEST_F(ColorSchemeTest, LoadingReportsTargetsThatDoNotFitTheirPattern) {
  const char* doc = R"({"assets": [
    {"id": "p", "class": "ColorSchemePattern", "fields": {"targetType": "RenderSettings",
      "elements": [{"renderSettingsType": "FogColor"}, {"renderSettingsType": "FogDensity"}]}},
    {"id": "bad", "class": "ColorSchemeSO", "fields": {"elements": [
      {"pattern": {"asset": "p"}, "elements": [{"colorData": ["#FFFFFF", "#000000"]}]}]}}]})";
  // A misfit between values and slots is reported but does not fail the load, so LoadDocument
  // still returns true.
  ASSERT_TRUE(engine_.Assets().LoadDocument(doc, "bad.json"));
  EXPECT_TRUE(log_.Contains("Colour scheme 'bad': elements [0].elements [0]: values do not fit pattern 'p': "
                            "2 colour values for 1 colour slots, 0 float values for 1 float slots"));
  // Still applied as far as it goes: the colour slot, not the float slot.
  Asset<ColorSchemeSO>("bad")->SetSchemeToGame();
  // White is the first of the two stored colours. The pattern has a single colour slot, so the
  // surplus black is never reached.
  EXPECT_TRUE(Same(platform::RenderSettings::Current().fogColor, Color(1, 1, 1, 1)));
  EXPECT_TRUE(log_.Contains("no float value at 0; slot skipped"));
}

// Two methods share a name here. On a single target CheckValidity only tells whether its arrays
// fit the pattern; on the whole configuration it also rebuilds the arrays that do not.
TEST_F(ColorSchemeTest, CheckValidityFailsAfterAPatternChangeUntilRebuilt) {
  ASSERT_TRUE(loaded_);
  auto* dusk = Asset<ColorSchemeSO>("dusk");
  PatternConfiguration& road = dusk->elements[0];
  EXPECT_TRUE(road.elements[0].CheckValidity());
  auto* pattern = Asset<ColorSchemePattern>("roadPattern");
  pattern->elements.push_back(pattern->elements[1]);  // another float slot
  // Run again after the list has grown, so that the added slot belongs to the pattern and counts
  // as a float. The pattern now has two float slots, which the stored arrays do not match.
  pattern->SetOwners();
  EXPECT_FALSE(road.elements[0].CheckValidity());
  road.CheckValidity();
  EXPECT_TRUE(road.elements[0].CheckValidity());
  EXPECT_EQ(road.elements[0].floatData, (std::vector<float>{0, 0})) << "rebuilt with default values";
}

// An object dressed with everything a connector slot can reach.
struct Dressed {
  // The root carries the RefConnector and the name that schemes look for; the part is its child
  // and carries the renderers and the particle system.
  platform::SceneObject* root;
  platform::SceneObject* part;
};

class ConnectorSchemeTest : public ColorSchemeTest {
 protected:
  // Every property gets a value of its own, so a slot that reads or writes the wrong one shows up
  // as a wrong colour.
  Dressed Dress() {
    Dressed d;
    d.root = engine_.CreateObject("Target");
    d.part = engine_.CreateObject("Part", &d.root->GetTransform());
    auto* trail = d.part->AddComponent<platform::TrailRenderer>();
    trail->colorGradient = platform::Gradient::TwoColor(Color(1, 0, 0, 1), Color(0, 1, 0, 1));
    d.part->AddComponent<platform::ParticleSystem>()->startColor = Color(0.2f, 0.3f, 0.4f, 1);
    auto* mat = engine_.Assets().Create<platform::Material>();
    mat->SetColor("_Color", Color(0.9f, 0.8f, 0.7f, 1));
    d.part->AddComponent<platform::MeshRenderer>()->SetSharedMaterial(mat);
    sprite_ = engine_.Assets().Create<platform::Sprite>();
    d.part->AddComponent<platform::SpriteRenderer>()->sprite.Reset(sprite_);
    auto* connector = d.root->AddComponent<RefConnector>();
    connector->sceneObjs = {platform::Ref<platform::SceneObject>(d.part)};
    // The material is reachable in two ways, through this list and through the mesh renderer.
    // MaterialData slots go through the list, so they still find it after the renderer has been
    // given another material.
    connector->materials = {platform::Ref<platform::Material>(mat)};
    return d;
  }
  // Two of the five slots are colours: the material's "_Color" takes colorData[0] and the particle
  // start colour takes colorData[1]. The gradient, material and sprite slots each use the first
  // place of their own array.
  ColorSchemePattern* EverySlot() {
    PatternElement colour = Slot(ElementType::MaterialData);
    colour.shaderPropertyName = "_Color";
    PatternElement gradient = Slot(ElementType::ComponentData);
    gradient.particleSystemDataType = MBDataType::TR_ColorGradient;
    PatternElement start = Slot(ElementType::ComponentData);
    PatternElement material = Slot(ElementType::MaterialChange);
    PatternElement sprite = Slot(ElementType::MaterialChange);
    sprite.materialChangeType = MaterialChangeType::ChangeSprite;
    return Pattern(TargetType::Template_RefConnector, {colour, gradient, start, material, sprite});
  }
  ColorSchemeSO* SchemeFor(ColorSchemePattern* p, const std::string& targetName) {
    auto* scheme = engine_.Assets().Create<ColorSchemeSO>();
    PatternConfiguration config;
    ConfigurationElement target;
    target.tarGOName = targetName;
    config.elements.push_back(target);
    // The target is already in the configuration when the pattern is set, so the call can reach
    // it. The scheme then receives a copy, and later changes have to go through scheme->elements.
    config.SetPattern(p);
    scheme->elements.push_back(config);
    return scheme;
  }
  platform::Sprite* sprite_ = nullptr;
};

TEST_F(ConnectorSchemeTest, CaptureThenApplyRestoresTheLook) {
  Dressed d = Dress();
  d.root->SetActive(false);  // targets may be inactive templates
  ColorSchemeSO* scheme = SchemeFor(EverySlot(), "Target");
  scheme->GetSchemeFromGame();
  const ConfigurationElement& stored = scheme->elements[0].elements[0];
  ASSERT_TRUE(stored.CheckValidity());
  EXPECT_EQ(stored.colorData.size(), 2u);

  auto* trail = d.part->GetComponent<platform::TrailRenderer>();
  auto* ps = d.part->GetComponent<platform::ParticleSystem>();
  auto* mr = d.part->GetComponent<platform::MeshRenderer>();
  auto* sr = d.part->GetComponent<platform::SpriteRenderer>();
  platform::Material* originalMat = mr->SharedMaterial();
  // Spoil every property.
  originalMat->SetColor("_Color", Color(0, 0, 0, 1));
  trail->colorGradient = platform::Gradient::Solid(Color(0, 0, 0, 1));
  ps->startColor = Color(0, 0, 0, 1);
  ps->startColors = {Color(1, 1, 1, 1), Color(0, 0, 0, 1)};  // a list would win over the start colour
  auto* other = engine_.Assets().Create<platform::Material>();
  mr->SetSharedMaterial(other);
  sr->SetSharedMaterial(other);
  sr->sprite.Reset(nullptr);

  scheme->SetSchemeToGame();
  EXPECT_TRUE(Same(originalMat->GetColor("_Color"), Color(0.9f, 0.8f, 0.7f, 1)));
  EXPECT_TRUE(Same(trail->colorGradient.Evaluate(0), Color(1, 0, 0, 1)));
  EXPECT_TRUE(Same(trail->colorGradient.Evaluate(1), Color(0, 1, 0, 1)));
  EXPECT_TRUE(Same(ps->startColor, Color(0.2f, 0.3f, 0.4f, 1)));
  EXPECT_TRUE(ps->startColors.empty()) << "the scheme's start colour is the only one";
  // The captured material is the first present of sprite, mesh, trail renderer.
  EXPECT_EQ(sr->SharedMaterial(), stored.materialData[0].Get());
  EXPECT_EQ(mr->SharedMaterial(), stored.materialData[0].Get());
  EXPECT_EQ(sr->sprite.Get(), sprite_);
  EXPECT_EQ(SchemeErrors(), 0);
  EXPECT_EQ(SchemeErrors(), 0);
}

TEST_F(ConnectorSchemeTest, SpriteSwapReachesRendererAndImage) {
  Dressed d = Dress();
  auto* image = d.part->AddComponent<platform::UIImage>();
  PatternElement sprite = Slot(ElementType::MaterialChange);
  sprite.materialChangeType = MaterialChangeType::ChangeSprite;
  ColorSchemeSO* scheme = SchemeFor(Pattern(TargetType::Template_RefConnector, {sprite}), "Target");
  auto* fresh = engine_.Assets().Create<platform::Sprite>();
  // Replaces the stored sprite by hand, so the scheme has something to apply that the object does
  // not show yet.
  scheme->elements[0].elements[0].spriteData = {platform::Ref<platform::Sprite>(fresh)};
  scheme->SetSchemeToGame();
  EXPECT_EQ(d.part->GetComponent<platform::SpriteRenderer>()->sprite.Get(), fresh);
  EXPECT_EQ(image->sprite.Get(), fresh);
  // Puts the old sprite back on the image alone. Renderer and image now differ, so the capture
  // that follows reveals which of them it reads.
  image->sprite.Reset(sprite_);
  scheme->GetSchemeFromGame();
  EXPECT_EQ(scheme->elements[0].elements[0].spriteData[0].Get(), fresh) << "reading prefers the sprite renderer";
}

TEST_F(ConnectorSchemeTest, MissingParticleSystemIsReportedAndTheRestApplied) {
  Dressed d = Dress();
  platform::SceneObject* bare = engine_.CreateObject("Bare");
  // This becomes sceneObjs[1], the object the start slot below addresses with its index of 1.
  d.root->GetComponent<RefConnector>()->sceneObjs.emplace_back(bare);
  PatternElement start = Slot(ElementType::ComponentData, 1);
  PatternElement colour = Slot(ElementType::MaterialData);
  colour.shaderPropertyName = "_Color";
  ColorSchemeSO* scheme = SchemeFor(Pattern(TargetType::Template_RefConnector, {start, colour}), "Target");
  // Yellow is for the start slot and cyan for the material. The failed slot still uses up its
  // colour: if the cursor stayed at 0, the material would turn yellow.
  scheme->elements[0].elements[0].colorData = {Color(1, 1, 0, 1), Color(0, 1, 1, 1)};
  scheme->SetSchemeToGame();
  EXPECT_EQ(SchemeErrors(), 1);
  EXPECT_TRUE(log_.Contains("There is no particle system at Bare"));
  EXPECT_TRUE(Same(d.root->GetComponent<RefConnector>()->materials[0]->GetColor("_Color"), Color(0, 1, 1, 1)));
}

TEST_F(ConnectorSchemeTest, MissingPiecesSkipTheSlotWithOneErrorEach) {
  struct Case {
    const char* name;
    const char* target;
    int apply;
    size_t colours;
    const char* error;
  };
  // Each row breaks one thing: the target's name, the index into a connector list that holds one
  // object, or the number of stored colours.
  const std::vector<Case> cases = {
      {"NoTarget", "Nowhere", 0, 1, "no target object with a RefConnector"},
      {"IndexOutside", "Target", 4, 1, "sceneObjs [4] is outside the connector of 'Target'"},
      {"ShortArray", "Target", 0, 0, "no colour value at 0"},
  };
  // One dressed object serves all the cases. That works because a skipped slot changes nothing, so
  // each case begins with the same start colour.
  Dressed d = Dress();
  for (const Case& c : cases) {
    // Without this the count of one error would include the errors of the cases before.
    log_.Clear();
    PatternElement start = Slot(ElementType::ComponentData, c.apply);
    start.propertyName = "start";
    ColorSchemeSO* scheme = SchemeFor(Pattern(TargetType::Template_RefConnector, {start}), c.target);
    // Replaces whatever the array held, and a count of 0 leaves it empty, which is the ShortArray
    // case. White differs from the dressed start colour, so a slot applied by mistake would be
    // noticed.
    scheme->elements[0].elements[0].colorData.assign(c.colours, Color(1, 1, 1, 1));
    scheme->SetSchemeToGame();
    EXPECT_EQ(SchemeErrors(), 1) << c.name;
    EXPECT_TRUE(log_.Contains(c.error)) << c.name;
    EXPECT_TRUE(log_.Contains("'start'")) << c.name << ": the line names the slot";
    EXPECT_TRUE(Same(d.part->GetComponent<platform::ParticleSystem>()->startColor, Color(0.2f, 0.3f, 0.4f, 1)))
        << c.name;
  }
}

}  // namespace

namespace {

TEST(ShippedColorSchemes, EveryTargetFitsItsPatternAndApplies) {
  // Declared before the engine so that misfits reported while the content loads are captured as
  // well, not just errors from applying the schemes.
  platform::LogCapture log;
  platform::EngineConfig c;
  c.contentRoot = std::string(RS_SOURCE_DIR) + "/content";
  platform::Engine engine(c);
  ASSERT_TRUE(engine.ContentOk());
  int schemes = 0;
  for (platform::Asset* a : engine.Assets().All()) {
    // All() returns assets of every class; the cast gives null for those that are not colour
    // schemes.
    auto* scheme = dynamic_cast<ColorSchemeSO*>(a);
    if (!scheme) continue;
    ++schemes;
    for (const PatternConfiguration& config : scheme->elements) {
      EXPECT_TRUE(config.pattern) << scheme->Name();
      // Misfit returns a description of what does not fit, and an empty text when the arrays match
      // the pattern.
      for (const ConfigurationElement& e : config.elements) EXPECT_EQ(e.Misfit(), "") << scheme->Name();
    }
    // The schemes are applied one after another in the same engine, each over the look the
    // previous one left.
    scheme->SetSchemeToGame();
  }
  // Guards against an empty pass: with no scheme found, the loop would check nothing and the log
  // would hold no complaints.
  EXPECT_GE(schemes, 1);
  EXPECT_FALSE(log.Contains("slot skipped"));
  EXPECT_FALSE(log.Contains("do not fit"));
}

}  // namespace
