#pragma once
// Effects as the editor hands them around: a rack item (a catalogue kind,
// one value per parameter row, an on switch), and the processing chain a
// list of items becomes, whose steps are live effect settings or
// whole-buffer processing steps.

#include <cstddef>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "sound/document/effect.hpp"
#include "sound/dsp/effects/effect_catalogue.hpp"
#include "sound/dsp/steps/process_step.hpp"

namespace sound_app::editor {

// Stored as {"fx": id, "values": [...], "on": bool}.
struct RackItem {
    dsp::EffectKind fx;
    std::vector<float> values;
    bool on = true;

    friend bool operator==(const RackItem&, const RackItem&) = default;
};

// A live setting runs the kind's processor over the range; a process step
// works on the range as a whole buffer.
using ChainStep = std::variant<session::Effect, dsp::ProcessStep>;

}  // namespace sound_app::editor

namespace sound_app::editor::effects {

// The steps of the items that are on, in the items' order.
std::vector<ChainStep> chain_from_params(std::span<const RackItem> items);
// The step of one item, whatever its switch.
ChainStep chain_step_from_item(const RackItem& item);

// The value a parameter row stores when `value` is entered for it: the
// row's default for a value that is not finite, otherwise the rounded and
// clamped choice, the switch at 0.5, or the value held to the row's range.
// None for a row the kind does not have, which changes nothing.
std::optional<float> entered_value(dsp::EffectKind kind, std::size_t row, float value);

// The values brought to the kind's row count and ranges.
RackItem normalized(RackItem item);

}  // namespace sound_app::editor::effects
