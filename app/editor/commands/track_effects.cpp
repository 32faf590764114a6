#include "app/editor/commands/track_effects.hpp"

#include <algorithm>
#include <limits>
#include <string>
#include <utility>

#include "app/editor/commands/frame.hpp"
#include "app/editor/commands/texts.hpp"
#include "app/ui/components/i18n/families.hpp"

namespace sound_app::editor::commands {

namespace {

session::Track* find_track(session::Session& session, std::uint64_t track_id) {
    const auto index = session::find_track(session.tracks, track_id);
    if (!index) {
        return nullptr;
    }
    return &session::Track::make_mut(session.tracks_mut()[*index]);
}

std::string did_not_work() {
    return std::string(i18n::AppTexts::current().did_not_work);
}

}  // namespace

void add_track_effect(Editor& editor, EditorContext& cx, std::uint64_t track_id,
                      session::Effect effect) {
    (void)edit_active_session(
        editor, cx, CommandTexts::current().track_effects,
        [&](session::Session& session, const Selection& selection) -> EditOutcome {
            session::Track* track = find_track(session, track_id);
            if (track == nullptr) {
                return std::unexpected(did_not_work());
            }
            if (track->inserts.size() >= TRACK_EFFECT_LIMIT) {
                return std::unexpected(std::string(CommandTexts::current().track_effects_full));
            }
            track->inserts.push_back(
                session::Insert{.effect = std::move(effect), .enabled = true, .automation = {}});
            return selection;
        });
}

void remove_track_effect(Editor& editor, EditorContext& cx, std::uint64_t track_id,
                         std::size_t index) {
    (void)edit_active_session(
        editor, cx, CommandTexts::current().track_effects,
        [&](session::Session& session, const Selection& selection) -> EditOutcome {
            session::Track* track = find_track(session, track_id);
            if (track == nullptr || index >= track->inserts.size()) {
                return std::unexpected(did_not_work());
            }
            track->inserts.erase(track->inserts.begin() + static_cast<std::ptrdiff_t>(index));
            return selection;
        });
}

void set_track_effect_params_live(Editor& editor, EditorContext& cx, std::uint64_t track_id,
                                  std::size_t index, const session::Effect& effect) {
    const OpenDocument* document = editor.active_document();
    if (document == nullptr || index > std::numeric_limits<std::uint32_t>::max()) {
        return;
    }
    const std::uint64_t changed_from = document->generation;
    const Edited edited = edit_active_session_coalescing(
        editor, cx, coalesce_key(track_id, CoalesceKind::EffectParameter),
        CommandTexts::current().track_effects,
        [&](session::Session& session) -> std::expected<void, std::string> {
            session::Track* track = find_track(session, track_id);
            if (track == nullptr || index >= track->inserts.size() ||
                track->inserts[index].effect.index() != effect.index()) {
                return std::unexpected(did_not_work());
            }
            track->inserts[index].effect = effect;
            return {};
        });
    if (edited != Edited::Added) {
        return;
    }
    editor.services.playback->set_live_effect_params(*editor.active_document(),
                                                     {.track_id = track_id,
                                                      .insert = static_cast<std::uint32_t>(index),
                                                      .effect = effect,
                                                      .changed_from = changed_from});
}

void set_master_volume(Editor& editor, EditorContext& cx, float volume_db) {
    const OpenDocument* document = editor.active_document();
    if (document == nullptr) {
        return;
    }
    const std::uint64_t changed_from = document->generation;
    const Edited edited = edit_active_session_coalescing(
        editor, cx, coalesce_key(0, CoalesceKind::MasterVolume),
        CommandTexts::current().master_volume,
        [&](session::Session& session) -> std::expected<void, std::string> {
            session.master.volume_db = volume_db;
            return {};
        });
    if (edited == Edited::Added) {
        editor.services.playback->set_live_master_volume(*editor.active_document(), volume_db,
                                                         changed_from);
    }
}

}  // namespace sound_app::editor::commands
