#pragma once
// The Analysis page's figures and its frequency graph, apart from the
// elements so that tests read them directly.

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/editor/core/document_jobs.hpp"
#include "framework/core/geometry.hpp"

namespace sound_app::editor::view::panels {

struct StatRow {
    const char* id;
    std::string name;
    std::string value;
};
// The seven rows in order; a level at the floor of silence reads "-", as
// an unmeasured loudness does.
std::vector<StatRow> analysis_rows(const dsp::LoudnessStats& stats);
// A true peak above -1 dBTP earns the streaming warning.
bool peaks_warning(const dsp::LoudnessStats& stats);

// The graph's outline inside `bounds`: bottom left, one point per whole
// pixel column on a log axis from 20 Hz to max(rate / 2, 40 Hz), bottom
// right; 0 dB at the top, -100 dB or less on the bottom.
std::vector<fw::Point> spectrum_outline(fw::Bounds bounds, std::span<const float> spectrum,
                                        std::uint32_t sample_rate);

}  // namespace sound_app::editor::view::panels
