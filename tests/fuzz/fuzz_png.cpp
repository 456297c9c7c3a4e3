// Texture images through the texture decoder: the size check from the
// header, then the decode, with a small limit so that large claims are
// refused rather than decoded.
#include "fuzz_support.h"
#include "platform/render/texture.h"

using namespace platform;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietLog();
  int w = 0, h = 0;
  std::vector<uint8_t> rgba;
  std::string error;
  constexpr int kLimit = 1024;
  if (Texture::DecodeMemory(data, size, kLimit, w, h, rgba, error)) {
    if (w <= 0 || h <= 0 || w > kLimit || h > kLimit || rgba.size() != size_t(w) * h * 4)
      fuzz::Fail("a decoded image does not match its size");
  } else if (error.empty()) {
    fuzz::Fail("a refused image gave no error (" + std::to_string(w) + " x " + std::to_string(h) + ")");
  }
  return 0;
}
