/*
 * Applies one offline edit to a whole buffer: apply_step visits the step variant and hands the
 * settings to the function for that type. Some steps rewrite the samples where they are; stretch,
 * pitch and speed build a new buffer and put it in place only once it has succeeded. Those three
 * refuse settings out of range, while the peak target, click sensitivity and clipping level are
 * pulled into range instead. Every path ends in the same result type, in which only a loudness
 * match fills in something to tell.
 */
#include "sound/dsp/steps/process_step.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "sound/dsp/float_mode.hpp"
#include "sound/dsp/loudness/normalize.hpp"
#include "sound/dsp/processor.hpp"
#include "sound/dsp/repair/click_repair.hpp"
#include "sound/dsp/resample.hpp"
#include "sound/dsp/steps/shorten_silences.hpp"
#include "sound/dsp/stretch/stretch_buffer.hpp"
#include "sound/dsp/writable_channels.hpp"

namespace dsp {

namespace {

using Result = std::expected<StepOutcome, AudioError>;

// A step's own result that carries nothing to tell.
Result passed_on(std::expected<void, AudioError> result) {
    if (!result) {
        return std::unexpected(result.error());
    }
    // An empty outcome, so held stays unset.
    return {};
}

// The accepted ranges, as factors of the length or the rate.
constexpr double LEAST_STRETCH = 0.1;
constexpr double MOST_STRETCH = 10.0;
constexpr double LEAST_SPEED = 0.05;
constexpr double MOST_SPEED = 20.0;
constexpr float MOST_SEMITONES = 36.0f;

// Both limits count as inside.
bool within(double value, double least, double most) {
    return value >= least && value <= most;  // false for a value that is not a number
}

void scale(AudioBuffer& buffer, float factor) {
    for (std::size_t c = 0; c < buffer.channel_count(); ++c) {
        for (float& sample : buffer.channel_mut(c)) {
            sample *= factor;
        }
    }
}

// Shared by the two loudness steps, so that audio they could not measure is reported as an error
// and not as success.
Result too_quiet() {
    return std::unexpected(AudioError::invalid("too quiet to measure"));
}

// The largest magnitude, passing over samples that are not a number.
float peak_of(const AudioBuffer& buffer) {
    // Starting from 0 means that a buffer without samples, or with nothing but NaN, has peak 0.
    // Callers take that as nothing to do.
    float peak = 0.0f;
    for (const auto& channel : buffer.channels()) {
        for (const float sample : channel) {
            peak = std::fmax(peak, std::abs(sample));
        }
    }
    return peak;
}

Result normalize_peak(AudioBuffer& buffer, const step::NormalizePeak& step) {
    const float peak = peak_of(buffer);
    // Silence succeeds unchanged; going on would divide by zero.
    if (peak <= 0.0f) {
        return {};
    }
    // A target above 0 dB is held at 0, and NaN also counts as 0. With a peak of 0.5 and a target
    // of 0 dB, every sample is doubled.
    const float target_db = std::isnan(step.peak_db) ? 0.0f : std::min(step.peak_db, 0.0f);
    scale(buffer, db_to_gain(target_db) / peak);
    return {};
}

// Maps x in 0..1 to a gain that rises from 0 to 1. Halfway, at 0.5, the shapes give 0.5 for
// linear, about 0.71 for equal power, 0.875 for logarithmic, 0.125 for exponential and 0.5 for the
// S curve.
float fade_gain(session::FadeShape shape, float x) {
    using session::FadeShape;
    switch (shape) {
        case FadeShape::Linear:
            return x;
        case FadeShape::EqualPower:
            return std::sin(x * std::numbers::pi_v<float> / 2.0f);
        case FadeShape::Logarithmic:
            return 1.0f - (1.0f - x) * (1.0f - x) * (1.0f - x);
        case FadeShape::Exponential:
            return x * x * x;
        case FadeShape::SCurve:
        default:
            return 0.5f - 0.5f * std::cos(std::numbers::pi_v<float> * x);
    }
}

enum class FadeDirection { In, Out };

Result fade(AudioBuffer& buffer, session::FadeShape shape, FadeDirection direction) {
    const std::uint64_t frames = buffer.frames();
    const float length = frames == 0 ? 1.0f : static_cast<float>(frames);
    for (std::size_t c = 0; c < buffer.channel_count(); ++c) {
        const auto samples = buffer.channel_mut(c);
        for (std::uint64_t k = 0; k < frames; ++k) {
            // Gains are taken at frame centres, so fading in and out mirror each other: over 4
            // frames x runs 0.125, 0.375, 0.625, 0.875 going in, and the same values backwards
            // going out.
            const float progress = (static_cast<float>(k) + 0.5f) / length;
            const float x = direction == FadeDirection::In
                                ? std::min(1.0f, progress)
                                : std::min(1.0f, std::max(0.0f, 1.0f - progress));
            samples[k] *= fade_gain(shape, x);
        }
    }
    return {};
}

Result reverse(AudioBuffer& buffer) {
    for (std::size_t c = 0; c < buffer.channel_count(); ++c) {
        std::ranges::reverse(buffer.channel_mut(c));
    }
    return {};
}

// Assigns only on success, so a failed conversion leaves the caller's audio as it was.
Result replace_with(AudioBuffer& buffer, std::expected<AudioBuffer, AudioError> result) {
    if (!result) {
        return std::unexpected(result.error());
    }
    buffer = std::move(*result);
    return {};
}

std::uint64_t saturated_frames(double frames) {
    // The limit is 2 to the 64th. Casting a double that large to a 64-bit integer is undefined, so
    // it is caught first. Negative or NaN input must not reach the cast; the range check in
    // stretch rules both out.
    if (frames >= 18446744073709551616.0) {
        return std::numeric_limits<std::uint64_t>::max();
    }
    return static_cast<std::uint64_t>(frames);
}

Result stretch(AudioBuffer& buffer, const step::Stretch& step) {
    const double factor = static_cast<double>(step.percent) / 100.0;
    // Checked before the test for channels, so a bad percentage fails even on an empty buffer.
    if (!within(factor, LEAST_STRETCH, MOST_STRETCH)) {
        return std::unexpected(AudioError::invalid("stretch out of range"));
    }
    if (buffer.channel_count() == 0) {
        return {};
    }
    // At 150 percent, 48000 frames become 72000; the 0 passed below asks for no pitch shift.
    const std::uint64_t target =
        saturated_frames(std::round(factor * static_cast<double>(buffer.frames())));
    return replace_with(buffer, stretch_buffer(buffer, target, 0.0f));
}

Result pitch(AudioBuffer& buffer, const step::Pitch& step) {
    // Written as a negated comparison so that NaN is refused too.
    if (!(std::abs(step.semitones) <= MOST_SEMITONES)) {
        return std::unexpected(AudioError::invalid("pitch out of range"));
    }
    if (buffer.channel_count() == 0) {
        return {};
    }
    // Passing the buffer's own length as the target keeps the duration while the pitch moves.
    return replace_with(buffer, stretch_buffer(buffer, buffer.frames(), step.semitones));
}

Result speed(AudioBuffer& buffer, const step::Speed& step) {
    const double factor = static_cast<double>(step.percent) / 100.0;
    if (!within(factor, LEAST_SPEED, MOST_SPEED)) {
        return std::unexpected(AudioError::invalid("speed out of range"));
    }
    if (buffer.channel_count() == 0) {
        return {};
    }
    const std::uint32_t rate = buffer.sample_rate();
    // Double speed at 48000 Hz resamples to 24000, which halves the frames; labelled 48000 again,
    // they play in half the time, an octave up. The lower clamp matters at tiny rates: 8 Hz at
    // factor 20 rounds to 0, which resample refuses as a target.
    const double new_rate =
        std::clamp(std::round(static_cast<double>(rate) / factor), 1.0,
                   static_cast<double>(std::numeric_limits<std::uint32_t>::max()));
    auto resampled = resample(buffer, static_cast<std::uint32_t>(new_rate));
    if (!resampled) {
        return std::unexpected(resampled.error());
    }
    // Played at the old rate, the fewer (or more) frames run faster (or
    // slower) and higher (or lower).
    return replace_with(buffer, AudioBuffer::create(rate, std::move(*resampled).take_channels()));
}

Result normalize_loudness_step(AudioBuffer& buffer, const step::NormalizeLoudness& step) {
    const auto gain = normalize_loudness(buffer, step.lufs);
    if (!gain) {
        return std::unexpected(gain.error());
    }
    // Three outcomes: a measuring error was passed on above, a result without a gain becomes the
    // too quiet error, and the rest succeed.
    return *gain ? Result{} : too_quiet();
}

Result match_loudness_step(AudioBuffer& buffer, const step::MatchLoudness& step) {
    const auto matched = match_loudness_closely(buffer, step.lufs, step.true_peak_db);
    if (!matched) {
        return std::unexpected(matched.error());
    }
    // Must come before the hold is worked out, which needs an actual match.
    if (!*matched) {
        return too_quiet();
    }
    return StepOutcome{.held = ceiling_hold(*matched, step.true_peak_db)};
}

Result reduce_noise_step(AudioBuffer& buffer, const step::ReduceNoise& step,
                         const std::shared_ptr<const NoiseProfile>& profile) {
    // Both checks run before any sample changes, and the null check must come first because fits
    // is called through the pointer.
    if (!profile) {
        return std::unexpected(AudioError::invalid("learn a noise profile first"));
    }
    if (!profile->fits()) {
        return std::unexpected(AudioError::invalid("the noise profile does not fit"));
    }
    return passed_on(reduce_noise(buffer, step.params, 0.0f, fixed_noise(profile->magnitudes)));
}

// A higher sensitivity gives a lower k: 1 gives 13, 5 gives 9 and 10 gives 4.
Result remove_clicks_step(AudioBuffer& buffer, const step::RemoveClicks& step) {
    // fmax and fmin pass over a sensitivity that is not a number, as 1.
    const float k = 14.0f - std::fmin(10.0f, std::fmax(1.0f, step.sensitivity));
    (void)remove_clicks(writable_channels(buffer), k);
    return {};
}

Result repair_clipping_step(AudioBuffer& buffer, const step::RepairClipping& step) {
    const float peak = peak_of(buffer);
    if (peak <= 0.0f) {
        return {};
    }
    // The level is relative to the buffer's own peak: 0.97 with a peak of 0.8 sets the limit at
    // 0.776. A NaN level counts as 0.5.
    const float level = std::fmin(1.0f, std::fmax(0.5f, step.level));
    (void)repair_clipping(writable_channels(buffer), peak * level);
    // The sign is dropped, so -3 and 3 both lower by 3 dB. This happens after the repair and to
    // the whole buffer, whether or not a run was rebuilt.
    const float lowered = std::abs(step.gain_db);
    // Not a number lowers nothing rather than silencing.
    scale(buffer, std::isnan(lowered) ? 1.0f : db_to_gain(-lowered));
    return {};
}

// Joins the lambdas into one object whose call operators std::visit chooses from by step type. A
// step type added to the variant without a lambda here does not compile.
template <typename... F>
struct Overloaded : F... {
    using F::operator()...;
};

}  // namespace

std::expected<StepOutcome, AudioError> apply_step(
    AudioBuffer& buffer, const ProcessStep& step,
    const std::shared_ptr<const NoiseProfile>& profile) {
    // Has to be a named object, so that it lives until the step has finished; a temporary would
    // end at once.
    const SubnormalsFlushed flushed;
    return std::visit(
        Overloaded{
            [&](const step::NormalizePeak& s) { return normalize_peak(buffer, s); },
            [&](const step::NormalizeLoudness& s) { return normalize_loudness_step(buffer, s); },
            [&](const step::MatchLoudness& s) { return match_loudness_step(buffer, s); },
            [&](const step::FadeIn& s) { return fade(buffer, s.shape, FadeDirection::In); },
            [&](const step::FadeOut& s) { return fade(buffer, s.shape, FadeDirection::Out); },
            [&](const step::Reverse&) { return reverse(buffer); },
            [&](const step::Stretch& s) { return stretch(buffer, s); },
            [&](const step::Pitch& s) { return pitch(buffer, s); },
            [&](const step::Speed& s) { return speed(buffer, s); },
            [&](const step::ShortenSilences& s) {
                // Returns nothing itself, so the lambda supplies the empty result; std::visit
                // needs one return type from all of them.
                shorten_silences(buffer, s);
                return Result{};
            },
            [&](const step::ReduceNoise& s) { return reduce_noise_step(buffer, s, profile); },
            [&](const step::QuickNoiseCleanup& s) {
                return passed_on(adaptive_noise_reduction(buffer, s.params, 0.0f));
            },
            [&](const step::RemoveHiss& s) {
                return passed_on(adaptive_noise_reduction(buffer, s.params, s.cutoff_hz));
            },
            [&](const step::RemoveClicks& s) { return remove_clicks_step(buffer, s); },
            [&](const step::RepairClipping& s) { return repair_clipping_step(buffer, s); },
        },
        step);
}

}  // namespace dsp
