/*
 * Builds the settings sheet for one effect, aimed either at the active audio file or at an insert
 * on a session track. The start functions read the editor into an `EffectSheetStart`,
 * `open_effect_sheet` makes the sheet from it, and its controls write back through `set_param`. On
 * a track each change goes to the editor at once; for a file the values wait until a preview, rack
 * or apply button uses them. Callbacks hold weak handles to sheet and editor, so one that fires
 * after either is gone does nothing.
 */
#include "app/editor/sheets/effect_sheet.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "app/editor/commands/rack.hpp"
#include "app/editor/commands/track_effects.hpp"
#include "app/editor/core/fix_recording.hpp"
#include "app/editor/sheets/effect_sheet_texts.hpp"
#include "app/editor/sheets/sheet_frame.hpp"
#include "app/editor/sheets/sheet_texts.hpp"
#include "app/editor/texts/app_texts.hpp"
#include "app/i18n/text.hpp"
#include "app/ui/components/button/button.hpp"
#include "app/ui/components/elements/focus.hpp"
#include "app/ui/components/i18n/families.hpp"
#include "app/ui/components/kbd/tooltip.hpp"
#include "app/ui/components/palette/palette.hpp"
#include "app/ui/components/segmented/segmented_control.hpp"
#include "app/ui/components/slider/slider.hpp"
#include "framework/pack/controls.hpp"
#include "framework/pack/root.hpp"
#include "framework/pack/theme.hpp"
#include "sound/dsp/filters/filters.hpp"

namespace sound_app::editor::sheets {

namespace {

namespace button = ui::components::button;
namespace segmented = ui::components::segmented;
namespace slider = ui::components::slider;

// The rate the curve's sections are designed for.
constexpr double CURVE_RATE = 48000.0;
// The gain that fills half the curve's height.
constexpr double CURVE_RANGE_DB = 24.0;
// The space kept free above the highest and below the lowest point.
constexpr float CURVE_MARGIN = 4.0f;
// At this height the middle is at 55 and, less the margin, 51 pixels are left on either side for
// 24 dB.
constexpr float CURVE_HEIGHT = 110.0f;

// The text after a slider's value, or nothing for a parameter without a unit. Semitones and cents
// come from the current language's texts, the others are the same in all languages. A new unit
// needs a case here; otherwise it is shown without one.
std::optional<std::string> unit_text(dsp::ParamUnit unit) {
    switch (unit) {
        case dsp::ParamUnit::None:
            return std::nullopt;
        case dsp::ParamUnit::Db:
            return "dB";
        case dsp::ParamUnit::Lufs:
            return "LUFS";
        case dsp::ParamUnit::Ms:
            return "ms";
        case dsp::ParamUnit::Hz:
            return "Hz";
        case dsp::ParamUnit::Percent:
            return "%";
        case dsp::ParamUnit::Ratio:
            return ": 1";
        case dsp::ParamUnit::Semitones:
            return std::string(SheetTexts::current().semitones_unit);
        case dsp::ParamUnit::Cents:
            return std::string(EffectSheetTexts::current().cents_unit);
    }
    return std::nullopt;
}

// A line of small print: 12 px on a 16 px line, in the label colour.
fw::Div small_print(fw::App& app, std::string text) {
    return fw::div()
        .text_size(12)
        .line_height(16)
        .text_color(fw::pack::theme_color(app, "muted.foreground"))
        .child(fw::text(std::move(text)));
}

fw::Div row_label(std::string text) {
    return fw::div().text_size(13).line_height(18).child(fw::text(std::move(text)));
}

// The sections of the setting's filter cascade at the curve's rate; none
// for a setting that is not one.
std::vector<dsp::BiquadCoefficients> sections_of(const session::Effect& effect) {
    // The test is made at compile time for each settings type: those a `FilterShape` can be built
    // from are designed as a filter, the rest give an empty list.
    return std::visit(
        [](const auto& settings) -> std::vector<dsp::BiquadCoefficients> {
            if constexpr (std::is_constructible_v<dsp::FilterShape, decltype(settings)>) {
                // Designed at the fixed curve rate and not at the file's, so the same settings
                // draw the same curve for any file.
                dsp::FilterChain chain(dsp::FilterShape(settings), static_cast<float>(CURVE_RATE));
                dsp::design_filter(chain);
                std::vector<dsp::BiquadCoefficients> sections;
                // Takes just the sections the design put to use, as counted by `active()`.
                for (std::size_t i = 0; i < chain.active(); ++i) {
                    sections.push_back(chain.sections()[i].coefficients);
                }
                return sections;
            } else {
                return {};
            }
        },
        effect.settings);
}

// The cascade's gain in dB at one frequency. Each section's transfer function is evaluated on the
// unit circle, with real and imaginary parts apart, and the leading denominator coefficient is
// taken as 1. Gains of sections in series multiply, so their dB values add up; with no sections
// the result is 0 dB.
double magnitude_db(std::span<const dsp::BiquadCoefficients> sections, double hz) {
    const double w = 2.0 * std::numbers::pi * hz / CURVE_RATE;
    const double c1 = std::cos(w);
    const double c2 = std::cos(2.0 * w);
    const double s1 = std::sin(w);
    const double s2 = std::sin(2.0 * w);
    double db = 0.0;
    for (const dsp::BiquadCoefficients& s : sections) {
        const double nr = s.b0 + s.b1 * c1 + s.b2 * c2;
        // The sign of the imaginary parts is left out here and in the denominator, as they are
        // squared below.
        const double ni = s.b1 * s1 + s.b2 * s2;
        const double dr = 1.0 + s.a1 * c1 + s.a2 * c2;
        const double di = s.a1 * s1 + s.a2 * s2;
        // The lower bound keeps the division defined when the denominator comes out as zero.
        const double h = std::sqrt((nr * nr + ni * ni) / std::max(dr * dr + di * di, 1e-30));
        // A section that blocks the frequency completely would give minus infinity; with this
        // bound it counts as -240 dB.
        db += 20.0 * std::log10(std::max(h, 1e-12));
    }
    return db;
}

// Formats with one digit after the point, 3 as "3.0". `snprintf` ends the text within the buffer,
// so a longer number would be cut, not overrun.
std::string one_decimal(float value) {
    std::array<char, 32> buffer{};
    std::snprintf(buffer.data(), buffer.size(), "%.1f", static_cast<double>(value));
    return buffer.data();
}

}  // namespace

// Collects what the sheet needs for the active audio file; empty when no document is open or the
// open one holds no audio file. The parameters start from the effect's defaults.
std::optional<EffectSheetStart> file_effect_start(const Editor& editor, dsp::EffectKind kind,
                                                  std::optional<std::size_t> rack_item,
                                                  settings::Mode mode) {
    const OpenDocument* document = editor.active_document();
    if (document == nullptr || document->history.audio_file() == nullptr) {
        return std::nullopt;
    }
    EffectSheetStart start{.kind = kind,
                           .target = FileTarget{rack_item},
                           .params = kind.default_params(),
                           .noise_seconds = std::nullopt,
                           .has_selection = document->selection.end > document->selection.start,
                           .show_all = mode == settings::Mode::Advanced};
    // The rack's stored values are used only if the index is in range and that place holds the
    // same kind of effect. In other cases the defaults stay, because values of another effect
    // would have different meanings.
    if (rack_item && *rack_item < document->rack.size() && document->rack[*rack_item].fx == kind) {
        start.params = document->rack[*rack_item].values;
    }
    // Stays empty until a noise profile exists; the sheet then shows the steps for learning one
    // instead of its length.
    if (document->jobs.noise_profile) {
        start.noise_seconds = document->jobs.noise_profile->seconds;
    }
    return start;
}

// Collects what the sheet needs for one insert of a session track. The kind is read from the
// insert itself, so the sheet shows the effect that is really there. Empty when there is no
// session, no track with this id, or no such slot.
std::optional<EffectSheetStart> track_effect_start(const Editor& editor, std::uint64_t track_id,
                                                   std::size_t slot, settings::Mode mode) {
    const OpenDocument* document = editor.active_document();
    const session::Session* session = document == nullptr ? nullptr : document->history.session();
    if (session == nullptr) {
        return std::nullopt;
    }
    for (const auto& track : *session->tracks) {
        // A slot past the end is treated like an unknown track: the loop runs out and nothing is
        // returned.
        if (track->id == track_id && slot < track->inserts.size()) {
            dsp::EffectParams read =
                dsp::EffectKind::params_from_effect(track->inserts[slot].effect);
            return EffectSheetStart{.kind = read.kind,
                                    .target = TrackTarget{track_id, slot},
                                    .params = std::move(read.values),
                                    .noise_seconds = std::nullopt,
                                    .has_selection = false,
                                    .show_all = mode == settings::Mode::Advanced};
        }
    }
    return std::nullopt;
}

// Turns equalizer parameters into a line for the given bounds, one point for each pixel of width
// and at least two. Values that make no equalizer give an empty list, which the painter takes as
// nothing to draw.
std::vector<fw::Point> response_curve(std::span<const float> values, fw::Bounds bounds) {
    const std::optional<session::Effect> effect =
        dsp::EffectKind(dsp::EffectKind::Equalizer).effect_from_params(values);
    if (!effect) {
        return {};
    }
    const std::vector<dsp::BiquadCoefficients> sections = sections_of(*effect);
    const auto count = std::max<std::size_t>(static_cast<std::size_t>(bounds.size.width), 2);
    const float half = bounds.size.height / 2.0f;
    std::vector<fw::Point> points;
    points.reserve(count);
    for (std::size_t j = 0; j < count; ++j) {
        // Frequencies are spaced logarithmically over three decades from 20 Hz: halfway across is
        // 20 * sqrt(1000), about 632 Hz. As `j` stays below `count`, the last point lies just
        // under 20 kHz.
        const double hz =
            20.0 * std::pow(1000.0, static_cast<double>(j) / static_cast<double>(count));
        // Gain as a share of half the height, held within -1 and 1 so that the line stays inside
        // the box. At height 110, +12 dB gives 0.5 and lands 0.5 * 51 = 25.5 pixels above the
        // middle. The share is subtracted below because y grows downwards.
        const double share = std::clamp(magnitude_db(sections, hz) / CURVE_RANGE_DB, -1.0, 1.0);
        points.push_back(
            {bounds.origin.x + static_cast<float>(j),
             bounds.origin.y + half - static_cast<float>(share) * (half - CURVE_MARGIN)});
    }
    return points;
}

// The sheet's present state as a rack item, switched on. Normalizing works on a copy, so the
// values shown in the sheet do not change.
RackItem EffectSheet::item() const {
    dsp::EffectParams params{start_.kind, start_.params};
    dsp::EffectKind::normalize_params(params);
    return RackItem{.fx = start_.kind, .values = std::move(params.values), .on = true};
}

template <class F>
void EffectSheet::in_editor(fw::App& app, F body) const {
    // A released editor: the sheet's commands have nothing to act on.
    (void)editor_.update(app, [&](Editor& e, EditorContext& cx) { body(e, cx); });
}

// The one place where a control's value enters the sheet, in stored units, not display units. It
// is normalized by its spec, sent on if the sheet edits a track, and redrawn. An index past the
// specs is ignored.
void EffectSheet::set_param(std::size_t index, float value, fw::Context<EffectSheet>& cx) {
    const std::span<const dsp::ParamSpec> specs = start_.kind.param_specs();
    if (index >= specs.size()) {
        return;
    }
    // Stored values can be fewer than the specs. With 3 values and 5 specs, the defaults for
    // places 3 and 4 are appended first, so that the write below stays inside the list.
    if (start_.params.size() < specs.size()) {
        const std::vector<float> defaults = start_.kind.default_params();
        start_.params.insert(start_.params.end(), defaults.begin() + start_.params.size(),
                             defaults.end());
    }
    start_.params[index] = specs[index].normalize(value);
    // An insert on a track follows the control at once. For a file the value is just kept until a
    // footer button asks for it.
    if (const auto* track = std::get_if<TrackTarget>(&start_.target)) {
        // Parameters that make no valid effect are not sent; the insert then keeps its last
        // settings.
        if (const auto effect = start_.kind.effect_from_params(start_.params)) {
            in_editor(cx.app(), [&](Editor& e, EditorContext& ecx) {
                commands::set_track_effect_params_live(e, ecx, track->track_id, track->slot,
                                                       *effect);
            });
        }
    }
    cx.notify();
}

// Goes through `set_param` for each parameter, so a track insert hears the reset too. It receives
// one update per parameter, with the earlier ones already at their defaults.
void EffectSheet::reset(fw::Context<EffectSheet>& cx) {
    const std::span<const dsp::ParamSpec> specs = start_.kind.param_specs();
    for (std::size_t i = 0; i < specs.size(); ++i) {
        set_param(i, specs[i].default_value, cx);
    }
}

void EffectSheet::toggle_preview(fw::Context<EffectSheet>& cx) {
    // Read once, so that the command sent to the editor and the flag set afterwards follow from
    // the same state.
    const bool was = previewing_;
    in_editor(cx.app(), [&](Editor& e, EditorContext& ecx) {
        if (was) {
            commands::stop_effect_preview(e, ecx);
        } else {
            // Starts the preview with the normalized values as they are at this moment.
            commands::preview_effect_from_sheet(e, ecx, item());
        }
    });
    // The flag belongs to the sheet and chooses the button's label at the next render.
    previewing_ = !was;
    cx.notify();
}

// Sets the flag and does not toggle it. The next render then leaves out no row, and with none
// skipped the "more settings" line goes too.
void EffectSheet::show_every_row(fw::Context<EffectSheet>& cx) {
    start_.show_all = true;
    cx.notify();
}

namespace {

// Sets the sheet's parameter `index`, while the sheet is open.
auto param_store(const fw::WeakEntity<EffectSheet>& self, std::size_t index) {
    // Index and handle are captured by value, as the callback is kept by a control and runs long
    // after this function has returned.
    return [self, index](float value, fw::Window&, fw::App& a) {
        (void)self.update(
            a, [&](EffectSheet& s, fw::Context<EffectSheet>& c) { s.set_param(index, value, c); });
    };
}

// One parameter's row: its place, its description, value and label, and what
// sets it.
struct ParamRow {
    std::size_t index = 0;
    // Points into the effect kind's own specs and is not owned by the row.
    const dsp::ParamSpec* spec = nullptr;
    // In stored units; `range_row` applies the display scale.
    float value = 0;
    std::string label;
};

// A slider in the parameter's display units, whole numbers when they are
// scaled up.
fw::AnyElement range_row(const ParamRow& row, const fw::WeakEntity<EffectSheet>& self,
                         fw::Window& window, fw::App& app) {
    // The slider works in display units and the sheet in stored ones. With a scale of 100, a
    // stored 0.35 in the range 0 to 1 shows as 35 in the range 0 to 100, with no decimals and a
    // step of 1.
    const dsp::ParamSpec& spec = *row.spec;
    const double scale = spec.display_scale;
    const bool whole = scale > 1.0;
    // The step follows from the decimals, as one unit of the last digit shown: 0 gives 1, 1 gives
    // 0.1 and 2 gives 0.01.
    const auto decimals = whole ? 0u : static_cast<unsigned>(spec.decimals);
    slider::Slider control = slider::slider(fw::ElementId("param", row.index), row.label)
                                 .value(row.value * scale)
                                 .range(spec.min * scale, spec.max * scale)
                                 .default_value(spec.default_value * scale)
                                 .step(std::pow(0.1, decimals))
                                 .decimals(decimals)
                                 .on_change([store = param_store(self, row.index), scale](
                                                double x, fw::Window& w, fw::App& a) {
                                     // Undoes the scaling above, so 35 is stored as 0.35. Both
                                     // directions must use the same scale.
                                     store(static_cast<float>(x / scale), w, a);
                                 });
    if (auto unit = unit_text(spec.unit)) {
        control = std::move(control).unit(std::move(*unit));
    }
    return std::move(control).render(window, app);
}

// The label and an on/off switch on one line.
fw::AnyElement switch_row(const ParamRow& row, const fw::WeakEntity<EffectSheet>& self,
                          fw::Window& window, fw::App& app) {
    // Parameters are floats, so a switch counts as on from 0.5 and writes exactly 1 or 0. The
    // switch's own label is empty because the text stands beside it; the accessible name still
    // carries it.
    return fw::into_any_element(
        fw::div()
            .flex()
            .flex_row()
            .items_center()
            .justify_between()
            .gap(8)
            .child(row_label(row.label))
            .child(fw::pack::Switch{.id = fw::ElementId("param-switch", row.index),
                                    .label = {},
                                    .on = row.value >= 0.5f,
                                    .disabled = false,
                                    .on_change = [store = param_store(self, row.index)](
                                                     bool on, fw::Window& w,
                                                     fw::App& a) { store(on ? 1.0f : 0.0f, w, a); },
                                    .a11y_name = row.label}
                       .render(window, app)));
}

// The label over the parameter's choices.
fw::AnyElement choice_row(const ParamRow& row, const fw::WeakEntity<EffectSheet>& self,
                          fw::Window& window, fw::App& app) {
    // A choice is stored as its index in a float. It is rounded and held at 0 or above before the
    // cast, since converting a negative float to an unsigned index is undefined.
    segmented::SegmentedControl control =
        segmented::segmented_control(fw::ElementId("param-choice", row.index))
            .selected(static_cast<std::size_t>(std::max(0.0f, std::round(row.value))))
            .full_width()
            // Long choices (German ones, four or five of them) go onto a
            // second line rather than cut.
            .wrap()
            .on_change(
                [store = param_store(self, row.index)](std::size_t n, fw::Window& w, fw::App& a) {
                    store(static_cast<float>(n), w, a);
                });
    // The choices are functions that return text, called on each render.
    for (const dsp::TextGetter& choice : row.spec->choices) {
        control = std::move(control).option(segmented::option().label(std::string(choice())));
    }
    return fw::into_any_element(fw::div()
                                    .flex()
                                    .flex_col()
                                    .gap(4)
                                    .child(row_label(row.label))
                                    .child(std::move(control).render(window, app)));
}

fw::AnyElement param_row(const ParamRow& row, const fw::WeakEntity<EffectSheet>& self,
                         fw::Window& window, fw::App& app) {
    // Picks the row by the spec's control. The choice case leaves the switch, so that the return
    // after it covers every path.
    switch (row.spec->control) {
        case dsp::ParamControl::Range:
            return range_row(row, self, window, app);
        case dsp::ParamControl::Switch:
            return switch_row(row, self, window, app);
        case dsp::ParamControl::Choice:
            break;
    }
    return choice_row(row, self, window, app);
}

// "n more settings", which shows the rows left out.
fw::Div more_settings(std::size_t skipped, const fw::WeakEntity<EffectSheet>& self,
                      fw::Window& window, fw::App& app) {
    // Shared by the mouse and key handlers below, so both do the same thing.
    auto show_all = [self](fw::App& a) {
        (void)self.update(a,
                          [](EffectSheet& s, fw::Context<EffectSheet>& c) { s.show_every_row(c); });
    };
    const std::string more = i18n::plural(EffectSheetTexts::current().more_settings(),
                                          static_cast<std::uint32_t>(skipped));
    // A plain text line does not act as a button by itself. The role, the accessible name, the
    // focus handle and the key handler together let it be reached and pressed without a mouse.
    return ui::elements::with_focus_ring(
        small_print(app, more)
            .id("more-settings")
            .role(fw::Role::Button)
            .a11y_name(more)
            .rounded(4)
            .cursor(fw::Cursor::PointingHand)
            .track_focus(ui::elements::keyed_focus_handle("more-settings", window))
            .on_click([show_all](const fw::ClickEvent&, fw::Window&, fw::App& a) { show_all(a); })
            .on_key_down([show_all](const fw::KeyDownEvent& e, fw::Window& w, fw::App& a) {
                if (ui::elements::activates(e)) {
                    // The key has done its work here, so it must not go on to other handlers or
                    // trigger its default action.
                    fw::stop_propagation(w);
                    fw::prevent_default(w);
                    show_all(a);
                }
            }),
        ui::palette::current(app));
}

}  // namespace

// Builds one row for each shown parameter, in spec order, and counts the ones left out. A row
// keeps the spec's index and not its place on screen, so hidden rows do not shift which parameter
// a control sets.
fw::AnyElement EffectSheet::rows(fw::Window& window, fw::Context<EffectSheet>& cx) {
    fw::App& app = cx.app();
    const fw::WeakEntity<EffectSheet> self = cx.weak_self();
    const std::span<const dsp::ParamSpec> specs = start_.kind.param_specs();
    fw::Div column = fw::div().flex().flex_col().gap(10);
    std::size_t skipped = 0;
    for (std::size_t i = 0; i < specs.size(); ++i) {
        const dsp::ParamSpec& spec = specs[i];
        // A row is left out only if its spec is not marked to be shown and the sheet is not
        // showing all of them.
        if (!spec.always_show && !start_.show_all) {
            ++skipped;
            continue;
        }
        const ParamRow row{
            .index = i,
            .spec = &spec,
            .value = i < start_.params.size() ? start_.params[i] : spec.default_value,
            .label = std::string(spec.label())};
        column = std::move(column).child(param_row(row, self, window, app));
    }
    if (skipped > 0) {
        column = std::move(column).child(more_settings(skipped, self, window, app));
    }
    return fw::into_any_element(std::move(column));
}

// The button row. Reset comes first for both targets; the rest depends on the target. A file gets
// preview, rack and apply, while a track, already changed live, gets just remove and done.
fw::AnyElement EffectSheet::footer(fw::Context<EffectSheet>& cx) {
    const EffectSheetTexts& t = EffectSheetTexts::current();
    const fw::WeakEntity<EffectSheet> self = cx.weak_self();
    // Runs `body` with the sheet while it is open.
    auto with_sheet = [self](auto body) {
        // The outer handler is handed to a button, so `body` and the handle are copied into it;
        // the inner one runs during the update and may use references.
        return [self, body](fw::Window& w, fw::App& a) {
            (void)self.update(a,
                              [&](EffectSheet& s, fw::Context<EffectSheet>& c) { body(s, c, w); });
        };
    };
    auto small = [](const char* id, std::string_view label, fw::pack::ButtonVariant variant) {
        return button::button(id, std::string(label))
            .size(fw::pack::ButtonSize::Small)
            .variant(variant);
    };
    std::vector<fw::AnyElement> buttons;
    buttons.push_back(fw::into_any_element(
        small("effect-reset", ui::texts::ComponentTexts::current().reset,
              fw::pack::ButtonVariant::Ghost)
            .on_click(with_sheet(
                [](EffectSheet& s, fw::Context<EffectSheet>& c, fw::Window&) { s.reset(c); }))));
    // An empty element that takes up the free width and so pushes the buttons after it to the
    // other end.
    buttons.push_back(fw::into_any_element(fw::div().flex_1()));
    if (const auto* file = std::get_if<FileTarget>(&start_.target)) {
        // The label alternates between starting and stopping, while the tooltip keeps describing
        // the preview itself.
        buttons.push_back(fw::into_any_element(
            small("effect-preview", previewing_ ? t.stop_preview : t.preview,
                  fw::pack::ButtonVariant::Secondary)
                .icon("icons/headphones.svg")
                .tooltip(ui::components::tooltip::Tip{.label = std::string(t.preview),
                                                      .description = std::string(t.preview_tip)}
                             .card())
                .on_click(with_sheet([](EffectSheet& s, fw::Context<EffectSheet>& c, fw::Window&) {
                    s.toggle_preview(c);
                }))));
        // With a rack place in the target, the button updates that place; without one it adds a
        // new item. The label follows the same test.
        buttons.push_back(fw::into_any_element(
            small("effect-rack", file->rack_item ? t.update_rack : t.add_to_rack,
                  fw::pack::ButtonVariant::Secondary)
                .tooltip(ui::components::tooltip::Tip{.label = std::string(t.add_to_rack),
                                                      .description = std::string(t.rack_tip)}
                             .card())
                .on_click([self, editor = editor_](fw::Window& w, fw::App& a) {
                    // Item and place are read out of the sheet first, and the editor is updated
                    // after the sheet's own update has ended. If the sheet is gone the item stays
                    // empty and nothing happens.
                    std::optional<RackItem> item;
                    std::optional<std::size_t> editing;
                    (void)self.update(a, [&](EffectSheet& s, fw::Context<EffectSheet>&) {
                        item = s.item();
                        editing = std::get<FileTarget>(s.start_.target).rack_item;
                    });
                    if (!item) {
                        return;
                    }
                    (void)editor.update(a, [&](Editor& ed, EditorContext& ecx) {
                        commands::add_to_rack(ed, ecx, std::move(*item), editing);
                    });
                    // Comes last, because the values have to be read while the sheet still exists.
                    fw::pack::close_sheet(w, a);
                })));
        buttons.push_back(fw::into_any_element(
            small("effect-apply", t.apply, fw::pack::ButtonVariant::Primary)
                .on_click([self, editor = editor_](fw::Window& w, fw::App& a) {
                    // Takes the values at the moment of the click, not those from when the button
                    // was drawn.
                    std::optional<RackItem> item;
                    (void)self.update(
                        a, [&](EffectSheet& s, fw::Context<EffectSheet>&) { item = s.item(); });
                    if (!item) {
                        return;
                    }
                    // The action carries the item and the editor handle itself, so it does not
                    // need the sheet when it runs.
                    confirm(w, a, [editor, item = std::move(*item)](fw::Window&, fw::App& a2) {
                        (void)editor.update(a2, [&](Editor& ed, EditorContext& ecx) {
                            commands::apply_effect_from_sheet(ed, ecx, item);
                        });
                    });
                })));
    } else {
        // Copied out of the sheet, as the remove handler keeps it beyond this call. `std::get`
        // holds here because the target is either a file or a track.
        const TrackTarget track = std::get<TrackTarget>(start_.target);
        buttons.push_back(fw::into_any_element(
            small("effect-remove", t.remove, fw::pack::ButtonVariant::Danger)
                .on_click([track, editor = editor_](fw::Window& w, fw::App& a) {
                    confirm(w, a, [editor, track](fw::Window&, fw::App& a2) {
                        (void)editor.update(a2, [&](Editor& ed, EditorContext& ecx) {
                            commands::remove_track_effect(ed, ecx, track.track_id, track.slot);
                        });
                    });
                })));
        // Just closes the sheet: `set_param` has already sent the changes to the track, so there
        // is nothing left to apply.
        buttons.push_back(fw::into_any_element(
            small("effect-done", SheetTexts::current().done, fw::pack::ButtonVariant::Primary)
                .on_click([](fw::Window& w, fw::App& a) { fw::pack::close_sheet(w, a); })));
    }
    return frame(std::move(buttons));
}

// Stacks the sheet from top to bottom: title and description, the lines that apply to this target,
// a part special to some effects, the parameter rows and the footer. It is rebuilt from `start_`
// on each render, so a change shows once the sheet is notified.
fw::AnyElement EffectSheet::render(fw::Window& window, fw::Context<EffectSheet>& cx) {
    const EffectSheetTexts& t = EffectSheetTexts::current();
    fw::App& app = cx.app();
    const fw::WeakEntity<EffectSheet> self = cx.weak_self();
    fw::Div content = fw::div()
                          .id("effect-sheet")
                          .flex()
                          .flex_col()
                          .gap(10)
                          .child(title("sheet-title", std::string(start_.kind.title()())))
                          .child(description(app, std::string(start_.kind.description()())));
    // The technical name is shown only when the helper returns a line for the pair of names.
    if (std::optional<std::string> also_called = ui::components::tooltip::also_called_line(
            start_.kind.technical_name()(), start_.kind.title()())) {
        content = std::move(content).child(
            small_print(app, std::move(*also_called)).id("effect-also-called"));
    }
    // A file effect works on the selection or the whole file, and the line says which. An insert
    // on a track has no such choice, so it gets no line.
    if (std::holds_alternative<FileTarget>(start_.target)) {
        content = std::move(content).child(
            small_print(app,
                        std::string(start_.has_selection ? t.applies_selection : t.applies_file))
                .id("effect-scope"));
    }
    // Three kinds get something extra between description and rows; the others go straight on.
    switch (start_.kind.value()) {
        case dsp::EffectKind::NoiseReduction:
            // Once noise has been learned, the line gives its length in seconds with one decimal;
            // before that it explains the steps.
            content = std::move(content).child(
                small_print(
                    app, start_.noise_seconds
                             ? i18n::text::fill(t.noise_learned,
                                                {{"seconds", one_decimal(*start_.noise_seconds)}})
                             : std::string(t.noise_steps))
                    .id("effect-noise"));
            break;
        case dsp::EffectKind::MatchLoudness: {
            fw::Div presets = fw::div().id("effect-presets").flex().flex_row().flex_wrap().gap(6);
            for (std::size_t i = 0; i < LOUDNESS_TARGETS.size(); ++i) {
                // A copy, since the click handler below keeps it after the loop has moved on.
                const LoudnessTargetRow target = LOUDNESS_TARGETS[i];
                presets = std::move(presets).child(
                    button::button(
                        fw::ElementId("preset", i),
                        std::string(app_texts::label_of(static_cast<std::uint8_t>(i)).value_or("")))
                        .size(fw::pack::ButtonSize::Small)
                        .variant(fw::pack::ButtonVariant::Ghost)
                        .on_click([self, target](fw::Window&, fw::App& a) {
                            (void)self.update(a, [&](EffectSheet& s, fw::Context<EffectSheet>& c) {
                                // Relies on the order of this effect's parameters: 0 is the
                                // loudness and 1 the ceiling. If the specs are reordered, these
                                // two indices must follow.
                                s.set_param(0, target.lufs, c);
                                s.set_param(1, target.ceiling_dbtp, c);
                            });
                        })
                        .render(window, app));
            }
            content = std::move(content).child(std::move(presets));
            break;
        }
        case dsp::EffectKind::Equalizer: {
            const ui::palette::Palette& palette = ui::palette::current(app);
            // Painting happens after this render has returned, so the painter captures copies of
            // the values and colours. The first function, which runs before painting, has nothing
            // to prepare.
            content = std::move(content).child(
                fw::canvas([](fw::Bounds, fw::Window&, fw::App&) {},
                           [values = start_.params, back = palette.border, line = palette.primary](
                               fw::Bounds bounds, fw::Window& w, fw::App&) {
                               // Computed while painting because the bounds, and with them the
                               // number of points, are known only then.
                               const std::vector<fw::Point> points = response_curve(values, bounds);
                               if (points.empty()) {
                                   return;
                               }
                               fw::Canvas& canvas = fw::canvas_of(w);
                               canvas.quad(fw::Quad::filled(bounds, back.opacity(0.25f)));
                               // Rounded down to a whole pixel offset. The line drawn here marks 0
                               // dB, the level the curve keeps when no band changes anything.
                               const float middle =
                                   bounds.origin.y + std::floor(bounds.size.height / 2.0f);
                               canvas.quad(fw::Quad::filled(
                                   {{bounds.origin.x, middle}, {bounds.size.width, 1.0f}}, back));
                               // Drawn last, so that the curve lies over the background and the 0
                               // dB line.
                               canvas.stroke_path(fw::Path::polyline(points), 2.0f, line);
                           })
                    .id("effect-curve")
                    .w_full()
                    .h(CURVE_HEIGHT));
            break;
        }
        default:
            break;
    }
    // An effect without parameters gets no row column, not an empty one that would still take up a
    // gap.
    if (!start_.kind.param_specs().empty()) {
        content = std::move(content).child(rows(window, cx));
    }
    return fw::into_any_element(std::move(content).child(footer(cx)));
}

// Moves the start values and the editor handle into a new sheet and shows it over the window. The
// handle is weak, so an open sheet does not keep the editor alive.
void open_effect_sheet(EffectSheetStart start, fw::WeakEntity<Editor> editor, fw::Window& window,
                       fw::App& app) {
    fw::Entity<EffectSheet> sheet = app.new_entity<EffectSheet>([&](fw::Context<EffectSheet>&) {
        return EffectSheet(std::move(start), std::move(editor));
    });
    fw::pack::open_sheet(window, app, sheet, sheet_width(SheetKind::Effect));
}

}  // namespace sound_app::editor::sheets
