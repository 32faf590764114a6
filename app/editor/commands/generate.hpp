#pragma once
// Generate: a test tone, noise, silence or telephone key tones made at the
// active file's rate and channel count and put in at the selection, which
// it replaces, or at the cursor, as one undo step "Generate".

#include <cstdint>
#include <expected>
#include <string>

#include "app/editor/core/editor.hpp"
#include "sound/buffer/sample_buffer.hpp"

namespace sound_app::editor::commands {

enum class GenerateKind : std::uint8_t { Tone, Noise, Silence, PhoneTones };
enum class Waveform : std::uint8_t { Smooth, Square, Sawtooth, Triangle };
enum class NoiseColour : std::uint8_t { White, Pink, Brown };

struct GenerateRequest {
    GenerateKind kind = GenerateKind::Tone;
    Waveform wave = Waveform::Smooth;
    NoiseColour colour = NoiseColour::White;
    float frequency_hz = 440;
    float level_db = -12;  // above 0 dB acts as 0 dB
    float seconds = 5;     // not read for phone tones
    std::string digits;    // the keys of phone tones; the first 200 count
};

// The longest duration a request may ask for.
inline constexpr float LONGEST_GENERATE_SECONDS = 86400;

// The clip for `request` at `sample_rate` with `channels` (at least one)
// channels. A duration outside 0 to 86400 s fails with "duration out of
// range"; a clip of more samples than the editor decodes into memory fails
// with a limit error before anything is allocated.
std::expected<audio::AudioBuffer, audio::AudioError> generate_clip(const GenerateRequest& request,
                                                                   std::uint32_t sample_rate,
                                                                   std::size_t channels);

// The Generate sheet's confirm: the clip into the active single file; a
// session or no document does nothing. A failed generation is a sticky
// toast and changes nothing.
void finish_generate(Editor& editor, EditorContext& cx, const GenerateRequest& request);

}  // namespace sound_app::editor::commands
