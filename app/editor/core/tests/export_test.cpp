// Export of a file and of a session with its stems, checked by other
// programs.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/editor/core/tests/file_fixture.hpp"
#include "sound/codecs/decode/open_audio_file.hpp"
#include "sound/document/media_loading.hpp"

namespace sound_app::editor {
namespace {

namespace fs = std::filesystem;

// Runs the command through the shell and returns what it wrote to standard output. Error output is
// included only if the command redirects it, the exit status is dropped, and a pipe that cannot be
// opened gives an empty string.
std::string output_of(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        // One read takes at most 255 characters, so a longer line arrives in pieces that are
        // joined again by appending.
        while (fgets(buffer, sizeof buffer, pipe) != nullptr) {
            out += buffer;
        }
        pclose(pipe);
    }
    return out;
}

struct Fixture : testing::FileEditorFixture {
    Fixture() {
        wav = file("voice.wav");
        // Makes two seconds of stereo pink noise at 48 kHz. EXPECT is used because ASSERT returns
        // from the function, which a constructor does not allow.
        EXPECT_EQ(std::system(("sox -n -r 48000 -c 2 -b 16 '" + wav.string() +
                               "' synth 2 pinknoise gain -20 2>/dev/null")
                                  .c_str()),
                  0);
        update([&](Editor& e, EditorContext& cx) { e.open_path(cx, wav, OpenDocument::NO_TASK); });
        app.run_until_parked();
    }
    // The export first asks for a target path, so the prompt has to be answered before running the
    // app can finish the job.
    void export_to(Editor::ExportChoice choice, const fs::path& target) {
        update([&](Editor& e, EditorContext& cx) { e.export_document(cx, std::move(choice)); });
        app.prompts().expect_save_path().choose(target);
        app.run_until_parked();
    }
    fs::path wav;
};

TEST(Export, AFileToFlacWithTagsAndALoudnessTarget) {
    Fixture fx;
    Editor::ExportChoice choice;
    choice.format = codec::ExportFormat::flac(24);
    choice.loudness = session::LoudnessTarget{-16.0, -1.0};
    choice.tags.title = "Pilot";
    fx.export_to(choice, fx.file("out.flac"));
    EXPECT_TRUE(fx.logged("toast Exported: out.flac")) << fx.log->back();
    // A label left behind would show the document as still busy after the export has ended.
    EXPECT_FALSE(fx.active().jobs.busy_label.has_value());
    // Decodes the whole file in test mode, so damaged audio data fails here even if the header is
    // good.
    EXPECT_EQ(std::system(("flac -s -t '" + fx.file("out.flac").string() + "'").c_str()), 0);
    EXPECT_EQ(output_of("ffprobe -v error -show_entries format_tags=title -of csv=p=0 '" +
                        fx.file("out.flac").string() + "'"),
              "Pilot\n");
    // ffmpeg's own loudness meter finds the target.
    const std::string measured =
        output_of("ffmpeg -hide_banner -nostats -i '" + fx.file("out.flac").string() +
                  "' -af ebur128 -f null - 2>&1 | grep -E '^ +I:' | tail -1");
    // The meter prints one decimal, so the result has to lie within about 0.05 of -16 to match.
    EXPECT_NE(measured.find("-16.0 LUFS"), std::string::npos) << measured;
}

TEST(Export, ASessionMixesDownWithOneStemPerTrack) {
    Fixture fx;
    // Turns the opened file into a session; the steps below work on that session as the active
    // document.
    fx.update([](Editor& e, EditorContext& cx) { e.open_as_session(cx); });
    fx.app.run_until_parked();
    // The media loading job of the view fills the render state; here by hand.
    {
        auto& render = *fx.active().caches.render_state;
        const auto& media = *fx.active().history.session()->media;
        const auto report =
            session::load_media(render.cache, media, std::nullopt, session::DecodeLimits::STANDARD,
                                codec::media_decoder());
        ASSERT_TRUE(report.failed.empty() && report.missing.empty());
    }
    Editor::ExportChoice choice;
    choice.format = codec::ExportFormat::wav(codec::PcmFormat::I16);
    choice.stems = true;
    fx.export_to(choice, fx.file("Show.wav"));
    EXPECT_TRUE(fx.logged("toast Exported: Show.wav")) << fx.log->back();
    // The mix gets the chosen name, and each stem adds the track's number and name to it, as in
    // "Show 1 Voice.wav".
    for (const char* name : {"Show.wav", "Show 1 Voice.wav", "Show 2 Voice 2.wav"}) {
        SCOPED_TRACE(name);
        const fs::path path = fx.file(name);
        ASSERT_TRUE(fs::is_regular_file(path));
        // The added "0" keeps std::stod from throwing when soxi prints nothing: the length then
        // reads as 0 and the check below fails. In normal output it lands after the line break,
        // where parsing has already stopped.
        const double seconds = std::stod(output_of("soxi -D '" + path.string() + "'").append("0"));
        // The source lasts two seconds, so neither the mix nor a stem, even the empty track's, may
        // be shorter.
        EXPECT_GE(seconds, 2.0);
    }
    // The voice stem holds the sound; the empty track's is silent.
    EXPECT_NE(output_of("sox '" + fx.file("Show 1 Voice.wav").string() +
                        "' -n stat 2>&1 | grep 'Maximum amplitude'"),
              output_of("sox '" + fx.file("Show 2 Voice 2.wav").string() +
                        "' -n stat 2>&1 | grep 'Maximum amplitude'"));
}

}  // namespace
}  // namespace sound_app::editor
