// The remote settings file of the publisher SDK: every value it yields is
// either the file's (in its range) or the default it had.
#include "fuzz_support.h"
#include "game/publisher/quenta.h"

using namespace game;

namespace {

void Check(int32_t value, int32_t fallback, int lo, int hi, const char* key) {
  if (value != fallback && (value < lo || value > hi))
    fuzz::Fail(std::string(key) + " = " + std::to_string(value) + " is outside its range");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietLog();
  const std::string text(reinterpret_cast<const char*>(data), size);
  QuentaGameConfig defaults;
  QuentaGameConfig got = Quenta::ParseSettings(text, defaults, "remote_settings.json");
  Check(got.game_hardness, defaults.game_hardness, Quenta::kHardnessMin, Quenta::kHardnessMax, "game_hardness");
  Check(got.pinata_blowness, defaults.pinata_blowness, Quenta::kBlownessMin, Quenta::kBlownessMax, "pinata_blowness");
  return 0;
}
