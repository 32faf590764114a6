#pragma once
// The batch sheet: input files and folders collected, a favourite's
// effects, a loudness target, a format and a name template chosen, handed
// on at "Choose folder and start…". The files themselves are never changed.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/editor/core/favourites.hpp"
#include "app/preferences/preferences.hpp"
#include "framework/pack/text_input.hpp"
#include "framework/view/elements.hpp"
#include "sound/codecs/export/export_format.hpp"
#include "sound/document/session.hpp"

namespace sound_app::editor::sheets::batch {

// What the sheet hands on.
struct BatchValues {
    std::vector<std::filesystem::path> files;
    std::vector<RackItem> chain;
    std::optional<session::LoudnessTarget> loudness;
    codec::ExportFormat format;
    std::string name_template;
};
// Starts the batch; deferred after the sheet has closed.
using BatchCommand = fw::Fn<void(fw::Window&, fw::App&, const BatchValues&)>;
// The editor's favourites as they are now; none once the editor is gone.
using FavouriteSource = fw::Fn<std::vector<Favourite>(fw::App&)>;

// The loudness code meaning no target.
inline constexpr std::uint8_t NO_LOUDNESS = 255;
// The target of a code: none for NO_LOUDNESS (or any code past the table).
std::optional<session::LoudnessTarget> loudness_of(std::uint8_t code);

// Whether the sheet takes the file: it names an audio file
// (`is_audio_path`).
bool batch_accepts(const std::filesystem::path& path);

// The template the sheet hands on: the first 64 characters typed, "/",
// "\" and ":" made "_".
std::string batch_template(std::string_view typed);

class BatchSheet {
public:
    BatchSheet(std::uint8_t loudness, fw::Entity<fw::pack::TextInputState> name_input,
               FavouriteSource favourites, BatchCommand command)
        : loudness_(loudness),
          name_input_(std::move(name_input)),
          favourites_(std::move(favourites)),
          command_(std::make_shared<BatchCommand>(std::move(command))) {}

    fw::AnyElement render(fw::Window& window, fw::Context<BatchSheet>& cx);

    // Appends the accepted paths not listed yet, in order.
    void add_files(std::span<const std::filesystem::path> paths);
    // Button 0 is "None", button i the favourite at i - 1.
    void set_favourite(std::size_t button);
    void choose_format(std::string id);
    void set_loudness(std::uint8_t code);

private:
    void confirm(fw::Window& window, fw::App& app);
    fw::AnyElement file_list(fw::App& app) const;
    fw::AnyElement favourite_row(fw::Window& window, fw::Context<BatchSheet>& cx,
                                 const std::vector<Favourite>& favourites) const;
    fw::AnyElement format_row(fw::Window& window, fw::Context<BatchSheet>& cx) const;

    std::optional<std::size_t> favourite_;
    std::vector<std::filesystem::path> files_;
    std::string format_ = "wav24";
    std::uint8_t loudness_;
    fw::Entity<fw::pack::TextInputState> name_input_;
    FavouriteSource favourites_;
    // The favourites as drawn last, which OK takes its chain from.
    std::vector<Favourite> shown_favourites_;
    std::shared_ptr<BatchCommand> command_;
};

// The "batch-add" prompt (files and folders, several), each chosen folder
// replaced by the audio files found under it by a walk in the background,
// then handed to the sheet if it is still open.
void prompt_batch_files(fw::WeakEntity<BatchSheet> sheet, fw::App& app);

// Opens the sheet over the window: no files, no favourite, "wav24", the
// template "_final", the preferences' loudness target.
fw::Entity<BatchSheet> open_batch_sheet(const Preferences& preferences, fw::Window& window,
                                        fw::App& app, FavouriteSource favourites,
                                        BatchCommand command);

}  // namespace sound_app::editor::sheets::batch
