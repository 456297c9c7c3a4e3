/*
 * Reads a font in the order its tables depend on each other: header and directory, table sizes and
 * global metrics, the character map, then the glyphs reached from it. Run fills the table
 * positions and counts that the glyph checks use, so it has to get past those steps before
 * CheckGlyph is called. Each step returns false, null or an empty optional on failure, and the
 * first message set is the one reported. Outlines already measured are kept, so a component shared
 * by many glyphs is walked once.
 */
#include "platform/render/detail/font_tables.h"

#include <cmath>
#include <cstdint>
#include <optional>
#include <unordered_map>

namespace platform::detail {
namespace {

constexpr int kMaxCompositeDepth = 8;
// Counts are 64-bit, so adding two shapes within this limit cannot overflow before the sum is
// compared with it.
constexpr int64_t kMaxGlyphPoints = 1 << 20;
// Coordinates of transformed outlines are stored in 16 bits; a little room
// is left for the float rounding of the transform.
constexpr float kCoordinateLimit = 32000.f;

// Extent of an outline. Composite places only its corners, not each point.
struct Box {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // always holds the origin
  void Add(float x, float y) {
    x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
  }
};

// What a composite needs to know about a part: its size and extent, without the points themselves.
struct Shape {
  int64_t points = 0;
  Box box;
};

// A byte range of the file. Both values come from 32-bit fields, so their sum fits in 64 bits
// without wrapping.
struct Table {
  uint64_t offset = 0, length = 0;
};

// Made for one check of one font. It holds references to the font bytes and the error string, so
// both must outlive it.
class FontCheck {
 public:
  FontCheck(const std::vector<unsigned char>& font, std::string& error) : d_(font), error_(error) {}

  bool Run(int first, int count) {
    if (d_.size() < 12) return Fail("shorter than a font header");
    if (Tag(0, "ttcf")) return Fail("font collections are not supported");
    if (Tag(0, "OTTO")) return Fail("fonts with CFF outlines are not supported");
    if (!(Tag(0, "true") || (d_[0] == 0 && d_[1] == 1 && d_[2] == 0 && d_[3] == 0)))
      return Fail("not a TrueType font");
    const uint64_t tables = U16(4);
    // The directory follows the 12-byte header with 16 bytes per table: 10 tables need the file to
    // reach byte 172.
    if (!Has(12, 16 * tables)) return Fail("table directory runs past the end of the file");
    Table cmap, head, hhea, hmtx, maxp, loca;
    if (!Find("cmap", cmap) || !Find("head", head) || !Find("hhea", hhea) || !Find("hmtx", hmtx) ||
        !Find("maxp", maxp) || !Find("loca", loca))
      return false;
    if (!Find("glyf", glyf_)) return false;
    // These lengths cover the fixed fields read below, such as the two bytes at hhea + 34, so
    // those reads need no check of their own.
    if (head.length < 54 || hhea.length < 36 || maxp.length < 6 || cmap.length < 4)
      return Fail("a head, hhea, maxp or cmap table is too short");
    locFormat_ = U16(head.offset + 50);
    if (locFormat_ > 1) return Fail("unknown glyph location format " + std::to_string(locFormat_));
    const int ascent = S16(hhea.offset + 4), descent = S16(hhea.offset + 6);
    // Descent is normally negative: 800 and -200 give 1000 units. This also refuses an ascent at
    // or below the descent.
    if (ascent - descent < 16) return Fail("line height of " + std::to_string(ascent - descent) + " units");
    longMetrics_ = U16(hhea.offset + 34);
    // Glyphs past the long entries share the last one's advance, so there must be at least one.
    if (longMetrics_ == 0) return Fail("no horizontal metrics");
    numGlyphs_ = U16(maxp.offset + 4);
    hmtx_ = hmtx;
    loca_ = loca;
    uint64_t map = 0;
    if (!FindUnicodeMap(cmap, map)) return false;
    // Glyph 0 stands in for missing characters.
    if (!CheckGlyph(0)) return false;
    // With a count of 0 only glyph 0 is checked.
    for (int cp = first; cp < first + count; ++cp) {
      std::optional<int64_t> glyph = GlyphOf(map, cmap, cp);
      // An empty optional means a damaged map, with the error already set. A character that is
      // merely absent gives glyph 0 and goes on.
      if (!glyph) return false;
      if (!CheckGlyph(*glyph)) return false;
    }
    return true;
  }

 private:
  // Returns false so that callers can fail in one statement. The first message is kept because it
  // is set closest to the cause.
  bool Fail(const std::string& what) {
    if (error_.empty()) error_ = what;
    return false;
  }
  // Subtracts instead of adding offset and length, so huge values cannot wrap. In a file of 100
  // bytes, offset 90 with length 20 fails because 20 exceeds the 10 bytes left.
  bool Has(uint64_t offset, uint64_t length) const { return offset <= d_.size() && length <= d_.size() - offset; }
  bool Tag(uint64_t at, const char* t) const {
    return Has(at, 4) && d_[at] == t[0] && d_[at + 1] == t[1] && d_[at + 2] == t[2] && d_[at + 3] == t[3];
  }
  // Callers check the range first; a read outside gives 0.
  uint32_t U8(uint64_t at) const { return Has(at, 1) ? d_[at] : 0; }
  // Font numbers are big-endian: bytes 1 and 2 give 258.
  uint32_t U16(uint64_t at) const { return Has(at, 2) ? (d_[at] << 8) | d_[at + 1] : 0; }
  int32_t S16(uint64_t at) const { return static_cast<int16_t>(U16(at)); }
  uint32_t U32(uint64_t at) const {
    // The top byte is widened to unsigned first, since shifting a value of 128 or more by 24 would
    // not fit in an int.
    return Has(at, 4) ? (uint32_t(d_[at]) << 24) | (d_[at + 1] << 16) | (d_[at + 2] << 8) | d_[at + 3] : 0;
  }
  static bool Inside(const Table& t, uint64_t at, uint64_t length) {
    return at >= t.offset && at <= t.offset + t.length && length <= t.offset + t.length - at;
  }

  // The first entry of that name, as the rasteriser takes it.
  bool Find(const char* tag, Table& out) {
    const uint64_t tables = U16(4);
    for (uint64_t i = 0; i < tables; ++i) {
      const uint64_t at = 12 + 16 * i;
      if (!Tag(at, tag)) continue;
      // Offsets in the directory count from the start of the file. The four bytes after the tag
      // are skipped.
      out.offset = U32(at + 8);
      out.length = U32(at + 12);
      if (out.offset == 0 || !Has(out.offset, out.length))
        return Fail(std::string("table '") + tag + "' lies outside the file");
      return true;
    }
    return Fail(std::string("no '") + tag + "' table" + (std::string(tag) == "glyf" ? " (only TrueType outlines)" : ""));
  }

  // The last Unicode subtable listed wins, as in the rasteriser.
  bool FindUnicodeMap(const Table& cmap, uint64_t& map) {
    const uint64_t n = U16(cmap.offset + 2);
    if (!Inside(cmap, cmap.offset + 4, 8 * n)) return Fail("cmap: encoding records run past the table");
    map = 0;
    for (uint64_t i = 0; i < n; ++i) {
      const uint64_t rec = cmap.offset + 4 + 8 * i;
      const uint32_t platform = U16(rec), encoding = U16(rec + 2);
      // Subtable offsets count from the start of cmap, not of the file.
      if ((platform == 3 && (encoding == 1 || encoding == 10)) || platform == 0) map = cmap.offset + U32(rec + 4);
    }
    // Find refuses a table at offset 0, so a subtable that was found cannot have position 0 and 0
    // can mean none.
    if (map == 0) return Fail("cmap: no Unicode subtable");
    // Only the format number is covered here; the lookup for each format checks its own reads.
    if (!Inside(cmap, map, 2)) return Fail("cmap: Unicode subtable lies outside the table");
    const uint32_t format = U16(map);
    if (format != 0 && format != 4 && format != 6 && format != 12 && format != 13)
      return Fail("cmap: unsupported subtable format " + std::to_string(format));
    return true;
  }

  // A 16-bit value, or empty with the error set. The optional keeps a failed read apart from a
  // stored 0.
  std::optional<int64_t> Read16(const Table& cmap, uint64_t at) {
    if (!Inside(cmap, at, 2)) return Fail("cmap: subtable runs past the table"), std::nullopt;
    return U16(at);
  }

  std::optional<int64_t> GlyphOf(uint64_t map, const Table& cmap, int64_t cp) {
    const uint32_t format = U16(map);
    if (format == 0) {
      auto bytes = Read16(cmap, map + 2);
      if (!bytes) return std::nullopt;
      // The stored length includes a 6-byte header: 262 leaves one byte for each code from 0 to
      // 255.
      if (cp >= *bytes - 6) return 0;
      if (!Inside(cmap, map + 6 + cp, 1)) return Fail("cmap: subtable runs past the table"), std::nullopt;
      return U8(map + 6 + cp);
    }
    if (format == 6) {
      auto firstCode = Read16(cmap, map + 6), entries = Read16(cmap, map + 8);
      if (!firstCode || !entries) return std::nullopt;
      // A first code of 32 with 95 entries covers 32 to 126; anything else is a missing character,
      // not an error.
      if (cp < *firstCode || cp >= *firstCode + *entries) return 0;
      return Read16(cmap, map + 10 + (cp - *firstCode) * 2);
    }
    if (format == 4) return Format4(map, cmap, cp);
    // 12 and 13: groups of 12 bytes, searched by halves.
    if (!Inside(cmap, map + 12, 4)) return Fail("cmap: subtable runs past the table"), std::nullopt;
    const uint64_t groups = U32(map + 12);
    // The whole group array is checked once here, so the search below can read any group in it.
    if (!Inside(cmap, map + 16, groups * 12)) return Fail("cmap: groups run past the table"), std::nullopt;
    int64_t low = 0, high = static_cast<int64_t>(groups);
    // The group can only be in [low, high); when that is empty the character is missing.
    while (low < high) {
      const int64_t mid = low + ((high - low) >> 1);
      const uint32_t start = U32(map + 16 + mid * 12), end = U32(map + 16 + mid * 12 + 4);
      if (static_cast<uint32_t>(cp) < start) high = mid;
      else if (static_cast<uint32_t>(cp) > end) low = mid + 1;
      else {
        const uint32_t startGlyph = U32(map + 16 + mid * 12 + 8);
        // Format 12 numbers glyphs along the group: with codes from 65 and start glyph 36, code 67
        // gives 38. Format 13 gives the whole group one glyph.
        const uint32_t glyph = format == 12 ? startGlyph + static_cast<uint32_t>(cp) - start : startGlyph;
        // A glyph number of 2^31 or more turns negative here, and CheckGlyph refuses it.
        return static_cast<int64_t>(static_cast<int32_t>(glyph));
      }
    }
    return 0;
  }

  // The rasteriser's search of segments, step for step, each read checked.
  std::optional<int64_t> Format4(uint64_t map, const Table& cmap, int64_t cp) {
    if (!Inside(cmap, map, 14)) return Fail("cmap: subtable runs past the table"), std::nullopt;
    // The table stores twice the segment count and twice the search values, so they are halved
    // here and doubled again for byte offsets.
    const uint32_t segcount = U16(map + 6) >> 1;
    uint32_t searchRange = U16(map + 8) >> 1;
    uint32_t entrySelector = U16(map + 10);
    const uint32_t rangeShift = U16(map + 12) >> 1;
    // Bounds the loop below. The search range has at most 15 bits after halving, so 16 steps
    // already bring it to 0.
    if (entrySelector > 16) return Fail("cmap: segment search of " + std::to_string(entrySelector) + " steps"), std::nullopt;
    const uint64_t endCount = map + 14;
    uint64_t search = endCount;
    auto first = Read16(cmap, search + rangeShift * 2);
    if (!first) return std::nullopt;
    if (cp >= *first) search += rangeShift * 2;
    // Steps back one segment so that each probe lands on the last segment of a block. With 5
    // segments, range 4, 2 steps and shift 1, a code in segment 2 starts at 1, steps back to 0,
    // probes 2 and stays, probes 1 and moves there; the step forward after the loop gives 2.
    search -= 2;
    while (entrySelector) {
      searchRange >>= 1;
      auto end = Read16(cmap, search + searchRange * 2);
      if (!end) return std::nullopt;
      if (cp > *end) search += searchRange * 2;
      --entrySelector;
    }
    search += 2;
    const uint64_t item = static_cast<uint16_t>((search - endCount) >> 1);
    // Four arrays follow each other, with one entry per segment: end codes, two bytes of padding,
    // start codes, deltas, and range offsets. The padding is the extra 2 in these positions.
    auto start = Read16(cmap, map + 14 + segcount * 2 + 2 + 2 * item);
    auto last = Read16(cmap, endCount + 2 * item);
    if (!start || !last) return std::nullopt;
    if (cp < *start || cp > *last) return 0;
    auto offset = Read16(cmap, map + 14 + segcount * 6 + 2 + 2 * item);
    if (!offset) return std::nullopt;
    if (*offset == 0) {
      auto delta = Read16(cmap, map + 14 + segcount * 4 + 2 + 2 * item);
      if (!delta) return std::nullopt;
      // The sum wraps at 16 bits: code 65 with delta -29 gives glyph 36, and so does a delta
      // stored as 65507.
      return static_cast<uint16_t>(cp + static_cast<int16_t>(*delta));
    }
    // The offset counts from its own entry in the array: with offset 8 and the third code of the
    // segment, the glyph is read 12 bytes past that entry.
    return Read16(cmap, *offset + (cp - *start) * 2 + map + 14 + segcount * 6 + 2 + 2 * item);
  }

  // Checks all that is read for one glyph: its number, its metrics, then its outline with any
  // components.
  bool CheckGlyph(int64_t glyph) {
    if (glyph < 0 || glyph >= numGlyphs_)
      return Fail("character map names glyph " + std::to_string(glyph) + " of " + std::to_string(numGlyphs_));
    // Horizontal metrics: a long entry, or the last one and a side bearing.
    const uint64_t at = glyph < longMetrics_ ? hmtx_.offset + 4 * glyph
                                             : hmtx_.offset + 4 * uint64_t(longMetrics_) + 2 * (glyph - longMetrics_);
    // The long entries are checked even for a glyph beyond them, because its advance comes from
    // the last of them.
    if (!Inside(hmtx_, hmtx_.offset, 4 * uint64_t(longMetrics_)) || !Inside(hmtx_, at, glyph < longMetrics_ ? 4 : 2))
      return Fail("hmtx: metrics of glyph " + std::to_string(glyph) + " lie outside the table");
    int64_t points = 0;
    return ShapeOf(glyph, 0, points) != nullptr;
  }

  // The outline's extent, or null (error set) when it cannot be read safely.
  const Shape* ShapeOf(int64_t glyph, int depth, int64_t& points) {
    static const Shape kEmpty;
    // Only a component can get here, since CheckGlyph has already refused such a number for a
    // glyph from the map.
    if (glyph >= numGlyphs_) return &kEmpty;  // drawn as nothing
    if (auto it = shapes_.find(glyph); it != shapes_.end()) {
      if (!it->second) return Fail("composite glyph " + std::to_string(glyph) + " contains itself"), nullptr;
      // Pointers to values in an unordered_map stay valid when later glyphs are added.
      return &*it->second;
    }
    const uint64_t entry = locFormat_ == 0 ? loca_.offset + glyph * 2 : loca_.offset + glyph * 4;
    const uint64_t width = locFormat_ == 0 ? 2 : 4;
    // Two entries are needed because a glyph ends where the next one starts.
    if (!Inside(loca_, entry, 2 * width)) return Fail("loca: glyph " + std::to_string(glyph) + " lies past the table"), nullptr;
    // The short format stores half the offset: 100 means byte 200 of glyf.
    const uint64_t g1 = glyf_.offset + (locFormat_ == 0 ? U16(entry) * 2ull : U32(entry));
    const uint64_t g2 = glyf_.offset + (locFormat_ == 0 ? U16(entry + 2) * 2ull : U32(entry + 4));
    // No bytes means no outline, as for a space. This is valid and is settled before the range
    // checks, which ask for at least 10 bytes.
    if (g1 == g2) return &kEmpty;
    const std::string name = "glyph " + std::to_string(glyph);
    // The order is tested first, as g2 - g1 would wrap if the end came before the start. The 10
    // bytes hold the contour count and the box.
    if (g2 < g1 || !Inside(glyf_, g1, g2 - g1) || g2 - g1 < 10 || g2 > 0x7fffffff)
      return Fail(name + " lies outside the glyf table"), nullptr;
    // The bitmap's size comes from this box: an inverted one gives a negative
    // width.
    if (S16(g1 + 2) > S16(g1 + 6) || S16(g1 + 4) > S16(g1 + 8)) return Fail(name + ": its box is inside out"), nullptr;
    shapes_[glyph] = std::nullopt;  // in progress: a cycle finds it so
    Shape shape;
    const int contours = S16(g1);
    // A positive count is a simple outline and a negative one a composite; 0 is accepted as a
    // shape without points.
    bool ok = contours > 0 ? Simple(g1, g2, contours, shape, name) : contours < 0 ? Composite(g1, g2, depth, shape, name) : true;
    // The entry stays marked as in progress, which does no harm because the first failure ends the
    // whole check.
    if (!ok) return nullptr;
    points += shape.points;
    if (shape.points > kMaxGlyphPoints) return Fail(name + ": more than " + std::to_string(kMaxGlyphPoints) + " points"), nullptr;
    return &*(shapes_[glyph] = shape);
  }

  bool Simple(uint64_t g1, uint64_t g2, int contours, Shape& shape, const std::string& name) {
    // Reads are held to this glyph's own bytes, not just to glyf, so a short outline cannot run on
    // into the next glyph.
    const Table glyph{g1, g2 - g1};
    const uint64_t ends = g1 + 10;
    // The extra 2 bytes are the length of the instructions, read below.
    if (!Inside(glyph, ends, 2ull * contours + 2)) return Fail(name + ": contour ends run past the glyph");
    int64_t previous = -1;
    for (int k = 0; k < contours; ++k) {
      const int64_t end = U16(ends + 2 * k);
      // Ends must rise strictly, so each contour has a point. Ends 3 and 7 mean 8 points, and
      // 16-bit ends keep the arrays below to 65536 entries.
      if (end <= previous) return Fail(name + ": contour ends out of order");
      previous = end;
    }
    const int64_t n = previous + 1;
    // Skips the contour ends, the instruction length and the instructions. The result may lie past
    // the glyph; the checks before each read catch that.
    uint64_t p = ends + 2ull * contours + 2 + U16(ends + 2ull * contours);
    std::vector<uint8_t> flags(static_cast<size_t>(n));
    uint32_t f = 0, repeat = 0;
    for (int64_t i = 0; i < n; ++i) {
      if (repeat == 0) {
        if (!Inside(glyph, p, 1)) return Fail(name + ": point flags run past the glyph");
        f = U8(p++);
        // Bit 8 says that a repeat count follows: a count of 3 makes this flag serve 4 points in
        // all.
        if (f & 8) {
          if (!Inside(glyph, p, 1)) return Fail(name + ": point flags run past the glyph");
          repeat = U8(p++);
        }
      } else {
        --repeat;
      }
      flags[i] = static_cast<uint8_t>(f);
    }
    std::vector<int16_t> xs(static_cast<size_t>(n)), ys(static_cast<size_t>(n));
    // All x values come before all y values, so p carries on from one axis to the next.
    for (int axis = 0; axis < 2; ++axis) {
      // The second bit has two meanings. With the short bit it is the sign of a one-byte step:
      // byte 5 without it moves by -5. Without the short bit it means the coordinate is unchanged
      // and takes no bytes.
      const uint8_t shortBit = axis == 0 ? 2 : 4, sameBit = axis == 0 ? 16 : 32;
      int32_t v = 0;
      for (int64_t i = 0; i < n; ++i) {
        if (flags[i] & shortBit) {
          if (!Inside(glyph, p, 1)) return Fail(name + ": coordinates run past the glyph");
          const int32_t delta = static_cast<int32_t>(U8(p++));
          v += (flags[i] & sameBit) ? delta : -delta;
        } else if (!(flags[i] & sameBit)) {
          if (!Inside(glyph, p, 2)) return Fail(name + ": coordinates run past the glyph");
          v += S16(p);
          p += 2;
        }
        (axis == 0 ? xs : ys)[i] = static_cast<int16_t>(v);
      }
    }
    // A contour starting off the curve looks at its next point.
    const int64_t lastStart = contours == 1 ? 0 : U16(ends + 2 * (contours - 2)) + 1;
    // Only the last contour matters: an earlier one still has a next point in the array. Ends 3
    // and 4 give n = 5 and a last start of 4, a single point.
    if (lastStart == n - 1 && !(flags[n - 1] & 1)) return Fail(name + ": last contour is a single off-curve point");
    // Allows two more per contour than the points stored: 8 points in 2 contours count as 12.
    shape.points = n + 2 * contours;
    for (int64_t i = 0; i < n; ++i) shape.box.Add(xs[i], ys[i]);
    return true;
  }

  bool Composite(uint64_t g1, uint64_t g2, int depth, Shape& shape, const std::string& name) {
    if (depth >= kMaxCompositeDepth) return Fail(name + ": composite glyphs nested too deep");
    const Table glyph{g1, g2 - g1};
    uint64_t p = g1 + 10;
    for (bool more = true; more;) {
      if (!Inside(glyph, p, 4)) return Fail(name + ": component runs past the glyph");
      const uint32_t flags = U16(p), component = U16(p + 2);
      p += 4;
      if (!(flags & 2)) return Fail(name + ": components placed by matching points are not supported");
      float mtx[6] = {1, 0, 0, 1, 0, 0};
      const uint64_t args = (flags & 1) ? 4 : 2;
      // Bytes of scale: one value for both axes, one for each, or a full 2x2 matrix. The order of
      // the tests must match the decoding below, or p would move by the wrong amount.
      const uint64_t scales = (flags & 8) ? 2 : (flags & 64) ? 4 : (flags & 128) ? 8 : 0;
      if (!Inside(glyph, p, args + scales)) return Fail(name + ": component runs past the glyph");
      if (flags & 1) {
        mtx[4] = static_cast<float>(S16(p));
        mtx[5] = static_cast<float>(S16(p + 2));
      } else {
        mtx[4] = static_cast<int8_t>(U8(p));
        mtx[5] = static_cast<int8_t>(U8(p + 1));
      }
      p += args;
      if (flags & 8) {
        // Scales are fixed-point numbers with 14 fraction bits: 8192 means 0.5.
        mtx[0] = mtx[3] = S16(p) / 16384.0f;
      } else if (flags & 64) {
        mtx[0] = S16(p) / 16384.0f;
        mtx[3] = S16(p + 2) / 16384.0f;
      } else if (flags & 128) {
        for (int k = 0; k < 4; ++k) mtx[k] = S16(p + 2 * k) / 16384.0f;
      }
      p += scales;
      const float m = std::sqrt(mtx[0] * mtx[0] + mtx[1] * mtx[1]);
      const float n = std::sqrt(mtx[2] * mtx[2] + mtx[3] * mtx[3]);
      int64_t points = 0;
      const Shape* part = ShapeOf(component, depth + 1, points);
      if (!part) return false;
      // A part without points draws nothing, so its placement is not checked.
      if (part->points > 0) {
        for (float x : {part->box.x0, part->box.x1})
          for (float y : {part->box.y0, part->box.y1}) {
            const float tx = m * (mtx[0] * x + mtx[2] * y + mtx[4]);
            const float ty = n * (mtx[1] * x + mtx[3] * y + mtx[5]);
            // The transform is linear in x and y, so if the four corners stay within the limit, so
            // does each point between them. The negated test also refuses NaN.
            if (!(std::fabs(tx) < kCoordinateLimit && std::fabs(ty) < kCoordinateLimit))
              return Fail(name + ": a component is placed outside the coordinate range");
            shape.box.Add(tx, ty);
          }
        // A part used twice counts twice, although its outline was walked once. Testing the sum
        // after each part stops nested composites from multiplying it without bound.
        shape.points += part->points;
        if (shape.points > kMaxGlyphPoints) return Fail(name + ": more than " + std::to_string(kMaxGlyphPoints) + " points");
      }
      // Each pass moves p on by at least 6 bytes inside the glyph, so the loop ends even if this
      // bit stays set.
      more = flags & 32;
    }
    return true;
  }

  const std::vector<unsigned char>& d_;
  std::string& error_;
  Table glyf_, hmtx_, loca_;
  uint32_t locFormat_ = 0, longMetrics_ = 0;
  int64_t numGlyphs_ = 0;
  // A missing entry means not visited, an empty one in progress, and a filled one measured.
  std::unordered_map<int64_t, std::optional<Shape>> shapes_;
};

}  // namespace

bool CheckFontTables(const std::vector<unsigned char>& font, int first, int count, std::string& error) {
  // Fail keeps a message that is already there, so text left from an earlier call has to go first.
  error.clear();
  return FontCheck(font, error).Run(first, count);
}

}  // namespace platform::detail
