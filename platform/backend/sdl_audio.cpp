// SDL2 backend of one-shot audio: WAV loading and conversion to the mixing
// format, and one lazily opened output device whose callback runs the mixer.
//
// The device state is created once and never destroyed: SDL's audio thread
// may still be running the callback while static objects are torn down at
// exit, so nothing it touches may be a static with a destructor.
#include "platform/audio/audio.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>

#include "platform/audio/detail/audio_mixer.h"
#include "platform/audio/detail/wav_chunks.h"
#include "platform/base/log.h"

namespace platform {
namespace {

struct AudioState {
  SDL_AudioDeviceID device = 0;
  bool triedOpen = false;      // the device is attempted once until Shutdown
  bool subsystemUp = false;    // we hold a reference on SDL's audio subsystem
  int played = 0;
  detail::AudioMixer mixer{Audio::kMaxVoices};
  // Latency figures, guarded by the device lock like the mixer.
  double requestTime = -1;  // steady seconds of the latest play
  bool requestPending = false;
  double lastLatency = -1;
};

double SteadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}


AudioState& State() {
  static AudioState* state = new AudioState;  // intentionally never freed, see above
  return *state;
}

void SDLCALL MixCallback(void* user, Uint8* stream, int len) {
  auto* state = static_cast<AudioState*>(user);
  const int frames = len / static_cast<int>(sizeof(float) * AudioClip::kChannels);
  state->mixer.Mix(reinterpret_cast<float*>(stream), frames);
  if (state->requestPending && state->mixer.StartedInLastMix() > 0) {
    state->lastLatency = SteadySeconds() - state->requestTime;
    state->requestPending = false;
  }
}

bool EnsureDevice(AudioState& s) {
  if (s.device != 0) return true;
  if (s.triedOpen) return false;
  s.triedOpen = true;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    Log::Warning(std::string("Audio: no audio available (") + SDL_GetError() + "); sound is off");
    return false;
  }
  s.subsystemUp = true;
  SDL_AudioSpec want{};
  want.freq = AudioClip::kSampleRate;
  want.format = AUDIO_F32SYS;
  want.channels = AudioClip::kChannels;
  want.samples = Audio::kBlockFrames;
  want.callback = MixCallback;
  want.userdata = &s;
  SDL_AudioSpec have{};
  // No allowed changes: SDL converts to the hardware's format behind the scenes.
  s.device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (s.device == 0) {
    Log::Warning(std::string("Audio: cannot open an output device (") + SDL_GetError() +
                 "); sound is off");
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    s.subsystemUp = false;
    return false;
  }
  SDL_PauseAudioDevice(s.device, 0);
  return true;
}

}  // namespace

AudioClip AudioClip::LoadWav(const std::string& path) {
  AudioClip clip;
  clip.path_ = path;
  SDL_AudioSpec spec{};
  Uint8* data = nullptr;
  Uint32 length = 0;
  if (std::string error; !detail::WavChunksFit(path, error)) {
    Log::Error("Audio: cannot load WAV " + error);
    return clip;
  }
  if (!SDL_LoadWAV(path.c_str(), &spec, &data, &length)) {
    Log::Error("Audio: cannot load WAV " + path + ": " + SDL_GetError());
    return clip;
  }
  // SDL decodes headers of any channel count and rate, but its converter
  // breaks on absurd ones (a 5 MHz rate asks it for a negative buffer).
  if (spec.channels < 1 || spec.channels > 8 || spec.freq < 1000 || spec.freq > 384000) {
    Log::Error("Audio: cannot load WAV " + path + ": " + std::to_string(spec.channels) + " channels at " +
               std::to_string(spec.freq) + " Hz is not a supported format");
    SDL_FreeWAV(data);
    return clip;
  }
  SDL_AudioStream* stream = SDL_NewAudioStream(spec.format, spec.channels, spec.freq,
                                               AUDIO_F32SYS, kChannels, kSampleRate);
  if (!stream) {
    Log::Error("Audio: cannot convert WAV " + path + ": " + SDL_GetError());
    SDL_FreeWAV(data);
    return clip;
  }
  // SDL's resampling stream holds back the last few hundred input frames
  // even when flushed; trailing silence pushes them out, and the output is
  // then cut to the clip's true length.
  const int frameBytes = SDL_AUDIO_BITSIZE(spec.format) / 8 * spec.channels;
  const Uint32 wholeLength = frameBytes > 0 ? length - length % frameBytes : 0;
  const size_t expectedFrames =
      frameBytes > 0 && spec.freq > 0
          ? static_cast<size_t>(std::llround(static_cast<double>(wholeLength / frameBytes) *
                                             kSampleRate / spec.freq))
          : 0;
  std::vector<Uint8> tail(static_cast<size_t>(std::max(frameBytes, 0)) * 4096,
                          spec.format == AUDIO_U8 ? 0x80 : 0);
  const bool put = SDL_AudioStreamPut(stream, data, static_cast<int>(wholeLength)) == 0 &&
                   SDL_AudioStreamPut(stream, tail.data(), static_cast<int>(tail.size())) == 0 &&
                   SDL_AudioStreamFlush(stream) == 0;
  SDL_FreeWAV(data);
  std::vector<float> samples;
  if (put) {
    const int bytes = SDL_AudioStreamAvailable(stream);
    samples.resize(static_cast<size_t>(bytes) / sizeof(float));
    const int got = SDL_AudioStreamGet(stream, samples.data(), bytes);
    samples.resize(got > 0 ? static_cast<size_t>(got) / sizeof(float) : 0);
    samples.resize(std::min(samples.size() - samples.size() % kChannels,
                            expectedFrames * kChannels));
  }
  SDL_FreeAudioStream(stream);
  if (!put) {
    Log::Error("Audio: cannot convert WAV " + path + ": " + SDL_GetError());
    return clip;
  }
  if (samples.empty()) {
    Log::Error("Audio: WAV " + path + " holds no samples");
    return clip;
  }
  clip.samples_ = std::make_shared<const std::vector<float>>(std::move(samples));
  return clip;
}

AudioClip AudioClip::FromSamples(std::vector<float> samples) {
  AudioClip clip;
  samples.resize(samples.size() - samples.size() % kChannels);
  if (!samples.empty()) clip.samples_ = std::make_shared<const std::vector<float>>(std::move(samples));
  return clip;
}

namespace {
float ClampVolume(float volume) {
  if (!(volume > 0.0f)) return 0.0f;  // also NaN
  return volume > 1.0f ? 1.0f : volume;
}
}  // namespace

void Audio::PlayOneShot(const AudioClip& clip, float volume) { Play(clip, volume); }

Audio::VoiceId Audio::Play(const AudioClip& clip, float volume) {
  PlayOptions options;
  options.volume = volume;
  return Play(clip, options);
}

Audio::VoiceId Audio::Play(const AudioClip& clip, const PlayOptions& options) {
  if (clip.Empty()) return 0;  // its load already logged why
  AudioState& s = State();
  ++s.played;
  if (!EnsureDevice(s)) return 0;
  detail::VoiceSettings settings = detail::VoiceFor(options);
  settings.volume = ClampVolume(settings.volume);
  settings.channels = clip.Channels();
  SDL_LockAudioDevice(s.device);
  const VoiceId id = s.mixer.Add(clip.Samples(), settings);
  if (id != 0) {
    s.requestTime = SteadySeconds();
    s.requestPending = true;
  }
  SDL_UnlockAudioDevice(s.device);
  return id;
}

void Audio::SetPitch(VoiceId voice, float pitch) {
  AudioState& s = State();
  if (s.device == 0 || voice == 0) return;
  SDL_LockAudioDevice(s.device);
  s.mixer.SetPitch(voice, pitch);
  SDL_UnlockAudioDevice(s.device);
}

void Audio::SetBusVolume(bool music, float volume) {
  AudioState& s = State();
  // Kept before the device opens too, so a switch set at start-up holds.
  if (s.device != 0) SDL_LockAudioDevice(s.device);
  s.mixer.SetBusVolume(music ? detail::AudioMixer::kMusic : detail::AudioMixer::kEffects, ClampVolume(volume));
  if (s.device != 0) SDL_UnlockAudioDevice(s.device);
}

double Audio::LastStartLatency() {
  AudioState& s = State();
  if (s.device == 0) return s.lastLatency;
  SDL_LockAudioDevice(s.device);
  const double latency = s.lastLatency;
  SDL_UnlockAudioDevice(s.device);
  return latency;
}

void Audio::Stop(VoiceId voice) {
  AudioState& s = State();
  if (s.device == 0 || voice == 0) return;
  SDL_LockAudioDevice(s.device);
  s.mixer.Stop(voice);
  SDL_UnlockAudioDevice(s.device);
}

void Audio::SetVolume(VoiceId voice, float volume) {
  AudioState& s = State();
  if (s.device == 0 || voice == 0) return;
  SDL_LockAudioDevice(s.device);
  s.mixer.SetVolume(voice, ClampVolume(volume));
  SDL_UnlockAudioDevice(s.device);
}

bool Audio::IsPlaying(VoiceId voice) {
  AudioState& s = State();
  if (s.device == 0 || voice == 0) return false;
  SDL_LockAudioDevice(s.device);
  const bool playing = s.mixer.Contains(voice);
  SDL_UnlockAudioDevice(s.device);
  return playing;
}

int Audio::PlayedCount() { return State().played; }

bool Audio::DeviceOpen() { return State().device != 0; }

int Audio::ActiveVoices() {
  AudioState& s = State();
  if (s.device == 0) return 0;
  SDL_LockAudioDevice(s.device);
  int voices = s.mixer.Voices();
  SDL_UnlockAudioDevice(s.device);
  return voices;
}

void Audio::Shutdown() {
  AudioState& s = State();
  if (s.device != 0) {
    SDL_CloseAudioDevice(s.device);  // waits for the callback to finish
    s.device = 0;
  }
  s.mixer.Clear();
  if (s.subsystemUp) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    s.subsystemUp = false;
  }
  s.triedOpen = false;
}

}  // namespace platform
