/*
 * Builds the rows, cards and controls of the settings pages as framework elements. The layout
 * functions take finished elements by value and move them into their parent, so a caller makes a
 * control first, hands it to a row and then the rows to a card. The controls keep no preference
 * state: they show the value given at render time, and a change travels as a number through a
 * setter into the stored preferences. The dropdown for shell preferences only wraps its setter in
 * a handler and leaves the rest to the general dropdown.
 */
#include "app/shell/settings/rows.hpp"

#include <utility>

#include "app/preferences/persisted.hpp"
#include "framework/pack/controls.hpp"
#include "framework/pack/menu.hpp"
#include "framework/pack/theme.hpp"

namespace shell::settings {

namespace {

// In pixels, and used by row alone: ai_row gives its text column a minimum of 0, so there the text
// narrows and the control never wraps.
constexpr float TITLE_MIN_WIDTH = 180;

// Returns a Div rather than a finished element, so that each caller can still add its own width
// rules to the column.
fw::Div text_column(fw::App& app, std::string_view title, std::optional<std::string> description) {
    fw::Div column = fw::div().flex().flex_col().gap(2).child(
        fw::div()
            .text_size(13)
            .font_weight(500)
            .text_color(fw::pack::theme_color(app, "foreground"))
            .child(fw::text(std::string(title))));
    if (description) {
        // The builder call consumes the column, so its result has to be assigned back; the same
        // pattern is used wherever a child is added conditionally.
        column =
            std::move(column).child(fw::div()
                                        .text_size(12)
                                        .line_height(16)
                                        .text_color(fw::pack::theme_color(app, "muted.foreground"))
                                        .child(fw::text(std::move(*description))));
    }
    return column;
}

}  // namespace

fw::AnyElement row(fw::App& app, std::string_view title, std::optional<std::string> description,
                   fw::AnyElement control) {
    // The wrap makes the narrow layout. The text starts from its minimum of 180 and the control
    // does not shrink, so a control 200 wide needs 180 + 20 gap + 200 + 32 padding = 432; in a
    // narrower row it moves to a second line, 8 below. The limit of 100 percent keeps a very wide
    // control inside the row.
    return fw::into_any_element(
        fw::div()
            .flex()
            .flex_row()
            .flex_wrap()
            .items_center()
            .py(12)
            .px(16)
            .gap_x(20)
            .gap_y(8)
            .child(text_column(app, title, std::move(description)).flex_1().min_w(TITLE_MIN_WIDTH))
            .child(fw::div()
                       .flex_shrink_0()
                       .max_w(fw::percent(100))
                       .min_w(0)
                       .child(std::move(control))));
}

fw::AnyElement ai_row(fw::App& app, std::string_view title, std::optional<std::string> description,
                      std::optional<fw::AnyElement> control) {
    // Without a wrap the two always share one line; the minimum of 0 lets long text break instead
    // of pushing the control out.
    fw::Div line = fw::div().flex().flex_row().items_center().py(12).px(16).gap(16).child(
        text_column(app, title, std::move(description)).flex_1().min_w(0));
    if (control) {
        line = std::move(line).child(fw::div().flex_shrink_0().child(std::move(*control)));
    }
    return fw::into_any_element(std::move(line));
}

fw::AnyElement section(fw::App& app, std::vector<fw::AnyElement> rows) {
    const fw::Hsla border = fw::pack::theme_color(app, "border");
    // The hidden overflow clips the rows' square corners to the rounded card.
    fw::Div card =
        fw::div().flex().flex_col().border(1).border_color(border).rounded(8).overflow_hidden().bg(
            fw::pack::theme_color(app, "background"));
    const std::size_t count = rows.size();
    for (std::size_t i = 0; i < count; ++i) {
        // A row arrives as a finished element that takes no more styling, so the separating line
        // is drawn on a holder around it.
        fw::Div holder = fw::div().flex().flex_col().child(std::move(rows[i]));
        // The last row gets no line, as the card's own border closes it: three rows give two
        // lines, one row gives none.
        if (i + 1 < count) {
            holder = std::move(holder).border_b(1).border_color(border);
        }
        card = std::move(card).child(std::move(holder));
    }
    return fw::into_any_element(std::move(card));
}

fw::AnyElement note(fw::App& app, std::string text) {
    return fw::into_any_element(fw::div()
                                    .px(16)
                                    .py(12)
                                    .text_size(12)
                                    .line_height(17)
                                    .text_color(fw::pack::theme_color(app, "muted.foreground"))
                                    .child(fw::text(std::move(text))));
}

fw::AnyElement heading(fw::App& app, std::string text) {
    return fw::into_any_element(fw::div()
                                    .text_size(13)
                                    .font_weight(500)
                                    .text_color(fw::pack::theme_color(app, "foreground"))
                                    .child(fw::text(std::move(text))));
}

std::string selected_label(const std::vector<Choice>& choices, std::uint64_t current) {
    for (const Choice& choice : choices) {
        if (choice.value == current) {
            return choice.label;
        }
    }
    return {};
}

fw::AnyElement dropdown(std::string id, std::string_view name, std::vector<Choice> choices,
                        std::uint64_t current, ChoiceHandler choose, fw::Window& window,
                        fw::App& app) {
    // Has to come before the choices are moved into the menu callback below.
    std::string label = selected_label(choices, current);
    return fw::pack::Dropdown{
        .id = std::move(id),
        .label = std::move(label),
        .items =
            [choices = std::move(choices), current, choose](fw::Window&, fw::App&) {
                // Works on captured copies, so the menu stays valid after dropdown has returned
                // and checks the value that was current at render time.
                std::vector<fw::pack::MenuItem> items;
                items.reserve(choices.size());
                for (const Choice& choice : choices) {
                    // Each item carries its own value and shares the one handler, which must not
                    // be null. If two choices had the same value both would be checked, while the
                    // button shows the first one's label.
                    items.push_back(
                        fw::pack::MenuItem::for_callback(
                            choice.label, [choose, value = choice.value](
                                              fw::Window&, fw::App& a) { (*choose)(value, a); })
                            .with_check(choice.value == current));
                }
                return items;
            },
        .width = std::nullopt,
        .a11y_name = std::string(name)}
        .render(window, app);
}

fw::AnyElement choice_dropdown(std::string id, std::string_view name, std::vector<Choice> choices,
                               std::uint64_t current, FieldSetter setter, fw::Window& window,
                               fw::App& app) {
    // The setter is a plain function pointer, so the callbacks can copy it and keep it for as long
    // as they live.
    auto choose = std::make_shared<fw::Fn<void(std::uint64_t, fw::App&)>>(
        [setter](std::uint64_t value, fw::App& a) {
            ::settings::change_shell(
                a, [setter, value](::settings::ShellPreferences& shell) { setter(shell, value); });
        });
    return dropdown(std::move(id), name, std::move(choices), current, std::move(choose), window,
                    app);
}

fw::AnyElement setting_switch(std::string id, bool checked, FieldSetter setter,
                              std::string a11y_name, fw::Window& window, fw::App& app) {
    return fw::pack::Switch{.id = fw::ElementId(std::move(id)),
                            .label = {},
                            .on = checked,
                            .disabled = false,
                            .on_change =
                                [setter](bool on, fw::Window&, fw::App& a) {
                                    ::settings::change_shell(
                                        a, [setter, on](::settings::ShellPreferences& shell) {
                                            // A FieldSetter takes a number whatever the field's
                                            // type is, so the state goes as 1 or 0.
                                            setter(shell, on ? 1 : 0);
                                        });
                                },
                            .a11y_name = std::move(a11y_name)}
        .render(window, app);
}

::settings::ShellPreferences current_shell(fw::App& app) {
    ::settings::ShellPreferences shell;
    // Both the global and the pointer inside it may be absent; either way the default-constructed
    // value is returned.
    if (const ::settings::PreferencesGlobal* global =
            app.try_global<::settings::PreferencesGlobal>();
        global != nullptr && global->value != nullptr) {
        global->value->copy_to(shell);
    }
    return shell;
}

}  // namespace shell::settings
