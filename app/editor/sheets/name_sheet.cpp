/*
 * Builds a one-field sheet in which a name is typed, cleaned and handed to a command. Opening
 * makes the text input first, then the sheet that holds it, and both the OK button and a plain
 * Enter lead into the same final step. That step cleans the text, then either just closes the
 * sheet or goes through the shared confirm flow, which closes first and runs the command later.
 */
#include "app/editor/sheets/name_sheet.hpp"

#include <memory>

#include "app/editor/sheets/sheet_frame.hpp"
#include "app/editor/sheets/sheet_texts.hpp"
#include "base/utf8.hpp"
#include "framework/pack/root.hpp"

namespace sound_app::editor::sheets {

namespace {

std::string_view title_of(NameSheetPurpose purpose) {
    const SheetTexts& texts = SheetTexts::current();
    switch (purpose.tag) {
        case NameSheetPurpose::Tag::Track:
            return texts.rename_track;
        case NameSheetPurpose::Tag::Marker:
            return texts.rename_marker;
        case NameSheetPurpose::Tag::Favourite:
            return texts.save_as_favourite;
    }
    // Only a tag outside the three enumerators gets here; the return keeps the function from
    // running off its end.
    return texts.rename_track;
}

}  // namespace

// Trimming comes before the cut, so leading spaces do not use up the limit: three spaces and 205
// letters give the first 200 letters.
std::string clean_name(std::string_view typed) {
    return std::string(base::utf8::first_chars(base::utf8::trim(typed), NAME_LIMIT));
}

fw::AnyElement NameSheet::render(fw::Window&, fw::Context<NameSheet>& cx) {
    const SheetTexts& texts = SheetTexts::current();
    std::vector<fw::AnyElement> buttons;
    buttons.push_back(cancel_button());
    buttons.push_back(ok_button(std::string(texts.done), [self = cx.weak_self()](fw::Window& w,
                                                                                 fw::App& a) {
        // A sheet already closed: the click has nothing to act on.
        (void)self.update(a, [&](NameSheet& sheet, fw::Context<NameSheet>&) { sheet.done(w, a); });
    }));
    return fw::into_any_element(
        fw::div()
            .id("name-sheet")
            // Enter in the one field confirms, as the OK button does.
            .on_key_down([self = cx.weak_self()](const fw::KeyDownEvent& e, fw::Window& w,
                                                 fw::App& a) {
                // The modifiers must equal the default set, so a chord such as Shift+Enter does
                // not confirm.
                if (e.keystroke.key == "enter" && e.keystroke.mods == fw::Modifiers{}) {
                    fw::stop_propagation(w);
                    (void)self.update(
                        a, [&](NameSheet& sheet, fw::Context<NameSheet>&) { sheet.done(w, a); });
                }
            })
            .flex()
            .flex_col()
            .gap(12)
            .child(title("sheet-title", std::string(title_of(purpose_))))
            .child(field_label(cx.app(), std::string(texts.name_label)))
            .child(
                fw::pack::text_input("name-input", input_).a11y_name(std::string(texts.name_label)))
            .child(frame(std::move(buttons))));
}

void NameSheet::done(fw::Window& window, fw::App& app) {
    NameSheetResult result{purpose_, clean_name(input_.read(app).text())};
    // A name of nothing but white space counts as a cancel, so the command never receives an empty
    // name from here.
    if (result.name.empty()) {
        fw::pack::close_sheet(window, app);
        return;
    }
    // The closure owns the result and shares the command, because it runs after the sheet has
    // closed and must not reach back into this object.
    confirm(window, app,
            [command = command_, result = std::move(result)](fw::Window& w, fw::App& a) {
                (*command)(w, a, result);
            });
}

void open_name_sheet(NameSheetPurpose purpose, std::string start, fw::Window& window, fw::App& app,
                     NameSheetCommand command) {
    fw::Entity<fw::pack::TextInputState> input = fw::pack::TextInputState::create(app);
    input.update(app,
                 [&](fw::pack::TextInputState& state, fw::Context<fw::pack::TextInputState>& cx) {
                     state.set_text(start, cx);
                 });
    // The builder refers to locals and moves the command out, so it relies on running once, before
    // this function returns.
    fw::Entity<NameSheet> sheet = app.new_entity<NameSheet>(
        [&](fw::Context<NameSheet>&) { return NameSheet(purpose, input, std::move(command)); });
    fw::pack::open_sheet(window, app, sheet, sheet_width(SheetKind::Name));
    fw::focus(window, input.read(app).focus_handle());
}

}  // namespace sound_app::editor::sheets
