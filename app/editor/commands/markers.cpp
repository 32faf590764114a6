/*
 * Changes, jumps to, imports and exports the markers of the active document, be it a single file
 * or a session. Adding, deleting and importing go through edit_marker_list, which picks the file
 * or the session edit and hands its callback the list and, for a file only, the length in frames.
 * Export turns the list into text first, awaits the prompt in a task and then writes the text made
 * before the prompt opened. The edit callbacks capture locals by reference, so they have to run
 * before the edit call returns.
 */
#include "app/editor/commands/markers.hpp"

#include <algorithm>
#include <array>
#include <span>
#include <utility>

#include "app/editor/commands/export.hpp"
#include "app/editor/commands/frame.hpp"
#include "app/editor/core/file_edits.hpp"
#include "app/editor/core/path_prompt.hpp"
#include "app/editor/core/play/playback.hpp"
#include "app/editor/core/texts.hpp"
#include "app/i18n/text_rows.hpp"
#include "base/files.hpp"
#include "sound/codecs/export/marker_list.hpp"

namespace sound_app::editor::commands {

// text_family.inc works from these three macros, so they must be defined before it is included.
// The rows come from the same .def file that gives MarkerTexts its fields in the header, so a text
// is added there and not here.
#define TEXT_FAMILY MarkerTexts
#define TEXT_FAMILY_ROWS "app/editor/commands/marker_texts.def"
#define TEXT_FAMILY_RECORDS RECORDS
#include "app/i18n/text_family.inc"

namespace {

using MarkerList = std::vector<session::Shared<session::Marker>>;

// Stable, so that markers of one start keep the order they were added in.
void sort_by_start(MarkerList& list) {
    std::ranges::stable_sort(list, {}, [](const auto& marker) { return marker->start; });
}

// Changes the marker list of the active document, a file's or a session's,
// as one step; the selection stays as it is (held within a file's length).
// `edit` is given the list and the document's length, a file's only.
using ListEdit = fw::Fn<void(MarkerList& list, std::optional<std::uint64_t> file_length)>;
Edited edit_marker_list(Editor& editor, EditorContext& cx, std::string_view label, ListEdit edit,
                        SideEffects after = nullptr) {
    const OpenDocument* document = editor.active_document();
    if (document == nullptr) {
        return Edited::NoDocument;
    }
    // A session passes no length, and the callbacks rely on that: add_marker then makes a marker
    // of length 0, and the import leaves no marker out.
    if (document->history.is_session()) {
        return edit_active_session(
            editor, cx, label,
            [&](session::Session& session, const Selection& selection) -> EditOutcome {
                edit(session.markers.make_mut(), std::nullopt);
                return selection;
            },
            std::move(after));
    }
    return edit_active_file(
        editor, cx, label,
        [&](session::document::File& file, const Selection& selection) -> EditOutcome {
            edit(file.markers.make_mut(), audio_edits::File::frames(file));
            return selection;
        },
        std::move(after));
}

// Points into the document's own list, so the result is only good while that document and its list
// stay as they are. Null when the history holds neither a session nor an audio file, which
// marker_export treats like an empty list.
const MarkerList* current_markers(const OpenDocument& document) {
    if (const session::Session* session = document.history.session()) {
        return &session->markers.get();
    }
    if (const session::document::File* file = document.history.audio_file()) {
        return &file->markers.get();
    }
    return nullptr;
}

// True only when there is an engine playback, it has a player and that player is playing; the
// checks run in this order because each one guards the next.
bool engine_playing(Editor& editor) {
    const play::EnginePlayback* playback = play::engine_playback(editor);
    return playback != nullptr && playback->player && playback->player->playing();
}

// The name without its extension; a name whose only dot is its first is
// all stem.
std::string without_extension(const std::string& name) {
    // The last dot counts: "take.final.wav" gives "take.final", while ".wav" and "take" come back
    // unchanged.
    const auto dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// A file marked read-only (no owner write bit) keeps its content: replacing
// it through a temporary would get round the mark.
std::expected<void, base::IoError> write_unless_read_only(const std::filesystem::path& target,
                                                          const std::string& text) {
    std::error_code error;
    const auto status = std::filesystem::status(target, error);
    // A target that does not exist yet, or whose status cannot be read, does not match here and
    // goes on to the write, which gives its own error.
    if (!error && std::filesystem::is_regular_file(status) &&
        (status.permissions() & std::filesystem::perms::owner_write) ==
            std::filesystem::perms::none) {
        return std::unexpected(
            base::IoError::of(std::errc::permission_denied, "the file is read-only"));
    }
    return base::fs_util::write_atomically(target,
                                           std::as_bytes(std::span(text.data(), text.size())));
}

}  // namespace

std::vector<ui::texts::NamedText> marker_texts(i18n::Language language) {
    return named_rows<ui::texts::NamedText>(MarkerTexts::of(language));
}

void add_marker(Editor& editor, EditorContext& cx) {
    const OpenDocument* document = editor.active_document();
    if (document == nullptr) {
        return;
    }
    // For a file at rest with frames 1000 to 5000 selected, the marker starts at 1000 with length
    // 4000. With the engine playing and the playhead at 2000, it starts at 2000 with length 0,
    // whatever is selected. These values are read before the edit starts.
    const bool at_playhead = document->history.is_session() || engine_playing(editor);
    const std::uint64_t start = at_playhead ? editor.player.playhead : document->selection.start;
    const std::uint64_t end = at_playhead ? start : document->selection.end;
    const std::string_view base = MarkerTexts::current().marker_base;
    (void)edit_marker_list(
        editor, cx, MarkerTexts::current().add_marker,
        [&](MarkerList& list, std::optional<std::uint64_t> file_length) {
            // The name is chosen against the list as it is inside the edit, before the new marker
            // joins it, so the marker cannot clash with itself.
            session::Marker marker{.name = markers::unique_name(list, base),
                                   .start = start,
                                   .length = file_length && end > start ? end - start : 0,
                                   .note = {}};
            // upper_bound finds the place after markers of the same start: with starts 100, 200,
            // 200, 300, a new marker at 200 goes in just before 300. That matches the order the
            // stable sort keeps, so on a list already in order the sort below moves nothing.
            const auto after = std::ranges::upper_bound(
                list, start, {}, [](const auto& existing) { return existing->start; });
            list.insert(after, session::Shared(std::move(marker)));
            sort_by_start(list);
        },
        [](Editor&, EditorContext& done) { Editor::notify_guide(done.app(), "marker"); });
}

void jump_to_marker(Editor& editor, EditorContext& cx, const MarkerRow& row) {
    OpenDocument* document = editor.active_document();
    if (document == nullptr) {
        return;
    }
    // Only a file marker with a span changes the selection. A point marker, or any marker of a
    // session, moves the playhead alone. The selection is copied first so that its other fields,
    // such as the track, stay as they were.
    if (row.end > row.start && !document->history.is_session()) {
        Selection selection = document->selection;
        selection.start = row.start;
        selection.end = row.end;
        editor.select(cx, std::move(selection));
    }
    editor.set_playhead(cx, row.start);
    // Both calls above may change the editor, so the document is looked up again instead of using
    // the pointer taken at the top.
    document = editor.active_document();
    reveal_frame(*document, row.start);
    cx.notify();
}

void delete_marker(Editor& editor, EditorContext& cx, std::size_t index) {
    (void)edit_marker_list(editor, cx, MarkerTexts::current().delete_marker,
                           [&](MarkerList& list, std::optional<std::uint64_t>) {
                               // The index comes from a row of the shown list, so it is checked
                               // against the list as it is now; one past the end removes nothing.
                               if (index < list.size()) {
                                   list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
                               }
                           });
}

void import_markers_from(Editor& editor, EditorContext& cx, const std::filesystem::path& path) {
    const OpenDocument* document = editor.active_document();
    // The rate is handed to the reader along with the path. Without a document 48000 stands in, so
    // an unreadable file is still told, while a readable one ends in edit_marker_list with nothing
    // added.
    const std::uint32_t rate = document != nullptr ? document->history.sample_rate() : 48000;
    auto read = codec::markers::read_marker_file(path, rate);
    if (!read) {
        show_sticky_toast(*editor.services.toasts,
                          std::string(MarkerTexts::current().markers_unreadable));
        cx.notify();
        return;
    }
    // Counted by the edit and read by the toast callback, so the edit has to run first and this
    // local must outlive both.
    std::size_t added = 0;
    (void)edit_marker_list(
        editor, cx, MarkerTexts::current().import_markers,
        [&](MarkerList& list, std::optional<std::uint64_t> file_length) {
            for (session::Marker& marker : *read) {
                // A marker exactly at the end is kept: in a file of 48000 frames a start of 48000
                // goes in and 48001 is left out. Markers left out are not counted in the toast.
                if (file_length && marker.start > *file_length) {
                    continue;
                }
                // The markers are moved out of `read`, so this callback can add them only once; a
                // second run would find their contents gone.
                list.emplace_back(std::move(marker));
                ++added;
            }
            sort_by_start(list);
        },
        [&](Editor& done, EditorContext&) {
            show_toast(*done.services.toasts, texts::fill(MarkerTexts::current().markers_added,
                                                          "{n}", std::to_string(added)));
        });
}

std::optional<MarkerExport> marker_export(const Editor& editor) {
    const OpenDocument* document = editor.active_document();
    const MarkerList* list = document != nullptr ? current_markers(*document) : nullptr;
    if (list == nullptr || list->empty()) {
        return std::nullopt;
    }
    // write_marker_list is given plain markers, so each is copied out of its shared holder.
    std::vector<session::Marker> markers;
    markers.reserve(list->size());
    for (const auto& marker : *list) {
        markers.push_back(*marker);
    }
    // A saved document goes by its file's name and an unsaved one by its display name; "take.wav"
    // suggests "take", a space, the word for markers and ".txt".
    const std::string name =
        document->path ? document->path->filename().string() : document->display_name;
    return MarkerExport{
        .text = codec::write_marker_list(markers, document->history.sample_rate()),
        .suggested_name = without_extension(name) + " " +
                          std::string(MarkerTexts::current().markers_word) + ".txt",
        .suggested_folder = export_folder(document->path),
    };
}

void write_marker_file(Editor& editor, EditorContext& cx, const std::filesystem::path& target,
                       const std::string& text) {
    const auto written = write_unless_read_only(target, text);
    if (written) {
        show_toast(*editor.services.toasts,
                   texts::fill(texts::tr(texts::SAVED_AS), "{name}", target.filename().string()));
    } else {
        show_sticky_toast(*editor.services.toasts,
                          texts::fill(texts::SAVING_FAILED, "{reason}", written.error().message()));
    }
    cx.notify();
}

void on_import_markers(Editor& editor, EditorContext& cx) {
    if (editor.active_document() == nullptr) {
        return;
    }
    prompt_then(
        cx, {.files = true, .directories = false, .multiple = false},
        [](Editor& target, EditorContext& inner, const std::vector<std::filesystem::path>& chosen) {
            // front() needs at least one path, so this must not be called with an empty choice.
            import_markers_from(target, inner, chosen.front());
        });
}

void on_export_markers(Editor& editor, EditorContext& cx) {
    auto exported = marker_export(editor);
    if (!exported) {
        return;
    }
    auto chosen = cx.app().prompt_for_new_path(
        {.folder = exported->suggested_folder, .suggested_name = exported->suggested_name});
    // The prompt is answered after this function has returned, so the task owns the text and
    // reaches the editor through a weak handle.
    cx.app()
        .spawn([weak = cx.weak_self(), chosen = std::move(chosen),
                text = std::move(exported->text)](fw::AsyncApp app) mutable -> fw::Task<> {
            auto answer = co_await std::move(chosen);
            // Both layers are checked: the answer itself may be missing, or it may hold no path.
            // Either way nothing is written and nothing is told.
            if (!answer || !*answer) {
                co_return;
            }
            (void)weak.update(app, [&](Editor& target, EditorContext& inner) {
                write_marker_file(target, inner, **answer, text);
            });
        })
        .detach();
}

}  // namespace sound_app::editor::commands
