// The track header column over the timeline's left edge: per track its
// colour, name, M and S toggles, options menu, the automation lane chooser
// (advanced mode), volume and pan sliders and a level meter; and the two
// menus the column opens.
#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "app/editor/commands/session_tracks.hpp"
#include "app/editor/core/rename_opener.hpp"
#include "app/editor/view/ruler/ruler.hpp"
#include "app/editor/view/timeline/automation_targets.hpp"
#include "app/editor/view/timeline/session_timeline.hpp"
#include "app/i18n/text.hpp"
#include "app/ui/components/button/button.hpp"
#include "app/ui/components/elements/focus.hpp"
#include "app/ui/components/kbd/tooltip.hpp"
#include "app/ui/components/menu/menu.hpp"
#include "app/ui/components/palette/palette.hpp"
#include "app/ui/components/slider/slider.hpp"
#include "framework/pack/popover.hpp"

namespace sound_app::editor::view::timeline {

namespace {

using namespace session_view;
namespace menu = ui::components::menu;

constexpr std::uint64_t HEADERS_LAYER = 0x74'6c'2d'68'65'61'64'73;  // "tl-heads"
// A fraction of the meter's height, not an amplitude. The scale of meter_fraction spans 60 dB, so
// 0.95 is 0.95 * 60 - 60 = -3 dB, an amplitude of about 0.71.
constexpr float LOUD = 0.95f;

const fw::Hsla MUTE_ON = fw::hsla(0.125f, 1.0f, 0.4392157f, 1);
// Serves twice: as the fill of a lit S toggle and as the bar colour of track_meter below LOUD. A
// change here recolours both.
const fw::Hsla SOLO_ON = fw::hsla(0.40458015f, 0.65829146f, 0.39019608f, 1);
const fw::Hsla AUTOMATION_ON = fw::hsla(0.71753246f, 0.89534885f, 0.6627451f, 1);
// The letter of a lit toggle, a near-black grey shared by M, S and A, so it has to stay readable
// on each of the three fills above.
const fw::Hsla LETTER_ON = fw::hsla(0, 0, 0.10196079f, 1);

// Runs `run` on the editor, once the editor is alive.
template <class Run>
void in_editor(const fw::WeakEntity<Editor>& editor, fw::App& app, Run run) {
    (void)editor.update(app, [&](Editor& e, EditorContext& cx) { run(e, cx); });
}

// A track menu's command.
using TrackCommand = void (*)(Editor&, EditorContext&, std::uint64_t track_id);

// The common look of M, S and A. The element id joins `name` with the row index: the name keeps
// the toggles of one row apart, the index keeps the same toggle of different rows apart, so two
// toggles in a row must not share a name. The caller adds tooltip and click handling. The button
// refuses to shrink, which leaves the track name to give way in a narrow row.
fw::Div toggle_button(std::size_t index, const ui::palette::Palette& palette, std::string letter,
                      bool on, fw::Hsla colour, const char* name) {
    return ui::text_style::apply(fw::div()
                                     .id(fw::ElementId(name, index))
                                     .w(28)
                                     .h(24)
                                     .flex_shrink_0()
                                     .rounded(6)
                                     .flex()
                                     .items_center()
                                     .justify_center()
                                     .cursor_pointer()
                                     .bg(on ? colour : palette.fill)
                                     .text_color(on ? LETTER_ON : palette.text_muted)
                                     .child(std::move(letter)),
                                 {12, 16, 700});
}

// Dresses the card of both popovers. The border is set to 0 and its place is taken by the second
// shadow, which has no offset and no blur and only spreads by 1, so it reads as a hairline around
// the card without taking up layout space.
fw::Div panel_style(fw::Div card, const ui::palette::Palette& palette) {
    const bool dark = palette.dark;
    // The hairline is faint white on a dark palette and faint black on a light one, since a black
    // line would vanish against dark surfaces. The drop shadow is stronger in the dark for the
    // same reason: 0.5 opacity against 0.1.
    std::vector<fw::BoxShadow> shadows =
        dark ? std::vector<fw::BoxShadow>{{fw::hsla(0, 0, 0, 0.5f), {0, 6}, 20, 0},
                                          {fw::hsla(0, 0, 1, 0.08f), {0, 0}, 0, 1}}
             : std::vector<fw::BoxShadow>{{fw::hsla(0, 0, 0, 0.1f), {0, 4}, 16, 0},
                                          {fw::hsla(0, 0, 0, 0.06f), {0, 0}, 0, 1}};
    return std::move(card)
        .bg(palette.surface_raised)
        .rounded(8)
        .border(0)
        .shadow(std::move(shadows));
}

// One row of the lane menu: the target to show when it is picked and the text it is listed under.
struct LaneChoice {
    session::automation::Target target;
    std::string label;
};

// Keeps the order targets_of gives. lane_menu relies on that order, as it derives the item ids
// from the position and puts a separator after the second entry. A label is looked up with the
// same inserts the targets came from, so target and label describe one state of the track.
std::vector<LaneChoice> lane_choices(const session::Track& track) {
    std::vector<LaneChoice> choices;
    for (const session::automation::Target& target :
         automation_targets::targets_of(track.inserts)) {
        choices.push_back({target, automation_targets::parameter_label(track.inserts, target)});
    }
    return choices;
}

// Only effect parameters need more than their kind to be told apart; for the other kinds the
// remaining fields are ignored, whatever they hold. Two effects of one kind on a track differ by
// occurrence: the same parameter at occurrence 0 and at occurrence 1 makes two different targets.
bool same_target(const session::automation::Target& a, const session::automation::Target& b) {
    if (a.kind != b.kind) {
        return false;
    }
    return a.kind != session::automation::TargetKind::EffectParameter ||
           (a.effect_kind == b.effect_kind && a.occurrence == b.occurrence &&
            a.parameter == b.parameter);
}

// Builds the menu's content for track_options. The handlers run long after this function has
// returned, so they capture the weak editor, the track id, the popover handle and the command by
// value, and never the texts or the session's track.
fw::AnyElement track_menu(const fw::WeakEntity<Editor>& editor, std::uint64_t track_id,
                          fw::pack::PopoverHandle handle, fw::Window& window, fw::App& app) {
    const TimelineTexts& texts = TimelineTexts::current();
    // Makes an entry that closes the popover and then runs a command on the track. The lambda
    // itself captures by reference, which holds because it is only called inside this function;
    // the handler it hands to the entry lists its captures as copies.
    const auto item = [&](const char* id, std::string_view label, TrackCommand command) {
        return menu::MenuItem::entry(
            id, std::string(label), [editor, track_id, handle, command](fw::Window& w, fw::App& a) {
                // Dismissed before the command runs, so the menu is already told to close when the
                // command changes the session, as when deleting the very track it belongs to.
                handle.dismiss(w);
                in_editor(editor, a,
                          [&](Editor& e, EditorContext& cx) { command(e, cx, track_id); });
            });
    };
    std::vector<menu::MenuItem> items;
    // Deferred, as the name sheet's opener updates the editor and the window.
    items.push_back(menu::MenuItem::entry(
        "rename", std::string(texts.rename_track), [track_id, handle](fw::Window& w, fw::App& a) {
            // The popover is dismissed at once and only the opening of the sheet waits. The
            // deferred call gets the app as an argument and needs nothing but the track id, so it
            // holds no reference to this handler's window or app.
            handle.dismiss(w);
            a.defer(
                [track_id](fw::App& later) { open_rename(later, RenameTarget::Track, track_id); });
        }));
    items.push_back(item("duplicate", texts.duplicate_track, commands::duplicate_track));
    items.push_back(menu::MenuItem::separator());
    items.push_back(item("delete", texts.delete_track, commands::delete_track).danger());
    return menu::Menu(std::move(items)).render(window, app);
}

// Builds the content of the automation popover: one entry per choice, a check on the lane that is
// open and, if one is open, an entry to hide it. `open` is empty when the track shows no lane, and
// then neither the check nor the hide entry appears.
fw::AnyElement lane_menu(const std::vector<LaneChoice>& choices,
                         const std::optional<session::automation::Target>& open,
                         const fw::WeakEntity<Editor>& editor, std::uint64_t track_id,
                         fw::pack::PopoverHandle handle, fw::Window& window, fw::App& app) {
    std::vector<menu::MenuItem> items;
    for (std::size_t i = 0; i < choices.size(); ++i) {
        // Copied out of `choices` because the click handler outlives the vector:
        // automation_chooser passes a temporary that is gone once the menu has been built.
        const session::automation::Target target = choices[i].target;
        menu::MenuItem entry =
            menu::MenuItem::entry("lane-" + std::to_string(i), choices[i].label,
                                  [editor, track_id, handle, target](fw::Window& w, fw::App& a) {
                                      handle.dismiss(w);
                                      in_editor(editor, a, [&](Editor& e, EditorContext& cx) {
                                          commands::show_automation_lane(e, cx, track_id, target);
                                      });
                                  });
        // If the open lane's target is no longer among the choices, no entry is checked, yet the
        // hide entry below is still offered, as it depends on `open` alone.
        if (open && same_target(*open, target)) {
            entry = std::move(entry).icon("icons/check.svg");
        }
        items.push_back(std::move(entry));
        // Sets the first two entries apart from the rest. With exactly two choices there is no
        // rest, so the size test keeps a separator from ending the list or from doubling the one
        // before the hide entry. With five choices the line falls between lane-1 and lane-2.
        if (i == 1 && choices.size() >= 3) {
            items.push_back(menu::MenuItem::separator());
        }
    }
    if (open) {
        items.push_back(menu::MenuItem::separator());
        items.push_back(
            menu::MenuItem::entry("lane-hide", std::string(TimelineTexts::current().hide_lane),
                                  [editor, track_id, handle](fw::Window& w, fw::App& a) {
                                      handle.dismiss(w);
                                      in_editor(editor, a, [&](Editor& e, EditorContext& cx) {
                                          commands::hide_automation_lane(e, cx, track_id);
                                      });
                                  }));
    }
    return menu::Menu(std::move(items)).render(window, app);
}

}  // namespace

// Maps a linear amplitude to a share of the meter's height on a decibel scale from -60 dB (0) to 0
// dB (1). A level of 1 gives 1; 0.1 is -20 dB and gives 40 / 60 = 0.67; 0.001 is -60 dB and gives
// 0. Louder than 1 is clamped to a full bar, quieter than -60 dB to an empty one.
float meter_fraction(float level) {
    // Written as a negated comparison so that NaN is caught too, along with zero and negative
    // levels: NaN fails every comparison, and a plain `level <= 1e-8f` would let it through to the
    // logarithm and from there into the layout.
    if (!(level > 1e-8f)) {
        return 0;
    }
    return std::clamp((20 * std::log10(level) + 60) / 60, 0.0f, 1.0f);
}

namespace {

namespace tooltip = ui::components::tooltip;

// What one track's header is drawn from.
struct HeaderTrack {
    // The row's position, used for element ids and for finding the track in the session. Commands
    // go by `id` instead, since a position may belong to another track by the time a click
    // arrives.
    std::size_t index = 0;
    std::uint64_t id = 0;
    // Borrowed from the session being drawn and read only while the header is built. Handlers that
    // run later must capture `id` and not this pointer.
    const session::Track* track = nullptr;
};

// Runs `command` on the track when the toggle is clicked.
auto on_track_click(const fw::WeakEntity<Editor>& editor, std::uint64_t id, TrackCommand command) {
    // The click event and the window are ignored: a toggle needs only the track. As the editor is
    // held weakly, a handler left in an old element does not keep it alive.
    return [editor, id, command](const fw::ClickEvent&, fw::Window&, fw::App& a) {
        in_editor(editor, a, [&](Editor& e, EditorContext& cx) { command(e, cx, id); });
    };
}

// The M and S toggles of a track's strip.
struct StripToggle {
    const char* letter;
    const char* name;
    bool on;
    fw::Hsla colour;  // the toggle's fill while on
    // The texts are named by pointers to members and not by their values, so the tooltip can read
    // them from TimelineTexts::current() at the moment it is built. The toggle thus carries no
    // copy of a text that could go stale.
    std::string_view TimelineTexts::* label;
    std::string_view TimelineTexts::* tip;
    TrackCommand command;
};

// Joins the look from toggle_button with the tooltip and the command. `on` comes from the track as
// it was when drawn, so a click shows its effect only once the header is built again from the
// changed session.
fw::Div strip_toggle(const StripToggle& toggle, const HeaderTrack& of,
                     const fw::WeakEntity<Editor>& editor, const ui::palette::Palette& palette) {
    return toggle_button(of.index, palette, toggle.letter, toggle.on, toggle.colour, toggle.name)
        .tooltip([label = toggle.label, tip = toggle.tip](fw::Window&, fw::App& a) {
            const TimelineTexts& t = TimelineTexts::current();
            return tooltip::Tip::build(
                {.label = std::string(t.*label), .description = std::string(t.*tip)}, a);
        })
        .on_click(on_track_click(editor, of.id, toggle.command));
}

// The ellipsis button and the track's menu under it.
fw::AnyElement track_options(const HeaderTrack& of, const fw::WeakEntity<Editor>& editor,
                             const ui::palette::Palette& palette, fw::Window& window,
                             fw::App& app) {
    const std::size_t i = of.index;
    const std::uint64_t id = of.id;
    // The popover is given two builders, one for the button and one for the menu, and each gets
    // the window and app passed to it when it runs. They therefore capture only the index, or the
    // weak editor and the id.
    return fw::pack::popover(
               fw::ElementId("track-menu", i),
               menu::popover_trigger([i](fw::Window& w, fw::App& a) {
                   return ui::components::button::icon_button(fw::ElementId("track-menu-button", i),
                                                              "icons/ellipsis.svg")
                       .tooltip(std::string(TimelineTexts::current().track_options))
                       .render(w, a);
               }),
               [editor, id](fw::pack::PopoverHandle handle, fw::Window& w, fw::App& a) {
                   return track_menu(editor, id, std::move(handle), w, a);
               })
        .card_style([&palette](fw::Div card) { return panel_style(std::move(card), palette); })
        .render(window, app);
}

// The A toggle and the menu of the parameters a lane can show.
fw::AnyElement automation_chooser(const HeaderInput& in, const HeaderTrack& of,
                                  const fw::WeakEntity<Editor>& editor,
                                  const ui::palette::Palette& palette, fw::Window& window,
                                  fw::App& app) {
    const std::size_t i = of.index;
    const std::uint64_t id = of.id;
    // Stays empty when the track has no entry in `lanes`. This one value lights the A toggle,
    // places the check in lane_menu and decides whether the lane can be hidden, so the three
    // cannot disagree.
    std::optional<session::automation::Target> shown;
    if (const auto open = in.lanes.find(id); open != in.lanes.end()) {
        shown = open->second;
    }
    const bool on = shown.has_value();
    return fw::pack::popover(fw::ElementId("automation-menu", i),
                             menu::popover_trigger([i, on](fw::Window&, fw::App& a) {
                                 // Takes the palette from the app it is called with and not from
                                 // the enclosing function, so the builder holds no reference to
                                 // this call's arguments.
                                 return toggle_button(i, ui::palette::current(a), "A", on,
                                                      AUTOMATION_ON, "automation")
                                     .tooltip([](fw::Window&, fw::App& app2) {
                                         const TimelineTexts& t = TimelineTexts::current();
                                         return tooltip::Tip::build(
                                             {.label = std::string(t.over_time),
                                              .description = std::string(t.over_time_tip),
                                              .also_called = std::string(t.automation)},
                                             app2);
                                     });
                             }),
                             // The choices and their labels only while the menu is open.
                             [shared = (*in.session->tracks)[i], shown, editor, id](
                                 fw::pack::PopoverHandle handle, fw::Window& w, fw::App& a) {
                                 return lane_menu(lane_choices(*shared), shown, editor, id,
                                                  std::move(handle), w, a);
                             })
        .card_style([&palette](fw::Div card) { return panel_style(std::move(card), palette); })
        .render(window, app);
}

// The colour dot, the name, M, S, the options and, in advanced mode, A.
fw::Div name_line(const HeaderInput& in, const HeaderTrack& of,
                  const fw::WeakEntity<Editor>& editor, fw::Window& window, fw::App& app) {
    const ui::palette::Palette& palette = ui::palette::current(app);
    const session::Track& track = *of.track;
    fw::Div mute = strip_toggle({"M", "mute", track.strip.mute, MUTE_ON, &TimelineTexts::mute,
                                 &TimelineTexts::mute_tip, commands::toggle_track_mute},
                                of, editor, palette);
    fw::Div solo = strip_toggle({"S", "solo", track.strip.solo, SOLO_ON, &TimelineTexts::solo,
                                 &TimelineTexts::solo_tip, commands::toggle_track_solo},
                                of, editor, palette);
    fw::AnyElement options = track_options(of, editor, palette, window, app);
    fw::Div line =
        fw::div()
            .flex()
            .flex_row()
            .items_center()
            .gap(8)
            .child(fw::div().w(8).h(8).flex_shrink_0().rounded(9999).bg(
                ruler::track_colour(in.session->tracks, of.id, track.kind)))
            .child(ui::text_style::apply(
                fw::div().flex_1().min_w(0).whitespace_nowrap().overflow_hidden().truncate().child(
                    track.name),
                {13, 18, 600}))
            .child(std::move(mute))
            .child(std::move(solo))
            .child(std::move(options));
    if (in.advanced) {
        line = std::move(line).child(automation_chooser(in, of, editor, palette, window, app));
    }
    return line;
}

// A slider's command, given the slider's new value.
using TrackValueCommand = void (*)(Editor&, EditorContext&, std::uint64_t track_id, double value);

// Runs `command` on the track with a slider's new value.
auto on_track_value(const fw::WeakEntity<Editor>& editor, std::uint64_t id,
                    TrackValueCommand command) {
    // Passes the slider's number on unscaled, so a command receives the units its slider shows:
    // decibels for the volume, -100 to 100 for the pan.
    return [editor, id, command](double value, fw::Window&, fw::App& a) {
        in_editor(editor, a, [&](Editor& e, EditorContext& cx) { command(e, cx, id, value); });
    };
}

// The volume slider and, in advanced mode, the pan slider.
fw::Div slider_line(const HeaderInput& in, const HeaderTrack& of,
                    const fw::WeakEntity<Editor>& editor, fw::Window& window, fw::App& app) {
    const TimelineTexts& texts = TimelineTexts::current();
    const std::size_t i = of.index;
    const session::Track& track = *of.track;
    // In advanced mode both sliders sit in wrappers with flex_1 and min_w(0), so they share the
    // width equally; otherwise the volume slider has the line to itself.
    fw::Div line = fw::div().flex().flex_row().items_center().gap(10).pr(6).child(
        fw::div().flex_1().min_w(0).child(
            ui::components::slider::slider(fw::ElementId("volume", i), std::string(texts.volume))
                .unit("dB")
                .value(track.strip.volume_db)
                .range(-40, 12)
                .default_value(0)
                .step(0.5)
                .decimals(1)
                .on_change(on_track_value(editor, of.id, commands::set_track_volume))
                .render(window, app)));
    if (in.advanced) {
        // The strip's pan is multiplied by 100 for display: 0.25 stands at 25. The way back does
        // not divide, so set_track_pan is handed 25 and not 0.25.
        line = std::move(line).child(fw::div().flex_1().min_w(0).child(
            ui::components::slider::slider(fw::ElementId("pan", i), std::string(texts.balance))
                .value(static_cast<double>(track.strip.pan) * 100)
                .range(-100, 100)
                .default_value(0)
                .step(1)
                .decimals(0)
                .tip({.label = std::string(texts.left_right),
                      .description = std::string(texts.left_right_tip)})
                .on_change(on_track_value(editor, of.id, commands::set_track_pan))
                .render(window, app)));
    }
    return line;
}

// The thin level meter at the header's right edge, red when loud.
fw::Div track_meter(const HeaderInput& in, const HeaderTrack& of,
                    const ui::palette::Palette& palette) {
    // No table of levels and a track missing from the table are both drawn as silence: the meter's
    // groove without a bar.
    float level = 0;
    if (in.levels != nullptr) {
        if (const auto found = in.levels->find(of.id); found != in.levels->end()) {
            level = found->second;
        }
    }
    const float f = meter_fraction(level);
    // Positioned absolutely, so it takes no room from the two lines. It covers the strip from 4 to
    // 8 in from the right edge, which the header's side padding of 14 keeps free of other content.
    fw::Div meter = fw::div()
                        .id(fw::ElementId("track-meter", of.index))
                        .absolute()
                        .right(4)
                        .top(10)
                        .bottom(10)
                        .w(4)
                        .rounded(4)
                        .bg(palette.fill);
    // The bar hangs from the bottom and its height is a fraction of the groove, so it grows
    // upwards. A level of 0.5 is about -6 dB, fills 0.9 and stays in the normal colour; 0.8 is
    // about -1.9 dB, fills 0.97 and turns to the danger colour.
    if (f > 0) {
        meter = std::move(meter).child(fw::div()
                                           .absolute()
                                           .left(0)
                                           .right(0)
                                           .bottom(0)
                                           .h(fw::Length::fraction(f))
                                           .rounded(4)
                                           .bg(f > LOUD ? palette.danger : SOLO_ON));
    }
    return meter;
}

// Builds one whole header at `y`, which is measured from the top of the rows' box and already has
// the scroll taken off. The height is LANE_HEIGHT even when the track's lane is open;
// track_headers leaves the extra room below it.
fw::AnyElement header_of(const HeaderInput& in, std::size_t i, float y,
                         const fw::WeakEntity<Editor>& editor, fw::Window& window, fw::App& app) {
    const session::Track& track = *(*in.session->tracks)[i];
    const HeaderTrack of{.index = i, .id = track.id, .track = &track};
    const std::uint64_t id = track.id;
    const ui::palette::Palette& palette = ui::palette::current(app);
    fw::Div line1 = name_line(in, of, editor, window, app);
    fw::Div line2 = slider_line(in, of, editor, window, app);
    fw::Div header =
        fw::div()
            .id(fw::ElementId("track-header", i))
            .absolute()
            .left(0)
            .top(y)
            .w(HEADER_WIDTH)
            .h(LANE_HEIGHT)
            .flex()
            .flex_col()
            .pt(8)
            .pb(8)
            .px(14)
            .gap(4)
            .border_b(1)
            .border_color(palette.border)
            .text_color(palette.text)
            .on_mouse_down(fw::MouseButton::Left,
                           [editor, id](const fw::MouseDownEvent& event, fw::Window&, fw::App& a) {
                               // The click count is handed over as it is, leaving it to the
                               // command to tell a single click from a double one.
                               in_editor(editor, a, [&](Editor& e, EditorContext& cx) {
                                   commands::on_track_header_click(e, cx, id, event.click_count);
                               });
                           })
            .child(std::move(line1))
            .child(std::move(line2))
            .child(track_meter(in, of, palette));
    // Only the selected header gets a background of its own; the others let the column's sunken
    // surface show through.
    if (in.selected_track == id) {
        header = std::move(header).bg(palette.primary_tint);
    }
    return fw::into_any_element(std::move(header));
}

}  // namespace

// Builds the column in two parts, a fixed cell with the track count as high as the ruler and a
// clipped box of headers below it. The rows are stacked by running sum, since a track with an open
// lane is taller, and only those that can be seen are built.
fw::AnyElement track_headers(const HeaderInput& in, const fw::WeakEntity<Editor>& editor,
                             fw::Window& window, fw::App& app) {
    const ui::palette::Palette& palette = ui::palette::current(app);
    const session::Session& session = *in.session;
    const std::size_t count = session.tracks->size();
    fw::Div column = fw::div()
                         .id("track-headers")
                         .absolute()
                         .left(0)
                         .top(0)
                         .w(HEADER_WIDTH)
                         .h(in.height)
                         .overflow_hidden()
                         .bg(palette.surface_sunken)
                         .border_r(1)
                         .border_color(palette.border)
                         .child(ui::text_style::apply(
                             fw::div()
                                 .id("track-count")
                                 .absolute()
                                 .left(0)
                                 .top(0)
                                 .w_full()
                                 .h(RULER_HEIGHT)
                                 .flex()
                                 .flex_row()
                                 .items_center()
                                 .px(14)
                                 .border_b(1)
                                 .border_color(palette.border)
                                 .text_color(palette.text_muted)
                                 .child(i18n::text::fill(TimelineTexts::current().track_count,
                                                         {{"n", std::to_string(count)}})),
                             {12, 16, 600}));
    // The headers scroll with the lanes, as a scroll layer of their own
    // under the track count, placed from its corner.
    fw::Div rows = fw::div()
                       .absolute()
                       .left(0)
                       .top(RULER_HEIGHT)
                       .w(HEADER_WIDTH)
                       .h(std::max(in.height - RULER_HEIGHT, 0.0f))
                       .overflow_hidden()
                       .scroll_layer(HEADERS_LAYER, {0, -in.lane_scroll});
    // Starts from the same offset the scroll layer is given above, so the two must be changed
    // together.
    float y = -in.lane_scroll;
    for (std::size_t i = 0; i < count; ++i) {
        const session::Track& track = *(*session.tracks)[i];
        // The extra height depends only on the track having an entry in `lanes`. It has to match
        // the height the lane area gives the same track, or headers and lanes drift apart from
        // that row down.
        const float h = in.lanes.contains(track.id) ? LANE_HEIGHT + STRIP_HEIGHT : LANE_HEIGHT;
        // `y` counts from below the ruler and in.height from the column's top, hence the added
        // RULER_HEIGHT. Rows that merely touch an edge are kept. Scrolled by two plain rows, the
        // first ends one row above the box and is skipped, while the second ends at 0 and is still
        // built.
        if (y + RULER_HEIGHT <= in.height && y + h >= 0) {
            rows = std::move(rows).child(header_of(in, i, y, editor, window, app));
        }
        // Advances for skipped rows too, since the position of each later row is the sum of all
        // heights before it.
        y += h;
    }
    return fw::into_any_element(std::move(column).child(std::move(rows)));
}

}  // namespace sound_app::editor::view::timeline
