// Textures: RGBA8 pixel data for materials, sprites and fonts.
//
// A texture asset names a PNG under the content folder ("path", relative to
// the content root) and is decoded on first use; code may also fill one
// directly with SetPixels. The GPU copy is made by the render system, which
// re-uploads whenever Version() changes.
//
// JSON: {"id": "smileTex", "class": "Texture",
//        "fields": {"path": "textures/smile.png", "filter": "Linear", "wrap": "Clamp"}}
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/scene/asset.h"
#include "platform/object/fields.h"

namespace platform {

enum class TextureFilter { Linear = 0, Point = 1 };
enum class TextureWrap { Clamp = 0, Repeat = 1 };

struct ProjectSettings;

class Texture : public Asset {
  RS_OBJECT(Texture, Asset)

 public:
  std::string path;  // PNG relative to the content root
  TextureFilter filter = TextureFilter::Linear;
  TextureWrap wrap = TextureWrap::Clamp;

  void VisitFields(FieldVisitor& v) override;

  // Decodes `path` when no pixels were set yet; false (logged once) when the
  // file is missing or not an image. A failed texture draws as white.
  bool EnsureLoaded();
  // Replaces the pixels: RGBA8, row 0 is the top of the image.
  void SetPixels(int width, int height, std::vector<uint8_t> rgba);
  int Width() const { return width_; }
  int Height() const { return height_; }
  const std::vector<uint8_t>& Pixels() const { return pixels_; }
  uint64_t Version() const { return version_; }

  // The widest or tallest picture decoded, unless project.json's
  // "render.maxTextureSize" (1 to kLargestTextureSize) says otherwise, and
  // the largest image file read.
  static constexpr int kDefaultMaxTextureSize = 4096;
  static constexpr int kLargestTextureSize = 16384;
  static constexpr std::uintmax_t kMaxImageFileBytes = 64ull * 1024 * 1024;
  static int SizeLimit(const ProjectSettings& settings);

  // Reads a PNG (or any format stb_image knows) into RGBA8; false with
  // `error` set on failure. A picture wider or taller than `maxSide` is
  // refused from its header, before any pixel is decoded.
  static bool DecodeFile(const std::string& file, int& width, int& height, std::vector<uint8_t>& rgba,
                         std::string& error, int maxSide = kDefaultMaxTextureSize);
  static bool DecodeMemory(const unsigned char* bytes, size_t size, int maxSide, int& width, int& height,
                           std::vector<uint8_t>& rgba, std::string& error);
  // Encodes RGBA8 pixels (row 0 the top) as a PNG file's bytes; false when
  // the size does not match the pixels or the encoder fails.
  static bool EncodePng(int width, int height, const std::vector<uint8_t>& rgba, std::string& png);

 private:
  std::vector<uint8_t> pixels_;
  int width_ = 0;
  int height_ = 0;
  uint64_t version_ = 1;
  bool triedLoad_ = false;
};

}  // namespace platform

RS_ENUM_NAMES(platform::TextureFilter, {"Linear", 0}, {"Point", 1});
RS_ENUM_NAMES(platform::TextureWrap, {"Clamp", 0}, {"Repeat", 1});
