/*
 * Draws a form that gathers audio files and the settings for processing them together, and hands
 * both on when the user confirms. open_batch_sheet builds the sheet; the row buttons and the
 * background folder walk change its fields through a weak handle and then notify, and render
 * builds the rows anew from those fields. render also stores the favourites it draws, and confirm
 * takes the effects from that stored list, so the chosen index means what the user saw. Without
 * files or a known format, confirm does nothing.
 */
#include "app/editor/sheets/batch/batch_sheet.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <utility>

#include "app/editor/core/audio_files.hpp"
#include "app/editor/core/file_kinds.hpp"
#include "app/editor/core/fix_recording.hpp"
#include "app/editor/sheets/batch/batch_sheet_texts.hpp"
#include "app/editor/sheets/sheet_frame.hpp"
#include "app/editor/texts/app_texts.hpp"
#include "app/i18n/text.hpp"
#include "app/ui/components/button/button.hpp"
#include "app/ui/components/segmented/segmented_control.hpp"
#include "base/utf8.hpp"
#include "framework/pack/root.hpp"
#include "framework/pack/theme.hpp"

namespace sound_app::editor::sheets::batch {

namespace {

namespace button = ui::components::button;
namespace segmented = ui::components::segmented;

// Limits the rows drawn, not the files handed on: confirm passes the whole list.
constexpr std::size_t SHOWN_FILES = 12;
constexpr std::size_t TEMPLATE_CHARS = 64;

// Shared by the favourite and format rows, where the chosen button differs from the others by its
// Primary variant alone.
fw::AnyElement small_button(fw::Window& window, fw::App& app, fw::ElementId id, std::string label,
                            bool chosen, fw::pack::ActivateHandler on_click) {
    return button::button(std::move(id), std::move(label))
        .size(fw::pack::ButtonSize::Small)
        .variant(chosen ? fw::pack::ButtonVariant::Primary : fw::pack::ButtonVariant::Secondary)
        .on_click(std::move(on_click))
        .render(window, app);
}

// Wraps because the number of favourites and the length of their names are up to the user.
fw::Div wrapping_row(fw::ElementId id) {
    return fw::div().id(std::move(id)).flex().flex_row().flex_wrap().gap(6);
}

fw::AnyElement secondary_line(fw::App& app, std::string text) {
    return fw::into_any_element(fw::div()
                                    .text_size(12)
                                    .line_height(16)
                                    .text_color(fw::pack::theme_color(app, "muted.foreground"))
                                    .child(fw::text(std::move(text))));
}

}  // namespace

std::optional<session::LoudnessTarget> loudness_of(std::uint8_t code) {
    // NO_LOUDNESS needs no case of its own: 255 is past the end as long as the table has at most
    // 255 entries.
    if (code >= LOUDNESS_TARGETS.size()) {
        return std::nullopt;
    }
    return session::LoudnessTarget{LOUDNESS_TARGETS[code].lufs,
                                   LOUDNESS_TARGETS[code].ceiling_dbtp};
}

bool batch_accepts(const std::filesystem::path& path) {
    return is_audio_path(path);
}

std::string batch_template(std::string_view typed) {
    // Cut first, then cleaned. Each replacement swaps one ASCII byte for another, so the length
    // stays and multi-byte characters are not touched: "a/b:c" becomes "a_b_c". Empty input stays
    // empty.
    std::string name(base::utf8::first_chars(typed, TEMPLATE_CHARS));
    std::ranges::replace_if(name, [](char c) { return c == '/' || c == '\\' || c == ':'; }, '_');
    return name;
}

void BatchSheet::add_files(std::span<const std::filesystem::path> paths) {
    for (const auto& path : paths) {
        // Paths are compared as written, without looking at the disk. Since files_ grows during
        // the loop, a path given twice in one call is also added once. The search is linear, so
        // adding many files costs time that grows with the square of their number.
        if (batch_accepts(path) && std::ranges::find(files_, path) == files_.end()) {
            files_.push_back(path);
        }
    }
}

void BatchSheet::set_favourite(std::size_t button) {
    // Button 0 clears the choice; button 3 stores index 2. The index is not checked against the
    // list here, but in confirm.
    favourite_ = button == 0 ? std::nullopt : std::optional<std::size_t>(button - 1);
}

// Takes any id; confirm looks it up among the presets and stops if there is none.
void BatchSheet::choose_format(std::string id) {
    format_ = std::move(id);
}

void BatchSheet::set_loudness(std::uint8_t code) {
    // Codes past the table are folded into NO_LOUDNESS, the one value that render turns into
    // segment 0.
    loudness_ = code < LOUDNESS_TARGETS.size() ? code : NO_LOUDNESS;
}

fw::AnyElement BatchSheet::file_list(fw::App& app) const {
    const BatchSheetTexts& texts = BatchSheetTexts::current();
    // The zero minimum width lets the column shrink below its longest name, which the truncation
    // of the rows depends on.
    fw::Div list = fw::div().id("batch-files").flex().flex_col().gap(2).min_w(0);
    if (files_.empty()) {
        return fw::into_any_element(
            std::move(list).child(secondary_line(app, std::string(texts.no_files))));
    }
    for (std::size_t i = 0; i < std::min(files_.size(), SHOWN_FILES); ++i) {
        list = std::move(list).child(fw::div()
                                         .id(fw::ElementId("batch-file", i))
                                         .text_size(13)
                                         .line_height(18)
                                         .text_color(fw::pack::theme_color(app, "foreground"))
                                         .truncate()
                                         .child(fw::text(file_name_or_untitled(files_[i]))));
    }
    // With 14 files, 12 are listed and this line gives the count of the other 2.
    if (files_.size() > SHOWN_FILES) {
        list = std::move(list).child(secondary_line(
            app, i18n::text::fill(texts.more_files,
                                  {{"n", std::to_string(files_.size() - SHOWN_FILES)}})));
    }
    return fw::into_any_element(std::move(list));
}

fw::AnyElement BatchSheet::favourite_row(fw::Window& window, fw::Context<BatchSheet>& cx,
                                         const std::vector<Favourite>& favourites) const {
    fw::Div row = wrapping_row("batch-favourites");
    // Runs one past the number of favourites, because button 0 is "None": two favourites make
    // three buttons.
    for (std::size_t i = 0; i <= favourites.size(); ++i) {
        // An empty optional equals no index, so with nothing chosen just button 0 is marked. The i
        // == 0 case is taken first, which keeps i - 1 from wrapping around.
        const bool chosen = i == 0 ? !favourite_.has_value() : favourite_ == i - 1;
        std::string label =
            i == 0 ? std::string(BatchSheetTexts::current().no_favourite) : favourites[i - 1].name;
        row = std::move(row).child(small_button(
            window, cx.app(), fw::ElementId("batch-fav", i), std::move(label), chosen,
            [sheet = cx.weak_self(), i](fw::Window&, fw::App& app) {
                (void)sheet.update(app, [&](BatchSheet& s, fw::Context<BatchSheet>& inner) {
                    // i is the button's number; set_favourite takes off the one for "None".
                    s.set_favourite(i);
                    inner.notify();
                });
            }));
    }
    return fw::into_any_element(std::move(row));
}

fw::AnyElement BatchSheet::format_row(fw::Window& window, fw::Context<BatchSheet>& cx) const {
    fw::Div row = wrapping_row("batch-formats");
    const std::string_view bit = app_texts::AppTexts::current().bit;
    // Numbered by position: a number made of the id's length and last
    // character would be the same for "flac16" and "aiff16".
    const auto presets = codec::ExportFormat::presets();
    for (std::size_t i = 0; i < presets.size(); ++i) {
        const codec::ExportPreset& preset = presets[i];
        // An owned copy, compared with format_ now and captured by the click handler, which runs
        // after this function has returned.
        const std::string id(preset.id);
        row = std::move(row).child(small_button(
            window, cx.app(), fw::ElementId("batch-format", i), preset.format.label(bit),
            id == format_, [sheet = cx.weak_self(), id](fw::Window&, fw::App& app) {
                (void)sheet.update(app, [&](BatchSheet& s, fw::Context<BatchSheet>& inner) {
                    s.choose_format(id);
                    inner.notify();
                });
            }));
    }
    return fw::into_any_element(std::move(row));
}

fw::AnyElement BatchSheet::render(fw::Window& window, fw::Context<BatchSheet>& cx) {
    const BatchSheetTexts& texts = BatchSheetTexts::current();
    fw::App& app = cx.app();
    fw::WeakEntity<BatchSheet> self = cx.weak_self();
    // Asked for at each draw, so changes to the favourites show up. It must come before
    // favourite_row, and confirm reads the same list later.
    shown_favourites_ = favourites_(app);

    // Segment 0 is "keep as is" and the target with code c is segment c + 1. For NO_LOUDNESS the
    // sum is 256, which the cast to eight bits turns into 0; code 2 gives segment 3.
    segmented::SegmentedControl loudness =
        segmented::segmented_control("batch-loudness")
            .selected(static_cast<std::uint8_t>(loudness_ + 1))
            .full_width()
            .wrap()
            .on_change(sheet_change<std::size_t>(self, [](BatchSheet& s, std::size_t segment) {
                // The reverse of the mapping above: segment 0 gives NO_LOUDNESS, segment 3 gives
                // code 2.
                s.set_loudness(segment == 0 ? NO_LOUDNESS : static_cast<std::uint8_t>(segment - 1));
            }));
    // Must be the first option added, since segments are numbered in the order they are added.
    loudness = std::move(loudness).option(segmented::option().label(std::string(texts.keep_as_is)));
    // Each target by its destination's name, as the export sheet names it.
    for (std::size_t code = 0; code < LOUDNESS_TARGETS.size(); ++code) {
        // A code without a name shows its level instead; {:g} drops needless decimals, so -16.0
        // reads "-16 LUFS".
        const auto named = app_texts::label_of(static_cast<std::uint8_t>(code));
        loudness = std::move(loudness).option(segmented::option().label(
            named ? std::string(*named) : fmt::format("{:g} LUFS", LOUDNESS_TARGETS[code].lufs)));
    }

    std::vector<fw::AnyElement> buttons;
    buttons.push_back(cancel_button());
    // Disabled while there are no files, a condition confirm checks again for itself.
    buttons.push_back(
        button::button("sheet-ok", std::string(texts.start))
            .size(fw::pack::ButtonSize::Medium)
            .variant(fw::pack::ButtonVariant::Primary)
            .disabled(files_.empty())
            .on_click([self](fw::Window& w, fw::App& a) {
                (void)self.update(
                    a, [&](BatchSheet& sheet, fw::Context<BatchSheet>&) { sheet.confirm(w, a); });
            })
            .render(window, app));

    // The name field's text lives in its own entity, so it outlasts each rebuild of this tree and
    // confirm can read it there.
    return fw::into_any_element(
        fw::div()
            .id("batch-sheet")
            .flex()
            .flex_col()
            .gap(12)
            .child(title("sheet-title", std::string(texts.title)))
            .child(description(app, std::string(texts.description)))
            .child(fw::div()
                       .flex()
                       .flex_row()
                       .items_center()
                       .justify_between()
                       .gap(12)
                       .child(field_label(app, std::string(texts.files_label)))
                       .child(button::button("batch-add", std::string(texts.add_files))
                                  .size(fw::pack::ButtonSize::Small)
                                  .variant(fw::pack::ButtonVariant::Secondary)
                                  .icon("icons/folder-open.svg")
                                  .on_click([self](fw::Window&, fw::App& a) {
                                      // Returns before the user has answered; the files come in
                                      // later through add_files.
                                      prompt_batch_files(self, a);
                                  })
                                  .render(window, app)))
            .child(file_list(app))
            .child(field_label(app, std::string(texts.effects_label)))
            .child(favourite_row(window, cx, shown_favourites_))
            .child(field_label(app, std::string(texts.loudness_label)))
            .child(std::move(loudness))
            .child(field_label(app, std::string(texts.format_label)))
            .child(format_row(window, cx))
            .child(field_label(app, std::string(texts.name_label)))
            .child(fw::pack::text_input("batch-name", name_input_)
                       .a11y_name(std::string(texts.name_label)))
            .child(frame(std::move(buttons))));
}

void BatchSheet::confirm(fw::Window& window, fw::App& app) {
    // format_ is an id, so it is resolved to the real format here. An unknown id ends the call
    // with the sheet still as it was.
    const auto preset = codec::find_preset(format_);
    if (!preset || files_.empty()) {
        return;
    }
    BatchValues values{.files = files_,
                       .chain = {},
                       .loudness = loudness_of(loudness_),
                       .format = preset->format,
                       .name_template = batch_template(name_input_.read(app).text())};
    // The favourites may have become fewer since the choice was made. An index past the list drawn
    // last leaves the chain empty, the same as choosing "None".
    if (favourite_ && *favourite_ < shown_favourites_.size()) {
        values.chain = shown_favourites_[*favourite_].items;
    }
    // The closure owns the values and a share of the command, so both outlive the sheet.
    sheets::confirm(window, app,
                    [command = command_, values = std::move(values)](fw::Window& w, fw::App& a) {
                        (*command)(w, a, values);
                    });
}

void prompt_batch_files(fw::WeakEntity<BatchSheet> sheet, fw::App& app) {
    auto chosen = app.prompt_for_paths({.files = true, .directories = true, .multiple = true});
    app.spawn([sheet = std::move(sheet),
               chosen = std::move(chosen)](fw::AsyncApp cx) mutable -> fw::Task<> {
           auto answer = co_await std::move(chosen);
           // Three ways to have nothing to add: the prompt failed, it gave no answer, or the
           // answer holds no paths.
           if (!answer || !*answer || (*answer)->empty()) {
               co_return;
           }
           // Walking folders can take long, so it runs in the background, and the chosen paths are
           // moved into the job.
           auto walk = cx.background().spawn(
               [paths = std::move(**answer)] { return expand_chosen_paths(paths); });
           const std::vector<std::filesystem::path> found = co_await std::move(walk);
           (void)sheet.update(cx, [&](BatchSheet& s, fw::Context<BatchSheet>& inner) {
               // add_files filters and removes duplicates again, so choosing a folder twice adds
               // nothing the second time unless new files have turned up.
               s.add_files(found);
               inner.notify();
           });
       })
        .detach();
}

fw::Entity<BatchSheet> open_batch_sheet(const Preferences& preferences, fw::Window& window,
                                        fw::App& app, FavouriteSource favourites,
                                        BatchCommand command) {
    fw::Entity<fw::pack::TextInputState> input = fw::pack::TextInputState::create(app);
    input.update(app,
                 [&](fw::pack::TextInputState& state, fw::Context<fw::pack::TextInputState>& cx) {
                     state.set_text("_final", cx);
                 });
    // The preference's value serves directly as an index into LOUDNESS_TARGETS, so the two must
    // keep the same order.
    const auto code = static_cast<std::uint8_t>(preferences.loudness);
    fw::Entity<BatchSheet> sheet = app.new_entity<BatchSheet>([&](fw::Context<BatchSheet>&) {
        return BatchSheet(code, input, std::move(favourites), std::move(command));
    });
    // The sheet is returned as well as shown, so a caller can go on to add files to it.
    fw::pack::open_sheet(window, app, sheet, sheet_width(SheetKind::Batch));
    return sheet;
}

}  // namespace sound_app::editor::sheets::batch
