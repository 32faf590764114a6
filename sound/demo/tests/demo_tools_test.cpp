// The demo's files as other programs read them: the project file is a sound
// ZIP archive and the sounds are 24-bit WAV files at 48000 Hz.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "base/testing/tool_output/tool_output.hpp"
#include "base/tests/scratch_folder.hpp"
#include "sound/demo/demo.hpp"

namespace {

using base::testing_support::command_output;
using base::testing_support::ScratchFolder;

TEST(DemoTools, TheProjectTestsCleanAndTheSoundsAre24BitWav) {
    const ScratchFolder folder;
    const auto path = demo::make_demo_document(folder.path(), "Morning Show, Episode 3");
    ASSERT_TRUE(path.has_value()) << path.error();
    const auto zip = command_output(fmt::format("unzip -t '{}'", path->string()));
    EXPECT_NE(zip.find("No errors detected"), std::string::npos) << zip;
    const auto probe = command_output(fmt::format(
        "ffprobe -v error -show_entries stream=codec_name,sample_rate,channels,duration_ts "
        "-of csv=p=0 '{}'",
        (folder.path() / "Sound effects.wav").string()));
    EXPECT_EQ(probe, "pcm_s24le,48000,1,96000\n");
}

}  // namespace
