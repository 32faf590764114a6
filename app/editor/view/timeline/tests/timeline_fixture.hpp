#pragma once
// Sessions for the timeline's tests and benchmark: tracks of evenly spaced
// clips, each on its own media entry whose decoded audio (a speech-like
// tone) and peak summary are put in the document's caches as the loading
// and peaks jobs would.

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/editor/core/cache_jobs.hpp"
#include "app/editor/core/editor.hpp"
#include "sound/document/session.hpp"

namespace sound_app::editor::testing {

inline session::SharedBuffer speech_like_buffer(std::uint64_t frames) {
    std::vector<float> samples(frames);
    for (std::uint64_t i = 0; i < frames; ++i) {
        const float t = static_cast<float>(i) / 48000;
        const float envelope = 0.5f + 0.5f * std::sin(t * 2.1f);
        samples[i] = 0.8f * envelope * envelope * std::sin(t * 2 * 3.14159f * 180);
    }
    return std::make_shared<const audio::AudioBuffer>(
        *audio::AudioBuffer::create(48000, audio::AudioBuffer::Channels{std::move(samples)}));
}

struct TimelineSession {
    session::Session session{48000};
    std::vector<std::uint64_t> media_ids;
};

// `tracks` tracks of `clips` clips of `length` frames, `gap` frames apart;
// every clip with short fades.
inline TimelineSession timeline_session(std::size_t tracks, std::size_t clips,
                                        std::uint64_t length = 96000, std::uint64_t gap = 24000) {
    TimelineSession made;
    session::Session& session = made.session;
    for (std::size_t t = 0; t < tracks; ++t) {
        session.add_track("Track " + std::to_string(t + 1),
                          t % 4 == 1 ? session::TrackKind::Music : session::TrackKind::Dialogue);
    }
    for (std::size_t t = 0; t < tracks; ++t) {
        std::vector<session::NewClip> added;
        for (std::size_t c = 0; c < clips; ++c) {
            session::MediaRef media;
            media.id = session.draw_id();
            media.sample_rate = 48000;
            media.frames = length;
            media.channels = 1;
            session.media_mut().emplace_back(media);
            made.media_ids.push_back(media.id);
            added.push_back({.media = media.id,
                             .name = "Clip " + std::to_string(c + 1),
                             .start = c * (length + gap),
                             .length = length});
        }
        (void)session.add_clips(t, added);
        for (auto& clip : session::Track::make_mut(session.tracks_mut()[t]).clips_mut()) {
            clip.make_mut().fade_in.length = length / 8;
            clip.make_mut().fade_out.length = length / 6;
        }
    }
    return made;
}

// Opens the session and hands every media entry the same decoded audio and
// its summary.
inline void open_timeline_session(Editor& editor, EditorContext& cx, TimelineSession made,
                                  std::uint64_t media_frames = 96000) {
    const std::vector<std::uint64_t> ids = made.media_ids;
    editor.push_document(cx,
                         OpenDocument(session::document::Document(std::move(made.session)),
                                      std::nullopt, "session", OpenDocument::standard_size_of()),
                         OpenDocument::NO_TASK);
    OpenDocument& document = *editor.active_document();
    const session::SharedBuffer audio = speech_like_buffer(media_frames);
    {
        std::lock_guard lock(document.caches.render_state->lock);
        for (std::uint64_t id : ids) {
            document.caches.render_state->cache.put(id, audio);
        }
    }
    if (!ids.empty()) {
        const auto peaks = jobs::media_peaks({{ids[0], audio}});
        for (std::uint64_t id : ids) {
            document.caches.media_peaks[id] = peaks[0].second;
        }
    }
}

}  // namespace sound_app::editor::testing
