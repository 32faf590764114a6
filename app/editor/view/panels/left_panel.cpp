/*
 * Assembles the left panel, a tab strip above the page chosen by editor.panels.left_tab, and
 * builds the Files page itself. left_panel constructs just the selected page and places it with
 * the strip in the side_panel frame. The Files page goes from the active session's media to the
 * open documents and then the recent paths, with entry giving these rows a common layout. Building
 * reads a const Editor; changes are made later by click handlers, which reach the editor through
 * the EditorRef they captured.
 */
#include "app/editor/view/panels/left_panel.hpp"

#include <algorithm>
#include <utility>

#include "app/editor/view/panels/rows.hpp"
#include "app/editor/view/panels/texts.hpp"
#include "app/preferences/recent_files.hpp"
#include "app/ui/chrome/panel_tabs/panel_tabs.hpp"
#include "app/ui/components/button/button.hpp"
#include "app/ui/components/kbd/tooltip.hpp"
#include "app/ui/components/palette/palette.hpp"
#include "app/ui/components/time/time_text.hpp"
#include "base/utf8.hpp"

namespace sound_app::editor::view::panels {
namespace {

// The last component of a path as text, ill-formed bytes replaced.
std::string file_name(const std::filesystem::path& path) {
    // On POSIX systems a file name is a run of bytes that need not be valid UTF-8, so it is
    // repaired for display. The click handlers keep the original path, since a repaired name might
    // no longer match the file.
    return base::utf8::replace_invalid(path.filename().native());
}

// An icon and a column of a name and an optional detail line.
fw::Div entry(fw::Div row, const char* icon, fw::Hsla icon_colour, std::string name,
              std::optional<std::string> detail, fw::Hsla detail_colour,
              const ui::palette::Palette& palette) {
    // The zero minimum width lets the column become narrower than the name, which truncate() needs
    // in order to cut it.
    fw::Div column = fw::div().flex().flex_col().flex_1().min_w(0).child(
        text(std::move(name), BODY, palette.text).truncate());
    if (detail) {
        column = std::move(column).child(text(std::move(*detail), SMALL, detail_colour));
    }
    // Children appear in the order they are added, icon first. The icon may not shrink, so a
    // narrow row takes its space from the text.
    return std::move(row)
        .child(fw::div().flex_shrink_0().text_color(icon_colour).child(fw::svg(icon).size(16)))
        .child(std::move(column));
}

// Takes the page by value and returns it with the session's section appended, so the caller must
// use the result in place of the page it passed.
fw::Div media_rows(fw::Div page, const OpenDocument& document, const session::Session& session,
                   const EditorRef& handle, fw::Window& window, fw::App& app) {
    const panels::PanelTexts& t = panels::PanelTexts::current();
    const ui::palette::Palette& palette = ui::palette::current(app);
    page =
        std::move(page).child(rows::section_heading(std::string(t.in_this_session), window, app));
    // The heading is already on the page here, so an empty session still shows its section, with a
    // caption in place of rows.
    if ((*session.media).empty()) {
        return std::move(page).child(rows::caption(std::string(t.no_files_yet), window, app));
    }
    // A file counts as missing when its media id is in this list; the disk is not looked at while
    // the rows are built.
    const std::vector<std::uint64_t>& missing_ids = document.caches.failed_media;
    std::size_t index = 0;
    for (const session::Shared<session::MediaRef>& media : *session.media) {
        const bool missing = std::ranges::find(missing_ids, media->id) != missing_ids.end();
        fw::Div row =
            entry(rows::pressable_row(
                      "media", index++, file_name(media->path),
                      [handle, path = media->path, missing](fw::Window&, fw::App& a) {
                          // The inner lambda captures by reference, which relies on update_editor
                          // running it before returning; path and missing belong to the outer
                          // handler. The missing flag is the one found when the row was built.
                          update_editor(handle, a, [&](Editor& e, EditorContext& cx) {
                              e.on_file_row_click(
                                  cx, path, missing ? Editor::Missing::Yes : Editor::Missing::No);
                          });
                      },
                      window, app),
                  "icons/audio-waveform.svg", missing ? palette.warning : palette.text_muted,
                  file_name(media->path),
                  missing ? std::string(t.file_missing)
                          : length_and_rate(media->frames, media->sample_rate),
                  palette.text_subtle, palette)
                .tooltip([](fw::Window&, fw::App& a) {
                    const panels::PanelTexts& texts = panels::PanelTexts::current();
                    return ui::components::tooltip::Tip::build(
                        {.label = std::string(texts.insert_at_playhead),
                         .description = std::string(texts.insert_at_playhead_text)},
                        a);
                });
        page = std::move(page).child(std::move(row));
    }
    return page;
}

fw::AnyElement files_page(const Editor& editor, const EditorRef& handle, fw::Window& window,
                          fw::App& app) {
    const panels::PanelTexts& t = panels::PanelTexts::current();
    const ui::palette::Palette& palette = ui::palette::current(app);
    fw::Div page = fw::div().id("files-page").flex().flex_col();
    const OpenDocument* active = editor.active_document();
    // Null both when no document is active and when the active one is a plain file. A non-null
    // session therefore implies a non-null active, which is why *active needs no test of its own
    // below.
    const session::Session* session = active ? active->history.session() : nullptr;
    if (session != nullptr) {
        page = media_rows(std::move(page), *active, *session, handle, window, app);
    }
    // Unlike the recently used section, this heading is added even when no document is open.
    page = std::move(page).child(rows::section_heading(std::string(t.open_now), window, app));
    for (std::size_t i = 0; i < editor.documents.size(); ++i) {
        const OpenDocument& document = editor.documents[i];
        fw::Div row = rows::pressable_row(
                          "open-doc", i, document.display_name,
                          [handle, i](fw::Window&, fw::App& a) {
                              update_editor(handle, a, [i](Editor& e, EditorContext& cx) {
                                  // A click on the document that is already active does nothing,
                                  // so activate_document runs only for a real change.
                                  if (e.active != i) {
                                      e.activate_document(cx, i);
                                  }
                              });
                          },
                          window, app)
                          .a11y_selected(editor.active == i);
        // The subtle grey does not read on the selection's tint.
        fw::Hsla detail_colour = palette.text_subtle;
        // The selection is marked twice: by the tint for the eye and by a11y_selected above for
        // assistive technology. Both go by the same comparison with editor.active.
        if (editor.active == i) {
            row = std::move(row).bg(palette.primary_tint);
            detail_colour = palette.text_muted;
        }
        row = entry(
            std::move(row),
            document.history.is_session() ? "icons/audio-lines.svg" : "icons/audio-waveform.svg",
            palette.text_muted, document.display_name,
            length_and_rate(document_frames(document), document.history.sample_rate()),
            detail_colour, palette);
        page = std::move(page).child(std::move(row));
    }
    const std::vector<std::filesystem::path> recent = recent_not_open(editor);
    if (!recent.empty()) {
        page =
            std::move(page).child(rows::section_heading(std::string(t.recently_used), window, app));
        for (std::size_t i = 0; i < recent.size(); ++i) {
            page = std::move(page).child(
                entry(rows::pressable_row(
                          "recent", i, file_name(recent[i]),
                          [handle, path = recent[i]](fw::Window&, fw::App& a) {
                              // The outer handler owns a copy of the path because recent is a
                              // local list that is gone by the time of a click. The reference
                              // capture here borrows that copy for the length of the call.
                              update_editor(handle, a, [&](Editor& e, EditorContext& cx) {
                                  e.open_path(cx, path, OpenDocument::NO_TASK);
                              });
                          },
                          window, app),
                      "icons/folder-open.svg", palette.text_muted, file_name(recent[i]),
                      std::nullopt, palette.text_subtle, palette));
        }
    }
    // The button's label and its action both use this one flag, so a click does what the label
    // said even if the active document has changed since. A bool is captured instead of the
    // session pointer, which could outlive its session.
    const bool in_session = session != nullptr;
    return fw::into_any_element(std::move(page).child(fw::div().pt(12).child(
        ui::components::button::button(
            "add-files", std::string(in_session ? t.insert_audio : t.add_files_or_folders))
            .icon("icons/plus.svg")
            .wrapping()
            .on_click([handle, in_session](fw::Window&, fw::App& a) {
                update_editor(handle, a, [in_session](Editor& e, EditorContext& cx) {
                    if (in_session) {
                        e.insert_audio(cx);
                    } else {
                        e.prompt_open(cx);
                    }
                });
            })
            .render(window, app))));
}

}  // namespace

// For example, 8,246,700 frames at a rate of 44,100 last exactly 187 seconds, which gives 3:07.
std::string length_and_rate(std::uint64_t frames, std::uint32_t rate) {
    return time_text::length(frames, rate) + ", " + time_text::khz(rate);
}

// The session is tried first, and its length is the end of its tracks, not a sum of their media. A
// document with neither a session nor an audio file counts 0 frames.
std::uint64_t document_frames(const OpenDocument& document) {
    if (const session::Session* session = document.history.session()) {
        return session::Session::end_frame(session->tracks);
    }
    const session::document::File* file = document.history.audio_file();
    return file != nullptr ? file->audio->frames() : 0;
}

// Keeps the stored order and only filters, so the result is newest first just as long as
// recent_files.paths is.
std::vector<std::filesystem::path> recent_not_open(const Editor& editor) {
    std::vector<std::filesystem::path> shown;
    for (const std::filesystem::path& path : editor.recent_files.paths) {
        // The limit is tested against the paths kept, not those visited. With 12 stored paths and
        // two of the first ten open, the loop passes over those two and still fills all eight
        // places.
        if (shown.size() == RECENT_SHOWN) {
            break;
        }
        // A document without a path matches nothing. same_path makes the comparison, so what
        // counts as the same file is decided there.
        const bool open = std::ranges::any_of(editor.documents, [&](const OpenDocument& d) {
            return d.path && settings::recent::same_path(*d.path, path);
        });
        if (!open) {
            shown.push_back(path);
        }
    }
    return shown;
}

fw::AnyElement left_panel(const Editor& editor, const EditorRef& handle, fw::Window& window,
                          fw::App& app) {
    const panels::PanelTexts& t = panels::PanelTexts::current();
    // The tab's numeric value doubles as its place in the strip, in both directions, so the order
    // of LeftTab must match the labels below: files, effects, favourites.
    const LeftTab tab = editor.panels.left_tab;
    // Tabs that do not fit the panel go into the strip's "More".
    ui::chrome::panel_tabs::PanelTabs strip{
        .labels = {std::string(t.tab_files), std::string(t.tab_effects),
                   std::string(t.tab_favourites)},
        .id = fw::ElementId("left-tabs"),
        .selected = static_cast<std::size_t>(tab),
        .on_select = std::make_shared<fw::Fn<void(std::size_t, fw::Window&, fw::App&)>>(
            [handle](std::size_t index, fw::Window&, fw::App& a) {
                // An index past the last tab selects the last.
                const auto chosen = static_cast<LeftTab>(
                    std::min<std::size_t>(index, static_cast<std::size_t>(LeftTab::Favourites)));
                // The handler only records the choice. The other page appears when left_panel is
                // next built and reads left_tab again.
                update_editor(handle, a,
                              [chosen](Editor& e, EditorContext&) { e.panels.left_tab = chosen; });
            }),
        .a11y_name = std::string(t.left_panel),
    };
    // Files is the fallback: any value other than Effects or Favourites ends up there.
    fw::AnyElement page = tab == LeftTab::Effects ? left_effects_page(editor, window, app)
                          : tab == LeftTab::Favourites
                              ? favourites_page(editor, handle, window, app)
                              : files_page(editor, handle, window, app);
    return side_panel({.id = "left-panel",
                       .tour_name = "browser",
                       .scroll_id = "left-scroll",
                       .width = LEFT_PANEL_WIDTH,
                       .border = SidePanelFrame::Edge::Right},
                      std::move(strip).render(window, app), fw::div().p(8).child(std::move(page)),
                      app);
}

}  // namespace sound_app::editor::view::panels
