// Ogg Vorbis clips through the audio layer's loader (decoding and
// conversion to the mixing format): whatever the bytes, a clip or an
// empty clip, and a clip holds whole frames (one or two channels) in
// [-1, 1].
#include <cmath>

#include "fuzz_support.h"
#include "platform/audio/audio.h"

using namespace platform;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietLog();
  std::string path = fuzz::WriteInput("clip.ogg", data, size);
  AudioClip clip = AudioClip::LoadOgg(path);
  if (!clip.Empty()) {
    const auto& s = *clip.Samples();
    if (clip.Channels() != 1 && clip.Channels() != 2) fuzz::Fail("a clip of neither one nor two channels");
    if (s.size() % static_cast<size_t>(clip.Channels()) != 0) fuzz::Fail("a part of a frame at the end");
    for (float v : s)
      if (!(std::fabs(v) <= 1.0f)) fuzz::Fail("a sample outside [-1, 1]");
  }
  return 0;
}
