#pragma once
// A processing chain run over the selected frames of a single file (the
// whole file when nothing is selected), with the markers following every
// change of length. It works only on the file state it is given and may run
// on any thread.

#include <atomic>
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "app/editor/core/effect_chain.hpp"
#include "app/editor/core/selection.hpp"
#include "sound/document/document.hpp"
#include "sound/dsp/repair/noise_reduction.hpp"

namespace sound_app::editor::audio_edits {

using sound_app::editor::ChainStep;
using sound_app::editor::Selection;

// The markers after frames start..end were replaced by `inserted` frames:
// later markers move by the change of length, a point marker strictly
// inside a replaced range goes, a marker overlapping it is cut or stretched.
void shift_markers(session::document::File& file, std::uint64_t start, std::uint64_t end,
                   std::uint64_t inserted);

// The channels an operation works on: every channel unless the mask picks
// some but not all of them (bit i mod 8 for channel i).
std::vector<bool> selected_channels(std::uint8_t mask, std::size_t channels);

// Runs the chain step by step over the range, on the selected channels, and
// gives the selection after it: the processed range, or for an empty
// selection the cursor clamped to the new length. A failing step gives its
// text and leaves `file` partly processed, for the caller to drop. A set
// `cancelled` flag stops the chain between steps with the cancelled error.
// What a step has to tell the user (a loudness match the ceiling held
// short) is added to `notices`.
std::expected<Selection, std::string> replace_range(
    session::document::File& file, const Selection& selection, std::span<const ChainStep> chain,
    const std::shared_ptr<const dsp::NoiseProfile>& profile,
    const std::atomic<bool>* cancelled = nullptr, std::vector<std::string>* notices = nullptr);

}  // namespace sound_app::editor::audio_edits
