#pragma once
// The new session sheet: the podcast template or a plain session of a
// number of tracks, at a sample rate, handed on at "Create".

#include <cstdint>
#include <memory>

#include "app/preferences/preferences.hpp"
#include "framework/view/elements.hpp"

namespace sound_app::editor::sheets {

struct NewSessionValues {
    // Tracks of a plain session, 1 to 16; passed on with the template too.
    std::uint32_t tracks = 4;
    std::uint32_t sample_rate = 48000;
    bool podcast_template = true;
    bool operator==(const NewSessionValues&) const = default;
};
// Runs the creation for the values; deferred after the sheet has closed.
using NewSessionCommand = fw::Fn<void(fw::Window&, fw::App&, const NewSessionValues&)>;

// The count a slider value gives: rounded, halves away from zero, into 1..16.
std::uint32_t track_count(double value);

class NewSessionSheet {
public:
    NewSessionSheet(NewSessionValues values, NewSessionCommand command)
        : values_(values), command_(std::make_shared<NewSessionCommand>(std::move(command))) {}

    fw::AnyElement render(fw::Window& window, fw::Context<NewSessionSheet>& cx);

private:
    NewSessionValues values_;
    std::shared_ptr<NewSessionCommand> command_;
};

// Opens the sheet over the window: 4 tracks, the template on, the
// preferences' rate. Nothing it does writes the preferences.
void open_new_session_sheet(const Preferences& preferences, fw::Window& window, fw::App& app,
                            NewSessionCommand command);

}  // namespace sound_app::editor::sheets
