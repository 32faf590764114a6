#pragma once
// The name sheet: one name for a track, a marker or a new effect
// favourite, typed into a text input and handed on at "Done".

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "framework/pack/text_input.hpp"
#include "framework/view/elements.hpp"

namespace sound_app::editor::sheets {

// What the name is for: a track by id, a marker by its index in the
// document's marker list, or a new favourite (the value is not read).
struct NameSheetPurpose {
    enum class Tag : std::uint8_t { Track, Marker, Favourite };
    Tag tag;
    std::uint64_t value = 0;

    static NameSheetPurpose track(std::uint64_t id) { return {Tag::Track, id}; }
    static NameSheetPurpose marker(std::uint64_t index) { return {Tag::Marker, index}; }
    static NameSheetPurpose favourite() { return {Tag::Favourite, 0}; }
    bool operator==(const NameSheetPurpose&) const = default;
};

// The most characters a name keeps.
inline constexpr std::size_t NAME_LIMIT = 200;

// The name a sheet hands on: the text without white space at either end,
// cut to its first 200 characters (the cut is not trimmed again).
std::string clean_name(std::string_view typed);

// What "Done" hands on.
struct NameSheetResult {
    NameSheetPurpose purpose;
    std::string name;
};
// Runs the edit for the values; deferred after the sheet has closed.
using NameSheetCommand = fw::Fn<void(fw::Window&, fw::App&, const NameSheetResult&)>;

class NameSheet {
public:
    NameSheet(NameSheetPurpose purpose, fw::Entity<fw::pack::TextInputState> input,
              NameSheetCommand command)
        : purpose_(purpose),
          input_(std::move(input)),
          command_(std::make_shared<NameSheetCommand>(std::move(command))) {}

    fw::AnyElement render(fw::Window& window, fw::Context<NameSheet>& cx);

private:
    void done(fw::Window& window, fw::App& app);

    NameSheetPurpose purpose_;
    fw::Entity<fw::pack::TextInputState> input_;
    std::shared_ptr<NameSheetCommand> command_;
};

// Opens the sheet over the window with the input holding `start`, focused.
void open_name_sheet(NameSheetPurpose purpose, std::string start, fw::Window& window, fw::App& app,
                     NameSheetCommand command);

}  // namespace sound_app::editor::sheets
