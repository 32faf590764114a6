// The system's own LAME, installed by scripts/setup with the lame package.
#include <gtest/gtest.h>

#include "sound/codecs/export/export_format.hpp"
#include "sound/codecs/export/lame_search.hpp"

namespace codec {
namespace {

TEST(LameSystemLibrary, IsFoundByItsSonameAsAnAbsolutePath) {
    const auto found = lame::find_system_library();
    ASSERT_TRUE(found);
    EXPECT_TRUE(found->is_absolute());
    EXPECT_TRUE(std::filesystem::is_regular_file(*found));
    EXPECT_EQ(lame::find_library(), found);  // nothing beside the test executable
}

TEST(LameSystemLibrary, MakesTheMp3PresetsAppear) {
    const auto presets = ExportFormat::presets();
    EXPECT_EQ(presets.size(), 13u);
    EXPECT_EQ(find_preset("mp3192")->format, ExportFormat::mp3(192));
    EXPECT_EQ(ExportFormat::for_extension("mp3", SampleCoding::IntegerPcm, 16, false),
              ExportFormat::mp3(192));
}

}  // namespace
}  // namespace codec
