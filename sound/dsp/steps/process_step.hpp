#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "sound/buffer/sample_buffer.hpp"
#include "sound/document/session.hpp"
#include "sound/dsp/loudness/normalize.hpp"
#include "sound/dsp/repair/noise_reduction.hpp"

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

// Spectral reduction against the learned noise profile.
struct ReduceNoise {
    NoiseReductionParams params{.reduction_db = 15.0f, .sensitivity = 1.5f, .smoothing = 0.5f};
    friend bool operator==(const ReduceNoise&, const ReduceNoise&) = default;
};

// Spectral reduction against a noise floor followed in the audio itself.
struct QuickNoiseCleanup {
    NoiseReductionParams params{.reduction_db = 12.0f, .sensitivity = 1.5f, .smoothing = 0.6f};
    friend bool operator==(const QuickNoiseCleanup&, const QuickNoiseCleanup&) = default;
};

// The followed-floor reduction above a cutoff, leaving lower bins alone.
struct RemoveHiss {
    NoiseReductionParams params{.reduction_db = 12.0f, .sensitivity = 2.0f, .smoothing = 0.5f};
    float cutoff_hz = 4000.0f;
    friend bool operator==(const RemoveHiss&, const RemoveHiss&) = default;
};

// Sensitivity 1 (fewest clicks found) to 10 (most).
struct RemoveClicks {
    float sensitivity = 5.0f;
    friend bool operator==(const RemoveClicks&, const RemoveClicks&) = default;
};

// Runs at or above `level` times the peak (held within 0.5..1) are rebuilt,
// then everything is lowered by |gain_db|.
struct RepairClipping {
    float level = 0.97f;
    float gain_db = -3.0f;
    friend bool operator==(const RepairClipping&, const RepairClipping&) = default;
};

}  // namespace step

// The variant order is fixed: it is the step's number.
using ProcessStep =
    std::variant<step::NormalizePeak, step::NormalizeLoudness, step::MatchLoudness, step::FadeIn,
                 step::FadeOut, step::Reverse, step::Stretch, step::Pitch, step::Speed,
                 step::ShortenSilences, step::ReduceNoise, step::QuickNoiseCleanup,
                 step::RemoveHiss, step::RemoveClicks, step::RepairClipping>;

// What a step that succeeded has to tell the user: nothing for most; for a
// loudness match that the ceiling held more than 0.1 LU under its target,
// the loudness reached and the ceiling.
struct StepOutcome {
    std::optional<CeilingHold> held;
};

// Applies one step to the whole buffer in place; `Stretch`, `Speed` and
// `ShortenSilences` change its length. Range errors ("stretch out of
// range", "pitch out of range", "speed out of range") leave the buffer
// untouched; the stretch engine's and the converter's errors pass on. The
// loudness steps pass on measurement errors and fail with "too quiet to
// measure" for audio without a measurable loudness (silence, or less than
// 400 ms), so that nothing done is never reported as done. `ReduceNoise`
// needs `profile` ("learn a noise profile first") and one that fits ("the
// noise profile does not fit"); the other steps ignore it. A buffer without
// channels passes every other step unchanged.
std::expected<StepOutcome, AudioError> apply_step(
    AudioBuffer& buffer, const ProcessStep& step,
    const std::shared_ptr<const NoiseProfile>& profile = {});

}  // namespace dsp
