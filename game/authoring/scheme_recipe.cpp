/*
 * Turns a recipe of named hues into the text of a colour scheme asset file. GenerateText does the
 * work: it checks each scheme, derives its colours through Hsv and Hex as "#RRGGBB" strings, lets
 * the recipe replace them, and has SchemeText write them out after the shared patterns. Generate
 * parses that same text and GenerateFile writes it to disk, so the two cannot drift apart. The
 * first fault ends the run with a message in `error` and no result.
 */
#include "game/authoring/scheme_recipe.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>

#include "platform/base/content_file.h"
#include "platform/base/file_replace.h"

namespace game {
namespace {

using nlohmann::json;

// The clamp keeps each channel to two digits, so the text fits the 8 bytes with its final zero. It
// also absorbs values above 1, which GenerateText asks for: at light 1 the sky has a value of 1.2,
// and channels over 1 become FF.
std::string Hex(float r, float g, float b) {
  auto c = [](float v) { return static_cast<int>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f)); };
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%02X%02X%02X", c(r), c(g), c(b));
  return buf;
}

// Hue in degrees, saturation and value in 0..1.
std::string Hsv(float h, float s, float v) {
  // Wraps any hue, negative or past 360, into 0..360 and then into six sectors of 60 degrees. A
  // fog at hue 210 + 180 = 390 becomes 30, so 0.5: sector 0, halfway through. With saturation 0.25
  // and value 0.97 that gives #F7D8BA.
  h = std::fmod(std::fmod(h, 360.f) + 360.f, 360.f) / 60.f;
  const int i = static_cast<int>(h);
  const float f = h - static_cast<float>(i), p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
  switch (i) {
    case 0: return Hex(v, t, p);
    case 1: return Hex(q, v, p);
    case 2: return Hex(p, v, t);
    case 3: return Hex(p, q, v);
    case 4: return Hex(t, p, v);
    default: return Hex(v, p, q);
  }
}

bool IsHexColour(const std::string& s) {
  if (s.size() != 7 || s[0] != '#') return false;
  // Either letter case passes, and the recipe's spelling is copied to the file as it stands. The
  // cast is needed because isxdigit is undefined for negative chars.
  return std::all_of(s.begin() + 1, s.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
}

// The shared patterns, as the asset file lists them. The file is written as
// text in this layout (one line per slot and per target) rather than dumped,
// so that adding a scheme to the recipe adds its lines and moves no other.
const char* const kPatterns = R"(  {"id": "scheme.worldPattern", "class": "ColorSchemePattern", "name": "worldPattern", "fields": {
    "targetType": "RenderSettings",
    "elements": [
      {"propertyName": "sky", "renderSettingsType": "SkyColor"},
      {"propertyName": "equator", "renderSettingsType": "EquatorColor"},
      {"propertyName": "ground", "renderSettingsType": "GroundColor"},
      {"propertyName": "fog", "renderSettingsType": "FogColor"},
      {"propertyName": "fog density", "renderSettingsType": "FogDensity"}]}},
  {"id": "scheme.roadPattern", "class": "ColorSchemePattern", "name": "roadPattern", "fields": {
    "targetType": "Material",
    "elements": [
      {"propertyName": "road", "elementType": "MaterialData", "materialDataType": "ColorData", "shaderPropertyName": "_Color"}]}},
  {"id": "scheme.backdropPattern", "class": "ColorSchemePattern", "name": "backdropPattern", "fields": {
    "targetType": "Material",
    "elements": [
      {"propertyName": "top", "elementType": "MaterialData", "materialDataType": "ColorData", "shaderPropertyName": "_TopColor"},
      {"propertyName": "bottom", "elementType": "MaterialData", "materialDataType": "ColorData", "shaderPropertyName": "_BottomColor"}]}},
)";

// One scheme's lines, the name and colours written as JSON strings.
std::string SchemeText(const std::string& name, const std::map<std::string, std::string>& c, double fogDensity) {
  // Dumping through json adds the quotes and escapes, so a name holding a quote mark or backslash
  // still gives valid JSON.
  auto q = [](const std::string& s) { return json(s).dump(); };
  // The values in each colorData list stand in the order of that pattern's elements in kPatterns,
  // so a slot moved or added there must be moved or added here too. The map must hold all seven
  // colour keys, as at() throws on a missing one.
  return "  {\"id\": " + q("scheme." + name) + ", \"class\": \"ColorSchemeSO\", \"name\": " + q(name) +
         ", \"fields\": {\"elements\": [\n"
         "    {\"pattern\": {\"asset\": \"scheme.worldPattern\"}, \"elements\": [\n"
         "      {\"colorData\": [" + q(c.at("sky")) + ", " + q(c.at("equator")) + ", " + q(c.at("ground")) + ", " +
         q(c.at("fog")) + "], \"floatData\": [" + json(fogDensity).dump() + "]}]},\n"
         "    {\"pattern\": {\"asset\": \"scheme.roadPattern\"}, \"elements\": [\n"
         "      {\"tarMat\": {\"asset\": \"game.road\"}, \"colorData\": [" + q(c.at("road")) + "]}]},\n"
         "    {\"pattern\": {\"asset\": \"scheme.backdropPattern\"}, \"elements\": [\n"
         "      {\"tarMat\": {\"asset\": \"game.backNormal\"}, \"colorData\": [" + q(c.at("backTop")) + ", " +
         q(c.at("backBottom")) + "]}]}]}}";
}

}  // namespace

// The returns of the form `error = ..., std::nullopt` use the comma operator: the message is
// stored first, then the empty result is returned.
std::optional<std::string> SchemeRecipe::GenerateText(const json& recipe, std::string& error) {
  if (!recipe.is_object() || !recipe.contains("schemes") || !recipe["schemes"].is_array() || recipe["schemes"].empty())
    return error = "a recipe is an object with a non-empty 'schemes' list", std::nullopt;
  // The file says what writes it, for whoever opens it to change a colour.
  std::string text =
      "{\"writtenBy\": \"rollsmash_author --generate-schemes from content/recipes/schemes.json: edit the recipe and "
      "generate again rather than edit this file\",\n\"assets\": [\n";
  // The patterns end with a comma, so at least one scheme has to follow for the text to be valid
  // JSON. That is why an empty 'schemes' list is refused above.
  text += kPatterns;
  text += "\n";
  std::set<std::string> names;
  const char* colourKeys[] = {"sky", "equator", "ground", "fog", "road", "backTop", "backBottom"};
  for (size_t i = 0; i < recipe["schemes"].size(); ++i) {
    const json& s = recipe["schemes"][i];
    const std::string where = "schemes[" + std::to_string(i) + "]";
    if (!s.is_object()) return error = where + ": a scheme is an object", std::nullopt;
    // Unknown keys are refused, so a misspelt "hue" is reported instead of quietly giving the
    // default colour.
    for (auto& [k, v] : s.items()) {
      bool known = k == "name" || k == "hue" || k == "light" || k == "fogDensity";
      for (const char* c : colourKeys) known |= k == c;
      if (!known) return error = where + ": unknown key '" + k + "'", std::nullopt;
    }
    // A missing name, one of another type and an empty one all end up as "" and share one message.
    const std::string name = s.contains("name") && s["name"].is_string() ? s["name"].get<std::string>() : "";
    if (name.empty()) return error = where + ": 'name' must be a non-empty string", std::nullopt;
    if (!names.insert(name).second) return error = where + ": the name '" + name + "' is used twice", std::nullopt;
    // Asset ids are "scheme.<name>": these would take a shared pattern's id.
    if (name == "worldPattern" || name == "roadPattern" || name == "backdropPattern")
      return error = where + ": the name '" + name + "' is the id of a shared pattern", std::nullopt;
    // Reads an optional number: a missing key gives the default and counts as success. The range
    // test is written as a negated "inside", so a NaN is refused as well.
    auto number = [&](const char* key, float def, float lo, float hi, float& out) {
      out = def;
      if (!s.contains(key)) return true;
      if (!s[key].is_number() || !(s[key].get<float>() >= lo && s[key].get<float>() <= hi)) {
        char msg[96];
        std::snprintf(msg, sizeof msg, ": '%s' must be a number from %g to %g", key, static_cast<double>(lo),
                      static_cast<double>(hi));
        error = where + msg;
        return false;
      }
      out = s[key].get<float>();
      return true;
    };
    float hue, light, fogDensity;
    // The || stops at the first failure, so `error` keeps the message for that field.
    if (!number("hue", 210, 0, 360, hue) || !number("light", 0.75f, 0, 1, light) ||
        !number("fogDensity", 0.035f, 0, 1, fogDensity))
      return std::nullopt;
    // Derived colours: a light sky, a greyer horizon, a dark ground, a warm
    // fog, a muted road, a deeper backdrop top fading into the fog.
    std::map<std::string, std::string> c = {
        {"sky", Hsv(hue, 0.35f, light + 0.2f)},          {"equator", Hsv(hue + 20, 0.12f, light)},
        {"ground", Hsv(hue + 40, 0.3f, light * 0.45f)},  {"fog", Hsv(hue + 180, 0.25f, std::min(1.f, light + 0.22f))},
        {"road", Hsv(hue, 0.08f, light * 0.75f)},        {"backTop", Hsv(hue, 0.6f, light + 0.1f)},
    };
    // Copied from the derived fog before the recipe's own colours are applied. A recipe that gives
    // only "fog" therefore leaves backBottom at the derived colour, and must give both to keep
    // them equal.
    c["backBottom"] = c["fog"];
    for (const char* k : colourKeys)
      if (s.contains(k)) {
        if (!s[k].is_string() || !IsHexColour(s[k].get<std::string>()))
          return error = where + ": '" + k + "' must be a colour \"#RRGGBB\"", std::nullopt;
        c[k] = s[k].get<std::string>();
      }
    // The comma goes before each scheme but the first, so none is left hanging after the last.
    if (i > 0) text += ",\n";
    // fogDensity is a float, and 0.035f widened to double would print as 0.03500000014901161.
    // Rounding to four decimals in double prints 0.035; a density below 0.00005 becomes 0.
    text += SchemeText(name, c, std::round(fogDensity * 10000.0) / 10000.0);
  }
  return text + "\n]}\n";
}

// The parse throws on malformed text, so this relies on GenerateText writing valid JSON for each
// recipe it accepts.
std::optional<json> SchemeRecipe::Generate(const json& recipe, std::string& error) {
  auto text = GenerateText(recipe, error);
  if (!text) return std::nullopt;
  return json::parse(*text);
}

bool SchemeRecipe::GenerateFile(const std::string& recipePath, const std::string& outPath, std::string& error) {
  std::string text;
  if (!platform::ReadContentFile(recipePath, text, error)) return false;
  json recipe;
  if (!platform::ParseContentJson(text, recipePath, recipe, error)) return false;
  // GenerateText knows only the recipe's fields, so its message is caught separately and given the
  // file's path in front.
  std::string why;
  auto out = GenerateText(recipe, why);
  if (!out) return error = recipePath + ": " + why, false;
  // The whole text exists before the output is touched, so a bad recipe leaves an earlier file as
  // it was.
  return platform::ReplaceFile(outPath, [&](std::ostream& f) { f << *out; }, error, platform::Devices::WriteInPlace);
}

}  // namespace game
