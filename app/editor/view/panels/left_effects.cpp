/*
 * Builds the Effects page and the Favourites page that the left panel shows under two of its tabs.
 * Both ask in_session whether the active document is a session and pass the answer to their rows,
 * which draw entries without a live effect faint. An effect row only dispatches an action carrying
 * the kind's number, while a favourite row reaches the editor through update_editor and names its
 * favourite by position in editor.favourites. Rows are built from the editor's state at the time
 * of the call, so that position holds only for the list as it was then.
 */
#include <string>
#include <utility>

#include "app/actions/actions.hpp"
#include "app/editor/commands/favourites.hpp"
#include "app/editor/commands/rack.hpp"
#include "app/editor/view/panels/effect_rows.hpp"
#include "app/editor/view/panels/left_panel.hpp"
#include "app/editor/view/panels/rows.hpp"
#include "app/editor/view/panels/texts.hpp"
#include "app/i18n/text.hpp"
#include "app/preferences/persisted.hpp"
#include "app/ui/components/button/button.hpp"
#include "app/ui/components/kbd/tooltip.hpp"
#include "app/ui/components/palette/appearance.hpp"
#include "app/ui/components/palette/palette.hpp"
#include "framework/view/window_frame.hpp"

namespace sound_app::editor::view::panels {
namespace {

// Effects that change the length cannot run on a track; in a session
// they and the favourites without a live effect are drawn faint.
constexpr float FAINT = 0.45f;

// False when no document is active, so the pages then look and act as they do for a plain audio
// file.
bool in_session(const Editor& editor) {
    const OpenDocument* document = editor.active_document();
    return document != nullptr && document->history.is_session();
}

// In flex layout a child normally refuses to shrink below its content's width; the zero minimum
// lifts that, so a long name gives way instead of pushing the row wider.
fw::Div name_column(std::string name) {
    return fw::div().flex().flex_col().flex_1().min_w(0).child(std::move(name));
}

// Being faint changes only the opacity and the tooltip. The click handler is the same either way,
// so a faint row still dispatches OpenEffect.
fw::Div effect_row(dsp::EffectKind kind, bool session, fw::Window& window, fw::App& app) {
    const ui::palette::Palette& palette = ui::palette::current(app);
    const bool faint = session && !kind.is_live();
    // title() returns a callable that gives the text, hence the second pair of brackets;
    // description() and technical_name() work the same way.
    fw::Div row = rows::pressable_row(
                      "fx", kind.number(), std::string(kind.title()()),
                      [number = kind.number()](fw::Window& w, fw::App&) {
                          fw::dispatch_action(w, sound::OpenEffect{number});
                      },
                      window, app)
                      .child(fw::div()
                                 .flex_shrink_0()
                                 .text_color(palette.text_muted)
                                 .child(fw::svg(effect_icon(kind)).size(16)))
                      .child(ui::text_style::apply(name_column(std::string(kind.title()())), BODY)
                                 .text_color(palette.text))
                      .tooltip([kind, faint](fw::Window&, fw::App& a) {
                          // For a faint effect the reason takes the place of the usual
                          // description. The texts are looked up when the callback runs, but faint
                          // keeps the value it had when the row was built.
                          return ui::components::tooltip::Tip::build(
                              {.label = std::string(kind.title()()),
                               .description =
                                   faint ? std::string(panels::PanelTexts::current().changes_length)
                                         : std::string(kind.description()()),
                               .also_called = std::string(kind.technical_name()())},
                              a);
                      });
    // The builder call consumes the row and hands it back, so the result has to be assigned to row
    // again.
    if (faint) {
        row = std::move(row).opacity(FAINT);
    }
    return row;
}

// One live effect is enough: a favourite of three effects with a single live one counts. A
// favourite without items gives false, since any_of over an empty range is false.
bool has_live_effect(const Favourite& favourite) {
    return std::ranges::any_of(favourite.items,
                               [](const RackItem& item) { return item.fx.is_live(); });
}

// index must be the favourite's position in editor.favourites, because the commands below look it
// up by that number. The handlers copy the handle, index and name they need and never hold on to
// the favourite reference.
fw::AnyElement favourite_row(const Favourite& favourite, std::size_t index, bool session,
                             const EditorRef& handle, fw::Window& window, fw::App& app) {
    const ui::palette::Palette& palette = ui::palette::current(app);
    const panels::PanelTexts& t = panels::PanelTexts::current();
    fw::Div row =
        rows::pressable_row(
            "favourite", index, std::string(favourites::shown_name(favourite)),
            [handle, index](fw::Window&, fw::App& a) {
                update_editor(handle, a, [index](Editor& e, EditorContext& cx) {
                    // The session test is repeated at the click instead of using the session
                    // argument, so the command suits the document active at that moment: a session
                    // gets the favourite on a track, otherwise it is handled as a rack click.
                    if (in_session(e)) {
                        commands::apply_favourite_to_track(e, cx, index);
                    } else {
                        commands::click_favourite(e, cx, index);
                    }
                });
            },
            window, app)
            .child(fw::div()
                       .flex_shrink_0()
                       .text_color(palette.text_muted)
                       .child(fw::svg("icons/star.svg").size(16)))
            .child(
                fw::div()
                    .flex()
                    .flex_col()
                    .flex_1()
                    .min_w(0)
                    .child(text(std::string(favourites::shown_name(favourite)), BODY, palette.text)
                               .truncate())
                    .child(text(i18n::text::fill(t.n_effects,
                                                 {{"n", std::to_string(favourite.items.size())}}),
                                SMALL, palette.text_subtle)))
            .tooltip([name = std::string(favourites::shown_name(favourite)), session](fw::Window&,
                                                                                      fw::App& a) {
                // This callback runs after favourite_row has returned, so it fetches the texts
                // itself and carries its own copy of the name.
                const panels::PanelTexts& texts = panels::PanelTexts::current();
                return ui::components::tooltip::Tip::build(
                    {.label = name,
                     .description = std::string(session ? texts.favourite_track_tip
                                                        : texts.favourite_rack_tip)},
                    a);
            });
    // A favourite that carries a preset_id gets no delete button; the others get one at the end of
    // the row.
    if (!favourite.preset_id) {
        row = std::move(row).child(
            fw::div()
                .id(fw::ElementId("favourite-delete", index))
                .child(ui::components::button::icon_button(fw::ElementId("fav-x", index),
                                                           "icons/x.svg")
                           .tooltip(std::string(t.delete_favourite))
                           .on_click(
                               [handle, index](const fw::ClickEvent&, fw::Window& w, fw::App& a) {
                                   // The row under the button is not applied too.
                                   fw::stop_propagation(w);
                                   update_editor(handle, a, [index](Editor& e, EditorContext&) {
                                       commands::delete_favourite(e, index);
                                   });
                               })
                           .render(window, app)));
    }
    if (session && !has_live_effect(favourite)) {
        row = std::move(row).opacity(FAINT);
    }
    return fw::into_any_element(std::move(row));
}

}  // namespace

// Walks the effect numbers group by group and keeps those the current mode shows. The groups come
// from EFFECT_GROUPS, which stores just the first number of each, so the table must be in
// ascending order.
fw::AnyElement left_effects_page(const Editor& editor, fw::Window& window, fw::App& app) {
    const panels::PanelTexts& t = panels::PanelTexts::current();
    const bool session = in_session(editor);
    // Every mode other than Advanced counts as simple here, so a newly added mode would show the
    // reduced set until this test is changed.
    const bool simple = ui::appearance::current_mode(app) != settings::Mode::Advanced;
    fw::Div page = fw::div().id("fx-page").flex().flex_col();
    if (session) {
        page = std::move(page).child(
            rows::caption(std::string(t.session_effects_caption), window, app));
    }
    for (std::size_t g = 0; g < EFFECT_GROUPS.size(); ++g) {
        // A group ends where the next one starts, and the last ends at COUNT. With groups starting
        // at 0, 5 and 9 and a COUNT of 12, the ranges would be 0 to 4, 5 to 8 and 9 to 11.
        const std::uint8_t end =
            g + 1 < EFFECT_GROUPS.size() ? EFFECT_GROUPS[g + 1].first : dsp::EffectKind::COUNT;
        fw::Div group = fw::div().id(fw::ElementId("fx-group", g)).flex().flex_col();
        bool any = false;
        for (std::uint8_t number = EFFECT_GROUPS[g].first; number < end; ++number) {
            // The result is dereferenced without a test, which relies on every number in the
            // groups' ranges naming a kind.
            const dsp::EffectKind kind = *dsp::EffectKind::from_number(number);
            if (simple && !in_simple_set(kind)) {
                continue;
            }
            // The heading waits for the first effect that passes the filter, so a group whose
            // effects are all left out in simple mode shows no heading.
            if (!any) {
                // heading is a pointer to a member of PanelTexts: the table names the field and
                // the current texts supply the words.
                group = std::move(group).child(
                    rows::section_heading(std::string(t.*EFFECT_GROUPS[g].heading), window, app));
                any = true;
            }
            group = std::move(group).child(effect_row(kind, session, window, app));
        }
        if (any) {
            page = std::move(page).child(std::move(group));
        }
    }
    if (simple) {
        page = std::move(page).child(rows::caption(std::string(t.more_in_advanced), window, app));
    }
    return fw::into_any_element(std::move(page));
}

// With no favourites the page is a single caption. Otherwise the rows follow the stored order, and
// the loop counter serves as both the element id and the index given to the commands.
fw::AnyElement favourites_page(const Editor& editor, const EditorRef& handle, fw::Window& window,
                               fw::App& app) {
    fw::Div page = fw::div().id("favourites-page").flex().flex_col();
    if (editor.favourites.empty()) {
        return fw::into_any_element(std::move(page).child(
            rows::caption(std::string(panels::PanelTexts::current().no_favourites), window, app)));
    }
    const bool session = in_session(editor);
    for (std::size_t i = 0; i < editor.favourites.size(); ++i) {
        page = std::move(page).child(
            favourite_row(editor.favourites[i], i, session, handle, window, app));
    }
    return fw::into_any_element(std::move(page));
}

}  // namespace sound_app::editor::view::panels
