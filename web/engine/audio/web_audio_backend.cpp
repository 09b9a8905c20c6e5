// Sound in the browser: Web Audio. Each clip becomes an AudioBuffer once (cached by clip id),
// each play a buffer source through the group's and the master's gain. The page resumes the
// audio context on the first tap (browsers start it suspended); sounds before that are silent.
// Which voices still sound is counted here from the clips' durations, as the null backend does.
#include <emscripten.h>

#include <algorithm>
#include <vector>

#include "engine/audio/audio_backend.h"
#include "engine/core/log.h"

namespace engine {
namespace {

// Plays clips through Web Audio and keeps a second, C++ record of each voice's end time. The
// JavaScript functions share one state object on Module, which WebAudioOpen must create before the
// others run; the backend's factory sees to that order. Play starts a source in the page and notes
// when it will end, and counting reads those notes alone, without asking the page.
EM_JS(int, WebAudioOpen, (), {
    const Ctx = window.AudioContext || window.webkitAudioContext;
    if (!Ctx) return 0;
    const a = Module.ballmazeAudio || (Module.ballmazeAudio = {});
    if (!a.ctx) {
        // Made once and kept on Module, so opening again reuses the context, the gains and the
        // cached buffers.
        a.ctx = new Ctx();
        a.master = a.ctx.createGain();
        a.master.connect(a.ctx.destination);
        a.buffers = new Map();
        a.voices = new Map();
    }
    return 1;
});

// The samples are read only on a clip id's first play; later plays use the cached buffer, so an id
// must keep standing for the same sound.
EM_JS(void, WebAudioPlay, (double clip, const float* samples, int frames, int channels, int rate, float volume,
                           int group), {
    const a = Module.ballmazeAudio;
    let buf = a.buffers.get(clip);
    if (!buf) {
        buf = a.ctx.createBuffer(channels, frames, rate);
        // The pointer is a byte address, and shifting by 2 makes it an index into the heap's
        // 4-byte floats. This is a view, not a copy, so it is used only within this call.
        const all = HEAPF32.subarray(samples >> 2, (samples >> 2) + frames * channels);
        for (let c = 0; c < channels; ++c) {
            const d = buf.getChannelData(c);
            // Splits interleaved samples by channel: in stereo, frame 3 of channel 1 is all[7].
            for (let i = 0; i < frames; ++i) d[i] = all[i * channels + c];
        }
        a.buffers.set(clip, buf);
    }
    const src = a.ctx.createBufferSource();
    src.buffer = buf;
    const gain = a.ctx.createGain();
    gain.gain.value = volume;
    src.connect(gain);
    gain.connect(a.master);
    let set = a.voices.get(group);
    if (!set) a.voices.set(group, set = new Set());
    set.add(src);
    src.onended = () => set.delete(src);
    src.start();
});

EM_JS(void, WebAudioStop, (int group), {
    const set = Module.ballmazeAudio.voices.get(group);
    if (set) {
        // Each stop leads to an onended call later, whose delete finds the set already cleared and
        // does nothing.
        for (const s of set) s.stop();
        set.clear();
    }
});

EM_JS(void, WebAudioMaster, (float volume), { Module.ballmazeAudio.master.gain.value = volume; });


class WebAudioBackend final : public AudioBackend {
public:
    // Null when the browser has no Web Audio. The constructor is private, so make_unique could not
    // reach it.
    static std::unique_ptr<WebAudioBackend> Open() {
        const int ok = WebAudioOpen();
        if (!ok) return nullptr;
        return std::unique_ptr<WebAudioBackend>(new WebAudioBackend());
    }

    VoiceId Play(const AudioClip& clip, float volume, uint32_t group, double now) override {
        // Voice ids start at 1, which leaves 0 to mean that nothing was played.
        if (clip.Empty()) return 0;
        // Finished voices are swept out only once the list passes 256; those still sounding stay,
        // however many there are.
        if (voices_.size() > 256)
            voices_.erase(std::remove_if(voices_.begin(), voices_.end(),
                                         [&](const Voice& v) { return v.stopped || v.end <= now; }),
                          voices_.end());
        const VoiceId id = nextVoice_++;
        WebAudioPlay(static_cast<double>(clip.Id()), clip.Samples().data(), static_cast<int>(clip.FrameCount()),
                     clip.Channels(), clip.SampleRate(), volume, static_cast<int>(group));
        // A 2 s clip started at 10 ends at 12 and no longer counts at exactly 12.
        voices_.push_back({id, group, now + clip.Duration(), false});
        return id;
    }

    void StopGroup(uint32_t group) override {
        WebAudioStop(static_cast<int>(group));
        for (Voice& v : voices_)
            if (v.group == group) v.stopped = true;
    }

    // Group 0 counts the voices of every group.
    int PlayingCount(uint32_t group, double now) const override {
        return static_cast<int>(std::count_if(voices_.begin(), voices_.end(), [&](const Voice& v) {
            return !v.stopped && v.end > now && (group == 0 || v.group == group);
        }));
    }

    void SetMasterVolume(float volume) override {
        // Keeps the clamped value, so setting 1.5 reads back as 1.
        master_ = std::clamp(volume, 0.0f, 1.0f);
        WebAudioMaster(master_);
    }
    float MasterVolume() const override { return master_; }
    const char* Name() const override { return "webaudio"; }

private:
    WebAudioBackend() = default;
    struct Voice {
        VoiceId id;
        uint32_t group;
        double end;
        bool stopped;
    };
    std::vector<Voice> voices_;
    VoiceId nextVoice_ = 1;
    float master_ = 1;
};

} // namespace

// Falls back to the null backend, so the caller gets a usable object either way.
std::unique_ptr<AudioBackend> CreateAudioBackend(bool preferNull) {
    if (preferNull) return std::make_unique<NullAudioBackend>();
    if (auto web = WebAudioBackend::Open()) return web;
    Log::Warning("audio: the browser has no Web Audio; sounds are muted");
    return std::make_unique<NullAudioBackend>();
}

} // namespace engine
