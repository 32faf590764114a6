/*
 * Draws the block for the selected track: its kind, the curve used where clips overlap, and the
 * quick-fix switches that suit the kind. Stored values are turned into segment positions for
 * display, and a chosen segment is turned back into a value and then into an index of the
 * command's own choice table. Edits go through update_editor with the track's id. Because the
 * stored kind decides which switches are listed, changing the kind also changes the rows below it
 * at the next drawing.
 */
#include "app/editor/view/panels/quick_fixes.hpp"

#include <algorithm>
#include <string>
#include <utility>

#include "app/editor/commands/session_tracks.hpp"
#include "app/editor/core/automation_edits.hpp"
#include "app/editor/view/panels/rows.hpp"
#include "app/ui/components/kbd/tooltip.hpp"
#include "app/ui/components/palette/palette.hpp"
#include "app/ui/components/segmented/segmented_control.hpp"
#include "framework/pack/controls.hpp"

namespace sound_app::editor::view::panels {
namespace {

// Rows of commands::QUICK_FIXES, in the order they are shown. The numbers are positions in that
// table, so reordering it means changing these lists too.
constexpr std::array<std::size_t, 5> VOICE_FIXES{0, 1, 2, 3, 4};
// The ducking row comes first for music, ahead of row 2, whatever their order in the table.
constexpr std::array<std::size_t, 2> MUSIC_FIXES{commands::DUCKING_FIX, 2};
constexpr std::array<std::size_t, 2> OTHER_FIXES{0, 2};

// The kinds the segments set, in segment order.
constexpr std::array<session::TrackKind, 4> KIND_SEGMENTS{
    session::TrackKind::Dialogue, session::TrackKind::Music, session::TrackKind::Effects,
    session::TrackKind::Ambience};
// The order has to match the labels in curve_texts, as the segment index is the one link between a
// label and its shape.
constexpr std::array<session::FadeShape, 3> CURVE_SEGMENTS{
    session::FadeShape::EqualPower, session::FadeShape::Linear, session::FadeShape::SCurve};

// The index of the choice of `value` in a command's choice table; one past
// the end (which changes nothing) for a value the table lacks.
template <class Choices, class Field, class Value>
std::size_t choice_of(const Choices& choices, Field field, Value value) {
    // Returns a position in the command's table, which need not be in the same order as the
    // segments. The field is a pointer to member, so one search serves both the kinds and the
    // curves. In a table of four, a match in the third entry gives 2 and no match gives 4.
    for (std::size_t i = 0; i < choices.size(); ++i) {
        if (choices[i].*field == value) {
            return i;
        }
    }
    return choices.size();
}

// The tooltip keeps the three views and copies their text when it is shown, so the characters
// passed in must outlive the label. Texts from PanelTexts are passed here; a temporary string
// would leave the views dangling.
fw::Div label(const char* id, std::string_view title, std::string_view description,
              std::string_view also_called, const ui::palette::Palette& palette) {
    return text(std::string(title), {12, 16, 600}, palette.text_muted)
        .id(id)
        .tooltip([title, description, also_called](fw::Window&, fw::App& a) {
            return ui::components::tooltip::Tip::build({.label = std::string(title),
                                                        .description = std::string(description),
                                                        .also_called = std::string(also_called)},
                                                       a);
        });
}

fw::AnyElement fix_row(const session::Track& track, std::size_t fix, const EditorRef& handle,
                       fw::Window& window, fw::App& app) {
    const ui::palette::Palette& palette = ui::palette::current(app);
    const commands::CommandTexts& t = commands::CommandTexts::current();
    // The fix must be a valid position in QUICK_FIXES, as it is used without a check; the lists
    // above supply it. The entry holds pointers to members of CommandTexts, so t.*quick.name reads
    // as t.*(quick.name), the name in the current texts.
    const commands::QuickFix& quick = commands::QUICK_FIXES[fix];
    const std::string name(t.*quick.name);
    return fw::into_any_element(
        fw::div()
            .id(fw::ElementId("quick-fix", fix))
            .flex()
            .flex_row()
            .items_start()
            .gap(10)
            .py(6)
            .child(fw::div()
                       .flex()
                       .flex_col()
                       .flex_1()
                       .min_w(0)
                       .child(text(name, TITLE, palette.text))
                       .child(text(std::string(t.*quick.description), SMALL, palette.text_muted)))
            .tooltip([fix](fw::Window&, fw::App& a) {
                // Looked up again when the tooltip opens, so the closure carries just the number
                // and the texts are those current at that moment. A fix with an effect gives that
                // effect's technical name as its other name; one without an effect gives the
                // ducking text.
                const commands::CommandTexts& texts = commands::CommandTexts::current();
                const commands::QuickFix& q = commands::QUICK_FIXES[fix];
                return ui::components::tooltip::Tip::build(
                    {.label = std::string(texts.*q.name),
                     .description = std::string(texts.*q.description),
                     .also_called = q.effect ? std::string(q.effect->technical_name()())
                                             : std::string(panels::PanelTexts::current().ducking)},
                    a);
            })
            .child(fw::pack::Switch{
                .id = fw::ElementId("quick-fix-switch", fix),
                .label = {},
                .on = commands::quick_fix_on(track, fix),
                .disabled = false,
                .on_change =
                    [handle, id = track.id, fix](bool on, fw::Window&, fw::App& a) {
                        // The displayed row is translated to the number the command expects, and
                        // the two may differ. When track_fix_of_row has no answer, the switch
                        // changes nothing. The track is named by a copied id, since the reference
                        // may be gone by then.
                        update_editor(handle, a, [id, fix, on](Editor& e, EditorContext& cx) {
                            if (const auto row = commands::track_fix_of_row(fix)) {
                                commands::switch_track_fix(e, cx, id, *row, commands::switched(on));
                            }
                        });
                    },
                .a11y_name = name}
                       .render(window, app)));
}

}  // namespace

// The spans point at constants that live as long as the program, so a caller may keep one. There
// is no default case, which lets a compiler warn about a newly added kind; until it is handled,
// such a kind would get OTHER_FIXES.
std::span<const std::size_t> quick_fixes_for(session::TrackKind kind) {
    switch (kind) {
        case session::TrackKind::Dialogue:
            return VOICE_FIXES;
        case session::TrackKind::Music:
            return MUSIC_FIXES;
        case session::TrackKind::Effects:
        case session::TrackKind::Ambience:
        case session::TrackKind::Other:
            break;
    }
    return OTHER_FIXES;
}

// The reverse of KIND_SEGMENTS: Ambience gives 3, and a kind without a segment gives 0. This
// affects the highlighted segment alone; quick_fixes_for takes the stored kind, so a track of kind
// Other still lists OTHER_FIXES.
std::size_t kind_segment(session::TrackKind kind) {
    const auto found = std::ranges::find(KIND_SEGMENTS, kind);
    // Other shows as a voice.
    return found == KIND_SEGMENTS.end() ? 0
                                        : static_cast<std::size_t>(found - KIND_SEGMENTS.begin());
}

// The reverse of CURVE_SEGMENTS: Linear gives 1 and SCurve 2. Falling back to 0 changes nothing in
// the track, whose stored shape stays until a segment is chosen.
std::size_t curve_segment(session::FadeShape shape) {
    const auto found = std::ranges::find(CURVE_SEGMENTS, shape);
    // Logarithmic and exponential show as smooth.
    return found == CURVE_SEGMENTS.end() ? 0
                                         : static_cast<std::size_t>(found - CURVE_SEGMENTS.begin());
}

fw::AnyElement track_block(const Editor& editor, const EditorRef& handle, fw::Window& window,
                           fw::App& app) {
    const panels::PanelTexts& t = panels::PanelTexts::current();
    const std::optional<session::Track> track = selected_track_record(editor);
    // Without a selected track the hint takes the block's place under the same element id.
    if (!track) {
        return fw::into_any_element(
            rows::caption(std::string(t.select_track_first), window, app).id("track-block"));
    }
    const ui::palette::Palette& palette = ui::palette::current(app);
    namespace segmented = ui::components::segmented;
    // Copied out for the handlers, which run after this function and its local track record are
    // gone.
    const std::uint64_t id = track->id;
    // Sized by their labels: "Sound effects" does not fit a quarter. Where
    // a language's four labels outgrow the panel they wrap onto a second
    // row rather than being cut to a letter or two.
    auto kinds = segmented::SegmentedControl("track-kind")
                     .wrap()
                     .selected(kind_segment(track->kind))
                     .on_change([handle, id](std::size_t index, fw::Window&, fw::App& a) {
                         // The check keeps the array access within bounds should there be more
                         // segments than kinds. The index then goes through two tables: segment 1
                         // is Music, and choice_of finds where Music stands in TRACK_KIND_CHOICES.
                         if (index < KIND_SEGMENTS.size()) {
                             const std::size_t choice =
                                 choice_of(commands::TRACK_KIND_CHOICES,
                                           &commands::TrackKindChoice::kind, KIND_SEGMENTS[index]);
                             update_editor(handle, a, [id, choice](Editor& e, EditorContext& cx) {
                                 commands::set_track_kind(e, cx, id, choice);
                             });
                         }
                     });
    // Voice, music, effects and room have to stay in the order of KIND_SEGMENTS, Dialogue, Music,
    // Effects and Ambience; swapping two here would make a label set the other one's kind.
    for (const auto field : {&panels::PanelTexts::kind_voice, &panels::PanelTexts::kind_music,
                             &panels::PanelTexts::kind_effects, &panels::PanelTexts::kind_room}) {
        kinds = std::move(kinds).option(segmented::option().label(std::string(t.*field)));
    }
    auto curves = segmented::SegmentedControl("crossfade")
                      .full_width()
                      .selected(curve_segment(track->crossfade))
                      .on_change([handle, id](std::size_t index, fw::Window&, fw::App& a) {
                          // The same two steps as for the kinds: segment 2 is SCurve, whose place
                          // in CROSSFADE_CHOICES is what the command receives.
                          if (index < CURVE_SEGMENTS.size()) {
                              const std::size_t choice = choice_of(
                                  commands::CROSSFADE_CHOICES, &commands::CrossfadeChoice::shape,
                                  CURVE_SEGMENTS[index]);
                              update_editor(handle, a, [id, choice](Editor& e, EditorContext& cx) {
                                  commands::set_crossfade_curve(e, cx, id, choice);
                              });
                          }
                      });
    // Smooth, straight and gentle stand for EqualPower, Linear and SCurve, in the order of
    // CURVE_SEGMENTS.
    const std::pair<std::string_view, std::string_view> curve_texts[] = {
        {t.curve_smooth, t.curve_smooth_tip},
        {t.curve_straight, t.curve_straight_tip},
        {t.curve_gentle, t.curve_gentle_tip}};
    for (const auto& [name, tip] : curve_texts) {
        curves = std::move(curves).option(
            segmented::option()
                .label(std::string(name))
                .tip({.label = std::string(name), .description = std::string(tip)}));
    }
    fw::Div block = fw::div()
                        .id("track-block")
                        .flex()
                        .flex_col()
                        .pt(12)
                        .pb(14)
                        .px(SECTION_PADDING)
                        .gap(8)
                        .border_b(1)
                        .border_color(palette.border)
                        .child(text(track->name, TITLE, palette.text).id("track-name"))
                        .child(label("track-kind-label", t.this_track_is, t.this_track_is_tip,
                                     t.this_track_is_also_called, palette))
                        .child(std::move(kinds).render(window, app))
                        .child(label("crossfade-label", t.where_clips_overlap,
                                     t.where_clips_overlap_tip, t.crossfade_also_called, palette))
                        .child(std::move(curves).render(window, app));
    // Added after the fixed part because the number of rows depends on the kind: five for
    // Dialogue, two for the others.
    for (const std::size_t fix : quick_fixes_for(track->kind)) {
        block = std::move(block).child(fix_row(*track, fix, handle, window, app));
    }
    return fw::into_any_element(std::move(block));
}

}  // namespace sound_app::editor::view::panels
