// Input recordings (the replay file): read, and every recording that reads
// must write back to text that reads as the same recording.
#include <sstream>

#include "fuzz_support.h"
#include "platform/input/input_record.h"

using namespace platform;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietLog();
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  InputRecording r;
  std::string error;
  if (!InputRecording::Read(in, r, error)) {
    if (error.empty()) fuzz::Fail("a refused recording gave no reason");
    return 0;
  }
  std::ostringstream first;
  r.Write(first);
  std::istringstream again(first.str());
  InputRecording back;
  if (!InputRecording::Read(again, back, error)) fuzz::Fail("a recording it wrote does not read back: " + error);
  std::ostringstream second;
  back.Write(second);
  if (second.str() != first.str()) fuzz::Fail("a recording read back differs from the one written");
  ScriptedInput script;
  r.ScriptInto(script);
  return 0;
}
