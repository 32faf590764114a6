/*
 * Builds the export sheet, where the user picks a format, loudness, title, artist and extra
 * outputs. export_start reads the opening values from the document, and open_export_sheet makes
 * the two text inputs and the sheet that holds them. Each drawing is made from the sheet's fields,
 * and the handlers write the user's changes back to those fields through a weak handle. Confirming
 * looks up the chosen preset again, gathers the values and passes them to the command given at
 * opening; export_choice turns such values into the form the export commands take. Loudness is
 * kept as a code throughout and becomes a segment position only for the control.
 */
#include "app/editor/sheets/export_sheet.hpp"

#include <algorithm>
#include <charconv>
#include <utility>

#include "app/editor/commands/export.hpp"
#include "app/editor/sheets/export_sheet_texts.hpp"
#include "app/editor/sheets/sheet_frame.hpp"
#include "app/editor/texts/app_texts.hpp"
#include "app/ui/components/elements/focus.hpp"
#include "app/ui/components/palette/palette.hpp"
#include "app/ui/components/segmented/segmented_control.hpp"
#include "app/ui/components/tabs/tab_strip.hpp"
#include "framework/pack/controls.hpp"
#include "framework/pack/root.hpp"
#include "framework/pack/theme.hpp"

namespace sound_app::editor::sheets {

namespace {

namespace segmented = ui::components::segmented;
namespace fs = std::filesystem;

// One segment without a target, then one for each of the codes 0 to 4. Both conversions and the
// loop that adds the options depend on this count, so a new code has to extend it.
constexpr std::size_t LOUDNESS_SEGMENTS = 6;

// The sample format matters only for WAV and AIFF: 16-bit integer gets the CD note and every other
// PCM format the editing note. The remaining kinds have one note each.
std::string_view note_of(const codec::ExportFormat& format, const ExportSheetTexts& texts) {
    switch (format.kind) {
        case codec::ExportKind::Wav:
        case codec::ExportKind::Aiff:
            return format.pcm == codec::PcmFormat::I16 ? texts.note_cd : texts.note_editing;
        case codec::ExportKind::Flac:
            return texts.note_lossless;
        case codec::ExportKind::Mp3:
            return texts.note_mp3;
        case codec::ExportKind::Opus:
            return texts.note_opus;
        case codec::ExportKind::Aac:
            return texts.note_aac;
    }
    // Reached only by a kind that none of the cases handles; the row then shows an empty note.
    // With no default case, compilers that check switches over enums can point out a newly added
    // kind.
    return {};
}

// "-14 LUFS": the shortest decimal form of the target, the same in every
// language.
// A target by its destination's name and loudness ("Podcast (Apple,
// Spotify): -16 LUFS"), as the settings and the loudness card name it.
std::string segment_label(std::size_t segment, const ExportSheetTexts& texts) {
    // Going through the code keeps each label tied to the value its segment stores. Segment 0 has
    // no target and takes the keep-as-is text; a target with a name of its own takes that name,
    // and the bare number is the last resort.
    const std::uint8_t code = loudness_code_of_segment(segment);
    const auto target = commands::loudness_of_code(code);
    if (!target) {
        return std::string(texts.keep_as_is);
    }
    if (const auto named = app_texts::label_of(code)) {
        return std::string(*named);
    }
    // to_chars writes no terminating null, so the string is built from the start and the returned
    // end. A target of -14 becomes "-14 LUFS".
    char digits[32];
    const auto end = std::to_chars(std::begin(digits), std::end(digits), target->lufs).ptr;
    return std::string(digits, end) + " LUFS";
}

// One MP3 preset is enough, and an empty list gives false. The answer decides both the format
// chosen at opening and whether the note below the rows appears.
bool offers_mp3(const std::vector<codec::ExportPreset>& presets) {
    return std::ranges::any_of(presets, [](const codec::ExportPreset& preset) {
        return preset.format.kind == codec::ExportKind::Mp3;
    });
}

fw::Entity<fw::pack::TextInputState> input_holding(fw::App& app, const std::string& text) {
    fw::Entity<fw::pack::TextInputState> input = fw::pack::TextInputState::create(app);
    // set_text needs the input's own context, so the text goes in through an update after the
    // input exists.
    input.update(app, [&](fw::pack::TextInputState& state,
                          fw::Context<fw::pack::TextInputState>& cx) { state.set_text(text, cx); });
    return input;
}

// The label is used twice, as the visible caption and as the input's accessible name. The caption
// is built first in the chain, so moving the label into the second call is fine; swapping the two
// children would leave the caption with a moved-from string. The zero minimum width lets two such
// columns shrink side by side in one row.
fw::AnyElement labelled_input(fw::App& app, std::string label, fw::ElementId id,
                              const fw::Entity<fw::pack::TextInputState>& input) {
    return fw::into_any_element(
        fw::div()
            .flex()
            .flex_col()
            .gap(4)
            .flex_1()
            .min_w(0)
            .child(field_label(app, label))
            .child(fw::pack::text_input(std::move(id), input).a11y_name(std::move(label))));
}

}  // namespace

// Segment 0 and positions past the end mean no target; the others are one above their code, so
// segment 3 gives code 2. The range check comes first, so the cast only sees values from 0 to 4.
std::uint8_t loudness_code_of_segment(std::size_t segment) {
    return segment == 0 || segment >= LOUDNESS_SEGMENTS ? commands::NO_LOUDNESS_TARGET
                                                        : static_cast<std::uint8_t>(segment - 1);
}

// The inverse for the codes the control offers: code 2 gives segment 3, and code 4 gives segment
// 5.
std::size_t segment_of_loudness_code(std::uint8_t code) {
    // The sum is computed as an int, so the cast back to eight bits is what wraps 255 to 0 and
    // selects the first segment. Without it, 256 % 6 would select segment 4.
    return static_cast<std::uint8_t>(code + 1) % LOUDNESS_SEGMENTS;
}

// Joins a fixed prefix and the preset's id, so "wav24" gives "export-format-wav24". Rows stay
// distinct as long as the preset ids do.
fw::ElementId format_row_id(std::string_view preset_id) {
    return fw::ElementId("export-format-" + std::string(preset_id));
}

// Resolves the loudness code to its target, which is empty when there is none; the other values
// carry over unchanged. Designated initialisers have to follow the order in which ExportChoice
// declares its members.
commands::ExportChoice export_choice(const ExportValues& values) {
    return {.format = values.format,
            .loudness = commands::loudness_of_code(values.loudness),
            .stems = values.each_track,
            .marker_list = values.markers_file,
            .chapters = values.chapters,
            .tags = values.tags};
}

// Reads the current state of the history, so edits not yet saved to disk count. All four tags are
// read although the sheet shows inputs for only title and artist; album and comment travel along
// to the export.
ExportStart export_start(const OpenDocument& document) {
    const session::document::Document& state = document.history.current_state();
    ExportStart start;
    start.is_session = document.history.is_session();
    start.tags.title = session::document::read_tags(state.extra, session::document::tag_key::TITLE);
    start.tags.artist =
        session::document::read_tags(state.extra, session::document::tag_key::ARTIST);
    start.tags.album = session::document::read_tags(state.extra, session::document::tag_key::ALBUM);
    start.tags.comment =
        session::document::read_tags(state.extra, session::document::tag_key::COMMENT);
    // A stored title wins over the file name. A document with neither title nor path keeps an
    // empty title.
    if (start.tags.title.empty() && document.path && document.path->has_filename()) {
        // The stem drops only the last extension: "mix.final.wav" gives "mix.final".
        start.tags.title = document.path->stem().string();
    }
    // Only a session brings its own target; for a single file the pointer is null and the loudness
    // keeps ExportStart's initial value.
    if (const auto* session = std::get_if<session::Session>(&state.content)) {
        start.loudness = commands::code_of_loudness(session->loudness_target);
    }
    return start;
}

ExportSheet::ExportSheet(ExportStart start, fw::Entity<fw::pack::TextInputState> title,
                         fw::Entity<fw::pack::TextInputState> artist, PresetSource presets,
                         ExportCommand command)
    : start_(std::move(start)),
      title_input_(std::move(title)),
      artist_input_(std::move(artist)),
      presets_(std::move(presets)),
      command_(std::make_shared<ExportCommand>(std::move(command))) {
    // The body runs after all members are initialised, so the source is called through the member;
    // the parameter has been moved from. The source must be callable by now, which
    // open_export_sheet ensures by supplying a default.
    format_ = offers_mp3(presets_()) ? "mp3192" : "wav24";
}

// Draws the list from the presets render has read, so the rows, the keyboard order and the MP3
// note agree within one drawing.
fw::AnyElement ExportSheet::format_rows(fw::Window& window, fw::App& app,
                                        fw::WeakEntity<ExportSheet> self,
                                        const std::vector<codec::ExportPreset>& presets,
                                        bool mp3_offered) const {
    const ExportSheetTexts& texts = ExportSheetTexts::current();
    const fw::Hsla muted = fw::pack::theme_color(app, "muted.foreground");
    // The chosen row stands out from the one under the pointer at a glance.
    const ui::palette::Palette& palette = ui::palette::current(app);
    const fw::Hsla chosen = palette.primary_tint;
    const fw::Hsla chosen_border = palette.primary;
    const fw::Hsla hovered = palette.hover_overlay;
    std::vector<std::string> ids;
    // Stays 0 when the chosen id is no longer among the presets: no row is highlighted then, and
    // the keys move from the first row.
    std::size_t current = 0;
    for (const codec::ExportPreset& preset : presets) {
        if (preset.id == format_) {
            current = ids.size();
        }
        // The key handler outlives the preset list, which lasts for one drawing, so it gets its
        // own copies of the ids.
        ids.emplace_back(preset.id);
    }
    // One tab stop: the arrows, Home and End move the choice, as in a list box.
    fw::Div list =
        fw::div()
            .id("export-formats")
            .role(fw::Role::List)
            .a11y_name(std::string(texts.format_label))
            .track_focus(ui::elements::keyed_focus_handle("export-formats", window))
            .on_key_down([self, ids = std::move(ids), current](const fw::KeyDownEvent& e,
                                                               fw::Window& w, fw::App& a) {
                // Key presses with a modifier are left for other handlers, such as shortcuts.
                if (!ui::elements::unmodified(e.keystroke)) {
                    return;
                }
                const ui::components::tabs::Navigation to =
                    ui::components::tabs::nav_index(e.keystroke.key, current, ids.size());
                if (!to.changed) {
                    return;
                }
                // Only a key that moves the choice is consumed; the early returns above let all
                // others travel on.
                fw::stop_propagation(w);
                (void)self.update(a, [&](ExportSheet& s, fw::Context<ExportSheet>& cx) {
                    s.format_ = ids[to.index];
                    // The handler's position is fixed at drawing time, so the redraw is also what
                    // gives the next key press the right starting row.
                    cx.notify();
                });
            })
            .rounded(6)
            .flex()
            .flex_col()
            .gap(2);
    for (const codec::ExportPreset& preset : presets) {
        // Each row has a border, transparent unless chosen, so its label does not shift by a pixel
        // when the choice moves.
        const bool is_chosen = preset.id == format_;
        list = std::move(list).child(
            fw::div()
                .id(format_row_id(preset.id))
                .flex()
                .flex_row()
                .items_baseline()
                .gap(8)
                .px(8)
                .py(4)
                .rounded(6)
                .border(1)
                .border_color(is_chosen ? chosen_border : fw::transparent_black())
                .when(is_chosen, [&](fw::Div d) { return std::move(d).bg(chosen); })
                .hover([hovered](fw::StyleLayer s) { return std::move(s).bg(hovered); })
                .role(fw::Role::ListItem)
                .a11y_selected(is_chosen)
                .on_click([self, id = std::string(preset.id)](const fw::ClickEvent&, fw::Window&,
                                                              fw::App& a) {
                    (void)self.update(a, [&](ExportSheet& s, fw::Context<ExportSheet>& cx) {
                        // The choice is stored by id rather than position, so it still names the
                        // same format if the preset list changes.
                        s.format_ = id;
                        cx.notify();
                    });
                })
                .child(fw::div().text_size(13).child(
                    fw::text(preset.format.label(app_texts::AppTexts::current().bit))))
                .child(fw::div().text_size(12).text_color(muted).child(
                    fw::text(std::string(note_of(preset.format, texts))))));
    }
    if (!mp3_offered) {
        list =
            std::move(list).child(fw::div()
                                      .id("export-lame-note")
                                      .text_size(12)
                                      .px(9)  // in line with the rows' labels, inside their border
                                      .text_color(fw::pack::theme_color(app, "accent.foreground"))
                                      .child(fw::text(std::string(texts.lame_note))));
    }
    return fw::into_any_element(
        ui::elements::with_focus_ring(std::move(list), ui::palette::current(app)));
}

fw::AnyElement ExportSheet::render(fw::Window& window, fw::Context<ExportSheet>& cx) {
    const ExportSheetTexts& texts = ExportSheetTexts::current();
    fw::WeakEntity<ExportSheet> self = cx.weak_self();
    // One reading of the presets for the whole drawing.
    const std::vector<codec::ExportPreset> presets = presets_();

    segmented::SegmentedControl loudness =
        segmented::segmented_control("export-loudness")
            .selected(segment_of_loudness_code(start_.loudness))
            .wrap()
            .on_change(sheet_change<std::size_t>(self, [](ExportSheet& s, std::size_t segment) {
                // start_.loudness is the working value as well as the opening one; confirm reads
                // it from here.
                s.start_.loudness = loudness_code_of_segment(segment);
            }));
    // Options are added in segment order because the control reports a position, which
    // loudness_code_of_segment turns back into a code.
    for (std::size_t segment = 0; segment < LOUDNESS_SEGMENTS; ++segment) {
        loudness =
            std::move(loudness).option(segmented::option().label(segment_label(segment, texts)));
    }
    // The pointer to member lets one lambda serve every checkbox. The lambda refers to locals of
    // this drawing, but the change callback runs later and therefore captures the pointer by
    // value.
    const auto toggle = [&](fw::ElementId id, std::string_view label, bool checked,
                            bool ExportSheet::* field) {
        return fw::pack::Checkbox{
            .id = std::move(id),
            .label = std::string(label),
            .checked = checked,
            .on_change =
                sheet_change<bool>(self, [field](ExportSheet& s, bool on) { s.*field = on; }),
        }
            .render(window, cx.app());
    };

    fw::Div body =
        fw::div()
            .id("export-sheet")
            .flex()
            .flex_col()
            .gap(12)
            .child(title("sheet-title", std::string(texts.export_title)))
            .child(description(cx.app(), std::string(start_.is_session ? texts.session_description
                                                                       : texts.file_description)))
            .child(field_label(cx.app(), std::string(texts.format_label)))
            .child(format_rows(window, cx.app(), self, presets, offers_mp3(presets)))
            .child(field_label(cx.app(), std::string(texts.loudness_label)))
            .child(std::move(loudness))
            .child(fw::div()
                       .flex()
                       .flex_row()
                       .gap(12)
                       .child(labelled_input(cx.app(), std::string(texts.title_label),
                                             "export-title", title_input_))
                       .child(labelled_input(cx.app(), std::string(texts.artist_label),
                                             "export-artist", artist_input_)));
    // A single file has no tracks to write separately, so this box is drawn for sessions only;
    // confirm applies the same condition to the value.
    if (start_.is_session) {
        body = std::move(body).child(
            toggle("export-stems", texts.each_track, each_track_, &ExportSheet::each_track_));
    }
    body = std::move(body)
               .child(toggle("export-markers", texts.markers_file, markers_file_,
                             &ExportSheet::markers_file_))
               .child(fw::div()
                          .id("export-chapters-tip")
                          .tooltip([tip = std::string(texts.chapters_tip)](fw::Window&, fw::App&) {
                              return fw::pack::Tooltip{.title = tip, .text = {}, .action = {}};
                          })
                          .child(toggle("export-chapters", texts.chapters, chapters_,
                                        &ExportSheet::chapters_)));
    std::vector<fw::AnyElement> buttons;
    buttons.push_back(cancel_button());
    buttons.push_back(
        ok_button(std::string(texts.export_button), [self](fw::Window& w, fw::App& a) {
            (void)self.update(
                a, [&](ExportSheet& sheet, fw::Context<ExportSheet>&) { sheet.confirm(w, a); });
        }));
    return fw::into_any_element(std::move(body).child(frame(std::move(buttons))));
}

void ExportSheet::confirm(fw::Window& window, fw::App& app) {
    // The presets are read afresh rather than taken from the last drawing, so a format that has
    // become unavailable since then is noticed here.
    const auto preset = codec::find_preset(presets_(), format_);
    if (!preset) {
        // The preset went (the MP3 library was removed): the sheet stays.
        return;
    }
    // Title and artist come from the inputs as they stand now, while album and comment pass
    // through from the opening values because the sheet has no inputs for them.
    ExportValues values{
        .format = preset->format,
        .loudness = start_.loudness,
        .each_track = start_.is_session && each_track_,
        .markers_file = markers_file_,
        .chapters = chapters_,
        .tags = {.title = title_input_.read(app).text(),
                 .artist = artist_input_.read(app).text(),
                 .album = start_.tags.album,
                 .comment = start_.tags.comment},
    };
    // The qualifier is needed: inside this member the bare name would find ExportSheet::confirm.
    // The closure owns the values and shares the command, so neither depends on the sheet still
    // existing when it runs.
    sheets::confirm(window, app,
                    [command = command_, values = std::move(values)](fw::Window& w, fw::App& a) {
                        (*command)(w, a, values);
                    });
}

void open_export_sheet(ExportStart start, fw::Window& window, fw::App& app, ExportCommand command,
                       PresetSource presets) {
    // Must come before the sheet is built, since its constructor already calls the source.
    if (!presets) {
        presets = [] { return codec::ExportFormat::presets(); };
    }
    // Both inputs copy their text out of `start` before the lambda below moves it into the sheet.
    auto title_input = input_holding(app, start.tags.title);
    auto artist_input = input_holding(app, start.tags.artist);
    fw::Entity<ExportSheet> sheet = app.new_entity<ExportSheet>([&](fw::Context<ExportSheet>&) {
        return ExportSheet(std::move(start), title_input, artist_input, std::move(presets),
                           std::move(command));
    });
    fw::pack::open_sheet(window, app, sheet, sheet_width(SheetKind::Export));
    // The sheet received copies of the input handles, so this one still refers to the title input
    // on screen, and typing starts there.
    fw::focus(window, title_input.read(app).focus_handle());
}

}  // namespace sound_app::editor::sheets
