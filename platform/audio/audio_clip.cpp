// Loading shared by both audio backends: compressed clips are decoded here,
// WAV files by each backend's own reader.
#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>

#include "platform/audio/audio.h"
#include "platform/audio/detail/audio_decode.h"
#include "platform/base/log.h"

namespace platform {

AudioClip AudioClip::LoadOgg(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes;
  std::string error;
  if (!in) {
    error = "cannot open the file";
  } else {
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) error = "cannot read the file";
  }
  std::vector<float> samples;
  if (error.empty() && detail::DecodeOgg(bytes, samples, error)) {
    AudioClip clip = FromSamples(std::move(samples));
    clip.path_ = path;
    return clip;
  }
  Log::Error("Audio: cannot load Ogg Vorbis " + path + ": " + error);
  AudioClip clip;
  clip.path_ = path;
  return clip;
}

AudioClip AudioClip::Load(const std::string& path) {
  std::string ext = path.size() >= 4 ? path.substr(path.size() - 4) : "";
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return ext == ".ogg" ? LoadOgg(path) : LoadWav(path);
}

}  // namespace platform
