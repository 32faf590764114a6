#pragma once
// The clip time sheet: how long a session clip plays (its stretch, shown
// as a percentage) and how far its pitch is shifted, handed on at "Done".

#include <cstdint>
#include <memory>

#include "framework/view/elements.hpp"

namespace sound_app::editor::sheets {

// The clip by id, its stretch ratio (1 plays at normal speed, 2 twice as
// long) and its pitch shift in semitones.
struct ClipTimeValues {
    std::uint64_t clip = 0;
    double stretch = 1;
    double pitch_semitones = 0;
    bool operator==(const ClipTimeValues&) const = default;
};
// Runs the change for the values; deferred after the sheet has closed.
using ClipTimeCommand = fw::Fn<void(fw::Window&, fw::App&, const ClipTimeValues&)>;

class ClipTimeSheet {
public:
    ClipTimeSheet(ClipTimeValues values, ClipTimeCommand command)
        : values_(values), command_(std::make_shared<ClipTimeCommand>(std::move(command))) {}

    fw::AnyElement render(fw::Window& window, fw::Context<ClipTimeSheet>& cx);

private:
    ClipTimeValues values_;
    std::shared_ptr<ClipTimeCommand> command_;
};

// Opens the sheet over the window on the clip's present values.
void open_clip_time_sheet(ClipTimeValues values, fw::Window& window, fw::App& app,
                          ClipTimeCommand command);

}  // namespace sound_app::editor::sheets
