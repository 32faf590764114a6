#pragma once
// The sound editor's part of the settings window: its two pages, "Audio"
// (devices, new files, loudness target, click track, count-in, monitoring)
// and "Editing" (snapping, closing gaps, backups), and its row on the
// General page ("Advanced mode"). Each row reads the application's
// preferences when it is built and changes them by the editor-key road.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/shell/settings/pages.hpp"
#include "sound/host/devices.hpp"

namespace shell::settings {

// Where the device rows' lists come from, and what choosing an output does.
struct AudioDevices {
    // The entries of a direction, the system's choice first, labelled with
    // the given text (`audio::host::list_devices` over the program's host).
    fw::Fn<std::vector<audio::host::DeviceEntry>(audio::host::Direction, std::string_view)> list;
    // Run after every choice of an output, the same one included: the
    // player is released so that the next play opens the chosen device.
    fw::Fn<void(fw::App&)> output_chosen;
};

// "Audio" and "Editing".
std::vector<AppPage> sound_pages();

// The rows the sound editor adds to a page.
std::vector<fw::AnyElement> sound_page_rows(const Page& page,
                                            const std::shared_ptr<AudioDevices>& devices,
                                            fw::Window& window, fw::App& app);

// The sample rates offered for new files.
inline constexpr std::array<std::uint32_t, 11> NEW_FILE_RATES = {
    8000, 11025, 16000, 22050, 32000, 44100, 48000, 88200, 96000, 176400, 192000};
inline constexpr std::array<std::uint16_t, 17> TEMPOS = {
    60, 70, 80, 90, 100, 110, 120, 130, 140, 150, 160, 170, 180, 190, 200, 220, 240};

}  // namespace shell::settings
