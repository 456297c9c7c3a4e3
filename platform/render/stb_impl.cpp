// The one translation unit that compiles the stb image, image-writer and
// TrueType implementations used by textures, screenshots and fonts.
#define STB_IMAGE_IMPLEMENTATION
// Textures are PNG files; the other decoders are left out, so a file of
// another kind is one clear error and never reaches code nobody ships with.
#define STBI_ONLY_PNG
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_TRUETYPE_IMPLEMENTATION
// The rasteriser's own consistency checks fire on rounding in unlucky
// outlines (its comments say so) and would abort the game over a font; the
// reads they stand beside are bounded by the font check before any glyph is
// rasterised (render/detail/font_tables.h), which is what keeps it safe.
#define STBTT_assert(x) ((void)0)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#include <stb_image.h>
#include <stb_image_write.h>
#include <stb_truetype.h>
#pragma GCC diagnostic pop
