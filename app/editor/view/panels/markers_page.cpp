/*
 * Draws the markers page of the active document: rows in time order, a caption, and buttons for
 * adding, transcribing, importing and exporting. markers_page reads the editor and gives
 * marker_row a marker with its place in the document's own list; the row's handlers keep that
 * place and the marker's span, and pass them to the marker commands inside update_editor or to the
 * rename sheet. The buttons at the foot dispatch actions through the window instead, apart from
 * Cancel, which asks the job runner directly.
 */
#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <string>
#include <utility>

#include "app/actions/actions.hpp"
#include "app/editor/commands/markers.hpp"
#include "app/editor/core/rename_opener.hpp"
#include "app/editor/view/panels/right_panel.hpp"
#include "app/editor/view/panels/rows.hpp"
#include "app/editor/view/panels/texts.hpp"
#include "app/i18n/text.hpp"
#include "app/ui/components/button/button.hpp"
#include "app/ui/components/elements/focus.hpp"
#include "app/ui/components/kbd/tooltip.hpp"
#include "app/ui/components/palette/palette.hpp"
#include "app/ui/components/time/time_text.hpp"
#include "framework/view/window_frame.hpp"

namespace sound_app::editor::view::panels {
namespace {

// The marker dot's orange, the same in both appearances.
constexpr fw::Hsla MARKER_COLOUR = fw::hsla(0.0662f, 0.8917f, 0.5294f, 1.0f);

// Copies the markers out of the shared list, keeping their order, since a marker's place there is
// what the commands take. A session is tried first, then an audio file; a document with neither
// gives an empty vector, which the page shows with its no-markers caption.
std::vector<session::Marker> markers_of(const OpenDocument& document) {
    std::vector<session::Marker> markers;
    const session::SharedList<session::Marker>* list = nullptr;
    if (const session::Session* session = document.history.session()) {
        list = &session->markers;
    } else if (const session::document::File* file = document.history.audio_file()) {
        list = &file->markers;
    }
    if (list != nullptr) {
        for (const session::Shared<session::Marker>& marker : **list) {
            markers.push_back(*marker);
        }
    }
    return markers;
}

// The end of a marker's range, stopping at the largest frame.
std::uint64_t marker_end(std::uint64_t start, std::uint64_t length) {
    // Comparing with the room left above start keeps the sum from wrapping round to a small frame.
    // With start 5 below the maximum and a length of 10, 10 > 5, so the end is the maximum itself;
    // start 100 with length 50 gives 150.
    return length > std::numeric_limits<std::uint64_t>::max() - start
               ? std::numeric_limits<std::uint64_t>::max()
               : start + length;
}

// The name sheet of the marker at `index`, once this event has ended, as its
// opener updates the editor and the main window.
void rename_marker(fw::App& app, std::size_t index) {
    app.defer([index](fw::App& later) { open_rename(later, RenameTarget::Marker, index); });
}

// Shared by the keyboard and the mouse, so both jump in the same way. The row is copied into the
// closure and holds plain numbers, so nothing in it refers back to the page that was drawn.
void jump_to(const EditorRef& handle, fw::App& app, commands::MarkerRow row) {
    update_editor(handle, app,
                  [row](Editor& e, EditorContext& cx) { commands::jump_to_marker(e, cx, row); });
}

// True while a transcription has its model set, whichever document it belongs to, or while one of
// the open documents has a busy label. The answer is for the whole editor, so a job in a
// background document counts as well.
bool any_job_running(const Editor& editor) {
    return editor.transcription.model_id.has_value() ||
           std::ranges::any_of(editor.documents,
                               [](const OpenDocument& d) { return d.jobs.busy_label.has_value(); });
}

// The index is the marker's place in the document's list, not its position on screen, and serves
// as element id, focus key and command argument alike. Passing the position on screen would rename
// or delete a different marker whenever the list is not stored in time order.
fw::AnyElement marker_row(const session::Marker& marker, std::size_t index, std::uint32_t rate,
                          const EditorRef& handle, fw::Window& window, fw::App& app) {
    const ui::palette::Palette& palette = ui::palette::current(app);
    // Worked out here so that the handlers can capture numbers: they run after this call has
    // returned, when the marker reference into the page's local vector is no longer valid.
    const std::uint64_t end = marker_end(marker.start, marker.length);
    fw::Div row =
        rows::panel_row("marker", index, window, app)
            .role(fw::Role::ListItem)
            .a11y_name(marker.name)
            .a11y_description(marker_time(marker.start, marker.length, rate))
            .track_focus(ui::elements::keyed_focus_handle(fw::ElementId("marker", index), window))
            // From the keyboard: Enter or Space jumps, F2 renames, as a
            // desktop list renames its entries.
            .on_key_down([handle, index, start = marker.start, end](const fw::KeyDownEvent& e,
                                                                    fw::Window& w, fw::App& a) {
                const std::string& key = e.keystroke.key;
                // A modified key, or one the row has no use for, leaves before the event is
                // stopped, so a shortcut such as Ctrl+Enter can still reach other handlers.
                if (!ui::elements::unmodified(e.keystroke) ||
                    (key != "enter" && key != "space" && key != "f2")) {
                    return;
                }
                // Claimed before acting, so that the same press is not handled again further out
                // and does not get its default effect.
                fw::stop_propagation(w);
                fw::prevent_default(w);
                if (key == "f2") {
                    rename_marker(a, index);
                } else {
                    jump_to(handle, a, {.index = index, .start = start, .end = end});
                }
            })
            .child(fw::div().size(8).flex_shrink_0().rounded_full().bg(MARKER_COLOUR))
            .child(text(marker.name, BODY, palette.text).flex_1().min_w(0).truncate())
            .child(text(marker_time(marker.start, marker.length, rate), SMALL, palette.text_muted)
                       .flex_shrink_0()
                       .font_family(std::string(MONO_FAMILY)))
            .tooltip([](fw::Window&, fw::App& a) {
                return ui::components::tooltip::Tip::build(
                    {.label = std::string(panels::PanelTexts::current().marker_tip)}, a);
            })
            .on_click([handle, index, start = marker.start, end](const fw::ClickEvent& event,
                                                                 fw::Window&, fw::App& a) {
                // A double click jumps on its first click, which has count 1, and opens the rename
                // on its second. Counts of three and more do nothing, so further fast clicks do
                // not ask for the sheet again.
                if (event.up.click_count == 2) {
                    rename_marker(a, index);
                } else if (event.up.click_count == 1) {
                    jump_to(handle, a, {.index = index, .start = start, .end = end});
                }
            })
            .child(fw::div()
                       .id(fw::ElementId("marker-delete", index))
                       .flex_shrink_0()
                       .child(ui::components::button::icon_button("marker-x", "icons/x.svg")
                                  .tooltip(std::string(panels::PanelTexts::current().delete_marker))
                                  .on_click([handle, index](const fw::ClickEvent&, fw::Window& w,
                                                            fw::App& a) {
                                      // The row under the button does not jump too.
                                      fw::stop_propagation(w);
                                      update_editor(handle, a,
                                                    [index](Editor& e, EditorContext& cx) {
                                                        commands::delete_marker(e, cx, index);
                                                    });
                                  })
                                  .render(window, app)));
    return fw::into_any_element(ui::elements::with_focus_ring(std::move(row), palette));
}

}  // namespace

// A marker of length 0 is a point and shows its start alone; a longer one shows start and end. At
// a rate of 48000, start 48000 with length 24000 gives the times of frames 48000 and 72000, that
// is 1 s and 1.5 s.
std::string marker_time(std::uint64_t start, std::uint64_t length, std::uint32_t rate) {
    std::string shown = time_text::with_milliseconds(start, rate);
    if (length > 0) {
        shown += " - " + time_text::with_milliseconds(marker_end(start, length), rate);
    }
    return shown;
}

fw::AnyElement markers_page(const Editor& editor, const EditorRef& handle, fw::Window& window,
                            fw::App& app) {
    fw::Div column = fw::div().id("markers-page").flex().flex_col().p(8);
    const OpenDocument* document = editor.active_document();
    // With no document open, the page is just the empty column, without caption or buttons, since
    // what follows reads the document.
    if (document == nullptr) {
        return fw::into_any_element(std::move(column));
    }
    const panels::PanelTexts& t = panels::PanelTexts::current();
    const ui::palette::Palette& palette = ui::palette::current(app);
    const std::vector<session::Marker> markers = markers_of(*document);
    const std::uint32_t rate = document->history.sample_rate();
    // Listed by time; each row keeps the marker's place in the list, which
    // its commands name.
    std::vector<std::size_t> by_time(markers.size());
    // Sorting places instead of markers keeps the original index at hand. Starts of 300, 100 and
    // 100 turn the places 0, 1, 2 into 1, 2, 0; the stable sort leaves markers with the same start
    // in list order, so their rows do not change places from one drawing to the next.
    std::iota(by_time.begin(), by_time.end(), std::size_t{0});
    std::ranges::stable_sort(by_time, {}, [&](std::size_t i) { return markers[i].start; });
    for (const std::size_t i : by_time) {
        column = std::move(column).child(marker_row(markers[i], i, rate, handle, window, app));
    }
    column = std::move(column).child(
        rows::caption(std::string(markers.empty() ? t.no_markers : t.markers_hint), window, app));

    using ui::components::button::button;
    fw::Div actions = fw::div().flex().flex_row().flex_wrap().gap(8).p(8).child(
        button("add-marker", std::string(t.add_marker))
            .icon("icons/flag.svg")
            .on_click([](fw::Window& w, fw::App&) { fw::dispatch_action(w, sound::AddMarker{}); })
            .render(window, app));
    // Progress and Cancel belong to the document being transcribed. While another document is
    // active this is false and the Transcribe button is shown instead, disabled because
    // any_job_running still sees the model.
    const bool transcribing = editor.transcription.model_id.has_value() &&
                              editor.transcription.document_id == document->id;
    if (transcribing) {
        const std::string percent = std::to_string(editor.transcription.percent);
        actions = std::move(actions).child(
            fw::div()
                .flex()
                .flex_row()
                .items_center()
                .gap(6)
                .child(text(i18n::text::fill(t.listening, {{"n", percent}}), BODY, palette.text)
                           .id("transcribe-progress"))
                .child(button("transcribe-cancel", std::string(t.cancel))
                           .on_click([handle](fw::Window&, fw::App& a) {
                               // The job id is read when the button is pressed, not when the page
                               // was drawn. This places a request and leaves the transcription
                               // record as it is, so the progress stays on show until that record
                               // changes.
                               update_editor(handle, a, [](Editor& e, EditorContext&) {
                                   e.job_runner.jobs->request_cancel(e.transcription.job_id);
                               });
                           })
                           .render(window, app)));
    } else {
        // Disabled for a session, and for a file while a job runs anywhere in the editor, so a
        // second transcription cannot be started from here beside a running one.
        actions = std::move(actions).child(
            button("transcribe", std::string(t.transcribe))
                .icon("icons/audio-lines.svg")
                .tooltip(ui::components::tooltip::Tip{.label = std::string(t.transcribe),
                                                      .description = std::string(t.transcribe_tip)}
                             .card())
                .disabled(document->history.is_session() || any_job_running(editor))
                .on_click(
                    [](fw::Window& w, fw::App&) { fw::dispatch_action(w, sound::Transcribe{}); })
                .render(window, app));
    }
    // Import stays enabled with an empty list, as that is a natural time to use it; export needs
    // at least one marker.
    actions = std::move(actions)
                  .child(button("import-markers", std::string(t.import_markers))
                             .on_click([](fw::Window& w, fw::App&) {
                                 fw::dispatch_action(w, sound::ImportMarkers{});
                             })
                             .render(window, app))
                  .child(button("export-markers", std::string(t.export_markers))
                             .disabled(markers.empty())
                             .on_click([](fw::Window& w, fw::App&) {
                                 fw::dispatch_action(w, sound::ExportMarkers{});
                             })
                             .render(window, app));
    return fw::into_any_element(std::move(column).child(std::move(actions)));
}

}  // namespace sound_app::editor::view::panels
