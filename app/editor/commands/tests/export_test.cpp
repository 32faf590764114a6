// Export of files and sessions, read back by other programs and by our own
// decoder.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "app/editor/commands/export.hpp"
#include "app/editor/core/tests/file_fixture.hpp"
#include "base/testing/tool_output/tool_output.hpp"
#include "sound/codecs/decode/decode_file.hpp"
#include "sound/codecs/decode/open_audio_file.hpp"
#include "sound/codecs/export/lame_search.hpp"
#include "sound/document/media_loading.hpp"
#include "sound/dsp/loudness/loudness.hpp"
#include "sound/dsp/synth_voice.hpp"
#include "sound/engine/mixdown.hpp"

namespace sound_app::editor::commands {
namespace {

namespace fs = std::filesystem;

using base::testing_support::command_output;

// Single quotes carry the spaces of names such as "Show 1 Voice 1.wav" through the shell. The path
// itself must hold no single quote.
std::string quoted(const fs::path& path) {
    return "'" + path.string() + "'";
}

// ffprobe ends its figure with a newline, so "4.000000\n" becomes "4.000000\n0" and stod stops at
// the newline. If ffprobe prints nothing, the string is "0" and the result 0.0, which fails the
// caller's comparison instead of making stod throw.
double probed_seconds(const fs::path& path) {
    return std::stod(
        command_output("ffprobe -v error -show_entries format=duration -of csv=p=0 " + quoted(path))
            .append("0"));
}

// ffmpeg's own EBU R128 meter.
double ffmpeg_loudness(const fs::path& path) {
    return base::testing_support::ffmpeg_ebur128_of(path).integrated_lufs;
}

struct Fixture : testing::FileEditorFixture {
    // Takes one export from start to end: the command asks for a path, the prompt is answered with
    // target, and the app runs until it has nothing left to do. After that the outcome can be read
    // from outcomes. The prompt exists only once the command has run, so it is answered after
    // update.
    void run_export(ExportChoice choice, const fs::path& target) {
        update([&](Editor& e, EditorContext& cx) {
            // The callback may run after update has returned, so it captures the fixture and not
            // the locals of this call.
            export_active(e, cx, std::move(choice), [this](const ExportOutcome& outcome, fw::App&) {
                outcomes.push_back(outcome);
            });
        });
        app.prompts().expect_save_path().choose(target);
        app.run_until_parked();
    }

    void open_file(const std::string& name, const std::string& synth) {
        // The input is sox's null file, read as 48 kHz stereo with 16 bits, so the sound comes
        // from the synth effect alone. "1 sine 300 gain -10" becomes "synth 1 sine 300 gain -10",
        // one second of a 300 Hz tone.
        open_made(name, "-n -r 48000 -c 2 -b 16", "synth " + synth);
    }

    // Opens what sox makes of `input` (its input options and input) and
    // `effects`.
    void open_made(const std::string& name, const std::string& input, const std::string& effects) {
        const fs::path path = file(name);
        // -D turns off sox's automatic dither. Without it, material far below the 16-bit step,
        // like the silence made with gain -200, would come out as faint noise. ASSERT macros
        // return from the function they stand in, so this helper has to stay void.
        ASSERT_EQ(
            std::system(
                ("sox -D " + input + " " + quoted(path) + " " + effects + " 2>/dev/null").c_str()),
            0);
        update([&](Editor& e, EditorContext& cx) { e.open_path(cx, path, OpenDocument::NO_TASK); });
        app.run_until_parked();
    }

    // Three tracks of different lengths: a voice, muted music and a track
    // whose name a file system would refuse, with two markers.
    void open_session() {
        session::Session session(48000);
        // Two voices like recorded speech and a quiet tone.
        const struct {
            const char* name;
            float pitch_hz;  // 0: a 440 Hz tone
            double seconds;
            bool muted;
        } tracks[] = {{"Voice 1", 140.0f, 2.0, false},
                      {"Music", 0.0f, 3.0, true},
                      {"Voice/Lead: take 2", 210.0f, 1.5, false}};
        for (std::size_t t = 0; t < std::size(tracks); ++t) {
            const fs::path media_path = file("media" + std::to_string(t) + ".wav");
            if (tracks[t].pitch_hz > 0.0f) {
                auto voice = dsp::synth_voice(tracks[t].seconds, tracks[t].pitch_hz,
                                              static_cast<std::uint32_t>(t + 1));
                ASSERT_TRUE(voice.has_value());
                ASSERT_TRUE(codec::export_file(*voice,
                                               codec::ExportFormat::wav(codec::PcmFormat::I24), {},
                                               {}, media_path)
                                .has_value());
            } else {
                ASSERT_EQ(std::system(("sox -n -r 48000 -c 1 -b 24 " + quoted(media_path) +
                                       " synth 3 sine 440 gain -24 2>/dev/null")
                                          .c_str()),
                          0);
            }
            // The session starts without tracks, so the track added here has index t. The clip and
            // the mute switch below rely on that index.
            session.add_track(tracks[t].name, session::TrackKind::Other);
            auto media = session::MediaRef::from_path(session.draw_id(), media_path, std::nullopt);
            ASSERT_TRUE(media.has_value());
            // The properties of the media are filled in by hand and must match the file written
            // above. The 1.5 second voice has 1.5 * 48000 = 72000 frames, which is also the length
            // of its clip, placed at frame 0.
            media->sample_rate = 48000;
            media->channels = 1;
            media->frames = static_cast<std::uint64_t>(tracks[t].seconds * 48000);
            session.media_mut().emplace_back(*media);
            session.add_clip(t, media->id, tracks[t].name, 0, media->frames);
            session::Track::make_mut(session.tracks_mut()[t]).strip.mute = tracks[t].muted;
        }
        // Positions and lengths are in frames at 48 kHz: "Intro" lasts 24000 frames or 0.5 s, and
        // "Outro" stands at 96000, which is 2 s, with no length. The marker list test expects
        // these times.
        session.markers = session::into_shared(std::vector<session::Marker>{
            {"Intro", 0, 24000, "first words"}, {"Outro", 96000, 0, ""}});
        // The session is moved into the document here, so from now on it is reached through
        // active().
        update([&](Editor& editor, EditorContext& cx) {
            editor.push_document(
                cx,
                OpenDocument(session::document::Document(std::move(session)), std::nullopt,
                             "Show.zsound", OpenDocument::standard_size_of()),
                OpenDocument::NO_TASK);
        });
        // The media loading job of the view fills the render state; here by hand.
        auto& render = *active().caches.render_state;
        const auto report =
            session::load_media(render.cache, *active().history.session()->media, std::nullopt,
                                session::DecodeLimits::STANDARD, codec::media_decoder());
        // A file that failed to load or was not found would leave its clip without samples, and
        // the loudness and length checks would then fail far from the cause.
        ASSERT_TRUE(report.failed.empty() && report.missing.empty());
    }

    // Gains one entry for each export that answers, in order. Tests check its size before they
    // index it, and an export that follows another in the same fixture is found at the next index.
    std::vector<ExportOutcome> outcomes;
};

TEST(ExportSession, EachFormatReadsBackAtTheLoudnessTarget) {
    const struct {
        const char* preset;
        const char* codec;
    } cases[] = {{"wav24", "pcm_s24le"},
                 {"flac16", "flac"},
                 {"mp3192", "mp3"},
                 {"opus160", "opus"},
                 {"aac256", "aac"}};
    // Checked before the loop, so that a missing library is named here and does not show up as a
    // failed "mp3192" export.
    ASSERT_TRUE(codec::lame::find_library().has_value()) << "the MP3 encoder library is missing";
    const session::LoudnessTarget target{-16.0, -1.0};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.preset);
        // Each format gets its own fixture and folder, so outcomes holds one entry and no file of
        // an earlier case can be taken for the new one.
        Fixture fx;
        fx.open_session();
        const auto preset = codec::find_preset(c.preset);
        ASSERT_TRUE(preset.has_value());
        ExportChoice choice;
        choice.format = preset->format;
        choice.loudness = target;
        choice.tags.title = "Episode 3";
        // The chosen name has no extension; the export adds that of the format, so "mix" becomes
        // "mix.wav" for "wav24".
        fx.run_export(choice, fx.file("mix"));
        const fs::path main = fx.file("mix." + std::string(preset->format.extension()));
        ASSERT_EQ(fx.outcomes.size(), 1u);
        ASSERT_TRUE(fx.outcomes[0].has_value()) << fx.outcomes[0].error();
        EXPECT_EQ(fx.outcomes[0]->paths, std::vector<fs::path>{main});
        EXPECT_EQ(fx.outcomes[0]->notice, "");
        EXPECT_TRUE(fx.logged("toast Exported: " + main.filename().string())) << fx.log->back();
        // Asks for the codec inside the file, which the extension alone would not prove. With
        // csv=p=0 ffprobe prints the bare value and a newline, hence the "\n" in the expected
        // text.
        EXPECT_EQ(
            command_output("ffprobe -v error -select_streams a:0 -show_entries stream=codec_name "
                           "-of csv=p=0 " +
                           quoted(main)),
            std::string(c.codec) + "\n");
        // The mix runs to the longest clip's end and one second beyond.
        EXPECT_NEAR(probed_seconds(main), 4.0, 0.06);
        // The loudness is measured twice, here by ffmpeg from the file and below by our own meter
        // from our own decoder's samples. An error shared by our encoder and decoder would still
        // show in ffmpeg's figure.
        EXPECT_NEAR(ffmpeg_loudness(main), target.lufs, 0.1);
        auto decoded = codec::decode_file(main, session::DecodeLimits::STANDARD);
        ASSERT_TRUE(decoded.has_value()) << decoded.error().fmt();
        EXPECT_EQ(decoded->title, "Episode 3");
        const auto measured = dsp::integrated_loudness(decoded->buffer);
        // The result is wrapped twice, so both layers must hold a value before the double
        // dereference below.
        ASSERT_TRUE(measured.has_value() && measured->has_value());
        EXPECT_NEAR(**measured, target.lufs, 0.1);
        // The label set while an export is busy must be gone once it has ended, or the document
        // would go on looking occupied.
        EXPECT_FALSE(fx.active().jobs.busy_label.has_value());
    }
}

TEST(ExportSession, StemsAndTheMarkerListBesideTheMix) {
    Fixture fx;
    fx.open_session();
    ExportChoice choice;
    choice.format = codec::ExportFormat::wav(codec::PcmFormat::I16);
    choice.loudness = session::LoudnessTarget{-14.0, -1.0};
    choice.stems = true;
    choice.marker_list = true;
    fx.run_export(choice, fx.file("Show.wav"));
    // The order counts, as the vectors are compared whole: the mix, the marker list, then the
    // stems in track order, numbered from 1. The slash and the colon of "Voice/Lead: take 2" each
    // become an underscore. The loop below starts at index 2, the first stem.
    const std::vector<fs::path> expected{fx.file("Show.wav"), fx.file("Show.txt"),
                                         fx.file("Show 1 Voice 1.wav"), fx.file("Show 2 Music.wav"),
                                         fx.file("Show 3 Voice_Lead_ take 2.wav")};
    ASSERT_EQ(fx.outcomes.size(), 1u);
    ASSERT_TRUE(fx.outcomes[0].has_value()) << fx.outcomes[0].error();
    EXPECT_EQ(fx.outcomes[0]->paths, expected);
    std::ifstream list(fx.file("Show.txt"));
    std::stringstream text;
    text << list.rdbuf();
    // Times are the frame positions divided by 48000: 24000 gives 0.500 s and 96000 gives 2.000 s.
    // A marker without a description keeps the tab before the empty field, so each row has six
    // columns.
    EXPECT_EQ(text.str(),
              "Name\tStart\tDuration\tTime Format\tType\tDescription\n"
              "Intro\t0:00:00.000\t0:00:00.500\tdecimal\tCue\tfirst words\n"
              "Outro\t0:00:02.000\t0:00:00.000\tdecimal\tCue\t\n");
    EXPECT_NEAR(ffmpeg_loudness(fx.file("Show.wav")), -14.0, 0.1);
    // Every stem runs to the session's end, one second short of the mix;
    // the muted track sounds in its own stem, and no stem is matched.
    for (std::size_t i = 2; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].filename().string());
        auto decoded = codec::decode_file(expected[i], session::DecodeLimits::STANDARD);
        ASSERT_TRUE(decoded.has_value()) << decoded.error().fmt();
        // The session ends with its longest clip at 3 * 48000 = 144000 frames. "Voice 1" has 96000
        // and the last track 72000, so their stems are filled up with silence to the same length.
        EXPECT_EQ(decoded->buffer.frames(), 3u * 48000);
        EXPECT_NEAR(probed_seconds(expected[i]), 3.0, 0.001);
        const auto loudness = dsp::integrated_loudness(decoded->buffer);
        ASSERT_TRUE(loudness.has_value() && loudness->has_value());
        // The target for the mix is -14 LUFS. A stem matched to it would read close to -14, so a
        // figure below -17 shows that the target was not applied.
        EXPECT_LT(**loudness, -17.0);
    }
    // No title was chosen, and the stem does not take its track's name as one: ffprobe finds no
    // title and prints the newline alone.
    EXPECT_EQ(command_output("ffprobe -v error -show_entries format_tags=title -of csv=p=0 " +
                             quoted(expected[2])),
              "\n");
}

// Reads in binary mode, so that no byte is translated on the way. A file that cannot be opened
// gives an empty string, so two missing files would compare as equal; a comparison needs a check
// that there is something to compare.
std::string bytes_of(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The frames of a whole mix, window by window, as a mix rendered while it
// is written gives them: a mix is processed audio, which keeps its dither
// even where its samples happen to be exact.
class MixWindows final : public audio::FrameSource {
public:
    explicit MixWindows(const audio::AudioBuffer& mix) : frames_(mix) {}
    std::uint32_t sample_rate() const override { return frames_.sample_rate(); }
    std::size_t channel_count() const override { return frames_.channel_count(); }
    std::uint64_t frames() const override { return frames_.frames(); }
    // Hands on the window's own result unchanged, so the exporter gets the samples of the mix as
    // they are and this class adds no processing.
    std::span<const std::span<const float>> at(std::uint64_t first, std::uint64_t count) override {
        return frames_.at(first, count);
    }

private:
    audio::FrameWindow frames_;
};

// Without a loudness target the mix and the stems are written as they are
// rendered; the files are the bytes of the whole mix written at once.
TEST(ExportSession, MixAndStemsWrittenAsRenderedAreTheBytesOfTheWholeMix) {
    const codec::ExportFormat formats[] = {codec::ExportFormat::flac(16),
                                           codec::ExportFormat::flac(24),
                                           codec::ExportFormat::wav(codec::PcmFormat::I24),
                                           codec::ExportFormat::aiff(codec::PcmFormat::I16)};
    for (const auto& format : formats) {
        SCOPED_TRACE(format.extension());
        Fixture fx;
        fx.open_session();
        // The loudness target stays unset. With one, the export would change the level of the mix
        // and its bytes could not equal those of the plain mixdown below.
        ExportChoice choice;
        choice.format = format;
        choice.stems = true;
        const fs::path main = fx.file("Show." + std::string(format.extension()));
        fx.run_export(choice, main);
        ASSERT_EQ(fx.outcomes.size(), 1u);
        ASSERT_TRUE(fx.outcomes[0].has_value()) << fx.outcomes[0].error();
        // The mix and three stems. There is no marker list here, so the stem of track t is found
        // at index t + 1.
        ASSERT_EQ(fx.outcomes[0]->paths.size(), 4u);

        // Taken as a copy, from which the one-track sessions of the stems are made below while the
        // open document stays as it is.
        const session::Session session = *fx.active().history.session();
        session::MediaCache cache = fx.active().caches.render_state->cache;
        codec::ExportRequest request;
        request.format = format;
        // The mix carries the session's markers in the file, so the reference must have them too
        // or the bytes would differ.
        for (const auto& marker : *session.markers) {
            request.markers.push_back(*marker);
        }
        // Renders a session in one go, exports the finished mix and returns the bytes of the file.
        // It captures request by reference, so clearing the markers later affects the calls after
        // that. The reference file is written anew each time, which is why its bytes are read
        // before returning.
        const auto whole = [&](const session::Session& mixed,
                               const engine::render::MixdownOptions& options) {
            auto mix = engine::render::mixdown(mixed, cache, options, [](float) { return true; });
            EXPECT_TRUE(mix.has_value());
            const fs::path reference = fx.file("reference." + std::string(format.extension()));
            MixWindows frames(*mix);
            EXPECT_TRUE(codec::export_document(frames, request, reference).has_value());
            return bytes_of(reference);
        };
        // Compared with == inside EXPECT_TRUE, as EXPECT_EQ would print both files in full when
        // they differ.
        EXPECT_TRUE(bytes_of(main) == whole(session, engine::render::session_mix_options()));
        // Stems are written without markers, so the reference for them must be too. This has to
        // come after the mix has been compared.
        request.markers.clear();
        for (std::size_t t = 0; t < session.tracks->size(); ++t) {
            SCOPED_TRACE(t);
            session::Session alone = session;
            auto track = *(*session.tracks)[t];
            // A stem sounds even when its track is muted in the session. Without this line the
            // reference for "Music" would be silent and differ from its stem.
            track.strip.mute = false;
            alone.tracks = session::into_shared(std::vector<session::Track>{track});
            const std::string stem = bytes_of(fx.outcomes[0]->paths[t + 1]);
            // Rules out a missing or nearly empty stem, which could otherwise equal a reference
            // that went wrong in the same way.
            EXPECT_GT(stem.size(), 48000u);
            // The range covers frames 0 to 144000 with no tail, so a stem stops at the session's
            // end, while the mix runs on for another second.
            EXPECT_TRUE(stem == whole(alone, {.range = session::Span{0, 3 * 48000},
                                              .rate = std::nullopt,
                                              .tail_seconds = 0.0}));
        }
    }
}

TEST(ExportFile, AFileToFlacKeepsItsTagsAndMeetsTheTarget) {
    Fixture fx;
    fx.open_file("voice.wav", "2 pinknoise gain -20");
    ExportChoice choice;
    choice.format = codec::ExportFormat::flac(24);
    choice.loudness = session::LoudnessTarget{-16.0, -1.0};
    choice.tags.title = "Pilot";
    fx.run_export(choice, fx.file("out.flac"));
    EXPECT_TRUE(fx.logged("toast Exported: out.flac")) << fx.log->back();
    // The flac tool decodes the whole file in test mode and checks it against the checksum stored
    // in it, so exit status 0 means that the stream is intact.
    EXPECT_EQ(std::system(("flac -s -t " + quoted(fx.file("out.flac"))).c_str()), 0);
    EXPECT_EQ(command_output("ffprobe -v error -show_entries format_tags=title -of csv=p=0 " +
                             quoted(fx.file("out.flac"))),
              "Pilot\n");
    EXPECT_NEAR(ffmpeg_loudness(fx.file("out.flac")), -16.0, 0.1);
}

// A loud tone cannot reach -5 LUFS under a -9 dBTP ceiling: the export says
// how loud the file is, and ffmpeg's meter agrees; the lossy file's figure
// is its own, as decoded.
TEST(ExportFile, ALoudFileTheCeilingHoldsShortIsToldHowLoudItIs) {
    const struct {
        const char* preset;
        const char* name;
    } cases[] = {{"wav24", "loud.wav"}, {"mp3192", "loud.mp3"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.preset);
        Fixture fx;
        // A 997 Hz sine in both channels reads about as many LUFS as its peak has dBFS. Under a
        // ceiling of -9 dBTP it therefore stays near -9 LUFS, some 4 LU short of the target of -5.
        fx.open_file("tone.wav", "3 sine 997 gain -1");
        const auto preset = codec::find_preset(c.preset);
        ASSERT_TRUE(preset.has_value());
        ExportChoice choice;
        choice.format = preset->format;
        choice.loudness = session::LoudnessTarget{-5.0, -9.0};
        fx.run_export(choice, fx.file(c.name));
        ASSERT_EQ(fx.outcomes.size(), 1u);
        ASSERT_TRUE(fx.outcomes[0].has_value()) << fx.outcomes[0].error();
        const std::string& notice = fx.outcomes[0]->notice;
        ASSERT_TRUE(notice.starts_with("Reached -")) << notice;
        ASSERT_TRUE(notice.ends_with(" LUFS: the -9.0 dBTP ceiling allows no louder")) << notice;
        // Skips the eight characters of "Reached ", so that stod starts at the minus sign; it
        // stops by itself at the space before "LUFS".
        const double told = std::stod(notice.substr(std::string_view("Reached ").size()));
        const double measured = ffmpeg_loudness(fx.file(c.name));
        // Confirms that the target was missed by more than half a unit, so a notice was due.
        EXPECT_LT(measured, -5.5);
        // ffmpeg prints tenths, so up to 0.05 of this tolerance is rounding alone.
        EXPECT_NEAR(told, measured, 0.15);
        EXPECT_TRUE(fx.logged("toast Exported: " + std::string(c.name) + ". " + notice))
            << fx.log->back();
    }
}

// Material that makes the true-peak limiter work hard, as sox makes it:
// plucked chords struck twice a second over a square wave (whose edges
// overshoot between samples), noise shaped into syllables like speech, and
// pink noise in stereo and in 5.1 (which opens as its front pair). ffmpeg's
// meter, reading the exported
// file, finds the peaks under the ceiling by a margin (it prints tenths:
// -1.1 is at least 0.05 under -1), at both common rates; where the ceiling
// lets the target be reached, the file is within 0.1 LU of it.
TEST(ExportFile, TheTruePeakCeilingHoldsByFfmpegsMeter) {
    // In "music", synth fills four channels with three plucked notes and a square wave. remix then
    // gives the left side the first two notes and the right side the last two, both with the
    // square wave. Half a second, repeated five more times, makes 3 s.
    const struct {
        const char* name;
        const char* input;  // after the rate
        const char* effects;
        double lufs;
    } cases[] = {
        {"music", "-c 4 -n -b 24",
         "synth 0.5 pluck 220 pluck 277.18 pluck 329.63 square 1760 remix 1,2,4 2,3,4 repeat 5 "
         "norm -3",
         -4.0},
        {"speech", "-c 1 -n -b 24",
         "synth 3 pinknoise synth 3 sine amod 3.5 0 0 70 bandpass 800 1.5q norm -6", -10.0},
        {"pink noise", "-c 2 -n -b 24", "synth 3 pinknoise pinknoise gain -6", -9.0},
        {"5.1 pink noise", "-c 6 -n -b 24", "synth 3 pinknoise gain -6", -8.0},
    };
    constexpr double CEILING = -1.0;
    for (const int rate : {44100, 48000}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(fmt::format("{} at {} Hz", c.name, rate));
            Fixture fx;
            // The rate comes first, so the options read "-r 44100 -c 4 -n -b 24". What stands
            // before -n describes the null input, and -b 24 after it sets the sample size of the
            // file that is written.
            fx.open_made("in.wav", fmt::format("-r {} {}", rate, c.input), c.effects);
            ExportChoice choice;
            choice.format = codec::ExportFormat::wav(codec::PcmFormat::I24);
            choice.loudness = session::LoudnessTarget{c.lufs, CEILING};
            fx.run_export(choice, fx.file("out.wav"));
            ASSERT_EQ(fx.outcomes.size(), 1u);
            ASSERT_TRUE(fx.outcomes[0].has_value()) << fx.outcomes[0].error();
            const auto read = base::testing_support::ffmpeg_ebur128_of(fx.file("out.wav"));
            EXPECT_LE(read.true_peak_dbtp, CEILING - 0.1);
            // An empty notice means that the export claims to have reached the target, so that
            // claim is checked. With a notice the file is quieter than asked, and just the ceiling
            // is tested.
            if (fx.outcomes[0]->notice.empty()) {
                EXPECT_NEAR(read.integrated_lufs, c.lufs, 0.1);
            }
        }
    }
}

TEST(ExportFile, ThePromptSuggestsTheNameAndTheChosenNameGetsTheExtension) {
    Fixture fx;
    // The name has two dots on purpose: the suggestion keeps what comes before the first one, so a
    // FLAC export offers "Interview.flac" and not "Interview.final.flac".
    fx.open_file("Interview.final.wav", "1 sine 300 gain -10");
    // An extension that fits the format is kept as typed, even in capitals; that of another format
    // is replaced, and a missing one is added. The leading dot of ".hidden" starts a name and not
    // an extension, so the name is kept whole and ".flac" is added.
    const struct {
        codec::ExportFormat format;
        const char* chosen;
        const char* written;
    } cases[] = {{codec::ExportFormat::wav(codec::PcmFormat::I16), "Song.WAV", "Song.WAV"},
                 {codec::ExportFormat::flac(16), "Song.mp3", "Song.flac"},
                 {codec::ExportFormat::opus(96), "talk", "talk.opus"},
                 {codec::ExportFormat::flac(16), ".hidden", ".hidden.flac"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen);
        ExportChoice choice;
        choice.format = c.format;
        fx.update([&](Editor& e, EditorContext& cx) { export_active(e, cx, choice); });
        auto& prompt = fx.app.prompts().expect_save_path();
        // For a document opened from a file the prompt starts in that file's folder, here the
        // scratch folder.
        EXPECT_EQ(prompt.request().folder, fx.scratch.path());
        EXPECT_EQ(prompt.request().suggested_name,
                  "Interview." + std::string(c.format.extension()));
        prompt.choose(fx.file(c.chosen));
        fx.app.run_until_parked();
        EXPECT_TRUE(fs::is_regular_file(fx.file(c.written)));
    }
    // The files must exist under their completed names alone, with nothing left under the names as
    // they were chosen.
    EXPECT_FALSE(fs::exists(fx.file("Song.mp3")));
    EXPECT_FALSE(fs::exists(fx.file("talk")));
}

TEST(ExportFile, AnUnsavedDocumentIsSuggestedInTheDocumentsFolder) {
    Fixture fx;
    // Points the lookup of the user's folders at a configuration inside the scratch folder, so the
    // result does not depend on who runs the test. It must be in place before the export asks for
    // a path.
    fx.environment.set("XDG_CONFIG_HOME", fx.file("config"));
    fs::create_directories(fx.file("config"));
    fs::create_directories(fx.file("docs"));
    std::ofstream(fx.file("config") / "user-dirs.dirs")
        << "XDG_DOCUMENTS_DIR=\"" << fx.file("docs").string() << "\"\n";
    // The document has neither a path nor a name, so the folder falls back to the documents folder
    // and the name to "Untitled". A default ExportChoice writes WAV, which gives "Untitled.wav".
    fx.update([](Editor& e, EditorContext& cx) {
        e.push_document(cx,
                        OpenDocument(session::document::Document(session::Session(48000)),
                                     std::nullopt, "", OpenDocument::standard_size_of()),
                        OpenDocument::NO_TASK);
        export_active(e, cx, ExportChoice{});
    });
    auto& prompt = fx.app.prompts().expect_save_path();
    EXPECT_EQ(prompt.request().folder, fx.file("docs"));
    EXPECT_EQ(prompt.request().suggested_name, "Untitled.wav");
    // The request is what is tested here, so the prompt is cancelled and the export is left to
    // finish before the fixture goes.
    prompt.cancel();
    fx.app.run_until_parked();
}

TEST(ExportFile, FailuresAreToldAndNeverReplaceAFifo) {
    Fixture fx;
    fx.open_file("voice.wav", "1 sine 300 gain -10");
    const fs::path fifo = fx.file("pipe.wav");
    // The default format is WAV, so the name "pipe.wav" is kept and the export really aims at the
    // FIFO.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    fx.run_export(ExportChoice{}, fifo);
    ASSERT_EQ(fx.outcomes.size(), 1u);
    EXPECT_FALSE(fx.outcomes[0].has_value());
    // Writing a new file and moving it over the target would leave a regular file here.
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_NE(fx.log->back().find("sticky toast Export failed: "), std::string::npos)
        << fx.log->back();
    EXPECT_FALSE(fx.active().jobs.busy_label.has_value());

    // Silence cannot be brought to a loudness target: a failure, not a success.
    fx.open_file("silence.wav", "1 sine 300 gain -200");
    ExportChoice loud;
    loud.loudness = session::LoudnessTarget{-16.0, -1.0};
    fx.run_export(loud, fx.file("silence-out.wav"));
    // The same fixture is used again, so the failed export to the FIFO is at index 0 and this one
    // at index 1.
    ASSERT_EQ(fx.outcomes.size(), 2u);
    EXPECT_FALSE(fx.outcomes[1].has_value());
    EXPECT_FALSE(fs::exists(fx.file("silence-out.wav")));
}

TEST(ExportFile, ACancelledPromptWritesAndAnswersNothing) {
    Fixture fx;
    fx.open_file("voice.wav", "1 sine 300 gain -10");
    bool answered = false;
    // Calls the command directly, as run_export would choose a path. The flag is captured by
    // reference and has to outlive the app's run below.
    fx.update([&](Editor& e, EditorContext& cx) {
        export_active(e, cx, ExportChoice{},
                      [&](const ExportOutcome&, fw::App&) { answered = true; });
    });
    fx.app.prompts().expect_save_path().cancel();
    fx.app.run_until_parked();
    EXPECT_FALSE(answered);
    EXPECT_FALSE(fx.active().jobs.busy_label.has_value());
}

TEST(ExportNames, TrackNamesAndLoudnessCodes) {
    // Characters that file systems refuse become one underscore each, and so does a dot, while
    // spaces and letters such as "Ü" stay. In "a\b*c?.wav" the question mark and the dot stand
    // side by side, which gives the double underscore.
    EXPECT_EQ(cleaned_track_name("Voice/Lead: take 2"), "Voice_Lead_ take 2");
    EXPECT_EQ(cleaned_track_name("Ünter-Straße 5"), "Ünter-Straße 5");
    EXPECT_EQ(cleaned_track_name("a\\b*c?.wav"), "a_b_c__wav");
    // Codes 0 to 4 stand for the offered targets and must survive the way there and back. Code 5
    // is the first without a target.
    for (std::uint8_t code = 0; code < 5; ++code) {
        EXPECT_EQ(code_of_loudness(loudness_of_code(code)), code);
    }
    EXPECT_EQ(loudness_of_code(1), (session::LoudnessTarget{-16.0, -1.0}));
    EXPECT_EQ(loudness_of_code(5), std::nullopt);
    EXPECT_EQ(loudness_of_code(NO_LOUDNESS_TARGET), std::nullopt);
    // A code stands for loudness and ceiling together: -16 with a ceiling of -1 is code 1, but
    // with -2 there is no code for it.
    EXPECT_EQ(code_of_loudness(session::LoudnessTarget{-16.0, -2.0}), NO_LOUDNESS_TARGET);
    EXPECT_EQ(code_of_loudness(std::nullopt), NO_LOUDNESS_TARGET);
}

}  // namespace
}  // namespace sound_app::editor::commands
