/*
 * Synthesises six sounds from fixed formulas and seeds, writes each as a WAV file and places it as
 * a clip in a podcast session that can be saved as a project. make_demo_document starts with
 * build_session, which creates the folder, generates the sounds and passes each through
 * write_demo_file and then add_demo_clip. The first error ends the run and is returned as text,
 * while files already written stay on disk. Sounds and session share RATE, so a sound's frame
 * count serves directly as its clip length.
 */
#include "sound/demo/demo.hpp"

#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <span>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "sound/codecs/export/export_file.hpp"
#include "sound/document/document.hpp"
#include "sound/dsp/synth_voice.hpp"
#include "sound/project/writer.hpp"

namespace demo {

namespace {

using audio::AudioBuffer;
namespace fs = std::filesystem;

constexpr std::uint32_t RATE = 48000;
constexpr float TWO_PI = 2.0f * std::numbers::pi_v<float>;

// Seconds to frames in single precision, truncated toward zero: 0 below,
// the largest count beyond what 64 bits hold.
std::uint64_t frames_of(float seconds) {
    const float frames = seconds * static_cast<float>(RATE);
    // Written as a negated comparison so that NaN, for which `>` is false, also gives 0.
    if (!(frames > 0.0f)) {
        return 0;
    }
    // The literal is 2^64, which a float holds exactly. The test has to precede the cast, because
    // converting a float outside the target's range is undefined.
    if (frames >= 18446744073709551616.0f) {
        return std::numeric_limits<std::uint64_t>::max();
    }
    return static_cast<std::uint64_t>(frames);
}

float seconds_at(std::size_t frame) {
    return static_cast<float>(frame) / static_cast<float>(RATE);
}

// The channels as a buffer at the demo's rate, or silence of their shape.
AudioBuffer buffer_or_silence(AudioBuffer::Channels channels, std::size_t count,
                              std::uint64_t frames) {
    // The samples are moved into create, so a failure cannot fall back on them; `count` and
    // `frames` carry the shape separately and must match `channels`.
    auto made = AudioBuffer::create(RATE, std::move(channels));
    return made ? std::move(*made) : AudioBuffer::silent(RATE, count, frames);
}

AudioBuffer voice(double seconds, float pitch_hz, std::uint32_t seed) {
    auto made = dsp::synth_voice(seconds, pitch_hz, seed);
    return made ? std::move(*made) : AudioBuffer::silent(RATE, 1, 0);
}

// Four chords of two seconds each, over and over, under a slow swell.
AudioBuffer music_bed() {
    constexpr std::size_t FRAMES = 1152000;
    constexpr std::array<std::array<float, 3>, 4> CHORDS{{
        {220.0f, 277.2f, 329.6f},
        {196.0f, 246.9f, 293.7f},
        {174.6f, 220.0f, 261.6f},
        {196.0f, 246.9f, 329.6f},
    }};
    std::vector<float> left(FRAMES);
    std::vector<float> right(FRAMES);
    for (std::size_t i = 0; i < FRAMES; ++i) {
        const float t = seconds_at(i);
        // A chord lasts two seconds: t = 9 gives index 4, which wraps to chord 0. The 24 seconds
        // hold three full rounds.
        const auto& chord = CHORDS[static_cast<std::size_t>(t / 2.0f) % CHORDS.size()];
        const float sum = std::sin(TWO_PI * chord[0] * t) + std::sin(TWO_PI * chord[1] * t + 1.0f) +
                          std::sin(TWO_PI * chord[2] * t + 2.0f);
        // Moves between 0.6 and 1.0 and is lowest on whole seconds, which is also where chords
        // change. With three sines of at most 1 each, the left peak stays within 0.24 and the
        // right within 0.216.
        const float envelope = std::fabs(std::sin(std::numbers::pi_v<float> * t)) * 0.4f + 0.6f;
        left[i] = envelope * 0.08f * sum;
        right[i] = envelope * 0.072f * sum;
    }
    return buffer_or_silence({std::move(left), std::move(right)}, 2, FRAMES);
}

// A sweep rising from 200 Hz to 2000 Hz, swelling and fading.
AudioBuffer transition() {
    constexpr std::size_t FRAMES = 72000;
    std::vector<float> samples(FRAMES);
    float phase = 0.0f;
    for (std::size_t i = 0; i < FRAMES; ++i) {
        const float u = static_cast<float>(i) / static_cast<float>(FRAMES);
        // Phase counts cycles, not radians, and grows by frequency / RATE per frame, so the wave
        // stays continuous while the pitch moves. The rise is quadratic: at u = 0.5 it has reached
        // 200 + 1800 × 0.25 = 650 Hz.
        phase += (200.0f + 1800.0f * u * u) / static_cast<float>(RATE);
        samples[i] = std::sin(TWO_PI * phase) * 0.2f * std::sin(std::numbers::pi_v<float> * u);
    }
    return buffer_or_silence({std::move(samples)}, 1, FRAMES);
}

// `t` is the time since the strike and must not be negative, or the decay factor would exceed 1.
// After one second e^-4 leaves about 2% of the level.
float bell(float t, float hz, float overtone_hz) {
    return std::exp(-4.0f * t) *
           (std::sin(TWO_PI * hz * t) + 0.4f * std::sin(TWO_PI * overtone_hz * t));
}

// Two bell tones, the second from 0.6 s on.
AudioBuffer chime() {
    constexpr std::size_t FRAMES = 96000;
    constexpr float SECOND_AT = 0.6f;
    std::vector<float> samples(FRAMES);
    for (std::size_t i = 0; i < FRAMES; ++i) {
        const float t = seconds_at(i);
        const float first = bell(t, 880.0f, 2428.8f);
        // The condition keeps negative times out of bell: at t = 0 the second strike would
        // otherwise be scaled by e^2.4, about 11.
        const float second = t >= SECOND_AT ? bell(t - SECOND_AT, 660.0f, 1821.6f) : 0.0f;
        samples[i] = 0.2f * (first + second);
    }
    return buffer_or_silence({std::move(samples)}, 1, FRAMES);
}

// `text` becomes the WAV file's name and, through the stem, the clip's name, so two clips with
// equal text would share one path. `track` is a zero-based index.
struct DemoClip {
    std::string text;
    AudioBuffer audio;
    std::size_t track = 0;
    float start_seconds = 0.0f;
};

std::vector<DemoClip> demo_clips() {
    std::vector<DemoClip> clips;
    clips.push_back({"Welcome", voice(6.0, 120.0f, 7), 0, 1.0f});
    clips.push_back({"Host", voice(8.0, 115.0f, 11), 0, 9.0f});
    clips.push_back({"Guest", voice(9.0, 210.0f, 23), 1, 15.0f});
    clips.push_back({"Music", music_bed(), 2, 0.0f});
    clips.push_back({"Transition", transition(), 3, 7.5f});
    clips.push_back({"Sound effects", chime(), 3, 0.0f});
    return clips;
}

const session::EpisodeNames EPISODE_NAMES{
    "Host", "Guest", "Music", "Sound effects", "Intro", "Interview",
};
constexpr std::string_view PROJECT_EXTENSION = "zsound";

}  // namespace

AudioBuffer test_tone(float hz, float amplitude, float seconds) {
    const std::uint64_t frames = frames_of(seconds);
    std::vector<float> samples;
    try {
        // A count saturated by frames_of is beyond what a vector can hold, so resize throws;
        // silence of the same count is returned then, as when memory runs out.
        samples.resize(frames);
    } catch (const std::exception&) {
        return AudioBuffer::silent(RATE, 2, frames);
    }
    for (std::uint64_t i = 0; i < frames; ++i) {
        samples[i] =
            amplitude * std::sin(static_cast<float>(i) * hz * TWO_PI / static_cast<float>(RATE));
    }
    auto copy = samples;
    return buffer_or_silence({std::move(samples), std::move(copy)}, 2, frames);
}

std::expected<fs::path, std::string> write_demo_file(const fs::path& folder,
                                                     const std::string& name,
                                                     const AudioBuffer& audio) {
    fs::path path = folder / (name + ".wav");
    const auto written = codec::export_file(audio, codec::ExportFormat::wav(codec::PcmFormat::I24),
                                            codec::ExportMeta{}, {}, path);
    if (!written) {
        return std::unexpected(written.error().fmt());
    }
    return path;
}

std::expected<void, std::string> add_demo_clip(session::Session& session, std::size_t track_index,
                                               const fs::path& path, float start_seconds,
                                               const AudioBuffer& audio) {
    auto record = session::MediaRef::from_path(session.draw_id(), path, std::nullopt);
    if (!record) {
        return std::unexpected(record.error().fmt());
    }
    // Taken from the buffer without reading the file back, so `audio` must be the sound that was
    // written to `path`.
    record->sample_rate = audio.sample_rate();
    record->channels = audio.channel_count();
    record->frames = audio.frames();
    const std::uint64_t media = session.intern_media(std::move(*record));
    // The start is in frames at RATE: 7.5 s becomes 360000. The clip names its media by id, so
    // interning comes first.
    const auto added = session.add_clip(track_index, media, path.stem().string(),
                                        frames_of(start_seconds), audio.frames());
    if (!added.added) {
        return std::unexpected(std::string("the clip did not fit"));
    }
    return {};
}

std::expected<session::Session, std::string> build_session(const fs::path& folder) {
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) {
        return std::unexpected(error.message());
    }
    auto session = session::Session::podcast_episode(RATE, EPISODE_NAMES);
    for (const auto& clip : demo_clips()) {
        const auto path = write_demo_file(folder, clip.text, clip.audio);
        if (!path) {
            return std::unexpected(path.error());
        }
        if (auto added = add_demo_clip(session, clip.track, *path, clip.start_seconds, clip.audio);
            !added) {
            return std::unexpected(added.error());
        }
    }
    // Track 0 carries the "Welcome" and "Host" voices. The markers set below are frame positions
    // that match clip starts: 48000 is 1 s, 432000 is 9 s and 360000 is 7.5 s, so moving one of
    // those clips means moving its marker too.
    session.add_default_compressor((*session.tracks)[0]->id);
    // In the order they were placed, not by position.
    session.markers = session::markers::into_shared({
        session::Marker{"Welcome", 48000, 0, {}},
        session::Marker{"Interview", 432000, 0, {}},
        session::Marker{"Transition", 360000, 0, {}},
    });
    return session;
}

std::expected<fs::path, std::string> make_demo_document(const fs::path& folder,
                                                        std::string_view title) {
    auto session = build_session(folder);
    if (!session) {
        return std::unexpected(session.error());
    }
    // build_session has created `folder` by now. The extension constant holds no dot, so the
    // format adds it.
    const fs::path path = folder / fmt::format("{}.{}", title, PROJECT_EXTENSION);
    const session::document::Document document(std::move(*session));
    const auto written = project::write_package(
        path, document.to_json(session::package::Manifest{}), project::Backup::No);
    if (!written) {
        return std::unexpected(written.error().text());
    }
    return path;
}

}  // namespace demo
