/*
 * Runs the effect rack of a single file, and sends the same clicks to the selected track when a
 * session is active. The functions that work on rows get the rack from file_rack, whose null
 * result means a session or no document. Row changes are written straight into the document's rack
 * and followed by a notify, while applying hands a copy of the items to run_named_edit. Sheet
 * actions that add or apply an item stop a playing preview first.
 */
#include "app/editor/commands/rack.hpp"

#include <algorithm>
#include <string_view>
#include <utility>

#include "app/editor/commands/favourites.hpp"
#include "app/editor/commands/texts.hpp"
#include "app/editor/core/play/playback.hpp"
#include "app/i18n/text.hpp"

namespace sound_app::editor::commands {

namespace {

void toast(Editor& editor, std::string text) {
    show_toast(*editor.services.toasts, std::move(text));
}

// The rack of the active single file; none on a session or without one.
std::vector<RackItem>* file_rack(Editor& editor) {
    // The pointer leads into the active document, so it is fetched anew for each action and not
    // kept.
    OpenDocument* document = editor.active_document();
    if (document == nullptr || document->history.is_session()) {
        return nullptr;
    }
    return &document->rack;
}

void show_effects_page(Editor& editor, EditorContext& cx) {
    editor.panels.right_tab = RightTab::Effects;
    cx.notify();
}

// What the guide is told once a kind's sheet started its edit.
std::optional<std::string_view> guide_action(dsp::EffectKind kind) {
    // Kinds outside these groups give nothing, and apply_effect_from_sheet then leaves the guide
    // alone.
    switch (kind.value()) {
        case dsp::EffectKind::NoiseReduction:
        case dsp::EffectKind::AdaptiveNoise:
            return "reduce";
        case dsp::EffectKind::MatchLoudness:
        case dsp::EffectKind::Normalize:
            return "loudness";
        case dsp::EffectKind::FadeIn:
        case dsp::EffectKind::FadeOut:
            return "fade";
        default:
            return std::nullopt;
    }
}

}  // namespace

EffectSheetTarget open_effect(Editor& editor, EditorContext& cx, dsp::EffectKind kind) {
    const OpenDocument* document = editor.active_document();
    if (document == nullptr) {
        return std::monostate{};
    }
    if (!document->history.is_session()) {
        return FileEffectSheet{kind};
    }
    const CommandTexts& texts = CommandTexts::current();
    // The kind is checked before the track, so an effect that is not live is told as such even
    // when no track is selected.
    if (!kind.is_live()) {
        toast(editor, std::string(texts.effect_not_live));
        return std::monostate{};
    }
    // Copied before the effect is added, because the edit may change the document this selection
    // belongs to and the sheet still needs the id.
    const std::optional<std::uint64_t> track_id = document->selection.track;
    if (!track_id) {
        toast(editor, std::string(texts.select_track_first));
        return std::monostate{};
    }
    if (const auto index = add_effect_to_selected_track(editor, cx, kind)) {
        return TrackEffectSheet{.track_id = *track_id, .index = *index};
    }
    return std::monostate{};
}

void toggle_rack_preview(Editor& editor, EditorContext& cx) {
    // A playing preview is stopped whatever it plays, a single effect from a sheet included.
    // Otherwise the rack's chain is played, or an empty chain when there is no file rack.
    if (editor.player.preview_playing) {
        play::stop_preview(editor, cx);
        return;
    }
    const std::vector<RackItem>* rack = file_rack(editor);
    play::preview_effects(
        editor, cx,
        rack == nullptr ? std::vector<play::ChainItem>{} : effects::chain_from_params(*rack));
}

void apply_rack(Editor& editor, EditorContext& cx) {
    // The edit gets its own copy of the rack, so rows changed afterwards do not reach it. Without
    // a file rack it gets an empty list.
    const std::vector<RackItem>* rack = file_rack(editor);
    editor.run_named_edit(cx, std::string(CommandTexts::current().effect_rack),
                          rack == nullptr ? std::vector<RackItem>{} : *rack);
}

std::string default_favourite_name(const Editor& editor) {
    // Favourites made from presets carry a preset_id and are not counted: with five presets and
    // two of the user's own, n is 3.
    const auto users = std::ranges::count_if(
        editor.favourites, [](const Favourite& favourite) { return !favourite.preset_id; });
    return i18n::text::fill(CommandTexts::current().default_favourite_name,
                            {{"n", std::to_string(users + 1)}});
}

void add_to_rack(Editor& editor, EditorContext& cx, RackItem item,
                 std::optional<std::size_t> editing) {
    play::stop_preview(editor, cx);
    if (std::vector<RackItem>* rack = file_rack(editor)) {
        // If the edited row is gone by now and its index lies past the end, the item is appended
        // instead. A replaced row keeps its place and its `on` switch, since only kind and values
        // are taken over.
        if (editing && *editing < rack->size()) {
            RackItem& edited = (*rack)[*editing];
            edited.fx = item.fx;
            edited.values = std::move(item.values);
        } else {
            rack->push_back(std::move(item));
        }
        toast(editor, std::string(CommandTexts::current().added_to_rack));
    }
    show_effects_page(editor, cx);
}

void apply_effect_from_sheet(Editor& editor, EditorContext& cx, RackItem item) {
    play::stop_preview(editor, cx);
    // Read before the item is moved into the edit; both the title and the guide action depend on
    // it.
    const dsp::EffectKind kind = item.fx;
    editor.run_named_edit(cx, std::string(kind.title()()), {std::move(item)});
    if (const auto action = guide_action(kind)) {
        Editor::notify_guide(cx.app(), *action);
    }
}

void remove_rack_item(Editor& editor, EditorContext& cx, std::size_t index) {
    std::vector<RackItem>* rack = file_rack(editor);
    if (rack != nullptr && index < rack->size()) {
        rack->erase(rack->begin() + static_cast<std::ptrdiff_t>(index));
        cx.notify();
    }
}

void move_rack_item_up(Editor& editor, EditorContext& cx, std::size_t index) {
    std::vector<RackItem>* rack = file_rack(editor);
    // The first row has no place above it, so index 0 does nothing; index 2 trades places with
    // index 1. Whole items are swapped, so each keeps its own switch.
    if (rack != nullptr && index > 0 && index < rack->size()) {
        std::swap((*rack)[index - 1], (*rack)[index]);
        cx.notify();
    }
}

void switch_rack_item(Editor& editor, EditorContext& cx, std::size_t index, Switched state) {
    std::vector<RackItem>* rack = file_rack(editor);
    if (rack != nullptr && index < rack->size()) {
        (*rack)[index].on = state == Switched::On;
        cx.notify();
    }
}

void click_favourite(Editor& editor, EditorContext& cx, std::size_t index) {
    if (index >= editor.favourites.size()) {
        return;
    }
    const OpenDocument* document = editor.active_document();
    // On a session the effects page is shown only when a track is selected, but the favourite is
    // passed on either way, which leaves the case without a track to apply_favourite_to_track.
    if (document != nullptr && document->history.is_session()) {
        if (document->selection.track) {
            show_effects_page(editor, cx);
        }
        apply_favourite_to_track(editor, cx, index);
        return;
    }
    if (std::vector<RackItem>* rack = file_rack(editor)) {
        // The items are copied, so later changes to the rack leave the favourite as it was. The
        // rows that were in the rack before are dropped.
        const Favourite& favourite = editor.favourites[index];
        *rack = favourite.items;
        toast(editor, i18n::text::fill(CommandTexts::current().favourite_in_rack,
                                       {{"name", favourite.name}}));
    }
    show_effects_page(editor, cx);
}

void preview_effect_from_sheet(Editor& editor, EditorContext& cx, const RackItem& item) {
    // The span views the caller's item as a list of one, so the same chain builder serves the
    // sheet and the whole rack.
    play::preview_effects(editor, cx, effects::chain_from_params(std::span(&item, 1)));
}

void stop_effect_preview(Editor& editor, EditorContext& cx) {
    play::stop_preview(editor, cx);
}

}  // namespace sound_app::editor::commands
