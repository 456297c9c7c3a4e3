// Font files through the font reader: the table check, then, for what it
// lets through, the glyph atlas bake (outlines rasterised, metrics read).
#include "fuzz_support.h"
#include "platform/render/font.h"

using namespace platform;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietLog();
  std::vector<unsigned char> ttf(data, data + size);
  Font font;
  std::string error;
  if (font.SetFontData(ttf, error)) {
    font.MeasureLine("Hello, world! \xc3\xa9\xc3\xbf");
    if (font.Atlas().Width() <= 0) fuzz::Fail("an accepted font baked no atlas");
  } else if (error.empty()) {
    fuzz::Fail("a refused font gave no error");
  }
  return 0;
}
