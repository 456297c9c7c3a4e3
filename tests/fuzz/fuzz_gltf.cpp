// glTF models: the text form, or the binary form when the input starts
// with the binary magic, loaded into a mesh.
#include <cstring>

#include "fuzz_support.h"
#include "platform/render/mesh.h"

using namespace platform;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietLog();
  bool binary = size >= 4 && std::memcmp(data, "glTF", 4) == 0;
  std::string path = fuzz::WriteInput(binary ? "model.glb" : "model.gltf", data, size);
  Mesh mesh;
  mesh.LoadGltf(path);
  return 0;
}
