#pragma once
// What the transport bar and its tools show, read from the editor each
// frame: a plain record, so the views are pure functions of it and their
// tests build it by hand.

#include <chrono>
#include <cstdint>
#include <optional>

#include "framework/core/app.hpp"

namespace sound_app::editor {
class Editor;
}

namespace sound_app::editor::view::transport {

// The player's live loudness, in LUFS; each absent until measured.
struct LiveLoudnessValues {
    std::optional<double> short_term{};
    std::optional<double> integrated{};
    friend bool operator==(const LiveLoudnessValues&, const LiveLoudnessValues&) = default;
};

struct TransportState {
    // The active document's rate and length in frames; 48000 Hz and 0
    // with nothing open.
    std::uint32_t rate = 48000;
    std::uint64_t length = 0;
    std::uint64_t playhead = 0;
    // From the engine; false without a player.
    bool playing = false;
    bool counting_in = false;
    // Present while a take is recorded: the time since the record command
    // (count-in included), 0 when that lies ahead.
    std::optional<std::chrono::seconds> recording_for{};
    // The input's levels while recording (linear).
    float input_left = 0.0f;
    float input_right = 0.0f;
    // The transport tools.
    bool loop_playback = false;
    bool metronome = false;
    std::uint16_t tempo = 120;
    std::uint8_t beats_per_bar = 4;
    bool punch = false;
    bool session = false;  // the active document is a multitrack session
    bool advanced = false;
    float output_left = 0.0f;
    float output_right = 0.0f;
    float held_peak = 0.0f;
    // Present exactly when the editor has a player.
    std::optional<LiveLoudnessValues> loudness{};

    bool recording() const { return recording_for.has_value(); }
};

// The state of the editor, its player, the preferences and the mode now.
TransportState transport_state(const Editor& editor, fw::App& app);

}  // namespace sound_app::editor::view::transport
