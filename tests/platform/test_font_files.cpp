// Damaged font files: the font reader checks every table the rasteriser
// reads before handing the file over, so a damaged font is one error and the
// default font, never a read past the buffer (the sanitizer build catches
// one that gets through).
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include <gtest/gtest.h>

#include "platform/base/log.h"
#include "platform/render/detail/font_tables.h"
#include "platform/render/font.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<unsigned char>;

// A file that cannot be opened gives an empty buffer rather than an error, so callers check for
// empty before they rely on the bytes.
Bytes ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

const std::string kSeeds = std::string(RS_TEST_DATA) + "/fuzz/seeds/font/";
// A system font that may be absent. The tests that need it skip themselves, and the first one just
// leaves it out of its list.
const std::string kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Reads a big-endian number, the byte order of TrueType files: bytes 0x01 0x02 give 0x0102, or
// 258. A position past the end throws from at() instead of reading stray memory.
uint32_t Get(const Bytes& b, size_t at, int width) {
  uint32_t v = 0;
  for (int i = 0; i < width; ++i) v = (v << 8) | b.at(at + i);
  return v;
}
// The reverse of Get, filling from the last byte back. Writing 5000 (0x1388) at width 2 puts 0x88
// in the second byte, then 0x13 in the first. Bits that do not fit the width are dropped.
void Put(Bytes& b, size_t at, int width, uint32_t v) {
  for (int i = width - 1; i >= 0; --i, v >>= 8) b.at(at + i) = static_cast<unsigned char>(v);
}
// The offset of a table, from the font's directory.
size_t TableAt(const Bytes& b, const char* tag) {
  // The table count is at byte 4 and the 16-byte records start at byte 12, each with its tag first
  // and the table's offset 8 bytes in. A missing tag fails the test but still returns 0, so the
  // caller carries on.
  for (size_t i = 0, n = Get(b, 4, 2); i < n; ++i)
    if (std::memcmp(&b[12 + 16 * i], tag, 4) == 0) return Get(b, 12 + 16 * i + 8, 4);
  ADD_FAILURE() << "no table " << tag;
  return 0;
}
// Where glyph `g`'s outline starts (short location format).
size_t GlyphAt(const Bytes& b, int g) { return TableAt(b, "glyf") + 2 * Get(b, TableAt(b, "loca") + 2 * g, 2); }

// Runs the table check alone, without baking an atlas, so a test can tell the checker's verdict
// from that of SetFontData.
bool Check(const Bytes& font, std::string& error) { return detail::CheckFontTables(font, 32, 224, error); }

}  // namespace

TEST(FontFiles, TheDefaultFontAndTheSmallSeedFontsPassAndBake) {
  std::vector<std::string> files = {kSeeds + "cmap0.ttf", kSeeds + "cmap4.ttf", kSeeds + "cmap6.ttf",
                                    kSeeds + "cmap12.ttf"};
  if (fs::exists(kDejaVu)) files.push_back(kDejaVu);
  for (const std::string& file : files) {
    Bytes font = ReadBytes(file);
    // A missing seed reads as an empty buffer. Stopping here reports the file itself rather than a
    // puzzling font error.
    ASSERT_FALSE(font.empty()) << file;
    std::string error;
    EXPECT_TRUE(Check(font, error)) << file << ": " << error;
    Font f;
    EXPECT_TRUE(f.SetFontData(font, error)) << file << ": " << error;
    EXPECT_GT(f.Ascent(), 0.f) << file;
    // A refused font leaves an atlas one texel wide, as the next test shows, so a greater width
    // proves that glyphs were really baked.
    EXPECT_GT(f.Atlas().Width(), 1) << file;
  }
}

// Each case breaks one thing in a good font and names a part of the error it must cause, so a font
// refused for the wrong reason fails too. The same bytes then go through SetFontData, which must
// refuse them as well.
TEST(FontFiles, DamagedFontsAreRefusedBeforeTheRasteriserReadsThem) {
  // The byte offsets in the cases fit this seed's layout: short glyph locations, a first character
  // map subtable at byte 12 of its table, glyph 1 with contours and glyph 2 a composite. Replacing
  // the seed means checking them all again.
  const Bytes seed = ReadBytes(kSeeds + "cmap4.ttf");
  ASSERT_FALSE(seed.empty());
  struct Case {
    const char* what;
    // Edits the font in place. Where a case looks up a table, the lookup is finished before the
    // write, so it still reads an intact directory. In the case that loses three bytes, the
    // directory keeps its old offsets while the data moves back, which leaves a table ending past
    // the file.
    std::function<void(Bytes&)> damage;
    const char* expected;
  } cases[] = {
      {"three bytes before the header", [](Bytes& b) { b.insert(b.begin(), 3, 0); }, "not a TrueType font"},
      {"three bytes lost after the directory",
       [](Bytes& b) { b.erase(b.begin() + 12 + 16 * Get(b, 4, 2), b.begin() + 12 + 16 * Get(b, 4, 2) + 3); },
       "outside the file"},
      {"cut in half", [](Bytes& b) { b.resize(b.size() / 2); }, "outside the file"},
      {"a collection header", [](Bytes& b) { std::memcpy(b.data(), "ttcf", 4); }, "collections"},
      {"CFF outlines", [](Bytes& b) { std::memcpy(b.data(), "OTTO", 4); }, "CFF"},
      {"table directory past the end", [](Bytes& b) { Put(b, 4, 2, 0xFFFF); }, "directory"},
      {"unknown location format", [](Bytes& b) { Put(b, TableAt(b, "head") + 50, 2, 2); }, "location format"},
      {"no long metrics", [](Bytes& b) { Put(b, TableAt(b, "hhea") + 34, 2, 0); }, "metrics"},
      {"more long metrics than the table holds", [](Bytes& b) { Put(b, TableAt(b, "hhea") + 34, 2, 900); }, "hmtx"},
      {"a zero line height", [](Bytes& b) { Put(b, TableAt(b, "hhea") + 6, 2, 800); }, "line height"},
      {"character map subtable far outside", [](Bytes& b) { Put(b, TableAt(b, "cmap") + 8, 4, 0x7FFFFFF0); }, "cmap"},
      {"segment search of thousands of steps", [](Bytes& b) { Put(b, TableAt(b, "cmap") + 12 + 10, 2, 5000); },
       "cmap"},
      {"a glyph index beyond the font", [](Bytes& b) { Put(b, TableAt(b, "maxp") + 4, 2, 2); }, "glyph"},
      {"a glyph location past the glyph table", [](Bytes& b) { Put(b, TableAt(b, "loca") + 4, 2, 0x7FFF); },
       "outside the glyf table"},
      {"contour ends running past the glyph", [](Bytes& b) { Put(b, GlyphAt(b, 1), 2, 2000); }, "glyph 1"},
      {"an inside-out glyph box", [](Bytes& b) { Put(b, GlyphAt(b, 0) + 2, 2, 9000); }, "inside out"},
      {"contour ends out of order", [](Bytes& b) { Put(b, GlyphAt(b, 1) + 12, 2, 1); }, "out of order"},
      {"a composite glyph containing itself", [](Bytes& b) { Put(b, GlyphAt(b, 2) + 12, 2, 2); }, "itself"},
      {"a component placed by matching points", [](Bytes& b) { Put(b, GlyphAt(b, 2) + 10, 2, 0x0021); },
       "matching points"},
  };
  for (const Case& c : cases) {
    // Starts from the intact seed each time, since damage left from an earlier case could trigger
    // its error first.
    Bytes font = seed;
    c.damage(font);
    std::string error;
    EXPECT_FALSE(Check(font, error)) << c.what;
    EXPECT_NE(error.find(c.expected), std::string::npos) << c.what << ": " << error;
    Font f;
    EXPECT_FALSE(f.SetFontData(font, error)) << c.what;
    // Refusal must leave no half-built atlas behind.
    EXPECT_EQ(f.Atlas().Width(), 1) << c.what;
  }
}

TEST(FontFiles, AFontAssetWithADamagedFileLogsOneErrorNamingItAndDrawsWithTheDefaultFont) {
  if (!fs::exists(kDejaVu)) GTEST_SKIP() << "no default font on this machine";
  // The process id keeps test runs going on at the same time out of each other's folder.
  fs::path dir = fs::temp_directory_path() / ("rs_font_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  Bytes font = ReadBytes(kDejaVu);
  font.erase(font.begin() + 400, font.begin() + 403);  // every table three bytes off
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before the font reads it.
  std::ofstream(dir / "broken.ttf", std::ios::binary).write(reinterpret_cast<const char*>(font.data()),
                                                           static_cast<std::streamsize>(font.size()));
  LogCapture log;
  Font f;
  // Setting the path loads nothing by itself. The Glyph call below is what leads to the file being
  // read, so the log capture must already be in place.
  f.path = (dir / "broken.ttf").string();
  EXPECT_TRUE(f.Glyph('A').visible);
  // Checked before the second font is tried, because that one adds an error of its own.
  EXPECT_EQ(log.Count(LogKind::Error), 1);
  EXPECT_TRUE(log.Contains("broken.ttf: damaged or unsupported font")) << (log.Entries().empty() ? "" : log.Entries()[0].message);
  // A folder where the font should be is the same kind of error.
  Font g;
  g.path = dir.string();
  EXPECT_TRUE(g.Glyph('A').visible);
  EXPECT_TRUE(log.Contains("a directory"));
  std::error_code ec;
  // The overload with an error code does not throw, so a folder that cannot be removed does not
  // fail the test.
  fs::remove_all(dir, ec);
}

// The atlas is cut to the rows the glyphs take: every glyph's texture rect
// must still land on its own coverage, and the white point on white texels,
// or text draws as empty boxes or blotches.
TEST(FontFiles, GlyphRectsAndTheWhitePointLandOnTheirTexelsInTheCutAtlas) {
  if (!fs::exists(kDejaVu)) GTEST_SKIP() << "no default font";
  Font f;
  std::string error;
  ASSERT_TRUE(f.SetFontData(ReadBytes(kDejaVu), error)) << error;
  const Texture& atlas = f.Atlas();
  const int w = atlas.Width(), h = atlas.Height();
  ASSERT_GT(h, 8);
  // Four bytes per texel with alpha last, which the + 3 in the lambda below relies on.
  ASSERT_EQ(atlas.Pixels().size(), static_cast<size_t>(w) * h * 4);
  EXPECT_LT(h, w) << "Latin-1 at the bake size takes far fewer rows than the atlas is wide";
  // v = 0 is the atlas's last row.
  auto alphaAt = [&](float u, float v) {
    // Clamped because u = 1 would give column w, one past the last. In the same way v = 0 gives
    // row h and is pulled back to h - 1, while v = 1 gives row 0.
    const int x = std::clamp(static_cast<int>(u * w), 0, w - 1);
    const int y = std::clamp(static_cast<int>((1.f - v) * h), 0, h - 1);
    return atlas.Pixels()[(static_cast<size_t>(y) * w + x) * 4 + 3];
  };
  const glm::vec2 white = f.WhiteUv();
  // Steps 0.9 of a texel each way. From a texel's centre that reaches all eight neighbours, so
  // bilinear filtering around the white point mixes in nothing but full coverage.
  for (float dx : {-1.f, 0.f, 1.f})
    for (float dy : {-1.f, 0.f, 1.f})
      EXPECT_EQ(alphaAt(white.x + dx * 0.9f / w, white.y + dy * 0.9f / h), 255) << dx << "," << dy;
  // The set mixes a capital, a descender, a wide letter and a sign with codes above ASCII, ending
  // at 0xFF, the last one in Latin-1.
  for (uint32_t c : {uint32_t{'A'}, uint32_t{'g'}, uint32_t{'W'}, uint32_t{'%'}, uint32_t{0xD8}, uint32_t{0xFF}}) {
    const GlyphQuad& g = f.Glyph(c);
    ASSERT_TRUE(g.visible) << c;
    // The rect's texels hold the glyph: well covered somewhere, and the
    // rect itself lies inside the atlas.
    EXPECT_GE(g.uv.x, 0.f);
    EXPECT_GE(g.uv.y, 0.f);
    EXPECT_LE(g.uv.z, 1.f);
    EXPECT_LE(g.uv.w, 1.f);
    int covered = 0, samples = 0;
    // Takes a 9 by 9 grid inside the rect, at 0.1 to 0.9 of each side. Of the 81 samples more than
    // 8 must be well covered, a low bar that thin strokes can still pass.
    for (float a = 0.1f; a < 1.f; a += 0.1f)
      for (float b = 0.1f; b < 1.f; b += 0.1f, ++samples)
        if (alphaAt(g.uv.x + a * (g.uv.z - g.uv.x), g.uv.y + b * (g.uv.w - g.uv.y)) > 128) ++covered;
    EXPECT_GT(covered, samples / 10) << "glyph " << c << " samples empty texels";
  }
}
