#include "app/editor/commands/favourites.hpp"

#include <algorithm>
#include <expected>
#include <utility>

#include "app/editor/commands/document_texts.hpp"
#include "app/editor/commands/frame.hpp"
#include "app/editor/commands/texts.hpp"
#include "app/editor/core/favourites.hpp"
#include "app/editor/texts/app_texts.hpp"
#include "app/i18n/text.hpp"
#include "app/services/app_info.hpp"
#include "base/log.hpp"
#include "base/utf8.hpp"

namespace sound_app::editor::commands {

namespace {

// The log targets of a failed write: the name sheet adds, the favourites
// list renames and deletes.
constexpr std::string_view ADDING = "sound_app::editor::sheets";
constexpr std::string_view LISTING = "sound_app::editor::panels";

// The whole list written back. Without a data folder it is kept in memory
// only, which is no failure.
std::expected<void, base::IoError> write_favourites(const Editor& editor) {
    const auto folder = services::data_dir();
    if (!folder) {
        return {};
    }
    return favourites::save(*folder, editor.favourites);
}

// Writes the list, logging a failure under `target` and saying it; gives
// whether it was written.
bool written(Editor& editor, std::string_view target) {
    auto saved = write_favourites(editor);
    if (!saved) {
        base::log::warn(target, "favourites could not be saved: {}", saved.error().message());
        show_toast(*editor.services.toasts,
                   std::string(CommandTexts::current().favourite_not_saved));
    }
    return saved.has_value();
}

// Whether the next start reads the whole list: no more of the user's own
// than it reads, in a file no larger than it reads.
bool loads_whole(const Editor& editor) {
    const auto own = std::ranges::count_if(
        editor.favourites, [](const Favourite& favourite) { return !favourite.preset_id; });
    return static_cast<std::size_t>(own) <= favourites::MAX_ENTRIES &&
           favourites::file_text(editor.favourites).size() <= favourites::FILE_LIMIT;
}

bool is_user_favourite(const Editor& editor, std::size_t index) {
    return index < editor.favourites.size() && !editor.favourites[index].preset_id;
}

// The trimmed name, or none after a toast saying why it cannot be used.
// `renamed` is the favourite whose own name may be kept.
std::optional<std::string> usable_name(Editor& editor, std::string name,
                                       std::optional<std::size_t> renamed) {
    const std::string trimmed(base::utf8::trim(name));
    const CommandTexts& texts = CommandTexts::current();
    if (trimmed.empty() || base::utf8::count_chars(trimmed) > favourites::NAME_CHARS) {
        show_toast(*editor.services.toasts, std::string(texts.favourite_name_unusable));
        return std::nullopt;
    }
    for (std::size_t i = 0; i < editor.favourites.size(); ++i) {
        if (i != renamed && editor.favourites[i].name == trimmed) {
            show_toast(*editor.services.toasts, std::string(texts.favourite_name_taken));
            return std::nullopt;
        }
    }
    return trimmed;
}

}  // namespace

bool save_favourite(Editor& editor, EditorContext&, std::string name, std::vector<RackItem> items) {
    if (items.empty() || items.size() > favourites::MAX_ITEMS) {
        show_toast(*editor.services.toasts,
                   std::string(CommandTexts::current().favourite_items_unusable));
        return false;
    }
    auto usable = usable_name(editor, std::move(name), std::nullopt);
    if (!usable) {
        return false;
    }
    editor.favourites.push_back(
        Favourite{.name = std::move(*usable), .items = std::move(items), .preset_id = {}});
    // A favourite the next start would not have is not listed as one: one
    // past what is read back, or one that did not reach the file.
    const CommandTexts& texts = CommandTexts::current();
    if (!loads_whole(editor)) {
        editor.favourites.pop_back();
        show_toast(*editor.services.toasts, std::string(texts.favourites_full));
        return false;
    }
    if (!written(editor, ADDING)) {
        editor.favourites.pop_back();
        return false;
    }
    return true;
}

bool rename_favourite(Editor& editor, EditorContext&, std::size_t index, std::string name) {
    if (!is_user_favourite(editor, index)) {
        return false;
    }
    auto usable = usable_name(editor, std::move(name), index);
    if (!usable) {
        return false;
    }
    editor.favourites[index].name = std::move(*usable);
    (void)written(editor, LISTING);
    return true;
}

void delete_favourite(Editor& editor, std::size_t index) {
    if (!is_user_favourite(editor, index)) {
        return;
    }
    editor.favourites.erase(editor.favourites.begin() + static_cast<std::ptrdiff_t>(index));
    (void)written(editor, LISTING);
}

void apply_favourite_to_track(Editor& editor, EditorContext& cx, std::size_t index) {
    const OpenDocument* document = editor.active_document();
    if (document == nullptr || !document->history.is_session() ||
        index >= editor.favourites.size()) {
        return;
    }
    const CommandTexts& texts = CommandTexts::current();
    const std::optional<std::uint64_t> track_id = document->selection.track;
    if (!track_id) {
        show_toast(*editor.services.toasts, std::string(texts.select_track_first));
        return;
    }
    std::vector<session::Insert> live;
    std::size_t left_out = 0;
    for (const RackItem& item : editor.favourites[index].items) {
        if (auto effect = item.fx.effect_from_params(item.values)) {
            live.push_back(
                session::Insert{.effect = std::move(*effect), .enabled = true, .automation = {}});
        } else {
            ++left_out;
        }
    }
    (void)edit_active_session(
        editor, cx, texts.track_effects,
        [&](session::Session& session, const Selection& selection) -> EditOutcome {
            const auto found = session::find_track(session.tracks, *track_id);
            if (!found) {
                return std::unexpected(std::string(app_texts::AppTexts::current().did_not_work));
            }
            auto& inserts = session::Track::make_mut(session.tracks_mut()[*found]).inserts;
            inserts.insert(inserts.end(), live.begin(), live.end());
            return selection;
        });
    if (left_out > 0) {
        show_toast(*editor.services.toasts, i18n::text::fill(texts.favourite_items_left_out,
                                                             {{"n", std::to_string(left_out)}}));
    }
}

void save_rack_favourite(Editor& editor, EditorContext& cx, std::string name) {
    const OpenDocument* document = editor.active_document();
    std::vector<RackItem> rack = document == nullptr ? std::vector<RackItem>{} : document->rack;
    if (save_favourite(editor, cx, std::move(name), std::move(rack))) {
        show_toast(*editor.services.toasts,
                   i18n::text::fill(DocumentCommandTexts::current().saved_as_favourite,
                                    {{"name", editor.favourites.back().name}}));
    }
}

}  // namespace sound_app::editor::commands
