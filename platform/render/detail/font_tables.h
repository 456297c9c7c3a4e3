// Checks a TrueType file against everything the glyph rasteriser will read
// from it, before the rasteriser sees it. The rasteriser trusts every offset,
// count and index in the file; a damaged font would make it read far past
// its buffer or recurse for ever. This walks the same tables, for the code
// points the atlas bakes, with every read bounds-checked: the table
// directory, "head", "hhea", "maxp", "hmtx", the Unicode "cmap" subtable
// (formats 0, 4, 6, 12 and 13), "loca" and each baked glyph's outline in
// "glyf", composite glyphs with their components (depth and point count
// bounded, transformed coordinates kept within 16 bits). Fonts with CFF
// outlines and font collections are refused.
#pragma once
#include <string>
#include <vector>

namespace platform::detail {

// True when `font` may be handed to the rasteriser for code points
// [first, first + count); otherwise false with `error` saying what is wrong.
bool CheckFontTables(const std::vector<unsigned char>& font, int first, int count, std::string& error);

}  // namespace platform::detail
