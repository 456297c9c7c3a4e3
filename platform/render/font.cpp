// Fonts: TrueType files rasterised once into a glyph atlas 1024 wide with
// stb_truetype (code points 32..255), then drawn as scaled quads. The
// packer gets all rows but the last few; a block of those is opaque white
// (see Font::WhiteUv). The atlas is cut to the rows in use.
#include "platform/render/font.h"

#include <algorithm>


#include <stb_truetype.h>

#include "platform/base/content_file.h"
#include "platform/base/log.h"
#include "platform/render/detail/font_tables.h"
#include "platform/render/content_path.h"

namespace platform {

RS_REGISTER(Font);

namespace {
constexpr const char* kDefaultFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr int kAtlasSize = 1024;
constexpr int kFirst = 32;
constexpr int kCount = 224;  // 32..255
// Rows kept out of the glyph packing at the bottom of the atlas, and the side
// of the white block in them: 4 x 4 texels, so a bilinear sample at its
// centre touches only white.
constexpr int kWhiteBlock = 4;
// Empty texels between glyphs (and between them and the white block). The
// interface draws text down to a quarter of the bake size on a phone, where
// the mipmap level averages 4 x 4 texels and the bilinear filter reaches a
// block further: with less, a neighbour's ink shows beside a glyph as a
// thin bar (the right edge of an "L" before a space).
constexpr int kGlyphPadding = 8;

// Fonts of every script run to a few tens of megabytes; the atlas only
// takes Latin-1 from them.
constexpr std::uintmax_t kMaxFontFileBytes = 64ull * 1024 * 1024;

// Reads and checks a font file; false with `error` naming the file.
bool ReadFont(const std::string& file, std::vector<unsigned char>& out, std::string& error) {
  if (!ReadContentBytes(file, out, error, kMaxFontFileBytes)) return false;
  std::string why;
  if (!detail::CheckFontTables(out, kFirst, kCount, why)) {
    error = file + ": damaged or unsupported font: " + why;
    return false;
  }
  return true;
}
}  // namespace

void Font::VisitFields(FieldVisitor& v) {
  Super::VisitFields(v);
  v.Field("path", path);
}

Font::~Font() = default;

Font& Font::Default() {
  static Font* font = [] {
    static Font f;
    f.SetName("DejaVuSans");
    return &f;
  }();
  return *font;
}

void Font::EnsureBaked() {
  if (baked_) return;
  baked_ = true;
  glyphs_.assign(256, GlyphQuad{});
  atlas_ = std::make_unique<Texture>();
  atlas_->SetName("font atlas");

  std::vector<unsigned char> ttf;
  std::string file = path.empty() ? std::string(kDefaultFontFile) : ResolveContentPath(path);
  std::string error;
  if (!ReadFont(file, ttf, error)) {
    if (!path.empty()) Log::Error("Font '" + Id() + "': " + error + "; using the default font", this);
    file = kDefaultFontFile;
    if (!ReadFont(file, ttf, error)) {
      Log::Error("Font: the default font cannot be used: " + error, this);
      BakeNothing();
      return;
    }
  }
  Bake(ttf);
}

bool Font::SetFontData(const std::vector<unsigned char>& ttf, std::string& error) {
  baked_ = true;
  glyphs_.assign(256, GlyphQuad{});
  atlas_ = std::make_unique<Texture>();
  atlas_->SetName("font atlas");
  if (!detail::CheckFontTables(ttf, kFirst, kCount, error)) {
    BakeNothing();
    return false;
  }
  Bake(ttf);
  return true;
}

void Font::BakeNothing() {
  atlas_->SetPixels(1, 1, {255, 255, 255, 255});  // no glyphs to cover; only the white point is used
  ascent_ = kBakeSize * 0.8f;
  descent_ = -kBakeSize * 0.2f;
}

void Font::Bake(const std::vector<unsigned char>& ttf) {
  stbtt_fontinfo info;
  if (!stbtt_InitFont(&info, ttf.data(), 0)) {
    Log::Error("Font '" + Id() + "': not a TrueType font", this);
    BakeNothing();
    return;
  }
  float scale = stbtt_ScaleForPixelHeight(&info, kBakeSize);
  int asc, desc, gap;
  stbtt_GetFontVMetrics(&info, &asc, &desc, &gap);
  ascent_ = asc * scale;
  descent_ = desc * scale;
  lineGap_ = gap * scale;

  std::vector<unsigned char> alpha(static_cast<size_t>(kAtlasSize) * kAtlasSize);
  std::vector<stbtt_packedchar> packed(kCount);
  stbtt_pack_context pc;
  if (stbtt_PackBegin(&pc, alpha.data(), kAtlasSize, kAtlasSize - kWhiteBlock - kGlyphPadding, kAtlasSize,
                      kGlyphPadding, nullptr)) {
    stbtt_PackSetOversampling(&pc, 1, 1);
    if (!stbtt_PackFontRange(&pc, ttf.data(), 0, kBakeSize, kFirst, kCount, packed.data()))
      Log::Error("Font '" + Id() + "': not every glyph fits the atlas; the others draw as nothing", this);
    stbtt_PackEnd(&pc);
  }
  // The atlas keeps only the rows the glyphs took (Latin-1 at the bake size
  // fills about a third of them) and the white block's rows beneath: the
  // whole square held 4 MB of texels, most of them empty.
  int used = 0;
  for (int i = 0; i < kCount; ++i) used = std::max(used, static_cast<int>(packed[i].y1));
  const int height = std::min(kAtlasSize, (used + kWhiteBlock + 3) / 4 * 4);
  const float w = static_cast<float>(kAtlasSize), h = static_cast<float>(height);
  for (int i = 0; i < kCount; ++i) {
    const stbtt_packedchar& p = packed[i];
    GlyphQuad& g = glyphs_[kFirst + i];
    g.advance = p.xadvance;
    g.visible = p.x1 > p.x0 && p.y1 > p.y0;
    // stb's offsets are y down from the baseline; ours are y up.
    g.min = {p.xoff, -p.yoff2};
    g.max = {p.xoff2, -p.yoff};
    // Atlas rows are top first; on the GPU v = 0 is the bottom row.
    g.uv = {p.x0 / w, 1.f - p.y1 / h, p.x1 / w, 1.f - p.y0 / h};
  }
  for (int y = height - kWhiteBlock; y < height; ++y)
    for (int x = 0; x < kWhiteBlock; ++x) alpha[static_cast<size_t>(y) * kAtlasSize + x] = 255;
  // The block's centre; its rows are the last ones, at the GPU's v = 0 edge.
  whiteUv_ = glm::vec2(kWhiteBlock * 0.5f / w, kWhiteBlock * 0.5f / h);
  std::vector<uint8_t> rgba(static_cast<size_t>(kAtlasSize) * static_cast<size_t>(height) * 4);
  for (size_t i = 0; i < rgba.size() / 4; ++i) {
    rgba[i * 4 + 0] = rgba[i * 4 + 1] = rgba[i * 4 + 2] = 255;
    rgba[i * 4 + 3] = alpha[i];
  }
  atlas_->SetPixels(kAtlasSize, height, std::move(rgba));
}

float Font::Ascent() { EnsureBaked(); return ascent_; }
float Font::Descent() { EnsureBaked(); return descent_; }
float Font::LineGap() { EnsureBaked(); return lineGap_; }
Texture& Font::Atlas() { EnsureBaked(); return *atlas_; }
glm::vec2 Font::WhiteUv() { EnsureBaked(); return whiteUv_; }

const GlyphQuad& Font::Glyph(uint32_t cp) {
  EnsureBaked();
  if (cp < static_cast<uint32_t>(kFirst) || cp > 255) cp = '?';
  return glyphs_[cp];
}

float Font::MeasureLine(std::string_view utf8) {
  float w = 0;
  for (uint32_t cp : DecodeUtf8(utf8)) w += Glyph(cp).advance;
  return w;
}

std::vector<uint32_t> DecodeUtf8(std::string_view s) {
  std::vector<uint32_t> out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (len == 0 || i + len > s.size()) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    uint32_t cp = len == 1 ? c : c & (0x7F >> len);
    bool ok = true;
    for (int k = 1; k < len; ++k) {
      unsigned char cc = static_cast<unsigned char>(s[i + k]);
      if ((cc >> 6) != 2) { ok = false; break; }
      cp = (cp << 6) | (cc & 0x3F);
    }
    if (!ok) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    out.push_back(cp);
    i += len;
  }
  return out;
}

}  // namespace platform
