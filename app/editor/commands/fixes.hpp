#pragma once
// Repair commands over the editor core: the noise print learned from a
// selection, and a session's master matched to a loudness target.

#include <cstddef>
#include <string>

#include "app/editor/core/edit_jobs.hpp"
#include "app/editor/core/editor.hpp"

namespace sound_app::editor::commands {

// Learns the active file's noise print from the selection on the UI thread
// and keeps it on the document (replacing the old one only on success). A
// session, or no document, does nothing.
void learn_noise(Editor& editor, EditorContext& cx);

// The spectral tool `op` on the area drawn in the active file's spectrum,
// as a background edit job under `label` (the tool's button text), with
// 18 dB of reduction where the tool lowers the sound. A session does
// nothing.
inline constexpr float SPECTRAL_FIX_STRENGTH_DB = 18.0f;
void start_spectral_fix(Editor& editor, EditorContext& cx, jobs::SpectralOp op, std::string label);

// The "Find a noise" button: selects the next short noise that stands
// out, as a box on the spectrum. The file is searched in the background
// once per generation (the spectrum shown first); later clicks walk the
// kept list.
void find_next_noise(Editor& editor, EditorContext& cx);

// Matches the whole active file to the loudness target (`loudness_target`
// indexes the five targets) as a background edit job "Match loudness"; the
// selection becomes a cursor at its start first.
void match_loudness_fix(Editor& editor, EditorContext& cx, std::size_t loudness_target);

// Moves the active session's master by the distance from its measured
// loudness to the target (`loudness_target` indexes the five targets) and
// puts one limiter at the target's ceiling less 0.3 dB on the master, as
// one step. Nothing happens unless the session's loudness was measured at
// its current generation.
void match_session_loudness(Editor& editor, EditorContext& cx, std::size_t loudness_target);

}  // namespace sound_app::editor::commands
