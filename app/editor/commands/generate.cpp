/*
 * Builds a clip of samples from a request and puts it into the active file at the selection. The
 * last function takes the rate and channel count from that file, has the whole clip made, and only
 * then starts the edit, so a failed generation adds no undo step. Tones and phone keys are
 * computed once and copied to each channel, while noise is drawn separately for each. Samples are
 * shaped around -1 to 1 and then scaled by one linear amplitude. Length checks come before sample
 * allocation, and their errors travel up unchanged to be shown as a toast.
 */
#include "app/editor/commands/generate.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <string_view>

#include "app/editor/commands/document_texts.hpp"
#include "app/editor/commands/frame.hpp"
#include "app/editor/core/file_edits.hpp"
#include "base/utf8.hpp"
#include "sound/document/validate.hpp"

namespace sound_app::editor::commands {
namespace {

using audio::AudioBuffer;
using audio::AudioError;

// A level at or below this gives exact zeros instead of a very faint signal.
constexpr float SILENCE_FLOOR_DB = -144;
// Must not be zero: the shifts and xors in NoiseSource would then give zero forever.
constexpr std::uint32_t NOISE_SEED = 0x5EED;
constexpr double KEY_TONE_SECONDS = 0.12;
constexpr double KEY_PAUSE_SECONDS = 0.08;
constexpr float KEY_RAMP_SECONDS = 0.005F;
constexpr std::size_t MOST_DIGITS = 200;
// Row and column positions here index ROW_HZ and COLUMN_HZ, so the three tables must keep the same
// order. For example '5' is row 1, column 1, which gives 770 Hz and 1336 Hz.
constexpr std::array<std::string_view, 4> KEYPAD_ROWS{"123A", "456B", "789C", "*0#D"};
constexpr std::array<double, 4> ROW_HZ{697, 770, 852, 941};
constexpr std::array<double, 4> COLUMN_HZ{1209, 1336, 1477, 1633};

// Rounded half away from zero, held within 0 and the largest u64.
std::uint64_t frames_of(double frames) {
    const double rounded = std::round(frames);
    // Written as a negation so that NaN, which fails every comparison, also gives 0.
    if (!(rounded > 0)) {
        return 0;
    }
    // This is 2 to the 64th, the first double past the u64 range. Casting it or anything larger
    // would be undefined behaviour, so the result is capped first.
    if (rounded >= 18446744073709551616.0) {
        return std::numeric_limits<std::uint64_t>::max();
    }
    return static_cast<std::uint64_t>(rounded);
}

// Turns decibels into a linear factor: -12 dB gives 10 to the power -0.6, about 0.25, and 0 dB or
// more gives 1. A NaN level fails the comparison and becomes silence.
float amplitude_of(float level_db) {
    const float level = std::min(level_db, 0.0F);
    return level > SILENCE_FLOOR_DB ? std::pow(10.0F, level / 20.0F) : 0.0F;
}

// The clip is allocated whole before the edit, so a request the editor
// could not hold is refused before a sample is allocated.
std::expected<void, AudioError> check_size(std::uint64_t frames, std::size_t channels) {
    // Dividing the limit avoids the overflow that frames times channels could cause. It needs at
    // least one channel, which generate_clip ensures.
    const std::uint64_t most = session::DecodeLimits::STANDARD.max_samples / channels;
    if (frames > most) {
        return std::unexpected(AudioError::limit("generated clip too long"));
    }
    return {};
}

std::expected<std::uint64_t, AudioError> frames_for(float seconds, std::uint32_t rate,
                                                    std::size_t channels) {
    // The range test is negated so that a NaN duration is refused as well.
    if (!(seconds >= 0 && seconds <= LONGEST_GENERATE_SECONDS)) {
        return std::unexpected(AudioError::invalid("duration out of range"));
    }
    // Multiplied as double, because a float cannot hold every whole number above 16777216, a count
    // that long clips pass. 5 s at 44100 Hz gives 220500 frames.
    const std::uint64_t frames = frames_of(static_cast<double>(rate) * seconds);
    VANTRO_TRY(check_size(frames, channels));
    return frames;
}

// Every channel a copy of the one made.
std::expected<AudioBuffer, AudioError> spread(std::uint32_t rate, std::size_t channels,
                                              std::vector<float> one) {
    // Makes one copy fewer than needed and moves the original in as the last channel. With zero
    // channels the subtraction would wrap round to a huge count.
    AudioBuffer::Channels all(channels - 1, one);
    all.push_back(std::move(one));
    return AudioBuffer::create(rate, std::move(all));
}

std::vector<float> tone(Waveform wave, double frequency, std::uint32_t rate, std::uint64_t frames,
                        float amplitude) {
    // Held between 1 Hz and half the sample rate, above which a tone would fold back to a lower
    // pitch.
    const double hz = std::min(std::max(frequency, 1.0), rate / 2.0);
    const double step = hz / rate;
    std::vector<float> samples(frames);
    // The position within one cycle, from 0 up to 1. At 440 Hz and 44100 Hz it grows by about
    // 0.00998 a sample, so a cycle lasts about 100 samples.
    double phase = 0;
    for (float& sample : samples) {
        double value = 0;
        switch (wave) {
            case Waveform::Smooth:
                value = std::sin(2 * std::numbers::pi * phase);
                break;
            case Waveform::Square:
                value = phase < 0.5 ? 1 : -1;
                break;
            case Waveform::Sawtooth:
                value = 2 * phase - 1;
                break;
            case Waveform::Triangle:
                // Runs from -1 at phase 0 through 0 at 0.25 to 1 at 0.5, then back down.
                value = 1 - 4 * std::abs(phase - 0.5);
                break;
        }
        sample = static_cast<float>(value) * amplitude;
        phase += step;
        // Keeping only the fraction stops the phase from growing, which would cost precision over
        // a long tone.
        phase -= std::floor(phase);
    }
    return samples;
}

// A 32-bit xorshift generator. Its state carries on from call to call, and a state that starts
// nonzero never reaches zero.
struct NoiseSource {
    std::uint32_t state = NOISE_SEED;
    float next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        // Scales the state to 0 to 1 and then to -1 to 1: a state of 0x80000000 gives 0.5 and then
        // 0.
        return static_cast<float>(state) * 0x1p-32F * 2.0F - 1.0F;
    }
};

// Paul Kellet's refined pink filter.
struct PinkFilter {
    std::array<float, 7> b{};
    float operator()(float w) {
        b[0] = 0.99886F * b[0] + 0.0555179F * w;
        b[1] = 0.99332F * b[1] + 0.0750759F * w;
        b[2] = 0.96900F * b[2] + 0.1538520F * w;
        b[3] = 0.86650F * b[3] + 0.3104856F * w;
        b[4] = 0.55F * b[4] + 0.5329522F * w;
        b[5] = -0.7616F * b[5] - 0.0168980F * w;
        const float v = (b[0] + b[1] + b[2] + b[3] + b[4] + b[5] + b[6] + 0.5362F * w) * 0.11F;
        // Stored after the sum, so each output uses the share of the previous input, not of the
        // current one.
        b[6] = 0.115926F * w;
        return v;
    }
};

// A running sum of the input that leaks back towards zero by the factor 0.998. The output can
// reach about 3.49, so it relies on the clamp in fill_noise.
struct BrownFilter {
    float b = 0;
    float operator()(float w) {
        b = std::clamp(b + 0.02F * w, -1.0F, 1.0F) * 0.998F;
        return 3.5F * b;
    }
};

// The filter comes by value, so each channel starts from cleared filter memory, while the source
// comes by reference and continues its sequence. Clamping before scaling keeps every peak within
// the amplitude.
template <class Filter>
void fill_noise(std::span<float> channel, NoiseSource& source, Filter filter, float amplitude) {
    for (float& sample : channel) {
        sample = std::clamp(filter(source.next()), -1.0F, 1.0F) * amplitude;
    }
}

// One source for the whole clip, channel after channel, so the channels
// differ and a run repeats exactly.
AudioBuffer::Channels noise(NoiseColour colour, std::size_t channels, std::uint64_t frames,
                            float amplitude) {
    AudioBuffer::Channels all(channels, std::vector<float>(frames));
    NoiseSource source;
    for (auto& channel : all) {
        switch (colour) {
            case NoiseColour::White:
                fill_noise(channel, source, [](float w) { return w; }, amplitude);
                break;
            case NoiseColour::Pink:
                fill_noise(channel, source, PinkFilter{}, amplitude);
                break;
            case NoiseColour::Brown:
                fill_noise(channel, source, BrownFilter{}, amplitude);
                break;
        }
    }
    return all;
}

struct Key {
    double row_hz;
    double column_hz;
};

// Lower-case letters match their capitals. Anything not on the keypad, such as a space or dash,
// gives none and is skipped by phone_tones.
std::optional<Key> key_of(char typed) {
    const char key = typed >= 'a' && typed <= 'z' ? static_cast<char>(typed - 'a' + 'A') : typed;
    for (std::size_t r = 0; r < KEYPAD_ROWS.size(); ++r) {
        if (const auto k = KEYPAD_ROWS[r].find(key); k != std::string_view::npos) {
            return Key{ROW_HZ[r], COLUMN_HZ[k]};
        }
    }
    return std::nullopt;
}

std::expected<std::vector<float>, AudioError> phone_tones(std::string_view digits,
                                                          std::uint32_t rate, std::size_t channels,
                                                          float amplitude) {
    // The cut comes before other characters are dropped, so spaces and dashes use up part of the
    // 200.
    const std::string_view used = base::utf8::first_chars(digits, MOST_DIGITS);
    // At 44100 Hz a key takes 5292 frames of tone and 3528 of pause, 8820 in all or 0.2 s.
    const std::uint64_t tone_frames = frames_of(KEY_TONE_SECONDS * rate);
    const std::uint64_t pause_frames = frames_of(KEY_PAUSE_SECONDS * rate);
    const float ramp = KEY_RAMP_SECONDS * static_cast<float>(rate);
    // Two sines are added and can together reach 2, so each gets half the amplitude.
    const float dial = amplitude * 0.5F;
    std::vector<Key> keys;
    for (const char typed : used) {
        if (auto key = key_of(typed)) {
            keys.push_back(*key);
        }
    }
    VANTRO_TRY(check_size(keys.size() * (tone_frames + pause_frames), channels));
    std::vector<float> samples;
    samples.reserve(keys.size() * (tone_frames + pause_frames));
    for (const Key& key : keys) {
        for (std::uint64_t i = 0; i < tone_frames; ++i) {
            const double t = static_cast<double>(i) / rate;
            // The distance to the nearer end of the tone. It fades the first and last 5 ms, since
            // a sudden start or stop would click.
            const float edge = static_cast<float>(std::min(i, tone_frames - i));
            const float envelope = std::min(edge / ramp, 1.0F);
            const double value = std::sin(2 * std::numbers::pi * key.row_hz * t) +
                                 std::sin(2 * std::numbers::pi * key.column_hz * t);
            samples.push_back(static_cast<float>(value) * dial * envelope);
        }
        samples.insert(samples.end(), pause_frames, 0.0F);
    }
    return samples;
}

}  // namespace

std::expected<AudioBuffer, AudioError> generate_clip(const GenerateRequest& request,
                                                     std::uint32_t sample_rate,
                                                     std::size_t channels) {
    // Zero channels would break the division in check_size and the subtraction in spread.
    channels = std::max<std::size_t>(channels, 1);
    const float amplitude = amplitude_of(request.level_db);
    // Handled first because the length follows from the keys, so the duration is neither read nor
    // checked.
    if (request.kind == GenerateKind::PhoneTones) {
        auto one = VANTRO_TRY(phone_tones(request.digits, sample_rate, channels, amplitude));
        return spread(sample_rate, channels, std::move(one));
    }
    const std::uint64_t frames = VANTRO_TRY(frames_for(request.seconds, sample_rate, channels));
    switch (request.kind) {
        case GenerateKind::Tone:
            return spread(sample_rate, channels,
                          tone(request.wave, request.frequency_hz, sample_rate, frames, amplitude));
        case GenerateKind::Noise:
            return AudioBuffer::create(sample_rate,
                                       noise(request.colour, channels, frames, amplitude));
        // Silence leaves the switch for the return below. Phone tones have already returned and
        // are listed only to complete the cases.
        case GenerateKind::Silence:
        case GenerateKind::PhoneTones:
            break;
    }
    return AudioBuffer::silent(sample_rate, channels, frames);
}

void finish_generate(Editor& editor, EditorContext& cx, const GenerateRequest& request) {
    const OpenDocument* document = editor.active_document();
    if (document == nullptr || document->history.audio_file() == nullptr) {
        return;
    }
    const audio::AudioBuffer& audio = document->history.audio_file()->audio->buffer();
    auto clip = generate_clip(request, audio.sample_rate(), audio.channel_count());
    if (!clip) {
        // A clip over the size limit gets a text in the current language; other errors show their
        // own message.
        const bool too_long = clip.error().kind() == AudioError::Kind::Limit;
        show_sticky_toast(*editor.services.toasts,
                          too_long
                              ? std::string(DocumentCommandTexts::current().too_long_to_generate)
                              : clip.error().fmt());
        return;
    }
    (void)edit_active_file(
        editor, cx, DocumentCommandTexts::current().generate,
        [&clip](session::document::File& file, const Selection& selection) -> EditOutcome {
            // Both ends are held within the copied file, and the end never falls before the start.
            // With 1000 frames, a selection of 1200 to 1500 becomes 1000 to 1000, so the clip goes
            // at the end. The clip is borrowed by reference, so this edit has to run before
            // finish_generate returns.
            const std::uint64_t length = audio_edits::File::frames(file);
            const std::uint64_t start = std::min(selection.start, length);
            const std::uint64_t end = std::clamp(selection.end, start, length);
            return audio_edits::File::insert_or_mix(file, start, end, *clip,
                                                    audio_edits::PasteMode::Insert);
        },
        [](Editor&, EditorContext& inner) { Editor::notify_guide(inner.app(), "generate"); });
}

}  // namespace sound_app::editor::commands
