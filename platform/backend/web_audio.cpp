// Web Audio backend of one-shot audio: the same mixer as the desktop, run by
// the page's audio context through a small script node that asks the
// program for each block of samples (on the page's main thread, so no lock
// is needed). Clips are read from the packed content with the WAV decoder
// of web_wav.h.
//
// Browsers keep a new audio context suspended until the player touches the
// page; the bridge resumes it on the first touch, click or key, and mixes
// nothing before that touch even where the browser would allow it. Until
// then there is no device: plays are counted and silent, as on a desktop
// without sound. A hidden page suspends the context; shown, it resumes.
//
// What the node hands to the context is counted in Module.rsAudioOutput
// (blocks, blocks with sound in them, the loudest sample), so the page and
// its tests can tell that a play was heard.
#include <emscripten/emscripten.h>

#include <fstream>
#include <iterator>

#include "platform/audio/audio.h"
#include "platform/backend/web_wav.h"
#include "platform/audio/detail/audio_mixer.h"
#include "platform/audio/detail/wav_chunks.h"
#include "platform/base/log.h"

// clang-format off
// Makes the context and its node once; 0 when the browser has no Web Audio.
EM_JS(int, rs_audio_open, (int rate, int channels, int frames), {
  if (Module.rsAudio) return 1;
  var Context = window.AudioContext || window.webkitAudioContext;
  if (!Context) return 0;
  try {
    var context = new Context({sampleRate: rate});
    var node = context.createScriptProcessor(frames, 0, channels);
    var block = _malloc(frames * channels * 4);
    var output = Module.rsAudioOutput = {blocks: 0, audible: 0, peak: 0};
    node.onaudioprocess = function(e) {
      var out = e.outputBuffer;
      var n = out.length;
      _rs_audio_mix(block, n);
      var samples = HEAPF32.subarray(block >> 2, (block >> 2) + n * channels);
      var peak = 0;
      for (var c = 0; c < channels; ++c) {
        var data = out.getChannelData(c);
        for (var i = 0; i < n; ++i) {
          var v = samples[i * channels + c];
          data[i] = v;
          if (v > peak) peak = v;
          else if (-v > peak) peak = -v;
        }
      }
      ++output.blocks;
      if (peak > 0) ++output.audible;
      if (peak > output.peak) output.peak = peak;
    };
    node.connect(context.destination);
    // Started by the first touch, click or key (browsers allow no sooner);
    // suspended while the page is hidden, resumed when it shows again if
    // the player had started it.
    // The game's sound starts with that touch in every browser, also in
    // one that would let it play at once: until then nothing is mixed.
    var resume = function() {
      Module.rsAudio.touched = true;
      if (!document.hidden && context.state !== 'running') context.resume();
    };
    ['touchend', 'mousedown', 'keydown', 'pointerup'].forEach(function(type) {
      window.addEventListener(type, resume, {capture: true, passive: true});
    });
    document.addEventListener('visibilitychange', function() {
      if (document.hidden) context.suspend();
      else if (Module.rsAudio && Module.rsAudio.touched) context.resume();
    });
    Module.rsAudio = {context: context, node: node, block: block, touched: false};
    return 1;
  } catch (e) {
    return 0;
  }
});
EM_JS(int, rs_audio_running, (), {
  return Module.rsAudio && Module.rsAudio.touched && Module.rsAudio.context.state === 'running' ? 1 : 0;
});
EM_JS(void, rs_audio_close, (), {
  var a = Module.rsAudio;
  if (!a) return;
  a.node.onaudioprocess = null;
  a.node.disconnect();
  a.context.close();
  _free(a.block);
  Module.rsAudio = null;
});
// clang-format on

namespace platform {
namespace {

constexpr int kBlockFrames = 1024;  // the script node's block: browsers take 256 to 16384


struct AudioState {
  bool opened = false;  // the context exists (it may still be suspended)
  int played = 0;
  detail::AudioMixer mixer{Audio::kMaxVoices};
  double requestTime = -1;  // seconds of the latest play, page clock
  bool requestPending = false;
  double lastLatency = -1;
};

AudioState& State() {
  static AudioState* state = new AudioState;  // reached from the audio node until the page closes
  return *state;
}

bool Running(AudioState& s) {
  if (!s.opened) s.opened = rs_audio_open(AudioClip::kSampleRate, AudioClip::kChannels, kBlockFrames) != 0;
  return s.opened && rs_audio_running() != 0;
}

float ClampVolume(float volume) {
  if (!(volume > 0.0f)) return 0.0f;  // also NaN
  return volume > 1.0f ? 1.0f : volume;
}

}  // namespace

AudioClip AudioClip::LoadWav(const std::string& path) {
  AudioClip clip;
  clip.path_ = path;
  if (std::string error; !detail::WavChunksFit(path, error)) {
    Log::Error("Audio: cannot load WAV " + path + ": " + error);
    return clip;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    Log::Error("Audio: cannot load WAV " + path + ": cannot open the file");
    return clip;
  }
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<float> samples;
  std::string error;
  if (!DecodeWav(bytes, samples, error)) {
    Log::Error("Audio: cannot load WAV " + path + ": " + error);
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

void Audio::PlayOneShot(const AudioClip& clip, float volume) { Play(clip, volume); }

Audio::VoiceId Audio::Play(const AudioClip& clip, float volume) {
  PlayOptions options;
  options.volume = volume;
  return Play(clip, options);
}

Audio::VoiceId Audio::Play(const AudioClip& clip, const PlayOptions& options) {
  if (clip.Empty()) return 0;
  AudioState& s = State();
  ++s.played;
  if (!Running(s)) return 0;
  detail::VoiceSettings settings = detail::VoiceFor(options);
  settings.volume = ClampVolume(settings.volume);
  settings.channels = clip.Channels();
  const VoiceId id = s.mixer.Add(clip.Samples(), settings);
  if (id != 0) {
    s.requestTime = emscripten_get_now() / 1000.0;
    s.requestPending = true;
  }
  return id;
}

void Audio::SetPitch(VoiceId voice, float pitch) { State().mixer.SetPitch(voice, pitch); }

void Audio::SetBusVolume(bool music, float volume) {
  State().mixer.SetBusVolume(music ? detail::AudioMixer::kMusic : detail::AudioMixer::kEffects, ClampVolume(volume));
}

double Audio::LastStartLatency() { return State().lastLatency; }

void Audio::Stop(VoiceId voice) { State().mixer.Stop(voice); }

void Audio::SetVolume(VoiceId voice, float volume) { State().mixer.SetVolume(voice, ClampVolume(volume)); }

bool Audio::IsPlaying(VoiceId voice) { return voice != 0 && State().mixer.Contains(voice); }

int Audio::PlayedCount() { return State().played; }

bool Audio::DeviceOpen() { return Running(State()); }

int Audio::ActiveVoices() { return State().mixer.Voices(); }

void Audio::Shutdown() {
  AudioState& s = State();
  s.mixer.Clear();
  if (s.opened) rs_audio_close();
  s.opened = false;
}

}  // namespace platform

extern "C" EMSCRIPTEN_KEEPALIVE void rs_audio_mix(float* out, int frames) {
  platform::AudioState& s = platform::State();
  s.mixer.Mix(out, frames);
  if (s.requestPending && s.mixer.StartedInLastMix() > 0) {
    s.lastLatency = emscripten_get_now() / 1000.0 - s.requestTime;
    s.requestPending = false;
  }
}

// For the page's tests: the volume of the effects (music 0) or music (1) bus.
extern "C" EMSCRIPTEN_KEEPALIVE void rs_audio_bus_volume(int music, float volume) {
  platform::Audio::SetBusVolume(music != 0, volume);
}

// Seconds from the latest play to the block that first carried it, plus
// what the context itself reports it holds back; negative before any play.
extern "C" EMSCRIPTEN_KEEPALIVE double rs_audio_last_latency() { return platform::Audio::LastStartLatency(); }

// For the page and its tests: plays the WAV file at `path` (in the
// program's file system) as a one-shot, as a clip of the game would play.
// 1 when it sounds, 0 when the file is no clip (logged) or nothing sounds
// yet (the page has not been touched). The clip stays loaded: its samples
// are shared with the voice.
extern "C" EMSCRIPTEN_KEEPALIVE int rs_audio_play_wav(const char* path, float volume) {
  static platform::AudioClip clip;
  if (!path) return 0;
  clip = platform::AudioClip::LoadWav(path);
  return platform::Audio::Play(clip, volume) != 0 ? 1 : 0;
}
