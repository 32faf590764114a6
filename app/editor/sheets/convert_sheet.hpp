#pragma once
// The convert sheet: a new sample rate and mono or stereo for the active
// file, handed on at "Convert".

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "framework/view/elements.hpp"

namespace sound_app::editor::sheets {

struct ConvertValues {
    std::uint32_t rate = 48000;  // any rate; the buttons write only those below
    std::uint64_t channels = 1;  // 1 or 2
    bool operator==(const ConvertValues&) const = default;
};
using ConvertCommand = fw::Fn<void(fw::Window&, fw::App&, const ConvertValues&)>;

// The rates offered, in order.
inline constexpr std::array<std::uint32_t, 11> CONVERT_RATES{
    8000, 11025, 16000, 22050, 32000, 44100, 48000, 88200, 96000, 176400, 192000};
// "48 kHz" for a whole number of kHz, else one decimal: "11.0 kHz", "22.1 kHz".
std::string rate_label(std::uint32_t rate);

class ConvertSheet {
public:
    ConvertSheet(ConvertValues values, ConvertCommand command)
        : values_(values), command_(std::make_shared<ConvertCommand>(std::move(command))) {}

    fw::AnyElement render(fw::Window& window, fw::Context<ConvertSheet>& cx);
    ConvertValues& values() { return values_; }

private:
    ConvertValues values_;
    std::shared_ptr<ConvertCommand> command_;
};

// Opens the sheet over the window on the file's rate and channels.
void open_convert_sheet(ConvertValues values, fw::Window& window, fw::App& app,
                        ConvertCommand command);

}  // namespace sound_app::editor::sheets
