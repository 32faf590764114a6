/*
 * Builds sessions out of plain start, length and offset numbers and opens them in an editor for
 * tests to edit. session_of makes the value and SessionFixture takes it over, pushes it as the
 * active document and clears the log, so a test sees only the entries its own edits cause. The
 * accessors read the current history state on each call, so a reference from before an edit or
 * undo should be fetched again.
 */
#pragma once
// Small sessions for the timeline edit tests, opened in an editor whose
// services are faked.

#include <cstdint>
#include <vector>

#include "app/editor/core/tests/fake_services.hpp"
#include "sound/document/session.hpp"

namespace sound_app::editor::testing {

struct ClipSpec {
    std::uint64_t start = 0;
    std::uint64_t length = 0;
    std::uint64_t offset = 0;
};

// A 48 kHz session with one track per entry, each holding its clips, every
// clip on a media entry of its own with `media_frames` frames at
// `media_rate`. Ids: tracks first, then each clip's media and the clip.
inline session::Session session_of(const std::vector<std::vector<ClipSpec>>& tracks,
                                   std::uint64_t media_frames = 480000,
                                   std::uint32_t media_rate = 48000) {
    session::Session session(48000);
    // Adding the tracks in a loop of their own, before any id is drawn for media, gives them the
    // ids 1, 2 and so on, which tests pass as literals.
    for (std::size_t t = 0; t < tracks.size(); ++t) {
        session.add_track("T" + std::to_string(t + 1), session::TrackKind::Other);
    }
    for (std::size_t t = 0; t < tracks.size(); ++t) {
        for (const ClipSpec& spec : tracks[t]) {
            session::MediaRef media;
            media.id = session.draw_id();
            media.sample_rate = media_rate;
            media.frames = media_frames;
            media.channels = 1;
            session.media_mut().emplace_back(media);
            // add_clip takes no offset, so the new clip is looked up by its id and changed
            // afterwards; its position in the list is not assumed. Track and clip are shared
            // values, hence make_mut before each write.
            const auto added = session.add_clip(t, media.id, "clip", spec.start, spec.length);
            auto& track = session::Track::make_mut(session.tracks_mut()[t]);
            for (auto& clip : track.clips_mut()) {
                if (clip->id == added.id) {
                    clip.make_mut().offset = spec.offset;
                }
            }
        }
    }
    return session;
}

struct SessionFixture : EditorFixture {
    explicit SessionFixture(session::Session session) {
        update([&](Editor& editor, EditorContext& cx) {
            editor.push_document(
                cx,
                OpenDocument(session::document::Document(std::move(session)), std::nullopt,
                             "session", OpenDocument::standard_size_of()),
                OpenDocument::NO_TASK);
            // A fixed zoom, set after opening so that it replaces whatever zoom the push chose.
            editor.active_document()->view.frames_per_pixel = 100.0;
        });
        log->clear();
    }

    const OpenDocument& document() const { return *read().active_document(); }
    const session::Session& session() const { return *document().history.session(); }
    // Indices are not checked: track and clip must exist. An index is a position in the list, so
    // after a move or delete it can mean another clip.
    const session::Clip& clip(std::size_t track, std::size_t index) const {
        return *(*(*session().tracks)[track]->clips)[index];
    }
    std::uint64_t clip_id(std::size_t track, std::size_t index) const {
        return clip(track, index).id;
    }
    // Counts the opened state as the first step, so a fresh document has 1 and a single edit makes
    // it 2.
    std::size_t steps() const { return document().history.steps().size(); }
    std::string_view last_label() const { return document().history.current_step().label.text(); }

    void undo() {
        update([](Editor& editor, EditorContext& cx) {
            editor.step_history(cx, Editor::HistoryMove::Undo);
        });
    }
};

}  // namespace sound_app::editor::testing
