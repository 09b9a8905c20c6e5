// SDL2_mixer playback of our in-memory clips, and the backend factory with its silent fallback.
#include "engine/audio/sdl_audio_backend.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core/log.h"

namespace engine {
namespace {
// Plays clips through SDL_mixer, converting a clip to the device's format on first use and caching
// the result by clip id. Open starts the device and fills an Impl, whose destructor shuts it down
// again. Play gets a chunk from ChunkFor and a channel from FreeChannel, then notes the group in
// channelGroup, which StopGroup and PlayingCount scan. When Open fails, the factory hands out the
// recording backend instead.
constexpr int kInitialChannels = 32;
constexpr int kMaxChannels = 256;
// Soft because chunks still playing survive eviction, so the cache can grow past this number.
constexpr size_t kCacheSoftLimit = 128;
bool g_open = false;  // SDL_mixer has one output device per process
} // namespace

struct SdlAudioBackend::Impl {
    // The chunk points into bytes. Moving the struct leaves the heap block where it is, so that
    // pointer stays valid inside the map.
    struct Converted {
        std::unique_ptr<Uint8[]> bytes;
        Mix_Chunk* chunk = nullptr;
    };
    int rate = 0;
    Uint16 format = 0;
    int channels = 0;
    float master = 1;
    int nextChannel = 0;
    // Indexed by mixer channel and grown together with the channels. An entry outlives its sound,
    // so readers must also ask Mix_Playing.
    std::vector<uint32_t> channelGroup;
    std::unordered_map<uint64_t, Converted> cache;

    ~Impl() {
        // Order matters: channels halt before their chunks are freed, and chunks go before the
        // mixer closes. The sample buffers are released last, when the cache member is destroyed
        // after this body.
        Mix_HaltChannel(-1);
        for (auto& [id, c] : cache) Mix_FreeChunk(c.chunk);
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        g_open = false;
    }

    // The cache owns the returned chunk, so callers must not free it. A failed conversion is not
    // cached and is tried again on the next play.
    Mix_Chunk* ChunkFor(const AudioClip& clip) {
        auto it = cache.find(clip.Id());
        if (it != cache.end()) return it->second.chunk;
        // Evicting before the insertion matters: the new chunk is not playing yet and would be
        // dropped at once.
        if (cache.size() >= kCacheSoftLimit) Evict();

        SDL_AudioCVT cvt;
        if (SDL_BuildAudioCVT(&cvt, AUDIO_F32SYS, static_cast<Uint8>(clip.Channels()), clip.SampleRate(), format,
                              static_cast<Uint8>(channels), rate) < 0) {
            Log::Error("audio: cannot convert clip \"", clip.Name(), "\": ", SDL_GetError());
            return nullptr;
        }
        const size_t srcBytes = clip.Samples().size() * sizeof(float);
        cvt.len = static_cast<int>(srcBytes);
        Converted c;
        // SDL converts in place, so the buffer must hold the largest intermediate size: 1000 float
        // samples take 4000 bytes, and a len_mult of 4 makes that 16000.
        c.bytes.reset(new Uint8[srcBytes * static_cast<size_t>(std::max(1, cvt.len_mult))]);
        std::memcpy(c.bytes.get(), clip.Samples().data(), srcBytes);
        cvt.buf = c.bytes.get();
        if (cvt.needed && SDL_ConvertAudio(&cvt) < 0) {
            Log::Error("audio: cannot convert clip \"", clip.Name(), "\": ", SDL_GetError());
            return nullptr;
        }
        // SDL_ConvertAudio is what sets len_cvt, so without a conversion the source length
        // applies.
        const Uint32 len = static_cast<Uint32>(cvt.needed ? cvt.len_cvt : cvt.len);
        // QuickLoad keeps our buffer (the chunk does not own it), so the entry frees it after the chunk.
        c.chunk = Mix_QuickLoad_RAW(c.bytes.get(), len);
        if (!c.chunk) {
            Log::Error("audio: cannot load clip \"", clip.Name(), "\": ", Mix_GetError());
            return nullptr;
        }
        Mix_Chunk* chunk = c.chunk;
        cache.emplace(clip.Id(), std::move(c));
        return chunk;
    }

    // Clips come and go with stages; drop converted data nobody is playing.
    void Evict() {
        std::unordered_set<Mix_Chunk*> inUse;
        const int n = Mix_AllocateChannels(-1);
        // Mix_GetChunk can still return the last chunk of a finished channel, hence the test for
        // playing first.
        for (int i = 0; i < n; ++i)
            if (Mix_Playing(i)) inUse.insert(Mix_GetChunk(i));
        for (auto it = cache.begin(); it != cache.end();) {
            if (inUse.count(it->second.chunk)) {
                ++it;
                continue;
            }
            Mix_FreeChunk(it->second.chunk);
            it = cache.erase(it);
        }
    }

    // Searches round-robin from the channel after the last one handed out. With all 32 busy it
    // grows to 64, returns channel 32 and starts the next search at 33; with 256 busy it returns
    // -1.
    int FreeChannel() {
        int n = Mix_AllocateChannels(-1);
        for (int k = 0; k < n; ++k) {
            int i = (nextChannel + k) % n;
            if (!Mix_Playing(i)) {
                nextChannel = (i + 1) % n;
                return i;
            }
        }
        if (n >= kMaxChannels) return -1;
        int grown = std::min(kMaxChannels, n * 2);
        Mix_AllocateChannels(grown);
        // Play and the group scans index this by channel, so it must grow along with the mixer.
        channelGroup.resize(static_cast<size_t>(grown), 0);
        nextChannel = n + 1;
        return n;
    }
};

std::unique_ptr<SdlAudioBackend> SdlAudioBackend::Open(std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return std::unique_ptr<SdlAudioBackend>();
    };
    if (g_open) return fail("a sound device is open already");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return fail(std::string("SDL audio: ") + SDL_GetError());
    if (Mix_OpenAudio(48000, AUDIO_S16SYS, 2, 512) != 0) {
        std::string why = Mix_GetError();
        // No Impl exists yet to undo the init in its destructor, so it is undone here.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return fail(why);
    }
    g_open = true;
    auto impl = std::make_unique<Impl>();
    int ch = 0;
    // The device may not match what was requested; conversions must target what it really opened
    // with.
    Mix_QuerySpec(&impl->rate, &impl->format, &ch);
    impl->channels = ch;
    Mix_AllocateChannels(kInitialChannels);
    impl->channelGroup.assign(kInitialChannels, 0);
    Log::Info("audio: ", SDL_GetCurrentAudioDriver() ? SDL_GetCurrentAudioDriver() : "?", " device, ", impl->rate,
              " Hz, ", ch, " channels");
    return std::unique_ptr<SdlAudioBackend>(new SdlAudioBackend(std::move(impl)));
}

SdlAudioBackend::SdlAudioBackend(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
SdlAudioBackend::~SdlAudioBackend() = default;

VoiceId SdlAudioBackend::Play(const AudioClip& clip, float volume, uint32_t group, double /*now*/) {
    if (clip.Empty()) return 0;
    Mix_Chunk* chunk = impl_->ChunkFor(clip);
    if (!chunk) return 0;
    int ch = impl_->FreeChannel();
    if (ch < 0) return 0;  // hundreds of overlapping effects: one more is not missed
    // Volume first: the channel is idle, so the mixer thread cannot play it at the old level.
    Mix_Volume(ch, static_cast<int>(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME + 0.5f));
    if (Mix_PlayChannel(ch, chunk, 0) < 0) {
        Log::Debug("audio: cannot play \"", clip.Name(), "\": ", Mix_GetError());
        return 0;
    }
    impl_->channelGroup[static_cast<size_t>(ch)] = group;
    // Channel 0 gives id 1, which keeps 0 free to mean failure. Ids repeat when a channel is
    // reused.
    return static_cast<VoiceId>(ch) + 1;
}

void SdlAudioBackend::StopGroup(uint32_t group) {
    for (size_t i = 0; i < impl_->channelGroup.size(); ++i)
        if (impl_->channelGroup[i] == group && Mix_Playing(static_cast<int>(i))) Mix_HaltChannel(static_cast<int>(i));
}

int SdlAudioBackend::PlayingCount(uint32_t group, double /*now*/) const {
    int n = 0;
    for (size_t i = 0; i < impl_->channelGroup.size(); ++i)
        if ((group == 0 || impl_->channelGroup[i] == group) && Mix_Playing(static_cast<int>(i))) ++n;
    return n;
}

void SdlAudioBackend::SetMasterVolume(float volume) {
    // The exact value is kept because the mixer stores whole steps: 0.3 is sent as 38 of 128, yet
    // MasterVolume still returns 0.3.
    impl_->master = std::clamp(volume, 0.0f, 1.0f);
    Mix_MasterVolume(static_cast<int>(impl_->master * MIX_MAX_VOLUME + 0.5f));
}

float SdlAudioBackend::MasterVolume() const { return impl_->master; }
int SdlAudioBackend::DeviceRate() const { return impl_->rate; }
int SdlAudioBackend::DeviceChannels() const { return impl_->channels; }
size_t SdlAudioBackend::CachedClipCount() const { return impl_->cache.size(); }
int SdlAudioBackend::MixerChannels() const { return Mix_AllocateChannels(-1); }

std::unique_ptr<AudioBackend> CreateAudioBackend(bool preferNull) {
    if (preferNull) return std::make_unique<NullAudioBackend>();
    std::string why;
    // Open fills in the reason only on failure, which is the one path that logs it.
    if (auto sdl = SdlAudioBackend::Open(&why)) return sdl;
    Log::Warning("audio: no sound device (", why, "); sounds are muted");
    return std::make_unique<NullAudioBackend>();
}

} // namespace engine
