#pragma once

#include <cstdint>
#include <expected>
#include <variant>

#include "sound/buffer/sample_buffer.hpp"
#include "sound/document/session.hpp"

namespace dsp {

using audio::AudioBuffer;
using audio::AudioError;

// Whole-buffer offline steps: what cannot run live on a track.
namespace step {

// Scales the largest magnitude to peak_db, held at or under 0 dBFS.
struct NormalizePeak {
    float peak_db = -1.0f;
    friend bool operator==(const NormalizePeak&, const NormalizePeak&) = default;
};

struct NormalizeLoudness {
    double lufs = -16.0;
    friend bool operator==(const NormalizeLoudness&, const NormalizeLoudness&) = default;
};

struct MatchLoudness {
    double lufs = -16.0;
    double true_peak_db = -1.0;
    friend bool operator==(const MatchLoudness&, const MatchLoudness&) = default;
};

// Fades over the whole buffer; shapes past the last are drawn as `SCurve`.
struct FadeIn {
    session::FadeShape shape = session::FadeShape::EqualPower;
    friend bool operator==(const FadeIn&, const FadeIn&) = default;
};

struct FadeOut {
    session::FadeShape shape = session::FadeShape::EqualPower;
    friend bool operator==(const FadeOut&, const FadeOut&) = default;
};

struct Reverse {
    friend bool operator==(const Reverse&, const Reverse&) = default;
};

// New length = percent of the old, same pitch; 10 to 1000 %.
struct Stretch {
    float percent = 100.0f;
    friend bool operator==(const Stretch&, const Stretch&) = default;
};

// Same length, shifted by up to 36 semitones either way.
struct Pitch {
    float semitones = 0.0f;
    friend bool operator==(const Pitch&, const Pitch&) = default;
};

// Faster and higher, or slower and lower, like tape; 5 to 2000 %.
struct Speed {
    float percent = 100.0f;
    friend bool operator==(const Speed&, const Speed&) = default;
};

// Quiet runs of at least max(min_ms, keep_ms) are cut down to keep_ms, half
// kept at each end, joined by an equal-power crossfade of up to 5 ms.
struct ShortenSilences {
    float threshold_db = -40.0f;
    float min_ms = 500.0f;
    float keep_ms = 200.0f;
    friend bool operator==(const ShortenSilences&, const ShortenSilences&) = default;
};

}  // namespace step

// The variant order is fixed: it is the step's number.
using ProcessStep = std::variant<step::NormalizePeak, step::NormalizeLoudness, step::MatchLoudness,
                                 step::FadeIn, step::FadeOut, step::Reverse, step::Stretch,
                                 step::Pitch, step::Speed, step::ShortenSilences>;

// Applies one step to the whole buffer in place; `Stretch`, `Speed` and
// `ShortenSilences` change its length. Range errors ("stretch out of
// range", "pitch out of range", "speed out of range") leave the buffer
// untouched; the stretch engine's and the converter's errors pass on. The
// loudness steps pass on measurement errors and fail with "too quiet to
// measure" for audio without a measurable loudness (silence, or less than
// 400 ms), so that nothing done is never reported as done. A buffer without
// channels passes every other step unchanged.
std::expected<void, AudioError> apply_step(AudioBuffer& buffer, const ProcessStep& step);

}  // namespace dsp
