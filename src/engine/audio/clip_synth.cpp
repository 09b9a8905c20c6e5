// Synthesis of the game's effects: soft bells and ticks from a few sine partials under
// exponential envelopes, filtered noise for the confetti and the splash. Every clip starts and
// ends at silence (no clicks) and is normalised below full scale (no clipping).
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/audio/clip_library.h"

namespace engine {
namespace {
constexpr double kTwoPi = 6.283185307179586;

// Deterministic noise in [-1, 1]: the same clip on every machine.
struct Noise {
    uint32_t s;
    explicit Noise(uint32_t seed) : s(seed ? seed : 1) {}
    float Next() {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return static_cast<float>(s) / 2147483648.0f - 1.0f;
    }
    float Range(float lo, float hi) { return lo + (Next() * 0.5f + 0.5f) * (hi - lo); }
};

// Attack ramp (raised cosine) into an exponential decay.
double Env(double t, double attack, double tau) {
    if (t < 0) return 0;
    if (t < attack) return 0.5 - 0.5 * std::cos(3.141592653589793 * t / attack);
    return std::exp(-(t - attack) / tau);
}

class Builder {
public:
    Builder(int rate, double seconds)
        : rate_(rate), buf_(static_cast<size_t>(std::max(1.0, seconds * rate)), 0.0) {}
    size_t Size() const { return buf_.size(); }
    double T(size_t i) const { return static_cast<double>(i) / rate_; }
    double Dt() const { return 1.0 / rate_; }
    double& operator[](size_t i) { return buf_[i]; }

    // A struck tone: partials {ratio, gain, decay factor} over a base pitch that may glide
    // exponentially from f0 to f1 in `glide` seconds.
    struct Partial {
        double ratio, gain, decay;
    };
    void Strike(double start, double f0, double f1, double glide, double attack, double tau, double gain,
                std::initializer_list<Partial> partials) {
        const size_t np = partials.size();
        std::vector<double> phase(np, 0.0), decay(np), level(np, 1.0);
        double longest = 0;
        size_t k = 0;
        for (const Partial& p : partials) {
            decay[k++] = std::exp(-Dt() / (tau * p.decay));  // per-sample factor: no exp in the loop
            longest = std::max(longest, p.decay);
        }
        const bool steady = glide <= 0 || f1 == f0;
        std::vector<double> rs(np, 0.0), rc(np, 1.0), rotS(np), rotC(np);
        k = 0;
        for (const Partial& p : partials) {
            rotS[k] = std::sin(kTwoPi * f0 * p.ratio * Dt());
            rotC[k] = std::cos(kTwoPi * f0 * p.ratio * Dt());
            ++k;
        }
        // Past e^-14 of the slowest partial nothing is audible: stop there.
        const double audible = attack + 14 * tau * longest;
        const size_t from = static_cast<size_t>(std::ceil(std::max(0.0, start) * rate_));
        for (size_t i = from; i < buf_.size(); ++i) {
            double t = T(i) - start;
            if (t > audible) break;
            double f = f0;
            if (glide > 0 && f1 != f0) f = f0 * std::pow(f1 / f0, std::min(1.0, t / glide));
            const bool rising = t < attack;
            const double ramp = rising ? Env(t, attack, tau) : 1.0;
            double v = 0;
            k = 0;
            for (const Partial& p : partials) {
                double value;
                if (steady) {
                    // Fixed pitch: turn a unit phasor instead of calling sin per sample.
                    double s = rs[k] * rotC[k] + rc[k] * rotS[k];
                    rc[k] = rc[k] * rotC[k] - rs[k] * rotS[k];
                    rs[k] = s;
                    value = s;
                } else {
                    phase[k] += kTwoPi * f * p.ratio * Dt();
                    if (phase[k] > kTwoPi) phase[k] -= kTwoPi;  // small arguments keep sin fast and exact
                    value = std::sin(phase[k]);
                }
                if (!rising) level[k] *= decay[k];
                v += p.gain * value * ramp * level[k];
                ++k;
            }
            buf_[i] += gain * v;
        }
    }

    // A burst of one-pole filtered noise: lowpass at `lowCut` Hz then highpass above `highCut`.
    void NoiseBurst(Noise& n, double start, double attack, double tau, double gain, double lowCut, double highCut,
                    double length) {
        double lp = 0, hpPrev = 0, hp = 0;
        double aL = 1.0 - std::exp(-kTwoPi * lowCut * Dt());
        double aH = std::exp(-kTwoPi * highCut * Dt());
        size_t from = static_cast<size_t>(std::max(0.0, start * rate_));
        size_t to = std::min(buf_.size(), static_cast<size_t>((start + length) * rate_));
        for (size_t i = from; i < to; ++i) {
            double t = T(i) - start;
            lp += aL * (n.Next() - lp);
            hp = aH * (hp + lp - hpPrev);
            hpPrev = lp;
            // Shape also the burst's own end so a cut-off never clicks.
            double tail = std::min(1.0, (length - t) / 0.003);
            buf_[i] += gain * hp * Env(t, attack, tau) * std::max(0.0, tail);
        }
    }

    // Fade the head and tail to silence, then scale to the wanted peak.
    AudioClip Finish(const char* name, double peak, double fadeOut) {
        size_t fadeIn = static_cast<size_t>(0.001 * rate_);
        for (size_t i = 0; i < fadeIn && i < buf_.size(); ++i) buf_[i] *= static_cast<double>(i) / static_cast<double>(fadeIn);
        size_t fo = std::min(buf_.size(), static_cast<size_t>(fadeOut * rate_));
        for (size_t k = 0; k < fo; ++k) {
            double w = static_cast<double>(k) / static_cast<double>(fo);
            buf_[buf_.size() - 1 - k] *= 0.5 - 0.5 * std::cos(3.141592653589793 * w);
        }
        double m = 0;
        for (double v : buf_) m = std::max(m, std::fabs(v));
        std::vector<float> out(buf_.size());
        double s = m > 0 ? peak / m : 0;
        for (size_t i = 0; i < buf_.size(); ++i) out[i] = static_cast<float>(buf_[i] * s);
        return AudioClip(name, std::move(out), 1, rate_);
    }

private:
    int rate_;
    std::vector<double> buf_;
};

// A short woody click with a falling pitch: the UI's answer to a press.
AudioClip ButtonClick(int rate) {
    Builder b(rate, 0.07);
    b.Strike(0, 1400, 900, 0.03, 0.0015, 0.015, 1.0, {{1, 1, 1}, {2.76, 0.3, 0.4}});
    return b.Finish(clip_names::kButtonClick, 0.6, 0.01);
}

// A rising major arpeggio on a soft bell, settling into a held chord.
AudioClip CompleteLevel(int rate) {
    Builder b(rate, 1.15);
    const double notes[] = {523.25, 659.25, 783.99, 1046.5};
    for (int i = 0; i < 4; ++i)
        b.Strike(0.11 * i, notes[i], notes[i], 0, 0.005, i == 3 ? 0.45 : 0.32, i == 3 ? 1.0 : 0.8,
                 {{1, 1, 1}, {2, 0.35, 0.5}, {3, 0.12, 0.3}});
    // The pad swells in under the last note so the ending sounds full rather than thin.
    for (double f : {523.25, 659.25, 783.99})
        b.Strike(0.33, f, f, 0, 0.12, 0.35, 0.18, {{1, 1, 1}, {2, 0.15, 0.6}});
    return b.Finish(clip_names::kCompleteLevel, 0.85, 0.08);
}

// Two glassy high notes a fifth apart.
AudioClip Gem(int rate) {
    Builder b(rate, 0.28);
    b.Strike(0, 1318.5, 1318.5, 0, 0.002, 0.07, 0.8, {{1, 1, 1}, {2, 0.2, 0.5}});
    b.Strike(0.07, 1975.5, 1975.5, 0, 0.002, 0.08, 1.0, {{1, 1, 1}, {2, 0.2, 0.5}, {4.2, 0.05, 0.3}});
    return b.Finish(clip_names::kGem, 0.7, 0.03);
}

// A soft pop followed by a spray of tiny paper crackles.
AudioClip Confetti(int rate) {
    Builder b(rate, 0.32);
    Noise n(0xC0FF1u);
    b.NoiseBurst(n, 0, 0.002, 0.02, 1.0, 2500, 300, 0.08);
    for (int i = 0; i < 16; ++i) {
        double at = n.Range(0.02f, 0.27f);
        double fall = 1.0 - (at - 0.02) / 0.3;
        b.NoiseBurst(n, at, 0.0005, 0.0025, n.Range(0.3f, 0.8f) * fall, 9000, 2500, 0.012);
    }
    return b.Finish(clip_names::kConfetti, 0.6, 0.02);
}

// Ball landings: a marble tick whose pitch and weight grow with the ball.
AudioClip SmallBall(int rate) {
    Builder b(rate, 0.07);
    b.Strike(0, 2400, 2400, 0, 0.001, 0.010, 1.0, {{1, 1, 1}, {2.25, 0.35, 0.5}});
    return b.Finish(clip_names::kSmallBall, 0.5, 0.01);
}

AudioClip MediumBall(int rate) {
    Builder b(rate, 0.10);
    b.Strike(0, 1500, 1500, 0, 0.0015, 0.018, 1.0, {{1, 1, 1}, {2.33, 0.35, 0.5}});
    return b.Finish(clip_names::kMediumBall, 0.55, 0.015);
}

AudioClip BigBall(int rate) {
    Builder b(rate, 0.15);
    b.Strike(0, 700, 600, 0.05, 0.002, 0.035, 1.0, {{1, 1, 1}, {2.36, 0.3, 0.5}});
    b.Strike(0, 180, 150, 0.04, 0.003, 0.025, 0.6, {{1, 1, 1}});
    return b.Finish(clip_names::kBigBall, 0.6, 0.02);
}

// A bright upward sweep: balls being copied.
AudioClip Multiplier(int rate) {
    Builder b(rate, 0.20);
    Builder sweep(rate, 0.20);
    sweep.Strike(0, 520, 1560, 0.12, 0.004, 1e9, 1.0, {{1, 1, 1}, {3, 0.25, 1}});
    for (size_t i = 0; i < b.Size(); ++i) {
        double t = b.T(i);
        b[i] = sweep[i] * (t < 0.1 ? 1.0 : std::exp(-(t - 0.1) / 0.03));
    }
    return b.Finish(clip_names::kMultiplier, 0.4, 0.02);  // a held tone sounds louder than a tick at the same peak
}

// A water-drop plop with a little splash.
AudioClip BucketFill(int rate) {
    Builder b(rate, 0.26);
    Noise n(0xB0C4E7u);
    b.Strike(0, 250, 600, 0.04, 0.003, 0.06, 1.0, {{1, 1, 1}, {2, 0.15, 0.5}});
    b.NoiseBurst(n, 0.01, 0.003, 0.03, 0.5, 1800, 200, 0.2);
    return b.Finish(clip_names::kBucketFill, 0.6, 0.03);
}

} // namespace

const AudioClip* ClipLibrary::Find(std::string_view name) const {
    for (const AudioClip& c : clips_)
        if (c.Name() == name) return &c;
    return nullptr;
}

void ClipLibrary::Add(AudioClip clip) {
    for (AudioClip& c : clips_)
        if (c.Name() == clip.Name()) {
            c = std::move(clip);
            return;
        }
    clips_.push_back(std::move(clip));
}

ClipLibrary SynthesizeClips(int sampleRate) {
    int r = std::clamp(sampleRate, 8000, 192000);
    std::vector<AudioClip> v;
    v.push_back(ButtonClick(r));
    v.push_back(CompleteLevel(r));
    v.push_back(Gem(r));
    v.push_back(Confetti(r));
    v.push_back(SmallBall(r));
    v.push_back(MediumBall(r));
    v.push_back(BigBall(r));
    v.push_back(Multiplier(r));
    v.push_back(BucketFill(r));
    return ClipLibrary(std::move(v));
}

} // namespace engine
