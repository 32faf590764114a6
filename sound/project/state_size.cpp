#include "sound/project/state_size.hpp"

#include <variant>

namespace history {

namespace {

constexpr std::uint64_t BASE_SIZE = 4096;
constexpr std::uint64_t MARKER_SIZE = 64;
constexpr std::uint64_t SAMPLE_SIZE = 4;
constexpr std::uint64_t TRACK_SIZE = 1024;
constexpr std::uint64_t CLIP_SIZE = 240;

bool shares_samples(const document::File& file, const document::Document* previous) {
    const auto* before =
        previous == nullptr ? nullptr : std::get_if<document::File>(&previous->content);
    return before != nullptr && before->audio == file.audio;
}

std::uint64_t file_size(const document::File& file, const document::Document* previous) {
    if (shares_samples(file, previous)) {
        return BASE_SIZE + MARKER_SIZE * file.markers->size();
    }
    const std::uint64_t channels = file.audio->channel_count();
    const std::uint64_t frames = channels == 0 ? 0 : file.audio->channel(0).size();
    return BASE_SIZE + SAMPLE_SIZE * channels * frames;
}

std::uint64_t session_size(const session::Session& session) {
    std::uint64_t clips = 0;
    for (const auto& track : *session.tracks) {
        clips += track->clips->size();
    }
    return BASE_SIZE + TRACK_SIZE * session.tracks->size() + CLIP_SIZE * clips;
}

}  // namespace

std::uint64_t state_size(const document::Document& state, const document::Document* previous) {
    if (const auto* file = std::get_if<document::File>(&state.content)) {
        return file_size(*file, previous);
    }
    return session_size(std::get<session::Session>(state.content));
}

}  // namespace history
