/*
 * Edits a file's text tags and its cover picture. The texts live in input states created on
 * opening and are read back when the user finishes, while the cover is held by the sheet itself
 * together with a preview for drawing. A newly chosen file arrives asynchronously and passes from
 * choose_cover through take_chosen_cover to set_cover. Finishing gathers all values into one
 * struct and hands it through confirm to the command, so nothing is passed on before that.
 */
#include "app/editor/sheets/info_sheet.hpp"

#include "app/editor/sheets/file_sheet_texts.hpp"
#include "app/editor/sheets/sheet_frame.hpp"
#include "app/editor/sheets/sheet_texts.hpp"
#include "app/ui/components/button/button.hpp"
#include "base/utf8.hpp"
#include "framework/pack/root.hpp"
#include "framework/pack/theme.hpp"

namespace sound_app::editor::sheets {

namespace {

namespace button = ui::components::button;

constexpr float COVER_BOX = 64;

// A field alone on its line, or one of a row's fields sharing its width.
enum class FieldWidth : std::uint8_t { Whole, Shared };

// A shared field gets flex_1, so two of them in a row split the width evenly. The label is also
// given to the input as its accessible name.
fw::AnyElement field(fw::App& app, std::string_view label, fw::ElementId id,
                     const fw::Entity<fw::pack::TextInputState>& input,
                     FieldWidth width = FieldWidth::Whole) {
    auto column = fw::div().flex().flex_col().gap(4);
    if (width == FieldWidth::Shared) {
        column = std::move(column).flex_1();
    }
    return fw::into_any_element(
        std::move(column)
            .child(field_label(app, std::string(label)))
            .child(fw::pack::text_input(std::move(id), input).a11y_name(std::string(label))));
}

// Trimming applies to the value handed on; the input keeps the text as typed.
std::string trimmed(fw::App& app, const fw::Entity<fw::pack::TextInputState>& input) {
    return std::string(base::utf8::trim(input.read(app).text()));
}

fw::Entity<fw::pack::TextInputState> input_with(fw::App& app, const std::string& text) {
    fw::Entity<fw::pack::TextInputState> input = fw::pack::TextInputState::create(app);
    input.update(app, [&](fw::pack::TextInputState& state,
                          fw::Context<fw::pack::TextInputState>& cx) { state.set_text(text, cx); });
    return input;
}

}  // namespace

// Keeps picture and preview in step, so both should change through here. The preview is made
// first, since the cover is moved away afterwards. Without a preview hook, or when the hook yields
// nothing, the cover is still kept and handed on, and just the box stays empty. It does not ask
// for a redraw; that is left to callers, as it also runs before the sheet is an entity.
void InfoSheet::set_cover(std::optional<session::document::Picture> cover) {
    preview_ = cover && hooks_->preview ? hooks_->preview(*cover) : std::nullopt;
    cover_ = std::move(cover);
}

// Opens the system's file picker and returns at once; the rest runs as a detached task when the
// answer comes. The task holds the sheet weakly, so a picker left open does not keep a closed
// sheet alive.
void InfoSheet::choose_cover(fw::Context<InfoSheet>& cx) {
    auto answer =
        cx.app().prompt_for_paths({.files = true,
                                   .directories = false,
                                   .multiple = false,
                                   .label = std::string(FileSheetTexts::current().choose_cover)});
    cx.app()
        .spawn([self = cx.weak_self(),
                answer = std::move(answer)](fw::AsyncApp app) mutable -> fw::Task<> {
            auto paths = co_await std::move(answer);
            // The answer is nested: a result, inside it an optional list, inside that the paths.
            // The tests go from the outside in, so each one may dereference what the one before
            // has checked.
            if (!paths || !*paths || (*paths)->empty()) {
                co_return;  // cancelled or failed: nothing to tell
            }
            const std::filesystem::path chosen = (**paths).front();
            (void)self.update(app, [&](InfoSheet& sheet, fw::Context<InfoSheet>& inner) {
                // The file is read inside the update, so a sheet that has gone by now causes no
                // reading and no refusal message.
                sheet.take_chosen_cover(sheet.hooks_->read_cover(chosen), inner);
            });
        })
        .detach();
}

void InfoSheet::take_chosen_cover(std::optional<session::document::Picture> cover,
                                  fw::Context<InfoSheet>& cx) {
    // A file that yields no picture is reported and leaves the earlier cover and its preview in
    // place.
    if (!cover) {
        hooks_->cover_refused(cx.app());
        return;
    }
    set_cover(std::move(cover));
    cx.notify();
}

fw::AnyElement InfoSheet::render(fw::Window&, fw::Context<InfoSheet>& cx) {
    fw::App& app = cx.app();
    const SheetTexts& shared = SheetTexts::current();
    const FileSheetTexts& texts = FileSheetTexts::current();
    fw::WeakEntity<InfoSheet> self = cx.weak_self();

    // The box is drawn with or without a picture, so the row keeps its layout. It may not shrink,
    // which keeps it square, and it clips the image to its rounded corners.
    auto box = fw::div()
                   .id("info-cover")
                   .size(COVER_BOX)
                   .flex_shrink_0()
                   .rounded(6)
                   .overflow_hidden()
                   .border(1)
                   .border_color(fw::pack::theme_color(app, "border"))
                   .bg(fw::pack::theme_color(app, "input.background"));
    if (preview_) {
        // The image fills the square and keeps its proportions, losing what sticks out: a picture
        // of 1200 by 600 has half its width cut off.
        box = std::move(box).child(fw::img(*preview_).size_full().object_fit(fw::ObjectFit::Cover));
    }
    auto cover_buttons = fw::div().flex().flex_row().gap(8).child(
        button::button("info-cover-choose", std::string(texts.choose_cover))
            .size(fw::pack::ButtonSize::Small)
            .on_click([self](fw::Window&, fw::App& a) {
                (void)self.update(
                    a, [](InfoSheet& s, fw::Context<InfoSheet>& inner) { s.choose_cover(inner); });
            }));
    // This asks for the cover and not the preview, so a picture that could not be previewed can
    // still be removed.
    if (cover_) {
        cover_buttons =
            std::move(cover_buttons)
                .child(button::button("info-cover-remove", std::string(texts.remove_cover))
                           .size(fw::pack::ButtonSize::Small)
                           .on_click([self](fw::Window&, fw::App& a) {
                               (void)self.update(a,
                                                 [](InfoSheet& s, fw::Context<InfoSheet>& inner) {
                                                     // Removal changes the sheet's own state and takes
                                                     // effect on the file's values when the user
                                                     // finishes; cancelling drops it.
                                                     s.set_cover(std::nullopt);
                                                     inner.notify();
                                                 });
                           }));
    }

    std::vector<fw::AnyElement> buttons;
    buttons.push_back(cancel_button());
    buttons.push_back(ok_button(std::string(shared.done), [self](fw::Window& w, fw::App& a) {
        (void)self.update(a, [&](InfoSheet& sheet, fw::Context<InfoSheet>&) { sheet.done(w, a); });
    }));
    return fw::into_any_element(
        fw::div()
            .id("info-sheet")
            .flex()
            .flex_col()
            .gap(12)
            .child(title("sheet-title", std::string(texts.info_title)))
            .child(description(app, std::string(texts.info_description)))
            .child(fw::div()
                       .flex()
                       .flex_row()
                       .gap(12)
                       .child(field(app, texts.title_label, "info-title", inputs_.title,
                                    FieldWidth::Shared))
                       .child(field(app, texts.artist_label, "info-artist", inputs_.artist,
                                    FieldWidth::Shared)))
            .child(field(app, texts.album_label, "info-album", inputs_.album))
            .child(field(app, texts.comment_label, "info-comment", inputs_.comment))
            .child(fw::div()
                       .flex()
                       .flex_row()
                       .items_center()
                       .gap(12)
                       .child(std::move(box))
                       .child(fw::div()
                                  .flex()
                                  .flex_col()
                                  .gap(6)
                                  .child(field_label(app, std::string(texts.cover_label)))
                                  .child(std::move(cover_buttons))))
            .child(frame(std::move(buttons))));
}

// Collects the values while the sheet and its inputs are still at hand. The callback given to
// confirm owns them along with its own handle to the command, so it does not reach back into the
// sheet. The cover is copied, leaving the sheet's state intact.
void InfoSheet::done(fw::Window& window, fw::App& app) {
    InfoSheetValues values{.title = trimmed(app, inputs_.title),
                           .artist = trimmed(app, inputs_.artist),
                           .album = trimmed(app, inputs_.album),
                           .comment = trimmed(app, inputs_.comment),
                           .cover = cover_};
    confirm(window, app,
            [command = command_, values = std::move(values)](fw::Window& w, fw::App& a) {
                (*command)(w, a, values);
            });
}

// The hooks must be set whenever a starting cover is given, because set_cover looks into them
// while the sheet is being built. Doing that inside the builder gives the first drawing its
// preview.
void open_info_sheet(InfoSheetValues start, std::shared_ptr<InfoSheetHooks> hooks,
                     fw::Window& window, fw::App& app, InfoCommand command) {
    InfoSheet::Inputs inputs{.title = input_with(app, start.title),
                             .artist = input_with(app, start.artist),
                             .album = input_with(app, start.album),
                             .comment = input_with(app, start.comment)};
    // The title's focus handle is taken here because the inputs are moved into the sheet next. It
    // is used after the sheet has opened, so that typing starts in the title.
    const fw::FocusHandle focus = inputs.title.read(app).focus_handle();
    fw::Entity<InfoSheet> sheet = app.new_entity<InfoSheet>([&](fw::Context<InfoSheet>&) {
        InfoSheet made(std::move(inputs), std::move(hooks), std::move(command));
        made.set_cover(std::move(start.cover));
        return made;
    });
    fw::pack::open_sheet(window, app, sheet, sheet_width(SheetKind::Info));
    fw::focus(window, focus);
}

}  // namespace sound_app::editor::sheets
