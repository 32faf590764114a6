/*
 * Builds the Effects page, which shows the active file's rack or, when the document is a session,
 * the selected track's inserts. Both hand rack_row a set of callbacks, so one row layout serves
 * both and only the commands behind it differ. The handlers run after the build, so they hold an
 * EditorRef, a track id or a position, and edit through update_editor. Sheets open through hooks
 * in panel_sheets, and an unset hook opens nothing. A new track effect comes from LIVE_MENU,
 * starts with its default parameters and has its sheet opened.
 */
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/editor/commands/rack.hpp"
#include "app/editor/commands/track_effects.hpp"
#include "app/editor/core/automation_edits.hpp"
#include "app/editor/view/panels/effect_rows.hpp"
#include "app/editor/view/panels/panel_sheets.hpp"
#include "app/editor/view/panels/right_panel.hpp"
#include "app/editor/view/panels/rows.hpp"
#include "app/editor/view/panels/texts.hpp"
#include "app/i18n/text.hpp"
#include "app/ui/components/button/button.hpp"
#include "app/ui/components/kbd/tooltip.hpp"
#include "app/ui/components/menu/menu.hpp"
#include "app/ui/components/palette/palette.hpp"
#include "app/ui/components/slider/slider.hpp"
#include "framework/pack/controls.hpp"
#include "framework/pack/popover.hpp"

namespace sound_app::editor::view::panels {
namespace {

// What a rack row's controls run, for the file's rack or a track's.
struct RackRowCommands {
    // Each handler is built for one position in the rack and moved into its control, so a set of
    // commands serves a single row.
    fw::pack::ClickHandler open;
    fw::pack::ClickHandler up;
    fw::pack::ClickHandler remove;
    fw::pack::ToggleHandler toggle;
};

// A file rack's button.
using RackCommand = void (*)(Editor&, EditorContext&);

// The panel's opener of the favourite's name sheet.
void name_rack_favourite(Editor& editor, EditorContext& cx) {
    // The hook is kept by the app and may be unset, in which case nothing opens. This function's
    // signature fits RackCommand, which lets it stand beside the rack commands in run_button.
    if (auto& open = panel_sheets(cx.app()).name_rack_favourite) {
        open(editor, cx);
    }
}

// Builds the card for one effect: icon, name, up and remove buttons, switch, and a summary line
// below. commands is taken by value so its handlers can be moved into the controls. values is only
// read during the call, so the caller may pass a view of a local.
fw::AnyElement rack_row(std::size_t index, dsp::EffectKind kind, std::span<const float> values,
                        bool on, RackRowCommands commands, fw::Window& window, fw::App& app) {
    const ui::palette::Palette& palette = ui::palette::current(app);
    const panels::PanelTexts& t = panels::PanelTexts::current();
    const std::string name(kind.title()());
    fw::Div row = fw::div().flex().flex_row().items_center().gap(8);
    row = std::move(row)
              .child(fw::div()
                         .flex_shrink_0()
                         .text_color(palette.text_subtle)
                         .child(fw::svg(effect_icon(kind)).size(16)))
              .child(text(name, TITLE, palette.text)
                         .id(fw::ElementId("rack-name", index))
                         .flex_1()
                         .min_w(0)
                         .truncate()
                         .cursor_pointer()
                         .tooltip([kind](fw::Window&, fw::App& a) {
                             // The tooltip's texts are looked up when it is built, not when the
                             // row is, so the closure needs only the kind.
                             return ui::components::tooltip::Tip::build(
                                 {.label = std::string(kind.title()()),
                                  .description = std::string(kind.description()()),
                                  .also_called = std::string(kind.technical_name()())},
                                 a);
                         })
                         .on_click(std::move(commands.open)));
    // The first row has nothing above it, so it gets no up button and its up handler is dropped.
    if (index > 0) {
        row = std::move(row).child(
            fw::div()
                .id(fw::ElementId("rack-up", index))
                .child(ui::components::button::icon_button("rack-up-b", "icons/chevron-up.svg")
                           .tooltip(std::string(t.move_up))
                           .on_click(std::move(commands.up))
                           .render(window, app)));
    }
    // The icon buttons keep one fixed id in all rows; the wrapping element's id carries the index
    // and tells the rows apart.
    row = std::move(row)
              .child(fw::div()
                         .id(fw::ElementId("rack-x", index))
                         .child(ui::components::button::icon_button("rack-x-b", "icons/x.svg")
                                    .tooltip(std::string(t.remove))
                                    .on_click(std::move(commands.remove))
                                    .render(window, app)))
              .child(fw::pack::Switch{.id = fw::ElementId("rack-on", index),
                                      .label = {},
                                      .on = on,
                                      .disabled = false,
                                      .on_change = std::move(commands.toggle),
                                      .a11y_name = name}
                         .render(window, app));
    fw::Div card_element = card(app).id(fw::ElementId("rack", index)).child(std::move(row));
    const std::string summary = kind.summary(values);
    if (!summary.empty()) {
        card_element = std::move(card_element)
                           .child(text(summary, SMALL, palette.text_muted)
                                      .id(fw::ElementId("rack-summary", index)));
    }
    return fw::into_any_element(std::move(card_element));
}

fw::Div buttons_row() {
    return fw::div().flex().flex_row().flex_wrap().gap(8);
}

fw::AnyElement file_rack_page(const Editor& editor, const OpenDocument& document,
                              const EditorRef& handle, fw::Window& window, fw::App& app) {
    const panels::PanelTexts& t = panels::PanelTexts::current();
    const std::vector<RackItem>& rack = document.rack;
    // An empty selection, with start equal to end, counts as none, so the caption then speaks of
    // the whole file.
    const bool has_selection = document.selection.start < document.selection.end;
    fw::Div page = fw::div()
                       .id("effects-page")
                       .flex()
                       .flex_col()
                       .p(8)
                       .gap(8)
                       .child(rows::caption(std::string(has_selection ? t.rack_applies_selection
                                                                      : t.rack_applies_file),
                                            window, app));
    for (std::size_t i = 0; i < rack.size(); ++i) {
        const RackItem& item = rack[i];
        // The handlers keep the position i and not the item, since item refers into document.rack,
        // which may change before a click. The position is the one at build time, so the rows must
        // be rebuilt after the rack changes for a click to reach the effect it shows.
        RackRowCommands row{
            .open =
                [i](const fw::ClickEvent&, fw::Window&, fw::App& a) {
                    if (auto& open = panel_sheets(a).open_rack_item) {
                        open(i, a);
                    }
                },
            .up =
                [handle, i](const fw::ClickEvent&, fw::Window&, fw::App& a) {
                    update_editor(handle, a, [i](Editor& e, EditorContext& cx) {
                        commands::move_rack_item_up(e, cx, i);
                    });
                },
            .remove =
                [handle, i](const fw::ClickEvent&, fw::Window&, fw::App& a) {
                    update_editor(handle, a, [i](Editor& e, EditorContext& cx) {
                        commands::remove_rack_item(e, cx, i);
                    });
                },
            .toggle =
                [handle, i](bool on, fw::Window&, fw::App& a) {
                    update_editor(handle, a, [i, on](Editor& e, EditorContext& cx) {
                        commands::switch_rack_item(e, cx, i, commands::switched(on));
                    });
                },
        };
        page = std::move(page).child(
            rack_row(i, item.fx, item.values, item.on, std::move(row), window, app));
    }
    if (rack.empty()) {
        page = std::move(page).child(rows::caption(std::string(t.rack_empty), window, app));
    }
    // Captures by reference because it is called only while this page is built. The click handler
    // it makes outlives the call, so that one copies handle and run. With an empty rack all three
    // buttons are disabled.
    auto run_button = [&](const char* id, std::string label, RackCommand run) {
        return ui::components::button::button(id, std::move(label))
            .disabled(rack.empty())
            .on_click([handle, run](fw::Window&, fw::App& a) {
                update_editor(handle, a, [run](Editor& e, EditorContext& cx) { run(e, cx); });
            });
    };
    return fw::into_any_element(std::move(page).child(
        buttons_row()
            .child(
                run_button("rack-preview",
                           std::string(editor.player.preview_playing ? t.stop_preview : t.preview),
                           commands::toggle_rack_preview)
                    .icon("icons/headphones.svg")
                    .render(window, app))
            .child(run_button("rack-apply", std::string(t.apply), commands::apply_rack)
                       .render(window, app))
            .child(run_button("rack-favourite", std::string(t.save_favourite), name_rack_favourite)
                       .render(window, app))));
}

// Builds the menu behind the add button, one item per LIVE_MENU entry in its order. Items hold the
// track's id instead of the track, as the session can change while the menu is open.
fw::AnyElement add_effect_menu(std::uint64_t track_id, const EditorRef& handle,
                               fw::pack::PopoverHandle popup, fw::Window& window, fw::App& app) {
    std::vector<ui::components::menu::MenuItem> items;
    for (const LiveMenuEntry& entry : LIVE_MENU) {
        const dsp::EffectKind kind = entry.kind;
        items.push_back(ui::components::menu::MenuItem::entry(
            std::string(entry.id), std::string(kind.title()()),
            [kind, track_id, handle, popup](fw::Window& w, fw::App& a) {
                // Closing comes first, so the menu goes away even when no effect can be made from
                // the defaults.
                popup.dismiss(w);
                // The kind's default parameters become a session effect; when that gives nothing,
                // no insert is added and no sheet opens.
                std::optional<session::Effect> effect =
                    kind.effect_from_params(kind.default_params());
                if (!effect) {
                    return;
                }
                // The new effect's sheet opens at once, as after the effect
                // command.
                update_editor(
                    handle, a,
                    [track_id, effect = std::move(*effect)](Editor& e, EditorContext& cx) mutable {
                        // The lambda is mutable so the effect can be moved out of its capture. The
                        // returned index is the new insert's position, which the sheet needs to
                        // find it; without an index nothing opens.
                        const auto index =
                            commands::add_track_effect(e, cx, track_id, std::move(effect));
                        auto& open = panel_sheets(cx.app()).open_track_effect;
                        if (index && open) {
                            open(track_id, *index, cx.app());
                        }
                    });
            }));
    }
    return ui::components::menu::Menu(std::move(items)).render(window, app);
}

// Offers the amount by which a music track is made quieter, under the same title and description
// as the LowerMusic fix.
fw::AnyElement ducking_card(const session::Track& track, const EditorRef& handle,
                            fw::Window& window, fw::App& app) {
    const panels::PanelTexts& t = panels::PanelTexts::current();
    const ui::palette::Palette& palette = ui::palette::current(app);
    return fw::into_any_element(
        card(app)
            .id("ducking-card")
            .child(text(std::string(commands::track_fix_label(commands::TrackFix::LowerMusic)),
                        TITLE, palette.text))
            .child(
                text(std::string(commands::track_fix_description(commands::TrackFix::LowerMusic)),
                     SMALL, palette.text_muted))
            .child(ui::components::slider::Slider(fw::ElementId("duck-amount"),
                                                  std::string(t.how_much_quieter))
                       .unit("dB")
                       .range(0, 30)
                       .default_value(10)
                       .step(1)
                       .decimals(0)
                       .tip({.label = std::string(t.how_much_quieter),
                             .also_called = std::string(t.ducking)})
                       .value(track.ducking ? track.ducking->amount_db : 0.0f)
                       .on_change([handle, id = track.id](double db, fw::Window&, fw::App& a) {
                           // The slider reports a double in dB and the command takes a float. A
                           // track without ducking shows 0, which is apart from the slider's
                           // default value of 10.
                           update_editor(handle, a, [id, db](Editor& e, EditorContext& cx) {
                               commands::set_ducking_amount(e, cx, id, static_cast<float>(db));
                           });
                       })
                       .render(window, app)));
}

// Lists the track's inserts with the add button below. track may be a local copy of the caller's,
// so the handlers take its id by value and never refer to it.
fw::AnyElement track_rack_page(const session::Track& track, const EditorRef& handle,
                               fw::Window& window, fw::App& app) {
    const panels::PanelTexts& t = panels::PanelTexts::current();
    const ui::palette::Palette& palette = ui::palette::current(app);
    fw::Div page = fw::div()
                       .id("effects-page")
                       .flex()
                       .flex_col()
                       .p(8)
                       .gap(8)
                       .child(text(i18n::text::fill(t.effects_on_track, {{"name", track.name}}),
                                   SMALL, palette.text_muted)
                                  .id("track-effects-caption")
                                  .py(10)
                                  .px(8));
    const std::uint64_t id = track.id;
    // The count shares its name with the rows namespace. A name before :: is looked up among
    // namespaces, types and templates only, so rows::caption below still finds the namespace.
    std::size_t rows = 0;
    for (std::size_t i = 0; i < track.inserts.size(); ++i) {
        const session::Insert& insert = track.inserts[i];
        // An insert stores a session effect; this turns it back into a kind and values for the
        // row, the reverse of effect_from_params in the menu. params lasts for one pass of the
        // loop, which is enough as rack_row reads the values before it returns.
        const dsp::EffectParams params = dsp::EffectKind::params_from_effect(insert.effect);
        RackRowCommands row{
            .open =
                [id, i](const fw::ClickEvent&, fw::Window&, fw::App& a) {
                    if (auto& open = panel_sheets(a).open_track_effect) {
                        open(id, i, a);
                    }
                },
            .up =
                [handle, id, i](const fw::ClickEvent&, fw::Window&, fw::App& a) {
                    update_editor(handle, a, [id, i](Editor& e, EditorContext& cx) {
                        commands::move_track_effect_up(e, cx, id, i);
                    });
                },
            .remove =
                [handle, id, i](const fw::ClickEvent&, fw::Window&, fw::App& a) {
                    update_editor(handle, a, [id, i](Editor& e, EditorContext& cx) {
                        commands::remove_track_effect(e, cx, id, i);
                    });
                },
            .toggle =
                [handle, id, i](bool on, fw::Window&, fw::App& a) {
                    update_editor(handle, a, [id, i, on](Editor& e, EditorContext& cx) {
                        commands::switch_track_effect(e, cx, id, i, commands::switched(on));
                    });
                },
        };
        page = std::move(page).child(
            rack_row(i, params.kind, params.values, insert.enabled, std::move(row), window, app));
        ++rows;
    }
    if (rows == 0) {
        page = std::move(page).child(rows::caption(std::string(t.no_track_effects), window, app));
    }
    // The trigger is a callback that can run after this function has returned, so it looks the
    // texts up itself and captures no reference to t.
    auto trigger = ui::components::menu::popover_trigger([](fw::Window& w, fw::App& a) {
        return ui::components::button::button("add-effect-button",
                                              std::string(panels::PanelTexts::current().add_effect))
            .icon("icons/plus.svg")
            .render(w, a);
    });
    page = std::move(page).child(buttons_row().child(
        fw::pack::popover("add-effect", std::move(trigger),
                          [id, handle](fw::pack::PopoverHandle popup, fw::Window& w, fw::App& a) {
                              // The popover's handle goes on to the menu so that a chosen item can
                              // close it.
                              return add_effect_menu(id, handle, popup, w, a);
                          })
            .render(window, app)));
    if (track.kind == session::TrackKind::Music) {
        page = std::move(page).child(ducking_card(track, handle, window, app));
    }
    return fw::into_any_element(std::move(page));
}

}  // namespace

const char* effect_icon(dsp::EffectKind kind) {
    return EFFECT_GROUPS[effect_group(kind)].icon;
}

std::size_t effect_group(dsp::EffectKind kind) {
    // Walks back from the last group and stops at the first whose starting number is not above the
    // kind's. Kind 9 passes over 25, 20 and 15 and stops at 7, which is group 1. This relies on
    // EFFECT_GROUPS being in ascending order. The test reads g before the decrement, so the body
    // sees 4 down to 0 and never a wrapped index.
    for (std::size_t g = EFFECT_GROUPS.size(); g-- > 0;) {
        if (kind.number() >= EFFECT_GROUPS[g].first) {
            return g;
        }
    }
    return 0;
}

fw::AnyElement effects_page(const Editor& editor, const EditorRef& handle, fw::Window& window,
                            fw::App& app) {
    const OpenDocument* document = editor.active_document();
    if (document == nullptr) {
        return fw::into_any_element(fw::div().id("effects-page"));
    }
    // A document that is not a session shows its own rack and needs no selected track.
    if (!document->history.is_session()) {
        return file_rack_page(editor, *document, handle, window, app);
    }
    // The record is held by value here and lives only until the page is built, so the page's
    // handlers must not point into it.
    if (std::optional<session::Track> track = selected_track_record(editor)) {
        return track_rack_page(*track, handle, window, app);
    }
    return fw::into_any_element(
        fw::div()
            .id("effects-page")
            .p(8)
            .child(rows::caption(std::string(panels::PanelTexts::current().select_track_first),
                                 window, app)));
}

}  // namespace sound_app::editor::view::panels
