/*
 * Builds the welcome overlay: a dimmed layer over the whole screen with a sheet in its middle
 * holding a header, two start cards, the language and appearance settings and the Start button.
 * WelcomeSheet::render puts its two callbacks behind shared pointers and hands them to the helpers
 * that build the parts, so Skip, Escape and Start all end in the same on_finish. The start choice
 * is reported through on_choose, while a new language or appearance goes straight into the
 * preferences through settings::change_app. Both render methods move members out of their object,
 * so a sheet or a card serves for one render.
 */
#include "app/shell/start/welcome.hpp"

#include "app/i18n/text.hpp"
#include "app/preferences/choices.hpp"
#include "app/preferences/persisted.hpp"
#include "app/shell/start/cards.hpp"
#include "app/shell/start/look.hpp"
#include "app/shell/start/texts.hpp"
#include "app/ui/components/button/button.hpp"
#include "app/ui/components/kbd/tooltip.hpp"
#include "app/ui/components/segmented/segmented_control.hpp"
#include "framework/pack/menu.hpp"

namespace shell::home {

namespace {

// Hue and saturation are 0, so the result is a pure grey: shade(0, 0.6f) is black at 60 % opacity,
// shade(1, 0.08f) white at 8 %.
fw::Hsla shade(float lightness, float alpha) {
    return {0, 0, lightness, alpha};
}

// Two layers, a large one shifted downwards and a thin one without offset that outlines the sheet.
// The outline is white on the dark theme, where a black one would hardly show, and black on the
// light theme.
std::vector<fw::BoxShadow> sheet_shadow(bool dark) {
    if (dark) {
        return {{shade(0, 0.6f), {0, 20}, 60, 0}, {shade(1, 0.08f), {0, 0}, 0, 1}};
    }
    return {{shade(0, 0.18f), {0, 16}, 48, 0}, {shade(0, 0.06f), {0, 0}, 0, 1}};
}

// A column of the settings row: its label over its control.
fw::Div labelled(const Look& look, std::string_view label, fw::AnyElement control) {
    // Returns the Div and not a finished element, so that each caller can still say how its column
    // shares the row: the language column grows, the appearance column refuses to shrink.
    return fw::div()
        .flex_col()
        .gap(6)
        .child(ui::text_style::apply(
            fw::div().text_color(look.text_muted).child(std::string(label)), {12, 16, 600}))
        .child(std::move(control));
}

}  // namespace

std::vector<LanguageChoice> language_choices() {
    const auto& texts = home::HomeTexts::current();
    std::vector<LanguageChoice> choices;
    // Names the language the system setting stands for at this moment, so the user sees what
    // following the system leads to.
    choices.push_back({i18n::text::fill(texts.same_as_system,
                                        {{"language", i18n::native_name(i18n::system_language())}}),
                       settings::FOLLOW_SYSTEM});
    // The index serves both as the Language and as the stored byte: entry i = 2 shows the native
    // name of language 2 and stores 2. FOLLOW_SYSTEM must therefore stay outside 0 to
    // LANGUAGE_COUNT - 1, or one stored byte would match two entries.
    for (std::uint8_t i = 0; i < i18n::LANGUAGE_COUNT; ++i) {
        choices.push_back({std::string(i18n::native_name(static_cast<i18n::Language>(i))), i});
    }
    return choices;
}

namespace {

fw::AnyElement language_column(const Look& look, fw::Window& window, fw::App& app) {
    const std::uint8_t stored = settings::app_part(app).shell.language;
    std::vector<LanguageChoice> choices = language_choices();
    // The closed dropdown shows the label of the stored choice, and stays without a caption if the
    // stored byte matches no entry. This has to run before the choices are moved into the items
    // function below.
    std::string caption;
    for (const LanguageChoice& choice : choices) {
        if (choice.value == stored) {
            caption = choice.label;
        }
    }
    fw::AnyElement dropdown =
        fw::pack::Dropdown{
            .id = "welcome-language",
            .label = std::move(caption),
            .items =
                [choices = std::move(choices), stored](fw::Window&, fw::App&) {
                    // Runs when the dropdown asks for its items, after this function may have
                    // returned, so the closure owns the choices and the stored value. The check
                    // mark is thus the one of the last render.
                    std::vector<fw::pack::MenuItem> items;
                    for (const LanguageChoice& choice : choices) {
                        items.push_back(
                            fw::pack::MenuItem::for_callback(choice.label, [value = choice.value](
                                                                               fw::Window&,
                                                                               fw::App& a) {
                                // Uses the App passed to the callback, and the copied value, as
                                // neither the outer reference nor the loop variable may be relied
                                // on at click time.
                                settings::change_app(
                                    a, [value](::Preferences& p) { p.shell.language = value; });
                            }).with_check(choice.value == stored));
                    }
                    return items;
                },
            .width = std::nullopt,
            .a11y_name = std::string(home::HomeTexts::current().language)}
            .render(window, app);
    // Takes the width the appearance column leaves; the minimum width of 0 lets it become narrower
    // than a long language name.
    return fw::into_any_element(
        labelled(look, home::HomeTexts::current().language, std::move(dropdown)).flex_1().min_w(0));
}

fw::AnyElement appearance_column(const Look& look, fw::Window& window, fw::App& app) {
    namespace segmented = ui::components::segmented;
    const auto& shell_texts = ui::texts::ShellTexts::current();
    // The stored appearance is used directly as the index of the selected segment, so the labels
    // below must stand in the numeric order of settings::Appearance: system 0, light 1, dark 2.
    const auto stored = static_cast<std::size_t>(settings::app_part(app).shell.appearance);
    segmented::SegmentedControl control("welcome-appearance");
    for (std::string_view label : {shell_texts.appearance_system, shell_texts.appearance_light,
                                   shell_texts.appearance_dark}) {
        // The builder methods are called on an rvalue, so the control is moved out and assigned
        // back in each round.
        control = std::move(control).option(segmented::SegmentOption().label(std::string(label)));
    }
    control = std::move(control).selected(stored).on_change(
        [](std::size_t index, fw::Window&, fw::App& a) {
            // Clamps to the last segment before the cast, so that no index, 3 for example, becomes
            // a value beyond the three appearances.
            const auto chosen = static_cast<settings::Appearance>(std::min<std::size_t>(index, 2));
            settings::change_app(a, [chosen](::Preferences& p) { p.shell.appearance = chosen; });
        });
    return fw::into_any_element(labelled(look, home::HomeTexts::current().appearance,
                                         std::move(control).render(window, app))
                                    .flex_shrink_0());
}

}  // namespace

// Consumes the card. The title is first read for the accessible name and only later moved into the
// visible text, so these two steps must keep their order.
fw::AnyElement ChoiceCard::render(fw::Window& window, fw::App& app) && {
    const Look look = current_look(app);
    fw::Div card = fw::div()
                       .role(fw::Role::Radio)
                       .a11y_name(title)
                       .a11y_selected(selected)
                       .w_full()
                       .p(14)
                       .flex()
                       .flex_row()
                       .items_start()
                       .gap(14)
                       .rounded(12)
                       .border(1)
                       .border_color(selected ? look.primary : look.border);
    // A selected card is marked by its tint and border colour and gets no hover colour, which
    // would otherwise cover the tint. The border is 1 wide in both states, so selecting a card
    // does not shift its content.
    if (selected) {
        card = std::move(card).bg(look.palette->primary_tint);
    } else {
        card = std::move(card).hover(
            [c = look.hover](fw::StyleLayer s) { return std::move(s).bg(c); });
    }
    // The icon tile keeps its 40 pixels while the text column starts from a basis of 0 and takes
    // the rest; with its minimum width at 0, a long text cannot widen the card.
    card =
        std::move(card)
            .child(fw::div()
                       .size(40)
                       .flex_shrink_0()
                       .flex()
                       .items_center()
                       .justify_center()
                       .rounded(12)
                       .bg(look.subtle)
                       .text_color(look.text_muted)
                       .child(fw::svg(std::string(icon)).size(20)))
            .child(fw::div()
                       .flex_grow(1)
                       .flex_shrink(1)
                       .flex_basis(0)
                       .min_w(0)
                       .flex_col()
                       .gap(2)
                       .child(ui::text_style::apply(
                           fw::div().text_color(look.text).child(std::move(title)), {13, 18, 600}))
                       .child(ui::text_style::apply(
                           fw::div().text_color(look.text_muted).child(std::string(description)),
                           {12, 16, 400})));
    return fw::into_any_element(
        clickable(std::move(card), std::string(id), look, std::move(on_click), window));
}

namespace {

using Finish = std::shared_ptr<std::function<void(WelcomeEnd, fw::Window&, fw::App&)>>;
using Choose = std::shared_ptr<std::function<void(bool, fw::Window&, fw::App&)>>;

// Skip, a quiet text button with its Escape shortcut in the tooltip.
fw::Div skip_control(const Look& look, const home::HomeTexts& texts) {
    // The shortcut here is only text for the tooltip. The key itself is handled by the overlay in
    // WelcomeSheet::render, so the two must be changed together.
    ui::components::tooltip::Tip skip_tip{.label = std::string(texts.welcome_skip),
                                          .shortcut = std::string("escape")};
    // Sets the looks and the role alone; welcome_header makes it react to clicks by passing it
    // through clickable.
    return fw::div()
        .role(fw::Role::Button)
        .a11y_name(std::string(texts.welcome_skip))
        .h(28)
        .px(10)
        .flex()
        .flex_row()
        .items_center()
        .rounded(6)
        .text_color(look.text_muted)
        .hover(
            [look](fw::StyleLayer s) { return std::move(s).bg(look.hover).text_color(look.text); })
        .tooltip([skip_tip](fw::Window&, fw::App& a) {
            return ui::components::tooltip::Tip::build(skip_tip, a);
        })
        .child(
            ui::text_style::apply(fw::div().child(std::string(texts.welcome_skip)), {13, 18, 400}));
}

// The product's icon, the welcome and its subtitle, and Skip.
fw::Div welcome_header(const WelcomeSheet& sheet, const Look& look, const Finish& finish,
                       fw::Window& window) {
    const auto& texts = home::HomeTexts::current();
    // The middle column grows to fill the row, which keeps the icon at the left and Skip at the
    // right edge.
    return fw::div()
        .flex()
        .flex_row()
        .items_center()
        .gap(14)
        .mb(18)
        .child(icon_tile(sheet.product_colour, sheet.icon, 40, 20, look))
        .child(
            fw::div()
                .flex_grow(1)
                .flex_shrink(1)
                .flex_basis(0)
                .min_w(0)
                .flex_col()
                .child(ui::text_style::apply(fw::div().text_color(look.text).child(i18n::text::fill(
                                                 texts.welcome_title, {{"app", sheet.app_name}})),
                                             {18, 24, 600}))
                .child(ui::text_style::apply(fw::div()
                                                 .text_color(look.text_muted)
                                                 .child(std::string(texts.welcome_subtitle)),
                                             {13, 18, 400})))
        .child(clickable(
            skip_control(look, texts), "welcome-skip", look,
            [finish](fw::Window& w, fw::App& a) { (*finish)(WelcomeEnd::Skip, w, a); }, window));
}

// The two ways to start: guided, or with every tool.
fw::Div mode_cards(const WelcomeSheet& sheet, const Choose& choose, fw::Window& window,
                   fw::App& app) {
    const auto& texts = home::HomeTexts::current();
    // Both cards take their state from the one flag, so exactly one is selected. A click only
    // reports false or true through choose; the marking changes when a sheet with the new flag is
    // rendered.
    return fw::div()
        .flex_col()
        .gap(10)
        .child(
            ChoiceCard{.id = "new",
                       .title = i18n::text::fill(texts.welcome_new, {{"craft", sheet.craft}}),
                       .description = texts.welcome_new_hint,
                       .icon = "icons/compass.svg",
                       .selected = !sheet.advanced,
                       .on_click = [choose](fw::Window& w, fw::App& a) { (*choose)(false, w, a); }}
                .render(window, app))
        .child(ChoiceCard{
            .id = "pro",
            .title = std::string(texts.welcome_pro),
            .description = texts.welcome_pro_hint,
            .icon = "icons/sliders-horizontal.svg",
            .selected = sheet.advanced,
            .on_click = [choose](fw::Window& w, fw::App& a) {
                (*choose)(true, w, a);
            }}.render(window, app));
}

// Start, at the right.
fw::Div start_row(const Finish& finish) {
    namespace button = ui::components::button;
    // The empty growing div takes up the free width and so pushes the button to the right.
    return fw::div()
        .mt(24)
        .flex()
        .flex_row()
        .items_center()
        .gap(12)
        .child(fw::div().flex_grow(1).min_w(0))
        .child(
            button::button("welcome-start", std::string(home::HomeTexts::current().welcome_start))
                .variant(fw::pack::ButtonVariant::Primary)
                .size(fw::pack::ButtonSize::Large)
                .on_click(
                    [finish](fw::Window& w, fw::App& a) { (*finish)(WelcomeEnd::Start, w, a); }));
}

}  // namespace

fw::AnyElement WelcomeSheet::render(fw::Window& window, fw::App& app) && {
    const Look look = current_look(app);
    const auto& texts = home::HomeTexts::current();
    // Three handlers need this callback: Skip, Start and the Escape key. Sharing one function lets
    // them outlive this call without each holding its own copy. They call it without a test, so
    // on_finish must be set.
    const Finish finish = std::make_shared<std::function<void(WelcomeEnd, fw::Window&, fw::App&)>>(
        std::move(on_finish));
    const Choose choose =
        std::make_shared<std::function<void(bool, fw::Window&, fw::App&)>>(std::move(on_choose));

    // The helpers read the sheet after its callbacks were moved out, so they must use the ones
    // passed to them, not on_finish or on_choose. Its other members are still whole here.
    fw::Div header = welcome_header(*this, look, finish, window);
    fw::Div cards = mode_cards(*this, choose, window, app);
    fw::Div sheet =
        fw::div()
            .id("welcome-sheet")
            .role(fw::Role::Dialog)
            .a11y_name(i18n::text::fill(texts.welcome_title, {{"app", app_name}}))
            .trap_focus()
            .w(580)
            .max_w(fw::relative(1))
            .p(28)
            .flex_col()
            .rounded(16)
            .bg(look.surface)
            .shadow(sheet_shadow(look.dark))
            .child(std::move(header))
            .child(ui::text_style::apply(fw::div()
                                             .mb(8)
                                             .text_color(look.text_muted)
                                             .child(std::string(texts.welcome_question)),
                                         {12, 16, 600}))
            .child(std::move(cards))
            .child(fw::div()
                       .mt(18)
                       .flex()
                       .flex_row()
                       .gap(16)
                       .child(language_column(look, window, app))
                       .child(appearance_column(look, window, app)))
            .child(start_row(finish));

    return fw::into_any_element(
        fw::div()
            .id("welcome")
            .absolute()
            .top(0)
            .left(0)
            .size_full()
            .flex()
            .items_center()
            .justify_center()
            .bg(look.palette->scrim)
            .occlude()
            .on_key_down([finish](const fw::KeyDownEvent& e, fw::Window& w, fw::App& a) {
                // Escape ends the sheet just as the Skip button does, and other keys travel on.
                // Propagation is stopped so that no handler further out acts on the same key
                // press.
                if (e.keystroke.key == "escape") {
                    fw::stop_propagation(w);
                    (*finish)(WelcomeEnd::Skip, w, a);
                }
            })
            .child(std::move(sheet)));
}

}  // namespace shell::home
