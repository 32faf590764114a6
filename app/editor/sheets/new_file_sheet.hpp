#pragma once
// The new file sheet: the sample rate and the channel count of a new,
// empty audio file, handed on at "Create".

#include <cstdint>
#include <memory>

#include "app/preferences/preferences.hpp"
#include "framework/view/elements.hpp"

namespace sound_app::editor::sheets {

// What "Create" hands on; the rate may be any the preferences hold, the
// rate control writes only the four it offers.
struct NewFileValues {
    std::uint32_t sample_rate = 48000;
    bool stereo = true;
    bool operator==(const NewFileValues&) const = default;
};
// Runs the creation for the values; deferred after the sheet has closed.
using NewFileCommand = fw::Fn<void(fw::Window&, fw::App&, const NewFileValues&)>;

class NewFileSheet {
public:
    NewFileSheet(NewFileValues values, NewFileCommand command)
        : values_(values), command_(std::make_shared<NewFileCommand>(std::move(command))) {}

    fw::AnyElement render(fw::Window& window, fw::Context<NewFileSheet>& cx);

private:
    NewFileValues values_;
    std::shared_ptr<NewFileCommand> command_;
};

// Opens the sheet over the window on the preferences' rate and channels.
void open_new_file_sheet(const Preferences& preferences, fw::Window& window, fw::App& app,
                         NewFileCommand command);

}  // namespace sound_app::editor::sheets
