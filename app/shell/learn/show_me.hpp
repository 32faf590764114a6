#pragma once
// "Show me": open the guide's practice file (a copy of a sample, or a new
// empty voice recording), wait for the editor to show it, then point at the
// place where the task begins with one coach mark.

#include <cstddef>
#include <string_view>

#include "app/shell/learn/guide.hpp"
#include "app/ui/chrome/tour/tour.hpp"
#include "base/slots.hpp"
#include "framework/core/app.hpp"
#include "framework/core/fn.hpp"

namespace shell::learn {

// What "Show me" needs of the shell and the editor, installed as an app
// global by the main window.
struct Practice {
    // Copies the sample with this id and opens the copy; false when the
    // product has no such sample.
    fw::Fn<bool(std::string_view sample, fw::Window&, fw::App&)> open_sample;
    // A new empty voice recording: 48 kHz, one channel.
    fw::Fn<void(fw::Window&, fw::App&)> new_voice_file;
    // The editor's tour step: side panels shown, `prepare` applied, the
    // step's coach mark started in the window.
    fw::Fn<void(const ShowMe&, ui::chrome::tour::TourStep, fw::Window&, fw::App&)> show_tour_step;

    static constexpr std::string_view TABLE = "Practice";
    static constexpr auto slots() {
        return std::tuple{base::slot("open_sample", &Practice::open_sample),
                          base::slot("new_voice_file", &Practice::new_voice_file),
                          base::slot("show_tour_step", &Practice::show_tour_step)};
    }
};
static_assert(base::slots_cover<Practice>());

// How often and how long "Show me" waits for the practice file.
inline constexpr std::size_t PRACTICE_CHECKS = 100;
inline constexpr fw::Duration PRACTICE_CHECK_EVERY = std::chrono::milliseconds(50);

// The coach mark of a guide's "Show me", in the current language.
ui::chrome::tour::TourStep coach_step(const ShowMe& show_me);

// Without an editor nothing happens. A sample the product lacks is logged
// ("no sample …", `shell::learn`) and the coach mark still follows.
void open_sample(const ShowMe& show_me, fw::Window& window, fw::App& app);

}  // namespace shell::learn
