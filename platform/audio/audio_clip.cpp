// Loading shared by both audio backends: compressed clips are decoded here,
// WAV files by each backend's own reader.
#include <algorithm>
#include <cctype>

#include "platform/audio/audio.h"
#include "platform/audio/detail/audio_decode.h"
#include "platform/base/content_file.h"
#include "platform/base/log.h"

namespace platform {

AudioClip AudioClip::LoadOgg(const std::string& path) {
  // The shared reader: a regular file within the size limit, never a FIFO
  // waited on or a device read without end.
  std::vector<uint8_t> bytes;
  std::string error;
  ReadContentBytes(path, bytes, error);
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
