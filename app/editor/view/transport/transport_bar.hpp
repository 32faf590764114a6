#pragma once
// The transport bar: back 5 seconds, play or pause, forward 5 seconds,
// stop and record, the clock with the document's length, the recording
// indicator with the input meter while a take runs, and the transport
// tools (loop, click track, punch, the level block) in an overflow row.
// Rebuilt every frame from the state; every control runs an editor action.

#include <optional>
#include <vector>

#include "app/editor/view/transport/transport_state.hpp"
#include "app/ui/components/kbd/tooltip.hpp"
#include "framework/core/entity.hpp"
#include "framework/view/elements.hpp"

namespace sound_app::editor::view::transport {

// The state as it is now, for the tools row's More menu, which builds the
// items again while it is open; none once the editor is gone.
using TransportSource = fw::Fn<std::optional<TransportState>(fw::App&)>;

fw::AnyElement transport_bar(const TransportState& state, TransportSource source,
                             fw::Window& window, fw::App& app);
// The main layout's call: over the editor, whose weak handle the More
// menu reads again.
fw::AnyElement transport_bar(const fw::Entity<Editor>& editor, fw::Window& window, fw::App& app);

// The transport tools, in order: loop, click track, punch (sessions only),
// the level block. Never empty.
std::vector<fw::AnyElement> meters_bar(const TransportState& state, fw::Window& window,
                                       fw::App& app);
// The same list again for the More menu; empty when the source has none.
std::vector<std::optional<fw::AnyElement>> transport_tools_items(TransportSource& source,
                                                                 fw::Window& window, fw::App& app);
// The click track's tooltip, with the description filled when the item
// was built.
ui::components::tooltip::Tip metronome_tip(std::string description);

// The readout of the level block in advanced mode: one decimal, or "-".
std::string loudness_text(const LiveLoudnessValues& loudness);
// The level the recording indicator's meter shows: the larger input, a
// value that is not a number giving way to the other.
float input_level(float left, float right);

}  // namespace sound_app::editor::view::transport
