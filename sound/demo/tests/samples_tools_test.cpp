// The built-in samples as other programs read them: FLAC and MP3 files of
// the stated lengths, and a podcast project that tests clean and whose
// session plays the two files written beside it.

#include <filesystem>
#include <string>
#include <variant>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "base/testing/tool_output/tool_output.hpp"
#include "base/tests/scratch_folder.hpp"
#include "sound/demo/samples.hpp"
#include "sound/project/reader.hpp"

namespace {

using base::testing_support::command_output;
using base::testing_support::ScratchFolder;
namespace fs = std::filesystem;

// Gives one line for the stream and, after it, one for the duration, such as "flac,48000,1"
// followed by "37.000000". The tests compare the start of this text and read the number from its
// last line.
std::string probe(const fs::path& path) {
    return command_output(
        fmt::format("ffprobe -v error -show_entries stream=codec_name,sample_rate,channels "
                    "-show_entries format=duration -of csv=p=0 '{}'",
                    path.string()));
}

// What is expected of one sample: `stream` is matched against the start of the probe's output, and
// `seconds` against the duration on its last line.
struct SampleCase {
    std::string_view id;
    std::string_view stream;  // codec, rate, channels as ffprobe lists them
    double seconds;
};

TEST(SampleTools, EachSingleFileSampleIsWhatItsCardSays) {
    const ScratchFolder folder;
    const SampleCase cases[] = {
        {"two-voices", "flac,48000,1", 37.0}, {"voiceover", "flac,48000,1", 27.0},
        {"lecture", "flac,48000,1", 24.0},    {"piano", "mp3,44100,2", 43.0},
        {"birds", "mp3,44100,2", 36.0},
    };
    for (const SampleCase& sample : cases) {
        // Reuse::No makes the call write the file itself, so the probe judges fresh output.
        const auto path = demo::write_sample(sample.id, folder.path(), demo::Reuse::No);
        ASSERT_TRUE(path.has_value()) << sample.id << ": " << path.error();
        EXPECT_EQ(path->filename().string(), *demo::sample_file_name(sample.id));
        const std::string out = probe(*path);
        // Stops the test here when the probe failed, since its output would then hold no number
        // and std::stod would throw.
        ASSERT_TRUE(out.starts_with(sample.stream)) << sample.id << ": " << out;
        // Takes the last line. With "flac,48000,1\n37.000000\n", 23 characters long, the search
        // starts at index 21 to pass over the final newline, finds the one at 12, and reading
        // starts at 13.
        const double seconds = std::stod(out.substr(out.rfind('\n', out.size() - 2) + 1));
        // MP3 audio comes in frames of 1152 samples, about 26 ms at 44100 Hz, so a file's length
        // need not match the stated one exactly.
        EXPECT_NEAR(seconds, sample.seconds, 0.1) << sample.id;
    }
}

TEST(SampleTools, ThePodcastProjectPlaysTheFilesBesideIt) {
    const ScratchFolder folder;
    const auto path = demo::write_sample("podcast", folder.path(), demo::Reuse::No);
    ASSERT_TRUE(path.has_value()) << path.error();
    // The project gets a folder of its own, because it consists of several files that have to stay
    // together.
    EXPECT_EQ(*path, folder.path() / "Podcast session" / "Podcast session.zsound");
    const auto zip = command_output(fmt::format("unzip -t '{}'", path->string()));
    EXPECT_NE(zip.find("No errors detected"), std::string::npos) << zip;
    EXPECT_TRUE(probe(path->parent_path() / "Dialogue.flac").starts_with("flac,32000,1"));
    EXPECT_TRUE(probe(path->parent_path() / "Piano.mp3").starts_with("mp3,44100,2"));

    const auto opened = project::read_package(*path);
    ASSERT_TRUE(opened.has_value());
    const auto& session = std::get<session::Session>(opened->document.content);
    // The positions and lengths below count frames at this rate, whatever the rates of the media:
    // the dialogue file is at 32000 Hz.
    EXPECT_EQ(session.sample_rate, 44100u);
    ASSERT_EQ(session.tracks->size(), 3u);
    const char* names[] = {"Host", "Guest", "Music"};
    const std::size_t clips[] = {3, 3, 1};
    // `names` and `clips` run in parallel, entry i of both describing track i.
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ((*session.tracks)[i]->name, names[i]);
        EXPECT_EQ((*session.tracks)[i]->clips->size(), clips[i]);
        EXPECT_FALSE((*session.tracks)[i]->ducking.has_value());
    }
    const auto& piano = *(*(*session.tracks)[2]->clips)[0];
    EXPECT_FLOAT_EQ(piano.gain_db, -4.0f);
    // At 44100 Hz the fade in lasts 0.5 s and the fade out, 132300 frames, 3 s.
    EXPECT_EQ(piano.fade_in.length, 22050u);
    EXPECT_EQ(piano.fade_out.length, 132300u);
    ASSERT_EQ(session.markers->size(), 2u);
    // 220500 frames at 44100 Hz are 5 s.
    EXPECT_EQ((*session.markers)[1]->start, 220500u);
    ASSERT_EQ(session.media->size(), 2u);
    for (const auto& media : *session.media) {
        // Found beside the project wherever its folder goes.
        ASSERT_TRUE(media->relative.has_value());
        // An empty parent path means a bare file name, which is looked up right beside the project
        // file.
        EXPECT_EQ(media->relative->parent_path(), fs::path());
        EXPECT_TRUE(fs::is_regular_file(path->parent_path() / *media->relative));
    }
}

TEST(SampleTools, KeptFilesAreReusedAndOthersWrittenAgain) {
    const ScratchFolder folder;
    const auto first = demo::write_sample("lecture", folder.path(), demo::Reuse::No);
    ASSERT_TRUE(first.has_value());
    const auto written_at = fs::last_write_time(*first);
    const auto again = demo::write_sample("lecture", folder.path(), demo::Reuse::Yes);
    ASSERT_TRUE(again.has_value());
    // An unchanged write time shows that the kept file was left alone and not written again with
    // equal bytes.
    EXPECT_EQ(fs::last_write_time(*again), written_at);

    fs::remove(*first);
    fs::create_directory(*first);  // not a regular file: it cannot be replaced
    // Reuse::Yes must not accept just anything that bears the sample's name: a folder there is not
    // a kept file, so the call has to report an error.
    EXPECT_FALSE(demo::write_sample("lecture", folder.path(), demo::Reuse::Yes).has_value());
    // An unknown id is refused as well, even when reuse is allowed.
    EXPECT_FALSE(demo::write_sample("no-such-sample", folder.path(), demo::Reuse::Yes));
}

}  // namespace
