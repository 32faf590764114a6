// A batch over files made by ffmpeg, some of them damaged and one a FIFO,
// its outputs read back by ffprobe and measured by ffmpeg.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>
#include <map>
#include <set>

#include "app/editor/commands/batch.hpp"
#include "app/editor/core/tests/fake_services.hpp"
#include "base/testing/tool_output/tool_output.hpp"
#include "base/tests/scratch_folder.hpp"

namespace sound_app::editor::commands {
namespace {

using base::testing_support::b3sum_of;
using base::testing_support::command_output;
using base::testing_support::ScratchFolder;
using namespace std::chrono_literals;

// Wraps a path for the shell, so spaces are fine; the path itself must hold no single quote.
std::string quoted(const std::filesystem::path& path) {
    return "'" + path.string() + "'";
}

// Two seconds of a tone over a little noise.
void make_tone(const std::filesystem::path& path, int frequency) {
    // ffmpeg picks the output format from the path's extension, so one helper makes both the WAV
    // and the FLAC inputs.
    command_output("ffmpeg -nostdin -loglevel error -y -f lavfi -i 'sine=frequency=" +
                   std::to_string(frequency) +
                   ":duration=2:sample_rate=48000' -f lavfi -i "
                   "'anoisesrc=duration=2:amplitude=0.01:sample_rate=48000' -filter_complex "
                   "amix=inputs=2 " +
                   quoted(path));
}

// The time is kept beside the hash because rewriting a file with the same bytes would leave the
// hash alone unchanged.
struct Fingerprint {
    std::string hash;
    std::filesystem::file_time_type time;
    bool operator==(const Fingerprint&) const = default;
};

std::map<std::filesystem::path, Fingerprint> fingerprints(
    const std::vector<std::filesystem::path>& paths) {
    std::map<std::filesystem::path, Fingerprint> prints;
    for (const auto& path : paths) {
        // Hashing a FIFO would wait for a writer, so only regular files are taken. The test checks
        // the FIFO by itself, and an input that vanished shows up as a missing entry.
        if (std::filesystem::is_regular_file(path)) {
            prints[path] = {b3sum_of(path), std::filesystem::last_write_time(path)};
        }
    }
    return prints;
}

// Measured by ffmpeg, so the batch's loudness is not judged by the program's own meter.
double integrated_loudness(const std::filesystem::path& path) {
    return base::testing_support::ffmpeg_ebur128_of(path).integrated_lufs;
}

TEST(BatchFiles, TwentyInputsWithFourBadGiveSixteenNewFilesAndTouchNoInput) {
    ScratchFolder inputs;
    ScratchFolder outputs;
    std::filesystem::create_directories(inputs / "a");
    std::filesystem::create_directories(inputs / "b");
    // Two inputs share the stem "take" in different folders, so both aim at the same output name.
    // With the 14 tones that makes 16 good files, and the four bad ones bring the total to 20.
    std::vector<std::filesystem::path> paths{inputs / "a" / "take.wav", inputs / "b" / "take.flac"};
    for (int i = 0; i < 14; ++i) {
        paths.push_back(inputs / ("tone" + std::to_string(i) + (i % 2 == 0 ? ".wav" : ".flac")));
    }
    for (std::size_t i = 0; i < paths.size(); ++i) {
        // Frequencies run from 220 to 820 Hz in steps of 40, so each input has its own tone.
        make_tone(paths[i], 220 + 40 * static_cast<int>(i));
    }
    // A cut header, an empty file, bytes that are no sound, and a FIFO
    // that no writer ever opens: reading it would wait for ever.
    {
        std::ifstream whole(paths[0], std::ios::binary);
        // 40 bytes end inside the header, as even the plainest PCM WAV file needs 44 before its
        // first sample.
        std::string head(40, '\0');
        whole.read(head.data(), 40);
        std::ofstream(inputs / "broken.wav", std::ios::binary) << head;
    }
    std::ofstream(inputs / "empty.flac").close();
    std::ofstream(inputs / "garbage.mp3", std::ios::binary) << std::string(4096, '\x5a');
    ASSERT_EQ(::mkfifo((inputs / "pipe.wav").c_str(), 0600), 0);
    // The bad files end up at places 3, 8, 12 and 19, so good files follow the first three and
    // show that the batch goes on after a failure. The two takes stay in front, which the checks
    // on the first two outputs rely on.
    paths.insert(paths.begin() + 3, inputs / "broken.wav");
    paths.insert(paths.begin() + 8, inputs / "empty.flac");
    paths.insert(paths.begin() + 12, inputs / "pipe.wav");
    paths.push_back(inputs / "garbage.mp3");
    ASSERT_EQ(paths.size(), 20u);
    // Occupies the first name the takes would get, so they must move on to "2" and "3" and leave
    // this file's text alone.
    std::ofstream(outputs / "take_final.wav") << "keep";
    const auto before = fingerprints(paths);

    BatchJob job;
    job.inputs = paths;
    job.chain = {effects::normalized({dsp::EffectKind::Amplify, {}, true}),
                 effects::normalized({dsp::EffectKind::NoiseReduction, {}, true}),
                 effects::normalized({dsp::EffectKind::Reverse, {}, false})};
    job.loudness = session::LoudnessTarget{-16.0, -1.0};
    job.name_template = "_final";
    job.output_folder = outputs.path();
    // Runs on another thread so that a batch stuck on the FIFO is reported after 300 seconds.
    auto running = std::async(std::launch::async, [&] { return run_batch_files(job); });
    ASSERT_EQ(running.wait_for(300s), std::future_status::ready) << "the batch did not end";
    const BatchReport report = running.get();

    // The inputs are as they were; the FIFO is still one.
    EXPECT_EQ(fingerprints(paths), before);
    EXPECT_TRUE(std::filesystem::is_fifo(inputs / "pipe.wav"));

    std::set<std::string> failed;
    for (const BatchOutcome& outcome : report.outcomes) {
        if (!outcome.result) {
            // A failure must say why, as the summary shows this text.
            EXPECT_FALSE(outcome.result.error().empty()) << outcome.stem;
            failed.insert(outcome.stem);
        }
    }
    EXPECT_EQ(failed, (std::set<std::string>{"broken", "empty", "garbage", "pipe"}));
    const auto written = report.written();
    ASSERT_EQ(written.size(), 16u);
    // Outputs are listed in the order of the inputs, so the first two belong to the takes.
    EXPECT_EQ(written[0], outputs / "take_final 2.wav");
    EXPECT_EQ(written[1], outputs / "take_final 3.wav");
    std::ifstream kept(outputs / "take_final.wav");
    std::string text;
    kept >> text;
    EXPECT_EQ(text, "keep");
    // 16 outputs and the file that was there before: nothing else, such as a temporary file, may
    // remain.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(outputs.path()), {}), 17);

    for (const auto& path : written) {
        const std::string probe = command_output(
            "ffprobe -v error -show_entries stream=codec_name,sample_rate:format=duration "
            "-of default=nw=1 " +
            quoted(path));
        // The job sets no format, so this pins the default, 24-bit PCM at the inputs' 48000 Hz,
        // for FLAC inputs as well.
        EXPECT_NE(probe.find("codec_name=pcm_s24le"), std::string::npos) << path << probe;
        EXPECT_NE(probe.find("sample_rate=48000"), std::string::npos) << path << probe;
        const std::size_t at = probe.find("duration=");
        ASSERT_NE(at, std::string::npos) << probe;
        // "duration=" has nine characters; std::stod reads the number behind it and stops at the
        // line's end.
        EXPECT_NEAR(std::stod(probe.substr(at + 9)), 2.0, 0.01) << path;
    }
    // The first and the last output are measured.
    EXPECT_NEAR(integrated_loudness(written[0]), -16.0, 0.3);
    EXPECT_NEAR(integrated_loudness(written[15]), -16.0, 0.3);

    editor::testing::EditorFixture editor;
    editor.update([&](Editor& e, EditorContext& cx) { finish_batch(e, cx, report); });
    // The whole batch gives one toast, with a line of its own for each failed file.
    ASSERT_EQ(editor.log->size(), 1u);
    const std::string& summary = editor.log->front();
    EXPECT_TRUE(summary.starts_with("sticky toast 16 files processed; 4 could not be read.\n"))
        << summary;
    for (const BatchOutcome& outcome : report.outcomes) {
        if (!outcome.result) {
            EXPECT_NE(summary.find("\n" + outcome.stem + ": " + outcome.result.error()),
                      std::string::npos)
                << summary;
        }
    }
}

// A tone cannot reach -5 LUFS under a -9 dBTP ceiling: the file is written
// as loud as the ceiling allows, and the summary says how loud, as ffmpeg's
// meter reads it.
TEST(BatchFiles, AFileTheCeilingHoldsShortIsToldHowLoudItIs) {
    ScratchFolder inputs;
    ScratchFolder outputs;
    make_tone(inputs / "loud.wav", 440);
    BatchJob job;
    job.inputs = {inputs / "loud.wav"};
    // The two numbers are the loudness wanted and the true peak ceiling. They are chosen to
    // conflict, so that the ceiling decides.
    job.loudness = session::LoudnessTarget{-5.0, -9.0};
    job.name_template = "_final";
    job.output_folder = outputs.path();
    const BatchReport report = run_batch_files(job);
    ASSERT_EQ(report.outcomes.size(), 1u);
    const BatchOutcome& outcome = report.outcomes[0];
    ASSERT_TRUE(outcome.result.has_value()) << outcome.result.error();
    ASSERT_TRUE(outcome.short_of_target.has_value());
    const std::string& notice = *outcome.short_of_target;
    ASSERT_TRUE(notice.starts_with("Reached -")) << notice;
    ASSERT_TRUE(notice.ends_with(" LUFS: the -9.0 dBTP ceiling allows no louder")) << notice;
    // Parsing starts after "Reached " and stops at " LUFS", leaving the number the user is told.
    const double told = std::stod(notice.substr(std::string_view("Reached ").size()));
    const double measured = integrated_loudness(*outcome.result);
    // Makes sure the file really is well short of -5, or the notice would have no reason to
    // appear.
    EXPECT_LT(measured, -5.5);
    EXPECT_NEAR(told, measured, 0.15);

    editor::testing::EditorFixture editor;
    editor.update([&](Editor& e, EditorContext& cx) { finish_batch(e, cx, report); });
    ASSERT_EQ(editor.log->size(), 1u);
    // The file counts as processed and is also listed as quiet: staying under the target is no
    // failure.
    EXPECT_EQ(
        editor.log->front(),
        "sticky toast 1 files processed.\n1 stay under the loudness target:\nloud: " + notice);
}

// A write that fails after its name was reserved leaves no empty file
// under that name: the reserved files come without write permission (a
// umask that takes it), so the writer refuses each.
TEST(BatchFiles, AWriteThatFailsAfterItsNameWasReservedLeavesNoFileBehind) {
    ScratchFolder inputs;
    ScratchFolder outputs;
    // Made before the umask changes, so the input itself stays readable and writable.
    make_tone(inputs / "take.wav", 440);
    BatchJob job;
    job.inputs = {inputs / "take.wav"};
    job.name_template = "_final";
    job.output_folder = outputs.path();
    // Takes the owner's write bit and all rights of group and others: a file asked for with 0666
    // comes out as 0400. Root is not held back by these bits, so the test counts on an ordinary
    // user.
    const mode_t before = ::umask(0277);
    const BatchReport report = run_batch_files(job);
    ::umask(before);
    // The umask belongs to the whole process and is back in place by now, so a failing assertion
    // cannot leave it changed for later tests.
    ASSERT_EQ(report.outcomes.size(), 1u);
    EXPECT_FALSE(report.outcomes[0].result.has_value());
    std::vector<std::filesystem::path> left;
    // Lists every entry, so a leftover under some other name would fail the test as well.
    for (const auto& entry : std::filesystem::directory_iterator(outputs.path())) {
        left.push_back(entry.path());
    }
    EXPECT_TRUE(left.empty()) << ::testing::PrintToString(left);
}

// WAV to FLAC 16 bits, loudness kept as is, no effects: the FLAC holds the
// WAV's samples bit for bit, as `flac -d` and `cmp` see them.
TEST(BatchFiles, AConversionWithoutEffectsIsLossless) {
    ScratchFolder inputs;
    ScratchFolder outputs;
    const auto source = inputs / "take.wav";
    // Two seconds of noise at half level and one of silence, so losing the quiet end would show up
    // too.
    command_output("sox -n -r 44100 -c 2 -b 16 " + quoted(source) +
                   " synth 2 pinknoise vol 0.5 pad 0 1");
    BatchJob job;
    job.inputs = {source};
    // 16 bits match the source, so no sample has to be rounded.
    job.format = codec::ExportFormat::flac(16);
    job.output_folder = outputs.path();
    const BatchReport report = run_batch_files(job);
    ASSERT_EQ(report.written().size(), 1u);
    // The path is taken from the report, so the test does not depend on how outputs are named.
    const auto flac = report.written()[0];
    const auto decoded = outputs / "decoded.raw";
    const auto original = outputs / "original.raw";
    // Both files are turned into headerless, signed, little-endian 16-bit samples, so a comparison
    // of bytes is a comparison of sound.
    command_output("flac -d -f -s --force-raw-format --endian=little --sign=signed -o " +
                   quoted(decoded) + " " + quoted(flac));
    command_output("sox " + quoted(source) + " -t raw -e signed -b 16 -L " + quoted(original));
    // Two empty files would compare equal, so the original must hold something.
    ASSERT_GT(std::filesystem::file_size(original), 0u);
    // cmp ends with 0 only when the files are identical, in length as well.
    EXPECT_EQ(std::system(("cmp -s " + quoted(decoded) + " " + quoted(original)).c_str()), 0);
}

}  // namespace
}  // namespace sound_app::editor::commands
