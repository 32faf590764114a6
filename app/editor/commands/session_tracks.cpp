/*
 * Turns track actions into labelled edits of the active session, each handed to an edit helper as
 * a callback. The callback finds its track by id in the session it is given, changes it, and
 * returns a selection or an error text. Mute, solo and pan add a second callback that sends the
 * new strip value to playback, while pan and the room send also pass a key made from the track id
 * and a kind. Volume is left to the editor itself. Header clicks and automation lanes work on the
 * document's selection and view instead.
 */
#include "app/editor/commands/session_tracks.hpp"

#include <algorithm>
#include <string>
#include <utility>

#include "app/editor/commands/frame.hpp"
#include "app/editor/core/rename_opener.hpp"
#include "app/editor/texts/app_texts.hpp"

namespace sound_app::editor::commands {

namespace {

// Below this a send is left out: the number just above -60 dB.
constexpr float ROOM_SEND_OFF_BELOW_DB = -59.99999809265137f;
constexpr float MUSIC_DUCKING_DB = 10.0f;

// Copies the text out of the current texts at each call, so a refusal carries a string of its own.
std::string did_not_work() {
    return std::string(app_texts::AppTexts::current().did_not_work);
}

// Gives a track that may be written to, or null for an unknown id. The lookup comes first, so an
// unknown id never asks for the writable list. The pointer leads into this session's track list:
// inserting or erasing tracks can make it stale, so use it within one callback and do not keep it.
session::Track* find_track(session::Session& session, std::uint64_t track_id) {
    const auto index = session::find_track(session.tracks, track_id);
    if (!index) {
        return nullptr;
    }
    return &session::Track::make_mut(session.tracks_mut()[*index]);
}

// Runs `change` on the track as one plain step; an unknown track is refused.
template <class Change>
void edit_track(Editor& editor, EditorContext& cx, std::string_view label, std::uint64_t track_id,
                Change&& change) {
    (void)edit_active_session(
        editor, cx, label,
        [&](session::Session& session, const Selection& selection) -> EditOutcome {
            session::Track* track = find_track(session, track_id);
            if (track == nullptr) {
                return std::unexpected(did_not_work());
            }
            // Reached only with a track in hand, so `change` needs no null test of its own.
            change(*track);
            return selection;
        });
}

// Flips the strip member that `flag` points to and tells playback the same value. `flag` and
// `control` must name the same switch: nothing here ties them together, and a mismatched pair
// would store one switch and play another.
void toggle_strip_switch(Editor& editor, EditorContext& cx, std::string_view label,
                         std::uint64_t track_id, bool session::Strip::* flag,
                         LiveTrackStrip::Control control) {
    const OpenDocument* document = editor.active_document();
    if (document == nullptr) {
        return;
    }
    // Read before the edit, so the live command names the generation the change started from.
    const std::uint64_t changed_from = document->generation;
    bool now_on = false;
    (void)edit_active_session_live(
        editor, cx, label,
        [&](session::Session& session, const Selection& selection) -> EditOutcome {
            session::Track* track = find_track(session, track_id);
            if (track == nullptr) {
                return std::unexpected(did_not_work());
            }
            bool& value = track->strip.*flag;
            value = !value;
            // Carries the flipped value to the callback below, which sends it as 1 for on and 0
            // for off because a strip command's value is a number.
            now_on = value;
            return selection;
        },
        [&](Editor& committed) {
            committed.services.playback->set_live_track_strip(*committed.active_document(),
                                                              {.track_id = track_id,
                                                               .control = control,
                                                               .value = now_on ? 1.0f : 0.0f,
                                                               .changed_from = changed_from});
        });
}

// The first bus, made as the shared room with its reverb when there is none.
std::uint64_t room_bus(session::Session& session) {
    // The bus that stands first serves as the room whatever its name or inserts, so a session that
    // already has buses gets no extra one.
    if (!session.buses->empty()) {
        return (*session.buses)[0]->id;
    }
    session::Bus bus;
    bus.id = session.draw_id();
    bus.name = std::string(CommandTexts::current().shared_room);
    // Wet 1 and dry 0 let only the reverb out of this bus. The direct sound is already heard from
    // the track itself, and a dry share here would add it a second time.
    bus.inserts.push_back(
        session::Insert{.effect = session::Effect{session::Reverb{.room = 0.6f,
                                                                  .damping = 0.4f,
                                                                  .predelay_ms = 20.0f,
                                                                  .width = 1.0f,
                                                                  .wet = 1.0f,
                                                                  .dry = 0.0f}},
                        .enabled = true,
                        .automation = {}});
    // Noted before the bus is moved into the list.
    const std::uint64_t id = bus.id;
    session.buses.make_mut().emplace_back(std::move(bus));
    return id;
}

}  // namespace

void delete_track(Editor& editor, EditorContext& cx, std::uint64_t track_id) {
    const Edited edited = edit_active_session(
        editor, cx, CommandTexts::current().delete_track,
        [&](session::Session& session, const Selection& selection) -> EditOutcome {
            std::erase_if(session.tracks_mut(), [&](const session::Shared<session::Track>& track) {
                return track->id == track_id;
            });
            // Has to follow the erase: until then the deleted track's clips still count as users
            // of their media.
            session.drop_unused_media();
            Selection next = selection;
            next.track.reset();
            next.clips.clear();
            return next;
        });
    // The lane is hidden only when the step was added, so a refused delete leaves the lane as it
    // was.
    if (edited == Edited::Added) {
        hide_automation_lane(editor, cx, track_id);
    }
}

void duplicate_track(Editor& editor, EditorContext& cx, std::uint64_t track_id) {
    (void)edit_active_session(
        editor, cx, CommandTexts::current().duplicate_track,
        [&](session::Session& session, const Selection& selection) -> EditOutcome {
            const auto position = session::find_track(session.tracks, track_id);
            if (!position) {
                return std::unexpected(did_not_work());
            }
            // The copy still carries the ids of the original and of its clips. They are drawn anew
            // before it joins the list, or a lookup by id would meet two tracks or clips with the
            // same one.
            session::Track copy = (*session.tracks)[*position]->clone();
            copy.id = session.draw_id();
            copy.name += ' ';
            copy.name += CommandTexts::current().track_copy_word;
            for (auto& clip : copy.clips_mut()) {
                session::Clip::make_mut(clip).id = session.draw_id();
            }
            // Read before the move below, for the selection afterwards.
            const std::uint64_t id = copy.id;
            // With the original at position 2 the copy lands at 3, and the tracks behind it move
            // on by one.
            session::Session::insert_track(session.tracks, *position + 1, std::move(copy));
            // Only the selected track changes; the selected clips stay those chosen before.
            Selection next = selection;
            next.track = id;
            return next;
        });
}

void set_track_volume(Editor& editor, EditorContext& cx, std::uint64_t track_id, double volume_db) {
    // The editor makes the whole edit; this narrows the level to float and picks the label.
    editor.set_track_volume(cx, track_id, static_cast<float>(volume_db),
                            CommandTexts::current().track_volume);
}

void set_track_pan(Editor& editor, EditorContext& cx, std::uint64_t track_id, double pan_percent) {
    const OpenDocument* document = editor.active_document();
    if (document == nullptr) {
        return;
    }
    // From percent to the strip's scale: -50 becomes -0.5 and 100 becomes 1.
    const auto pan = static_cast<float>(pan_percent / 100.0);
    const std::uint64_t changed_from = document->generation;
    (void)edit_active_session_coalescing(
        editor, cx, coalesce_key(track_id, CoalesceKind::TrackPan), CommandTexts::current().pan,
        [&](session::Session& session) -> std::expected<void, std::string> {
            // Unlike in edit_track, an unknown track is no refusal here: the callback reports
            // success without a change.
            if (session::Track* track = find_track(session, track_id)) {
                track->strip.pan = pan;
            }
            return {};
        },
        [&](Editor& committed) {
            committed.services.playback->set_live_track_strip(
                *committed.active_document(), {.track_id = track_id,
                                               .control = LiveTrackStrip::Control::Pan,
                                               .value = pan,
                                               .changed_from = changed_from});
        });
}

void toggle_track_mute(Editor& editor, EditorContext& cx, std::uint64_t track_id) {
    toggle_strip_switch(editor, cx, CommandTexts::current().mute, track_id, &session::Strip::mute,
                        LiveTrackStrip::Control::Mute);
}

void toggle_track_solo(Editor& editor, EditorContext& cx, std::uint64_t track_id) {
    toggle_strip_switch(editor, cx, CommandTexts::current().solo, track_id, &session::Strip::solo,
                        LiveTrackStrip::Control::Solo);
}

void set_room_send(Editor& editor, EditorContext& cx, std::uint64_t track_id, double level_db) {
    const auto level = static_cast<float>(level_db);
    (void)edit_active_session_coalescing(
        editor, cx, coalesce_key(track_id, CoalesceKind::SendLevel),
        CommandTexts::current().room_send,
        [&](session::Session& session) -> std::expected<void, std::string> {
            session::Track* track = find_track(session, track_id);
            if (track == nullptr) {
                // Leaves before room_bus runs, so a missing track cannot bring a new bus into the
                // session.
                return {};
            }
            // May add to the bus list but not to the tracks, so `track` still points to the right
            // one.
            const std::uint64_t bus = room_bus(session);
            // Earlier sends to the room go first, so the track ends with one send to it or none;
            // sends to other buses stay. A level of 9 is stored as 6, and one of -60 leaves no
            // send.
            std::erase_if(track->sends, [&](const session::Send& send) { return send.bus == bus; });
            if (level > ROOM_SEND_OFF_BELOW_DB) {
                track->sends.push_back(session::Send{.bus = bus,
                                                     .level_db = std::min(level, ROOM_SEND_MAX_DB),
                                                     .pre_fader = false,
                                                     .automation = {}});
            }
            return {};
        });
}

void set_track_kind(Editor& editor, EditorContext& cx, std::uint64_t track_id, std::size_t choice) {
    // Indexing a std::array checks nothing, so the range is tested first.
    if (choice >= TRACK_KIND_CHOICES.size()) {
        return;
    }
    const session::TrackKind kind = TRACK_KIND_CHOICES[choice].kind;
    edit_track(editor, cx, CommandTexts::current().track_kind, track_id,
               [&](session::Track& track) {
                   track.kind = kind;
                   // Ducking that is already set survives. Music ducking by 6 dB keeps its 6 when
                   // music is chosen again, but a change to voice clears it, and going back to
                   // music then starts at 10.
                   if (kind != session::TrackKind::Music) {
                       track.ducking.reset();
                   } else if (!track.ducking) {
                       track.ducking = session::Ducking{.amount_db = MUSIC_DUCKING_DB};
                   }
               });
}

void set_crossfade_curve(Editor& editor, EditorContext& cx, std::uint64_t track_id,
                         std::size_t choice) {
    if (choice >= CROSSFADE_CHOICES.size()) {
        return;
    }
    const session::FadeShape shape = CROSSFADE_CHOICES[choice].shape;
    edit_track(editor, cx, CommandTexts::current().crossfade_curve, track_id,
               [&](session::Track& track) {
                   // Stored as well as applied: apply_clip_time fades the overlaps again from the
                   // stored curve, and would bring the old shape back if only the clips were
                   // changed here.
                   track.crossfade = shape;
                   track.crossfade_overlaps(shape);
               });
}

void on_track_header_click(Editor& editor, EditorContext& cx, std::uint64_t track_id,
                           std::uint32_t clicks) {
    const OpenDocument* document = editor.active_document();
    if (document == nullptr || !document->history.is_session()) {
        return;
    }
    // Starts from the present selection, so whatever else is selected stays and only the track
    // changes.
    Selection next = document->selection;
    next.track = track_id;
    editor.select(cx, std::move(next));
    if (clicks < 2) {
        return;
    }
    // Deferred: the name sheet's opener reads the editor, whose update is
    // still running here.
    cx.app().defer([track_id](fw::App& a) { open_rename(a, RenameTarget::Track, track_id); });
}

void show_automation_lane(Editor& editor, EditorContext& cx, std::uint64_t track_id,
                          const session::automation::Target& target) {
    if (OpenDocument* document = editor.active_document()) {
        // Assigning replaces a lane that is already open, so a track has one target at a time.
        document->view.expanded_lanes[track_id] = target;
        cx.notify();
    }
}

void hide_automation_lane(Editor& editor, EditorContext& cx, std::uint64_t track_id) {
    if (OpenDocument* document = editor.active_document()) {
        // Erasing an id that has no lane does nothing, so delete_track can call this for any
        // track.
        document->view.expanded_lanes.erase(track_id);
        cx.notify();
    }
}

}  // namespace sound_app::editor::commands
