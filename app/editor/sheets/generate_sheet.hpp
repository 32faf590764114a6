#pragma once
// The generate sheet: a tone, noise, silence or telephone key tones to be
// made and put in at the cursor, handed on at "Insert".

#include <cstdint>
#include <memory>
#include <string>

#include "framework/pack/text_input.hpp"
#include "framework/view/elements.hpp"

namespace sound_app::editor::sheets {

enum class GenerateKindChoice : std::uint8_t { Tone, Noise, Silence, PhoneTones };

// Every value, the ones the kind does not show included.
struct GenerateValues {
    std::size_t kind = 0;    // GenerateKindChoice
    std::size_t wave = 0;    // smooth, square, sawtooth, triangle
    std::size_t colour = 0;  // white, pink, brown
    float frequency_hz = 440;
    float level_db = -12;
    float seconds = 5;
    std::string digits = "0123456789";
    bool operator==(const GenerateValues&) const = default;
};
// Runs the insertion for the values; deferred after the sheet has closed.
using GenerateCommand = fw::Fn<void(fw::Window&, fw::App&, const GenerateValues&)>;

class GenerateSheet {
public:
    GenerateSheet(fw::Entity<fw::pack::TextInputState> digits, GenerateCommand command)
        : digits_(std::move(digits)),
          command_(std::make_shared<GenerateCommand>(std::move(command))) {}

    fw::AnyElement render(fw::Window& window, fw::Context<GenerateSheet>& cx);
    GenerateValues& values() { return values_; }

private:
    fw::Entity<fw::pack::TextInputState> digits_;
    GenerateValues values_;
    std::shared_ptr<GenerateCommand> command_;
};

// Opens the sheet over the window on its defaults.
void open_generate_sheet(fw::Window& window, fw::App& app, GenerateCommand command);

}  // namespace sound_app::editor::sheets
