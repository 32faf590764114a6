/*
 * Changes the effects, ducking and master volume of the active session. Single actions go through
 * `edit_active_session` and make one undo step each, while values from a dragged control go
 * through `edit_active_session_coalescing`, which joins quick changes under a shared key. Edits to
 * a track look it up by id inside the edit and refuse an unknown one with an error text. A quick
 * fix is a row of `QUICK_FIXES`, a preset from `fix_preset` and a place in the chain from
 * `processing_rank`; ducking alone is kept in a field of the track instead of its effect list.
 */
#include "app/editor/commands/track_effects.hpp"

#include <algorithm>
#include <limits>
#include <string>
#include <utility>

#include "app/editor/commands/frame.hpp"
#include "app/editor/commands/texts.hpp"
#include "app/editor/texts/app_texts.hpp"
#include "app/i18n/text.hpp"

namespace sound_app::editor::commands {

namespace {

// The lookup only reads; the writable list and track are asked for after a hit, so an unknown id
// touches neither and gives null.
session::Track* find_track(session::Session& session, std::uint64_t track_id) {
    const auto index = session::find_track(session.tracks, track_id);
    if (!index) {
        return nullptr;
    }
    return &session::Track::make_mut(session.tracks_mut()[*index]);
}

// Copied into a string because the edit's error owns its text.
std::string did_not_work() {
    return std::string(app_texts::AppTexts::current().did_not_work);
}

// Runs `change` on the track's effect list as one plain step "Track
// effects"; an unknown track is refused, and a change that leaves the list
// as it was (an index past the end) adds no step.
template <class Change>
void edit_track_inserts(Editor& editor, EditorContext& cx, std::uint64_t track_id,
                        Change&& change) {
    (void)edit_active_session(
        editor, cx, CommandTexts::current().track_effects,
        [&](session::Session& session, const Selection& selection) -> EditOutcome {
            // Looked up in the session being edited, not taken from the one on display, so the
            // change lands in the state that is committed.
            session::Track* track = find_track(session, track_id);
            if (track == nullptr) {
                return std::unexpected(did_not_work());
            }
            change(track->inserts);
            // Changing effects leaves the selection as it was.
            return selection;
        });
}

// `fix_row` indexes the table without a bounds check, so there must be a row for each fix. The
// count relies on `LowerMusic` being the last value; a fix added after it has to be named here in
// its place.
static_assert(QUICK_FIXES.size() == static_cast<std::size_t>(TrackFix::LowerMusic) + 1);

const QuickFix& fix_row(TrackFix fix) {
    return QUICK_FIXES[static_cast<std::size_t>(fix)];
}

// What a fix puts on the track: an effect of the kind its row names, or
// none for ducking.
std::optional<session::Effect> fix_preset(TrackFix fix) {
    // There is no default case, so a compiler can warn about a fix without a preset. Each preset
    // must be of the kind its row names: `put_fix_on` goes by the preset and `quick_fix_on` by the
    // row, and if they differed the switch would not show as on.
    switch (fix) {
        case TrackFix::ReduceNoise:
            return session::Effect{session::Gate{.threshold_db = -50.0f,
                                                 .attack_ms = 2.0f,
                                                 .release_ms = 200.0f,
                                                 .reduction_db = -14.0f}};
        case TrackFix::RemoveHum:
            return session::Effect{
                session::HumRemoval{.mains_hz = 50.0f, .harmonics = 6, .q = 30.0f}};
        case TrackFix::EvenOutVolume:
            // By the usual compressor rule, a level of -12 dB is 12 dB over the threshold, comes
            // out 4 dB over it at -20 dB, and ends at -16 dB with the makeup gain.
            return session::Effect{session::Compressor{.threshold_db = -24.0f,
                                                       .ratio = 3.0f,
                                                       .attack_ms = 10.0f,
                                                       .release_ms = 150.0f,
                                                       .knee_db = 6.0f,
                                                       .makeup_db = 4.0f}};
        case TrackFix::SoftenEss:
            return session::Effect{session::DeEsser{
                .freq_hz = 6000.0f, .threshold_db = -30.0f, .max_reduction_db = 10.0f}};
        case TrackFix::ClearerVoice:
            // Only three parts shape the sound: the high pass at 80 Hz, the cut at 250 Hz and the
            // lift at 4000 Hz. The shelves and band 2 are at 0 dB and the low pass is off.
            return session::Effect{session::Equalizer{.high_pass = true,
                                                      .high_pass_hz = 80.0f,
                                                      .low_shelf_hz = 120.0f,
                                                      .low_shelf_db = 0.0f,
                                                      .band1_hz = 250.0f,
                                                      .band1_db = -2.0f,
                                                      .band1_q = 1.0f,
                                                      .band2_hz = 1500.0f,
                                                      .band2_db = 0.0f,
                                                      .band2_q = 1.0f,
                                                      .band3_hz = 4000.0f,
                                                      .band3_db = 3.0f,
                                                      .band3_q = 1.0f,
                                                      .high_shelf_hz = 8000.0f,
                                                      .high_shelf_db = 0.0f,
                                                      .low_pass = false,
                                                      .low_pass_hz = 16000.0f}};
        case TrackFix::LowerMusic:
            // Leaves the result empty, which `switch_track_fix` takes to mean the track's ducking.
            break;
    }
    return std::nullopt;
}

// The order the fixes' kinds run in on a track; hand-added kinds follow.
int processing_rank(const session::Effect& effect) {
    // The order differs from that of the fixes in the panel: hum removal is the second row there
    // but ranks first here, before the gate. Kinds without a fix share the last rank, and so does
    // a new kind until it gets a branch of its own.
    return std::visit(
        []<class Setting>(const Setting&) {
            if constexpr (std::is_same_v<Setting, session::HumRemoval>) {
                return 0;
            } else if constexpr (std::is_same_v<Setting, session::Gate>) {
                return 1;
            } else if constexpr (std::is_same_v<Setting, session::Equalizer>) {
                return 2;
            } else if constexpr (std::is_same_v<Setting, session::Compressor>) {
                return 3;
            } else if constexpr (std::is_same_v<Setting, session::DeEsser>) {
                return 4;
            } else {
                return 5;
            }
        },
        effect.settings);
}

void put_fix_on(session::Track& track, const session::Effect& preset, Switched state) {
    // Removes every insert of the kind, including those added by hand or switched off, together
    // with their automation. This is all that switching off needs, and it keeps switching on from
    // leaving two of the same kind.
    std::erase_if(track.inserts, [&](const session::Insert& insert) {
        return insert.effect.index() == preset.index();
    });
    if (state == Switched::Off) {
        return;
    }
    const int rank = processing_rank(preset);
    // The fix goes before the first effect of a higher rank, or at the end if there is none. With
    // hum removal and a compressor on the track, the equalizer (2) goes between them (0 and 3).
    // Effects already there are not sorted: if the compressor came first, the equalizer would go
    // to the front, ahead of the hum removal.
    const auto place = std::ranges::find_if(track.inserts, [&](const session::Insert& insert) {
        return processing_rank(insert.effect) > rank;
    });
    // Starts from the preset with no automation, so switching a fix off and on again drops values
    // changed by hand.
    track.inserts.insert(place,
                         session::Insert{.effect = preset, .enabled = true, .automation = {}});
}

// Must stay above `DUCKING_OFF_AT_DB`, the amount at which `set_ducking_amount` treats ducking as
// off.
constexpr float DUCKING_ON_DB = 10.0f;

}  // namespace

std::optional<std::size_t> add_track_effect(Editor& editor, EditorContext& cx,
                                            std::uint64_t track_id, session::Effect effect) {
    const OpenDocument* document = editor.active_document();
    // The session on display is checked first, so that a missing session, an unknown track or a
    // full one ends here without starting an edit.
    const session::Session* shown = document == nullptr ? nullptr : document->history.session();
    if (shown == nullptr) {
        return std::nullopt;
    }
    const auto position = session::find_track(shown->tracks, track_id);
    if (!position) {
        return std::nullopt;
    }
    // The effect is appended, so the old count is its index: with three effects there, the new one
    // is number 3.
    const std::size_t index = (*shown->tracks)[*position]->inserts.size();
    // A track with 31 effects still takes one more; from 32 on it is refused.
    if (index >= TRACK_EFFECT_LIMIT) {
        show_toast(*editor.services.toasts,
                   i18n::text::fill(CommandTexts::current().track_effects_limit,
                                    {{"n", std::to_string(TRACK_EFFECT_LIMIT)}}));
        return std::nullopt;
    }
    const Edited edited = edit_active_session(
        editor, cx, CommandTexts::current().track_effects,
        [&](session::Session& session, const Selection& selection) -> EditOutcome {
            session::Track* track = find_track(session, track_id);
            if (track == nullptr) {
                return std::unexpected(did_not_work());
            }
            track->inserts.push_back(
                session::Insert{.effect = std::move(effect), .enabled = true, .automation = {}});
            return selection;
        });
    // Without a new step there is no effect to point to, so no index is given and the open tab
    // stays as it is.
    if (edited != Edited::Added) {
        return std::nullopt;
    }
    editor.panels.right_tab = RightTab::Effects;
    return index;
}

std::optional<std::size_t> add_effect_to_selected_track(Editor& editor, EditorContext& cx,
                                                        dsp::EffectKind kind) {
    const OpenDocument* document = editor.active_document();
    // The selection may have no track, in which case there is nowhere to put the effect.
    if (document == nullptr || !document->selection.track) {
        return std::nullopt;
    }
    // A kind that cannot be made into a session effect from its default values ends here, before
    // any step.
    auto effect = kind.effect_from_params(kind.default_params());
    if (!effect) {
        return std::nullopt;
    }
    return add_track_effect(editor, cx, *document->selection.track, std::move(*effect));
}

void remove_track_effect(Editor& editor, EditorContext& cx, std::uint64_t track_id,
                         std::size_t index) {
    edit_track_inserts(editor, cx, track_id, [&](std::vector<session::Insert>& inserts) {
        // An index past the end leaves the list unchanged, which the helper turns into no step.
        if (index < inserts.size()) {
            inserts.erase(inserts.begin() + static_cast<std::ptrdiff_t>(index));
        }
    });
}

void move_track_effect_up(Editor& editor, EditorContext& cx, std::uint64_t track_id,
                          std::size_t index) {
    edit_track_inserts(editor, cx, track_id, [&](std::vector<session::Insert>& inserts) {
        // The first effect has nothing before it, and `index - 1` would wrap round to a huge
        // number.
        if (index > 0 && index < inserts.size()) {
            std::swap(inserts[index - 1], inserts[index]);
        }
    });
}

void switch_track_effect(Editor& editor, EditorContext& cx, std::uint64_t track_id,
                         std::size_t index, Switched state) {
    edit_track_inserts(editor, cx, track_id, [&](std::vector<session::Insert>& inserts) {
        if (index < inserts.size()) {
            // Setting the state the effect already has changes nothing and so adds no step.
            inserts[index].enabled = state == Switched::On;
        }
    });
}

// The key holds the track but not the effect's index, so quick drags on two effects of one track
// join in one step, as they do with ducking.
void set_track_effect_params_live(Editor& editor, EditorContext& cx, std::uint64_t track_id,
                                  std::size_t index, const session::Effect& effect) {
    const OpenDocument* document = editor.active_document();
    // Playback takes the index as 32 bits; a larger one is refused here so that the cast below
    // cannot cut it short.
    if (document == nullptr || index > std::numeric_limits<std::uint32_t>::max()) {
        return;
    }
    // Read before the edit, because playback is told which generation the change started from.
    const std::uint64_t changed_from = document->generation;
    (void)edit_active_session_coalescing(
        editor, cx, coalesce_key(track_id, CoalesceKind::EffectParameter),
        CommandTexts::current().track_effects,
        [&](session::Session& session) -> std::expected<void, std::string> {
            session::Track* track = find_track(session, track_id);
            // The index may no longer hold the effect the control was showing. If a compressor at
            // 1 was removed and a gate moved up into its place, the compressor's values are
            // refused instead of replacing the gate.
            if (track == nullptr || index >= track->inserts.size() ||
                track->inserts[index].effect.index() != effect.index()) {
                return std::unexpected(did_not_work());
            }
            // Only the values are replaced; the insert's switch and automation stay.
            track->inserts[index].effect = effect;
            return {};
        },
        [&](Editor& committed) {
            // Uses the editor and its document as they are after the commit, with the generation
            // from before it, so playback can relate the two.
            committed.services.playback->set_live_effect_params(
                *committed.active_document(), {.track_id = track_id,
                                               .insert = static_cast<std::uint32_t>(index),
                                               .effect = effect,
                                               .changed_from = changed_from});
        });
}

// The volume belongs to the session and not to a track, so the key uses 0 where the others have a
// track id. The value is stored as given, without a limit here.
void set_master_volume(Editor& editor, EditorContext& cx, float volume_db) {
    const OpenDocument* document = editor.active_document();
    if (document == nullptr) {
        return;
    }
    const std::uint64_t changed_from = document->generation;
    (void)edit_active_session_coalescing(
        editor, cx, coalesce_key(0, CoalesceKind::MasterVolume),
        CommandTexts::current().master_volume,
        [&](session::Session& session) -> std::expected<void, std::string> {
            session.master.volume_db = volume_db;
            return {};
        },
        [&](Editor& committed) {
            committed.services.playback->set_live_master_volume(*committed.active_document(),
                                                                volume_db, changed_from);
        });
}

std::optional<TrackFix> track_fix_of_row(std::size_t row) {
    // Checked before the cast, which would accept any number: row 5 is `LowerMusic`, row 6 gives
    // none.
    if (row >= QUICK_FIXES.size()) {
        return std::nullopt;
    }
    return static_cast<TrackFix>(row);
}

bool quick_fix_on(const session::Track& track, std::size_t fix) {
    if (fix >= QUICK_FIXES.size()) {
        return false;
    }
    // A row without an effect is the ducking, which is on when the track has a value for it.
    const std::optional<dsp::EffectKind> effect = QUICK_FIXES[fix].effect;
    if (!effect) {
        return track.ducking.has_value();
    }
    // The insert's position among the effect variants is translated to its kind, to compare it
    // with the row. A hand-added effect of that kind counts as the fix too, as long as it is
    // switched on.
    return std::ranges::any_of(track.inserts, [&](const session::Insert& insert) {
        return insert.enabled && dsp::EffectKind::KIND_OF_VARIANT[insert.effect.index()] == *effect;
    });
}

std::string_view track_fix_label(TrackFix fix) {
    // The row holds a member pointer, not a text, so the label is picked from the current
    // language's record at each call.
    return CommandTexts::current().*fix_row(fix).name;
}

std::string_view track_fix_description(TrackFix fix) {
    return CommandTexts::current().*fix_row(fix).description;
}

void switch_track_fix(Editor& editor, EditorContext& cx, std::uint64_t track_id, TrackFix fix,
                      Switched state) {
    const std::optional<session::Effect> preset = fix_preset(fix);
    (void)edit_active_session(
        editor, cx, track_fix_label(fix),
        [&](session::Session& session, const Selection& selection) -> EditOutcome {
            session::Track* track = find_track(session, track_id);
            if (track == nullptr) {
                return std::unexpected(did_not_work());
            }
            // An empty preset is what leads to the ducking branches below.
            if (preset) {
                put_fix_on(*track, *preset, state);
            } else if (state == Switched::On) {
                // Replaces the whole value, so an amount set earlier on the slider goes back to 10
                // dB.
                track->ducking = session::Ducking{.amount_db = DUCKING_ON_DB};
            } else {
                track->ducking.reset();
            }
            return selection;
        });
    // Only this switch tells the guide; ducking that comes on through `set_ducking_amount` sends
    // no notice.
    if (fix == TrackFix::LowerMusic && state == Switched::On) {
        Editor::notify_guide(cx.app(), "duck");
    }
}

void set_ducking_amount(Editor& editor, EditorContext& cx, std::uint64_t track_id,
                        double amount_db) {
    // Narrowed once, so the amount compared with the limit is the same one that is stored.
    const auto amount = static_cast<float>(amount_db);
    (void)edit_active_session_coalescing(
        editor, cx, coalesce_key(track_id, CoalesceKind::EffectParameter),
        CommandTexts::current().track_effects,
        [&](session::Session& session) -> std::expected<void, std::string> {
            session::Track* track = find_track(session, track_id);
            if (track == nullptr) {
                return std::unexpected(did_not_work());
            }
            // An amount of exactly 0.4 switches ducking off, and 0.5 is stored. Moving the slider
            // up on a track without ducking switches it on.
            if (amount > DUCKING_OFF_AT_DB) {
                track->ducking = session::Ducking{.amount_db = amount};
            } else {
                track->ducking.reset();
            }
            return {};
        });
}

}  // namespace sound_app::editor::commands
