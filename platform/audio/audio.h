// Audio: load a clip (WAV, or Ogg Vorbis) once, then fire it at a volume and
// pitch as often as needed; overlapping plays mix (see
// platform/detail/audio_mixer.h for voices, limits, fades and the limiter). Each play is a voice with an id, so whoever started
// it (an AudioSource) can change its volume, stop it or ask whether it still
// sounds; one-shots simply drop the id. Sound is a nicety, never a failure: with no
// audio device (or SDL_AUDIODRIVER=dummy) every call still works and is
// silent, and a clip that cannot be loaded is an empty clip plus one logged
// error.
//
// Clips are converted at load time to one mixing format (float, 48 kHz,
// stereo; an Ogg Vorbis clip whose two sides are the same, as a mono file's
// are, keeps one channel, half the memory) and the device is asked for
// stereo floats at that rate, so the SDL layer adapts it to the hardware.
// The device is opened on the first play.
//
// Samples are shared, read-only, between a clip and the sounds playing it,
// so destroying a clip while it plays is safe. The SDL backend lives in
// platform/backend/sdl_audio.cpp; mixing runs on SDL's audio thread, every
// call here is for the main thread.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class AudioClip {
 public:
  static constexpr int kSampleRate = 48000;
  static constexpr int kChannels = 2;

  AudioClip() = default;
  // Reads a WAV file (any format SDL reads); empty clip and an error on failure.
  static AudioClip LoadWav(const std::string& path);
  // Reads an Ogg Vorbis file (mono or stereo, any rate); empty clip and an
  // error naming the file on failure.
  static AudioClip LoadOgg(const std::string& path);
  // LoadOgg for a name ending in ".ogg" (any case), LoadWav otherwise.
  static AudioClip Load(const std::string& path);
  // A clip made by code: interleaved stereo samples at kSampleRate (an odd
  // trailing sample is dropped).
  static AudioClip FromSamples(std::vector<float> samples);

  bool Empty() const { return !samples_ || samples_->empty(); }
  int Frames() const { return samples_ ? static_cast<int>(samples_->size() / static_cast<size_t>(channels_)) : 0; }
  float Length() const { return static_cast<float>(Frames()) / kSampleRate; }  // seconds
  const std::string& Path() const { return path_; }
  // Samples a frame of Samples(): 2 (left, right), or 1 heard on both sides.
  int Channels() const { return channels_; }
  // Interleaved samples in [-1, 1] at kSampleRate, Channels() to a frame.
  const std::shared_ptr<const std::vector<float>>& Samples() const { return samples_; }

 private:
  std::shared_ptr<const std::vector<float>> samples_;
  std::string path_;
  int channels_ = kChannels;
};

// How a voice plays (the mixer's VoiceSettings).
struct PlayOptions {
  float volume = 1.0f;  // clamped to [0, 1]
  float pitch = 1.0f;   // playback rate, clamped to [1/8, 8]
  uint32_t sound = 0;   // which sound, for `limit` (0: none)
  int limit = 0;        // voices of this sound at once (0: no limit); more cut the oldest
  int priority = 0;     // a full mixer cuts its lowest-priority voice, never a higher one
  bool loop = false;
  bool music = false;   // on the music bus rather than the effects bus
};

class Audio {
 public:
  static constexpr int kMaxVoices = 32;  // beyond this the lowest-priority, oldest sound is cut
  using VoiceId = uint64_t;              // 0 is no voice
  // Frames per block handed to the device: 512 at 48 kHz is 10.7 ms.
  static constexpr int kBlockFrames = 512;

  // Starts `clip` at `volume` (clamped to [0, 1]). Empty clips are ignored.
  static void PlayOneShot(const AudioClip& clip, float volume = 1.0f);
  // The same, giving the voice's id; 0 when nothing sounds (an empty clip,
  // or no device, in which case the play is still counted).
  static VoiceId Play(const AudioClip& clip, float volume = 1.0f);
  // The same with every setting; 0 also when the mixer refused it for room.
  static VoiceId Play(const AudioClip& clip, const PlayOptions& options);
  static void SetPitch(VoiceId voice, float pitch);
  // Volume of every effect (music false) or of the music (true), gliding
  // there over a few milliseconds; for the player's switches and ducking.
  static void SetBusVolume(bool music, float volume);
  // Seconds from the latest play request to the end of the device callback
  // that first mixed it (its first samples handed to the device); negative
  // before any. For the latency benchmark.
  static double LastStartLatency();
  // A voice that has ended, was cut or never existed is ignored.
  static void Stop(VoiceId voice);
  static void SetVolume(VoiceId voice, float volume);  // glides there
  // Still sounding: not ended, stopped or cut.
  static bool IsPlaying(VoiceId voice);
  // Plays accepted since start-up, counted whether or not a device exists.
  static int PlayedCount();
  static bool DeviceOpen();
  static int ActiveVoices();  // sounds still playing
  // Stops every sound and closes the device; a later play opens it again.
  static void Shutdown();
};

}  // namespace platform
