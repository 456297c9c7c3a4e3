// WAV clips through the audio layer's loader (decoding and conversion to the
// mixing format).
#include "fuzz_support.h"
#include "platform/audio/audio.h"

using namespace platform;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietLog();
  std::string path = fuzz::WriteInput("clip.wav", data, size);
  AudioClip clip = AudioClip::LoadWav(path);
  return 0;
}
