/*
 * Generates sounds from formulas and seeded noise, encodes them as MP3 or FLAC according to the
 * file name, and saves a podcast session as a project beside its media. write_sample is the way
 * in: it resolves the id to a file name, hands the podcast to write_podcast and takes the other
 * sounds from sample_audio to write_audio. For the podcast the media files are written and decoded
 * again first, then the session is built from the decoded lengths, and the project file comes
 * last. SAMPLE_IDS, SAMPLE_FILES and the branches in sample_audio must agree on the ids.
 */
#include "sound/demo/samples.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <span>
#include <system_error>
#include <vector>

#include "sound/codecs/decode/decode_file.hpp"
#include "sound/codecs/export/export_file.hpp"
#include "sound/document/document.hpp"
#include "sound/dsp/resample.hpp"
#include "sound/dsp/synth_voice.hpp"
#include "sound/project/writer.hpp"

namespace demo {

namespace {

using audio::AudioBuffer;
namespace fs = std::filesystem;

constexpr float TWO_PI = 2.0f * std::numbers::pi_v<float>;
constexpr std::uint32_t SPEECH_RATE = 48000;  // the rate of `dsp::synth_voice`
constexpr std::uint32_t MUSIC_RATE = 44100;
constexpr std::uint32_t DIALOGUE_RATE = 32000;
constexpr std::uint32_t MP3_KBPS = 160;
// The two voices of the dialogue take turns this often, the host first.
constexpr double TURN_SECONDS = 5.2;

constexpr std::string_view SESSION_FOLDER = "Podcast session";
constexpr std::string_view SESSION_FILE = "Podcast session.zsound";
constexpr std::string_view DIALOGUE_FILE = "Dialogue.flac";
constexpr std::string_view PIANO_FILE = "Piano.mp3";

struct SampleFile {
    std::string_view id;
    std::string_view file_name;
};

// The array takes its length from SAMPLE_IDS: a surplus entry fails to compile, while a missing
// one leaves an empty entry at the end. The podcast's name is that of the project inside
// SESSION_FOLDER.
constexpr std::array<SampleFile, SAMPLE_IDS.size()> SAMPLE_FILES = {{
    {"two-voices", "Dialogue with hum.flac"},
    {"podcast", SESSION_FILE},
    {"voiceover", "Narration with clicks.flac"},
    {"lecture", "Reading with fan noise.flac"},
    {"piano", "Piano piece.mp3"},
    {"birds", "Birds at dawn.mp3"},
}};

// A repeatable white noise in [-1, 1].
class Noise {
public:
    // A state of 0 would stay 0 through the shifts and XORs in next, so seed 0 is replaced by 1.
    explicit Noise(std::uint32_t seed) : state_(seed == 0 ? 1 : seed) {}
    float next() {
        // A xorshift step; from a nonzero state it never reaches 0. Each call advances the state,
        // so adding or dropping a call changes the values that follow.
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return static_cast<float>(state_) / 2147483648.0f - 1.0f;
    }

private:
    std::uint32_t state_;
};

std::size_t frames_at(double seconds, std::uint32_t rate) {
    return static_cast<std::size_t>(seconds * rate);
}

float time_at(std::size_t frame, std::uint32_t rate) {
    return static_cast<float>(frame) / static_cast<float>(rate);
}

std::vector<float> speech(double seconds, float pitch_hz, std::uint32_t seed) {
    auto made = dsp::synth_voice(seconds, pitch_hz, seed);
    if (!made || made->channel_count() == 0) {
        return std::vector<float>(frames_at(seconds, SPEECH_RATE));
    }
    const auto channel = made->channel(0);
    return {channel.begin(), channel.end()};
}

// A short decaying burst at `at` seconds: a click or a knock.
void add_click(std::vector<float>& samples, std::uint32_t rate, float at, float hz, float level,
               float decay_ms) {
    const std::size_t start = frames_at(at, rate);
    // Six times the decay time, where the envelope has dropped to e^-6, about 0.25%. A decay of
    // 1.5 ms gives 9 ms, about 432 frames at 48000 Hz. The loop also stops at the end of
    // `samples`, so a burst near the end is cut and one starting past it adds nothing.
    const std::size_t length = frames_at(decay_ms * 0.006, rate);
    for (std::size_t i = 0; i < length && start + i < samples.size(); ++i) {
        const float t = time_at(i, rate);
        samples[start + i] += level * std::exp(-t * 1000.0f / decay_ms) * std::sin(TWO_PI * hz * t);
    }
}

// Two voices taking turns every two phrases (5.2 s), over mains hum, room noise and
// a few clicks.
std::vector<float> dialogue_with_hum(double seconds) {
    std::vector<float> host = speech(seconds, 118.0f, 3);
    const std::vector<float> guest = speech(seconds, 205.0f, 5);
    Noise room(77);
    for (std::size_t i = 0; i < host.size(); ++i) {
        const float t = time_at(i, SPEECH_RATE);
        // Odd turns belong to the guest: t = 6 s falls in turn 1, t = 11 s in turn 2, the host's
        // again. write_podcast cuts its clips at the same multiples of TURN_SECONDS.
        if (static_cast<std::uint32_t>(t / TURN_SECONDS) % 2 == 1 && i < guest.size()) {
            host[i] = guest[i];
        }
        // Added after the choice of voice, so hum and noise run on unbroken through the changes of
        // speaker.
        host[i] += 0.03f * std::sin(TWO_PI * 50.0f * t) + 0.012f * std::sin(TWO_PI * 150.0f * t) +
                   0.004f * room.next();
    }
    for (float at : {3.1f, 9.7f, 16.2f, 22.9f, 30.4f}) {
        add_click(host, SPEECH_RATE, at, 2500.0f, 0.5f, 1.5f);
    }
    return host;
}

// A calm reading with a breath in every second pause and two mouth clicks.
std::vector<float> narration_with_clicks() {
    std::vector<float> voice = speech(27.0, 140.0f, 9);
    Noise breath(31);
    // Half of TURN_SECONDS. With the pause from 2.08 s on, a breath lasts from 2.16 s to 2.51 s of
    // its phrase and ends before the next phrase begins.
    constexpr float PHRASE = 2.6f;
    constexpr float PAUSE_AT = 2.08f;
    constexpr float BREATH = 0.35f;
    for (std::size_t i = 0; i < voice.size(); ++i) {
        const float t = time_at(i, SPEECH_RATE);
        const auto phrase = static_cast<std::uint32_t>(t / PHRASE);
        // Time since the breath's start, negative before it. At t = 5.0 s the phrase is 1 and
        // `into` is 2.4 - 2.08 - 0.08 = 0.24, so the breath sounds.
        const float into = std::fmod(t, PHRASE) - PAUSE_AT - 0.08f;
        if (phrase % 2 == 1 && into > 0.0f && into < BREATH) {
            voice[i] += 0.03f * std::sin(std::numbers::pi_v<float> * into / BREATH) * breath.next();
        }
    }
    add_click(voice, SPEECH_RATE, 7.3f, 3200.0f, 0.35f, 2.0f);
    add_click(voice, SPEECH_RATE, 18.9f, 2800.0f, 0.3f, 2.0f);
    return voice;
}

// A steady fan (low-passed noise and its motor tone); the reading begins
// after a second and a half of the fan alone.
std::vector<float> reading_with_fan() {
    constexpr float SPEECH_FROM = 1.5f;
    const std::vector<float> voice = speech(22.5, 130.0f, 13);
    std::vector<float> samples(frames_at(24.0, SPEECH_RATE));
    Noise fan(41);
    float low = 0.0f;
    const std::size_t offset = frames_at(SPEECH_FROM, SPEECH_RATE);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const float t = time_at(i, SPEECH_RATE);
        // A one-pole low-pass: `low` moves 15% of the way towards each new noise value, so it must
        // carry over from frame to frame.
        low += 0.15f * (fan.next() - low);
        samples[i] = 0.08f * low + 0.008f * std::sin(TWO_PI * 100.0f * t);
        if (i >= offset && i - offset < voice.size()) {
            samples[i] += voice[i - offset];
        }
    }
    return samples;
}

// One piano-like note: decaying harmonics with a short attack, added into
// both channels, panned by its pitch.
void add_note(std::vector<float>& left, std::vector<float>& right, float at, float hz,
              float level) {
    // After 3 s the slowest harmonic, decaying at 1.9 per second, is down to e^-5.7, about 0.3%,
    // so ending the note there leaves hardly a step.
    constexpr float RING = 3.0f;
    const std::size_t start = frames_at(at, MUSIC_RATE);
    const std::size_t length = frames_at(RING, MUSIC_RATE);
    // 200 Hz and below give 0, 800 Hz and above give 1, and 500 Hz gives 0.5. Low notes lean left
    // and high notes right, while the two channel gains below add up to 1.6 at each position.
    const float pan = std::clamp((hz - 200.0f) / 600.0f, 0.0f, 1.0f);
    for (std::size_t i = 0; i < length && start + i < left.size(); ++i) {
        const float t = time_at(i, MUSIC_RATE);
        const float attack = std::min(1.0f, t / 0.005f);
        float sum = 0.0f;
        for (int h = 1; h <= 4; ++h) {
            const auto harmonic = static_cast<float>(h);
            // Harmonic h starts at 1/h of the level and fades at 1.2 + 0.7h per second, 1.9 for
            // the first and 4.0 for the fourth, so the tone grows duller as it rings.
            sum += std::exp(-t * (1.2f + 0.7f * harmonic)) / harmonic *
                   std::sin(TWO_PI * hz * harmonic * t);
        }
        const float value = level * attack * sum;
        left[start + i] += value * (1.0f - 0.4f * pan);
        right[start + i] += value * (0.6f + 0.4f * pan);
    }
}

// A slow phrase in C major over a bass note every bar, 43 seconds.
AudioBuffer piano_piece() {
    constexpr std::array<float, 16> MELODY = {523.3f, 587.3f, 659.3f, 523.3f, 784.0f, 659.3f,
                                              587.3f, 523.3f, 440.0f, 523.3f, 587.3f, 659.3f,
                                              587.3f, 523.3f, 493.9f, 523.3f};
    constexpr std::array<float, 4> BASS = {130.8f, 110.0f, 174.6f, 196.0f};
    constexpr float BEAT = 0.6f;
    const std::size_t frames = frames_at(43.0, MUSIC_RATE);
    std::vector<float> left(frames);
    std::vector<float> right(frames);
    // Runs for beats 0 to 66, since 67 × 0.6 = 40.2. The last note starts at 39.6 s and rings
    // until 42.6 s, inside the 43 s buffer.
    for (std::size_t beat = 0; beat * BEAT < 40.0f; ++beat) {
        const float at = static_cast<float>(beat) * BEAT;
        add_note(left, right, at, MELODY[beat % MELODY.size()], 0.16f);
        // A bar is four beats, and four bass notes span the same 16 beats as the melody, so both
        // repeat together. Beat 20 takes melody index 4 and bass index 1.
        if (beat % 4 == 0) {
            add_note(left, right, at, BASS[(beat / 4) % BASS.size()], 0.2f);
        }
    }
    auto made = AudioBuffer::create(MUSIC_RATE, {std::move(left), std::move(right)});
    return made ? std::move(*made) : AudioBuffer::silent(MUSIC_RATE, 2, frames);
}

// Wind, chirps at repeatable random times and places, and two woodpecker
// bursts.
AudioBuffer birds_at_dawn() {
    const std::size_t frames = frames_at(36.0, MUSIC_RATE);
    std::vector<float> left(frames);
    std::vector<float> right(frames);
    Noise wind(5);
    float low = 0.0f;
    for (std::size_t i = 0; i < frames; ++i) {
        low += 0.02f * (wind.next() - low);
        left[i] = 0.12f * low;
        right[i] = 0.1f * low;
    }
    Noise chance(19);
    // Gaps between chirp starts lie between 0.25 s and 1.45 s. Each round draws length, start
    // pitch, end pitch and pan, then the next gap, from one sequence, so a draw added, removed or
    // moved alters the later chirps. A chirp starts before 35 s and lasts at most 0.16 s, which
    // keeps it inside the 36 s.
    for (float at = 0.4f; at < 35.0f; at += 0.25f + 0.6f * (chance.next() + 1.0f)) {
        const float length = 0.08f + 0.04f * (chance.next() + 1.0f);
        const float from_hz = 3500.0f + 800.0f * chance.next();
        const float to_hz = from_hz + 1500.0f * chance.next();
        const float pan = 0.5f + 0.5f * chance.next();
        const std::size_t start = frames_at(at, MUSIC_RATE);
        const std::size_t count = frames_at(length, MUSIC_RATE);
        float phase = 0.0f;
        for (std::size_t i = 0; i < count && start + i < frames; ++i) {
            const float u = static_cast<float>(i) / static_cast<float>(count);
            phase += (from_hz + (to_hz - from_hz) * u) / static_cast<float>(MUSIC_RATE);
            const float value =
                0.18f * std::sin(std::numbers::pi_v<float> * u) * std::sin(TWO_PI * phase);
            left[start + i] += value * (1.0f - pan);
            right[start + i] += value * pan;
        }
    }
    // Knocks are 60 ms apart and last 24 ms each, so they don't overlap; a burst's last knock
    // starts 0.66 s in.
    for (float burst : {8.0f, 21.0f}) {
        for (int knock = 0; knock < 12; ++knock) {
            const float at = burst + 0.06f * static_cast<float>(knock);
            add_click(left, MUSIC_RATE, at, 900.0f, 0.4f, 4.0f);
            add_click(right, MUSIC_RATE, at, 900.0f, 0.25f, 4.0f);
        }
    }
    auto made = AudioBuffer::create(MUSIC_RATE, {std::move(left), std::move(right)});
    return made ? std::move(*made) : AudioBuffer::silent(MUSIC_RATE, 2, frames);
}

AudioBuffer mono(std::vector<float> samples) {
    const std::size_t frames = samples.size();
    auto made = AudioBuffer::create(SPEECH_RATE, {std::move(samples)});
    return made ? std::move(*made) : AudioBuffer::silent(SPEECH_RATE, 1, frames);
}

bool is_mp3(std::string_view name) {
    return name.ends_with(".mp3");
}

std::expected<void, std::string> write_audio(const AudioBuffer& audio, const fs::path& path) {
    const codec::ExportFormat format = is_mp3(path.filename().string())
                                           ? codec::ExportFormat::mp3(MP3_KBPS)
                                           : codec::ExportFormat::flac(16);
    if (auto written = codec::export_file(audio, format, codec::ExportMeta{}, {}, path); !written) {
        return std::unexpected(written.error().fmt());
    }
    return {};
}

bool kept(const fs::path& path, Reuse reuse) {
    std::error_code error;
    // symlink_status does not follow links, so a symbolic link doesn't count as a kept file, and a
    // missing path simply gives false.
    return reuse == Reuse::Yes && fs::is_regular_file(fs::symlink_status(path, error));
}

// A media entry of the session for a file written beside the project: the
// bare file name as its relative path, so the project opens wherever the
// folder goes, and its place now as the absolute path.
std::expected<std::uint64_t, std::string> add_media(session::Session& session, const fs::path& path,
                                                    const AudioBuffer& audio) {
    auto record = session::MediaRef::from_path(session.draw_id(), path, path.parent_path());
    if (!record) {
        return std::unexpected(record.error().fmt());
    }
    record->sample_rate = audio.sample_rate();
    record->channels = audio.channel_count();
    record->frames = audio.frames();
    return session.intern_media(std::move(*record));
}

// What a companion file holds once written and decoded again: an MP3's
// encoder delay and padding change its length, and the session must span
// exactly what the file plays.
std::expected<AudioBuffer, std::string> written_and_read(const AudioBuffer& audio,
                                                         const fs::path& path) {
    if (auto written = write_audio(audio, path); !written) {
        return std::unexpected(written.error());
    }
    auto decoded = codec::decode_file(path, codec::DecodeLimits::STANDARD);
    if (!decoded) {
        return std::unexpected(decoded.error().fmt());
    }
    return std::move(decoded->buffer);
}

std::uint64_t session_frames(std::uint64_t media_frames, std::uint32_t media_rate,
                             std::uint32_t session_rate) {
    return dsp::resampled_length(media_frames, media_rate, session_rate);
}

// Host and guest each get three clips of their own turns, the piano runs
// under the whole of it.
std::expected<fs::path, std::string> write_podcast(const fs::path& parent, Reuse reuse) {
    const fs::path folder = parent / SESSION_FOLDER;
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) {
        return std::unexpected(error.message());
    }
    const fs::path project = folder / SESSION_FILE;
    // All three files must be there; if one is missing all are made anew, so that the project's
    // lengths fit the media beside it. The check looks at presence, not content.
    if (kept(project, reuse) && kept(folder / DIALOGUE_FILE, reuse) &&
        kept(folder / PIANO_FILE, reuse)) {
        return project;
    }
    // Six turns of 5.2 s use 31.2 s of the 37.45 s; the rest stays in the file without a clip.
    auto dialogue_audio = dsp::resample(mono(dialogue_with_hum(37.45)), DIALOGUE_RATE);
    if (!dialogue_audio) {
        return std::unexpected(dialogue_audio.error().fmt());
    }
    auto dialogue = written_and_read(*dialogue_audio, folder / DIALOGUE_FILE);
    if (!dialogue) {
        return std::unexpected(dialogue.error());
    }
    auto piano = written_and_read(piano_piece(), folder / PIANO_FILE);
    if (!piano) {
        return std::unexpected(piano.error());
    }

    session::Session session(MUSIC_RATE);
    session.add_track("Host", session::TrackKind::Dialogue);
    session.add_track("Guest", session::TrackKind::Dialogue);
    session.add_track("Music", session::TrackKind::Music);
    session::Track::make_mut(session.tracks.make_mut()[2]).channels = 2;
    // Lowering the music under speech is what the session's guide has the
    // user turn on.
    for (auto& track : session.tracks.make_mut()) {
        session::Track::make_mut(track).ducking.reset();
    }
    const auto dialogue_media = add_media(session, folder / DIALOGUE_FILE, *dialogue);
    const auto piano_media = add_media(session, folder / PIANO_FILE, *piano);
    if (!dialogue_media || !piano_media) {
        return std::unexpected(dialogue_media ? piano_media.error() : dialogue_media.error());
    }
    for (std::size_t turn = 0; turn < 6; ++turn) {
        // The same moment in two frame counts: turn 1 starts at frame 166400 of the 32000 Hz file
        // and at frame 229320 of the 44100 Hz timeline. Starts and length come out as whole
        // frames, so consecutive turns meet without a gap.
        const auto media_start = static_cast<std::uint64_t>(turn * TURN_SECONDS * DIALOGUE_RATE);
        const auto start = static_cast<std::uint64_t>(turn * TURN_SECONDS * MUSIC_RATE);
        const auto length = static_cast<std::uint64_t>(TURN_SECONDS * MUSIC_RATE);
        const std::size_t track = turn % 2;
        const auto added =
            session.add_clip(track, *dialogue_media, track == 0 ? "Host" : "Guest", start, length);
        if (!added.added) {
            return std::unexpected(std::string("the clip did not fit"));
        }
        // add_clip is given no position within the media, so the new clip is looked up by its id
        // and given its offset, counted in the media's own frames. The offset is what makes a clip
        // play its own turn of the dialogue.
        auto& clips = session::Track::make_mut(session.tracks.make_mut()[track]).clips_mut();
        for (auto& clip : clips) {
            if (clip->id == added.id) {
                session::Clip::make_mut(clip).offset = media_start;
            }
        }
    }
    // Spans the decoded file, converted to session frames, and not the 43 s that were generated.
    const auto music =
        session.add_clip(2, *piano_media, "Piano", 0,
                         session_frames(piano->frames(), piano->sample_rate(), MUSIC_RATE));
    if (!music.added) {
        return std::unexpected(std::string("the clip did not fit"));
    }
    for (auto& clip : session::Track::make_mut(session.tracks.make_mut()[2]).clips_mut()) {
        auto& piano_clip = session::Clip::make_mut(clip);
        piano_clip.gain_db = -4.0f;
        // At 44100 Hz the fades are half a second in and three seconds out; both need
        // recalculating if MUSIC_RATE changes.
        piano_clip.fade_in.length = 22050;
        piano_clip.fade_out.length = 132300;
    }
    session.markers = session::markers::into_shared({
        session::Marker{"Intro", 0, 0, {}},
        session::Marker{"Interview", 220500, 0, {}},
    });
    session.loudness_target = session::LoudnessTarget{-16.0, -1.0};
    // The project is written after both media files, so a first run that fails earlier leaves no
    // project file, and `kept` then makes the next run start over.
    const session::document::Document document(std::move(session));
    if (auto written = project::write_package(
            project, document.to_json(session::package::Manifest{}), project::Backup::No);
        !written) {
        return std::unexpected(written.error().text());
    }
    return project;
}

}  // namespace

std::optional<std::string_view> sample_file_name(std::string_view id) {
    for (const SampleFile& sample : SAMPLE_FILES) {
        if (sample.id == id) {
            return sample.file_name;
        }
    }
    return std::nullopt;
}

// The podcast has no branch here and gives none, so write_sample must handle it before calling.
std::optional<AudioBuffer> sample_audio(std::string_view id) {
    if (id == "two-voices") {
        return mono(dialogue_with_hum(37.0));
    }
    if (id == "voiceover") {
        return mono(narration_with_clicks());
    }
    if (id == "lecture") {
        return mono(reading_with_fan());
    }
    if (id == "piano") {
        return piano_piece();
    }
    if (id == "birds") {
        return birds_at_dawn();
    }
    return std::nullopt;
}

std::expected<fs::path, std::string> write_sample(std::string_view id, const fs::path& folder,
                                                  Reuse reuse) {
    // Rejecting unknown ids here, and branching off the podcast next, is what makes `*audio` below
    // valid: each remaining id has a branch in sample_audio.
    const auto name = sample_file_name(id);
    if (!name) {
        return std::unexpected(std::string("no such sample"));
    }
    if (id == "podcast") {
        return write_podcast(folder, reuse);
    }
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) {
        return std::unexpected(error.message());
    }
    const fs::path path = folder / *name;
    // Checked before the sound is generated, so a kept file costs no synthesis.
    if (kept(path, reuse)) {
        return path;
    }
    const auto audio = sample_audio(id);
    if (auto written = write_audio(*audio, path); !written) {
        return std::unexpected(written.error());
    }
    return path;
}

}  // namespace demo
