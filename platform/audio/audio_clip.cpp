// Loading shared by both audio backends: compressed clips are decoded here,
// WAV files by each backend's own reader.
#include <algorithm>
#include <cctype>
#include <memory>

#include "platform/audio/audio.h"
#include "platform/audio/detail/audio_decode.h"
#include "platform/base/content_file.h"
#include "platform/base/log.h"

namespace platform {

namespace {
// Stereo frames whose two sides are the same become one sample each, in
// place; false (nothing changed) when any side differs.
bool FoldToMono(std::vector<float>& stereo) {
  const size_t frames = stereo.size() / 2;
  for (size_t f = 0; f < frames; ++f)
    if (stereo[2 * f] != stereo[2 * f + 1]) return false;
  for (size_t f = 0; f < frames; ++f) stereo[f] = stereo[2 * f];
  stereo.resize(frames);
  stereo.shrink_to_fit();
  return true;
}
}  // namespace

AudioClip AudioClip::LoadOgg(const std::string& path) {
  // The shared reader: a regular file within the size limit, never a FIFO
  // waited on or a device read without end.
  std::vector<uint8_t> bytes;
  std::string error;
  ReadContentBytes(path, bytes, error);
  std::vector<float> samples;
  if (error.empty() && detail::DecodeOgg(bytes, samples, error)) {
    // The game's sounds are mono: one channel halves what the decoded
    // clips hold (8 MB of the shipped ones in stereo).
    samples.resize(samples.size() - samples.size() % kChannels);
    AudioClip clip;
    clip.channels_ = FoldToMono(samples) ? 1 : kChannels;
    if (!samples.empty()) clip.samples_ = std::make_shared<const std::vector<float>>(std::move(samples));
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
