#pragma once
// The demo session: a short podcast episode whose voices, music bed,
// transition and chime the program generates, so that multitrack editing can
// be tried without own material and the self-test can save and reopen a
// realistic session. Every build gives the same audio, ids and markers.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "sound/buffer/sample_buffer.hpp"
#include "sound/document/session.hpp"

namespace demo {

// Two equal channels at 48000 Hz of `seconds` × 48000 frames (truncated,
// saturating), frame i = amplitude × sin(i × hz × 2π / 48000) in single
// precision; silence of that length when the buffer cannot be made.
audio::AudioBuffer test_tone(float hz, float amplitude, float seconds);

// Writes `audio` as "{folder}/{name}.wav" with 24-bit samples and no tags;
// gives the path or the export error's text.
std::expected<std::filesystem::path, std::string> write_demo_file(
    const std::filesystem::path& folder, const std::string& name, const audio::AudioBuffer& audio);

// Takes the written file into the session as a clip named after the file's
// stem on the track at `track_index`, starting at `start_seconds`.
std::expected<void, std::string> add_demo_clip(session::Session& session, std::size_t track_index,
                                               const std::filesystem::path& path,
                                               float start_seconds,
                                               const audio::AudioBuffer& audio);

// Creates `folder` with its parents, writes the six sounds into it and gives
// the session that plays them: four tracks, three markers.
std::expected<session::Session, std::string> build_session(const std::filesystem::path& folder);

// Builds the session in `folder` and saves it there as "{title}.zsound"
// (the caller's title, in the user's language); gives the project file's
// path.
std::expected<std::filesystem::path, std::string> make_demo_document(
    const std::filesystem::path& folder, std::string_view title);

}  // namespace demo
