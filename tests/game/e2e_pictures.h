// Pictures of the shipped game for the end-to-end tests: a decoded
// screenshot with probes by fractions of its size, where each shown text
// stood when it was taken, and whether a text reads against what is behind
// it (a luminance contrast ratio).
#pragma once
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include "platform/core/engine.h"
#include "platform/render/rect_transform.h"
#include "platform/render/ui_text.h"
#include "platform/object/scene_object.h"

namespace e2e {

// A decoded PNG with probes by fractions of its size (from the top left).
struct Picture {
  int w = 0, h = 0;
  std::vector<unsigned char> px;
  explicit Picture(const std::string& file) {
    int n = 0;
    unsigned char* p = stbi_load(file.c_str(), &w, &h, &n, 3);
    if (p) px.assign(p, p + 3 * w * h);
    stbi_image_free(p);
  }
  bool Ok() const { return !px.empty(); }
  std::array<int, 3> At(int x, int y) const {
    const unsigned char* p = &px[3 * (y * w + x)];
    return {p[0], p[1], p[2]};
  }
  // Pixels in the box (fractions) for which `pred` holds.
  template <class F>
  int Count(float x0, float y0, float x1, float y1, F pred) const {
    int n = 0;
    for (int y = int(y0 * (h - 1)); y <= int(y1 * (h - 1)); ++y)
      for (int x = int(x0 * (w - 1)); x <= int(x1 * (w - 1)); ++x) n += pred(At(x, y));
    return n;
  }
  // Distinct colours (quantised to 4 bits a channel) in the box.
  int Colours(float x0, float y0, float x1, float y1) const {
    std::set<int> seen;
    Count(x0, y0, x1, y1, [&](std::array<int, 3> c) {
      seen.insert((c[0] >> 4) << 8 | (c[1] >> 4) << 4 | (c[2] >> 4));
      return false;
    });
    return static_cast<int>(seen.size());
  }
};

inline bool Near(std::array<int, 3> c, std::array<int, 3> want, int tolerance) {
  for (int i = 0; i < 3; ++i)
    if (std::abs(c[i] - want[i]) > tolerance) return false;
  return true;
}
inline bool White(std::array<int, 3> c) { return c[0] > 235 && c[1] > 235 && c[2] > 235; }

// Relative luminance of an sRGB colour (0 black, 1 white).
inline float Luminance(std::array<int, 3> c) {
  auto lin = [](int v) {
    const float f = v / 255.f;
    return f <= 0.04045f ? f / 12.92f : std::pow((f + 0.055f) / 1.055f, 2.4f);
  };
  return 0.2126f * lin(c[0]) + 0.7152f * lin(c[1]) + 0.0722f * lin(c[2]);
}

// Where a read-out stood on screen when a picture was taken, and the colour
// of its text: the box in picture fractions (from the top left).
struct Readout {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  std::array<int, 3> colour{};
};

// How a read-out reads: the pixels of its text's colour against the median
// of the rest of its box (what the text is drawn over), as a contrast ratio
// (1 to 21; 3 is the least for large text).
struct Legibility {
  int textPixels = 0;
  float contrast = 1;
};
inline Legibility Read(const Picture& p, const Readout& r) {
  std::vector<float> text, rest;
  p.Count(r.x0, r.y0, r.x1, r.y1, [&](std::array<int, 3> c) {
    (Near(c, r.colour, 24) ? text : rest).push_back(Luminance(c));
    return false;
  });
  Legibility out;
  out.textPixels = static_cast<int>(text.size());
  if (text.empty() || rest.empty()) return out;
  std::sort(text.begin(), text.end());
  std::sort(rest.begin(), rest.end());
  const float a = text[text.size() / 2], b = rest[rest.size() / 2];
  out.contrast = (std::max(a, b) + 0.05f) / (std::min(a, b) + 0.05f);
  return out;
}



// The texts shown on screen (of `screen` pixels), by their parent's name and
// their own: where each stands and its colour.
inline std::map<std::string, Readout> Readouts(platform::Engine& engine, glm::vec2 screen) {
  std::map<std::string, Readout> out;
  for (platform::UIText* t : engine.FindObjectsOfType<platform::UIText>()) {
    if (!t->IsActiveAndEnabled() || !t->GetRectTransform()) continue;
    platform::Transform* parent = t->GetTransform().Parent();
    const std::string key = (parent ? parent->Object().Name() + "/" : "") + t->Object().Name();
    glm::vec2 c[4];
    t->GetRectTransform()->GetScreenCorners(c);
    Readout r;
    r.x0 = std::min({c[0].x, c[1].x, c[2].x, c[3].x}) / screen.x;
    r.x1 = std::max({c[0].x, c[1].x, c[2].x, c[3].x}) / screen.x;
    r.y0 = 1 - std::max({c[0].y, c[1].y, c[2].y, c[3].y}) / screen.y;  // the picture's rows run down
    r.y1 = 1 - std::min({c[0].y, c[1].y, c[2].y, c[3].y}) / screen.y;
    const platform::Color col = t->color;
    r.colour = {int(std::lround(col.r * 255)), int(std::lround(col.g * 255)), int(std::lround(col.b * 255))};
    out[key] = r;
  }
  return out;
}

// Checks that a text in a picture is drawn and stands out from what is
// behind it.
inline void ExpectLegible(const Picture& p, const std::map<std::string, Readout>& shown, const std::string& name) {
  SCOPED_TRACE(name);
  auto it = shown.find(name);
  ASSERT_NE(it, shown.end()) << "not shown";
  const Readout& r = it->second;
  ASSERT_TRUE(r.x0 >= 0 && r.x1 <= 1 && r.y0 >= 0 && r.y1 <= 1) << r.x0 << ", " << r.y0 << " .. " << r.x1 << ", " << r.y1;
  const Legibility l = Read(p, r);
  // A single thin digit ("1") at a phone's size draws some 25 pixels of
  // its full colour; a text not drawn draws none.
  EXPECT_GT(l.textPixels, 15) << "its text is drawn";
  EXPECT_GE(l.contrast, 3.f) << "its text stands out from what is behind it";
}

}  // namespace e2e
