/*
 * Estimates the bytes an undo state adds. A file is measured against the state before it: with the
 * same audio only its markers count, otherwise only the sample bytes the earlier buffer does not
 * hold. A session is counted by its tracks and clips, without looking back.
 */
#include "sound/project/state_size.hpp"

#include <variant>

namespace project {

namespace {

constexpr std::uint64_t BASE_SIZE = 4096;
constexpr std::uint64_t MARKER_SIZE = 64;
constexpr std::uint64_t TRACK_SIZE = 1024;
constexpr std::uint64_t CLIP_SIZE = 240;

std::uint64_t file_size(const session::document::File& file,
                        const session::document::Document* previous) {
    // Stays null for a first step and after a step that held a session; the whole buffer then
    // counts.
    const auto* before =
        previous == nullptr ? nullptr : std::get_if<session::document::File>(&previous->content);
    if (before != nullptr && before->audio == file.audio) {
        return BASE_SIZE + MARKER_SIZE * file.markers->size();
    }
    // An edit shares the samples it keeps with the state it came from, so
    // only the samples it made count.
    const audio::AudioBuffer nothing;
    const audio::AudioBuffer& kept = before != nullptr ? before->audio->buffer() : nothing;
    return BASE_SIZE + file.audio->buffer().bytes_beyond(kept);
}

std::uint64_t session_size(const session::Session& session) {
    std::uint64_t clips = 0;
    for (const auto& track : *session.tracks) {
        clips += track->clips->size();
    }
    // Two tracks with ten clips in all give 4096 + 2048 + 2400 = 8544.
    return BASE_SIZE + TRACK_SIZE * session.tracks->size() + CLIP_SIZE * clips;
}

}  // namespace

std::uint64_t state_size(const session::document::Document& state,
                         const session::document::Document* previous) {
    if (const auto* file = std::get_if<session::document::File>(&state.content)) {
        return file_size(*file, previous);
    }
    return session_size(std::get<session::Session>(state.content));
}

}  // namespace project
