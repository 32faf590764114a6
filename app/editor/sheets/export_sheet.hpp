#pragma once
// The export sheet: the format preset, the loudness target, the title and
// artist tags and the three extras (stems, marker list, chapters), handed
// on at "Export…" to the export command, which asks for the file.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/editor/commands/export.hpp"
#include "app/editor/core/open_document.hpp"
#include "framework/pack/text_input.hpp"
#include "framework/view/elements.hpp"
#include "sound/codecs/export/export_format.hpp"
#include "sound/document/document.hpp"

namespace sound_app::editor::sheets {

// What "Export…" hands on.
struct ExportValues {
    codec::ExportFormat format;
    std::uint8_t loudness = 255;  // a loudness preset code, or 255: keep as is
    bool each_track = false;
    bool markers_file = false;
    bool chapters = false;
    session::document::Tags tags;  // title and artist as typed, album and comment as opened
};
// The export command's choice for the values.
commands::ExportChoice export_choice(const ExportValues& values);

// Runs the export for the values; deferred after the sheet has closed.
using ExportCommand = fw::Fn<void(fw::Window&, fw::App&, const ExportValues&)>;

// The presets offered now, read once per drawing of the sheet.
using PresetSource = fw::Fn<std::vector<codec::ExportPreset>()>;

// What the sheet opens on, taken from the active document.
struct ExportStart {
    bool is_session = false;
    std::uint8_t loudness = 255;
    session::document::Tags tags;  // the title already falls back to the file's stem
};
ExportStart export_start(const OpenDocument& document);

// The segments of the loudness control: 0 keeps as is, 1 to 5 the codes 0 to 4.
std::uint8_t loudness_code_of_segment(std::size_t segment);
std::size_t segment_of_loudness_code(std::uint8_t code);

class ExportSheet {
public:
    ExportSheet(ExportStart start, fw::Entity<fw::pack::TextInputState> title,
                fw::Entity<fw::pack::TextInputState> artist, PresetSource presets,
                ExportCommand command);

    fw::AnyElement render(fw::Window& window, fw::Context<ExportSheet>& cx);

private:
    fw::AnyElement format_rows(fw::Window& window, fw::App& app, fw::WeakEntity<ExportSheet> self,
                               const std::vector<codec::ExportPreset>& presets,
                               bool mp3_offered) const;
    void confirm(fw::Window& window, fw::App& app);

    std::string format_;
    ExportStart start_;
    fw::Entity<fw::pack::TextInputState> title_input_;
    fw::Entity<fw::pack::TextInputState> artist_input_;
    bool each_track_ = false;
    bool markers_file_ = false;
    bool chapters_ = false;
    PresetSource presets_;
    std::shared_ptr<ExportCommand> command_;
};

// Opens the sheet over the window, on "mp3192" when MP3 is offered and
// "wav24" otherwise.
void open_export_sheet(ExportStart start, fw::Window& window, fw::App& app, ExportCommand command,
                       PresetSource presets = {});

// A format row's element id: "export-format-" and the preset's id, one per
// preset (a number made of the id's length and last character would give
// "flac16", "aiff16" and "opus96" the same one).
fw::ElementId format_row_id(std::string_view preset_id);

}  // namespace sound_app::editor::sheets
