// A canvas text: TrueType text laid out in its rectangle at `fontSize`
// canvas units per em, aligned by `alignment`, wrapped at word boundaries
// when `wrap` is on (a word longer than the line is broken), lines spaced by
// `lineSpacing` times the font's line height. Lines past the bottom still
// draw (overflow). Line feeds ("\n") break lines.
#pragma once
#include <string>
#include <vector>

#include "platform/object/fields.h"
#include "platform/render/font.h"
#include "platform/render/text_anchor.h"
#include "platform/render/ui_graphic.h"

namespace platform {

class UIText : public UIGraphic {
  RS_OBJECT(UIText, UIGraphic)

 public:
  std::string text;
  Ref<Font> font;
  float fontSize = 36;
  TextAnchor alignment = TextAnchor::UpperLeft;
  bool wrap = true;
  float lineSpacing = 1;

  void VisitFields(FieldVisitor& v) override;
  Font& UsedFont() const { return font ? *font.Get() : Font::Default(); }
  // Lines after wrapping for a box `width` canvas units wide. Kept until the
  // text, width, font, size or wrap change (labels redraw every frame).
  const std::vector<std::string>& Lines(float width) const;

 private:
  void BuildLines(float width, std::vector<std::string>& out) const;
  struct LinesCache {
    bool valid = false;
    std::string text;
    float width = 0, fontSize = 0;
    const Font* font = nullptr;
    bool wrap = false;
    std::vector<std::string> lines;
  };
  mutable LinesCache linesCache_;
};

}  // namespace platform
