#pragma once
// The info sheet: the document's title, artist, album and comment and its
// cover picture, handed on at "Done".

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "framework/pack/text_input.hpp"
#include "framework/view/elements.hpp"
#include "sound/document/picture.hpp"

namespace sound_app::editor::sheets {

// The texts trimmed at "Done" and the cover (none: the document is to
// have none).
struct InfoSheetValues {
    std::string title;
    std::string artist;
    std::string album;
    std::string comment;
    std::optional<session::document::Picture> cover;
    bool operator==(const InfoSheetValues&) const = default;
};
using InfoCommand = fw::Fn<void(fw::Window&, fw::App&, const InfoSheetValues&)>;

// What the sheet needs from the layers above: the cover file read and
// checked (none when refused), its preview decoded (none when it cannot
// be), and the refusal told.
struct InfoSheetHooks {
    fw::Fn<std::optional<session::document::Picture>(const std::filesystem::path&)> read_cover;
    fw::Fn<std::optional<fw::Image>(const session::document::Picture&)> preview;
    fw::Fn<void(fw::App&)> cover_refused;
};

class InfoSheet {
public:
    struct Inputs {
        fw::Entity<fw::pack::TextInputState> title;
        fw::Entity<fw::pack::TextInputState> artist;
        fw::Entity<fw::pack::TextInputState> album;
        fw::Entity<fw::pack::TextInputState> comment;
    };

    InfoSheet(Inputs inputs, std::shared_ptr<InfoSheetHooks> hooks, InfoCommand command)
        : inputs_(std::move(inputs)),
          hooks_(std::move(hooks)),
          command_(std::make_shared<InfoCommand>(std::move(command))) {}

    fw::AnyElement render(fw::Window& window, fw::Context<InfoSheet>& cx);

    // The cover and its preview; none removes both.
    void set_cover(std::optional<session::document::Picture> cover);
    // Asks for a picture file; the answer comes back through
    // `take_chosen_cover` while the sheet is open.
    void choose_cover(fw::Context<InfoSheet>& cx);
    // A chosen file's picture, or none for a refused file (the sheet keeps
    // its cover and the refusal is told).
    void take_chosen_cover(std::optional<session::document::Picture> cover,
                           fw::Context<InfoSheet>& cx);
    const std::optional<session::document::Picture>& cover() const { return cover_; }

private:
    void done(fw::Window& window, fw::App& app);

    Inputs inputs_;
    std::shared_ptr<InfoSheetHooks> hooks_;
    std::shared_ptr<InfoCommand> command_;
    std::optional<session::document::Picture> cover_;
    std::optional<fw::Image> preview_;
};

// Opens the sheet over the window on the document's tags and cover, the
// title input focused.
void open_info_sheet(InfoSheetValues start, std::shared_ptr<InfoSheetHooks> hooks,
                     fw::Window& window, fw::App& app, InfoCommand command);

}  // namespace sound_app::editor::sheets
