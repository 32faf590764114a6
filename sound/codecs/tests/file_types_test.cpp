/*
 * Checks how an extension is taken from a path, which extensions go to the system decoder and
 * which ones the open list holds. The calls work on strings, so none of the named files has to
 * exist.
 */
#include "sound/codecs/decode/file_types.hpp"

#include <gtest/gtest.h>

namespace codec {
namespace {

TEST(FileExtension, FollowsTheNameRules) {
    // A dot at the end gives an empty extension, while no dot, or only a leading one, gives none.
    // Only ASCII letters are lowered: in the last row T becomes t but the two-byte letter before
    // it stays. Bytes that are not UTF-8 give none.
    const struct {
        std::string path;
        std::optional<std::string> extension;
    } cases[] = {
        {"take.WAV", "wav"},
        {"/music/archive.tar.M4A", "m4a"},
        {"dir.d/Song.FlAc", "flac"},
        {"ends-in-dot.", ""},
        {"no-dot", std::nullopt},
        {".hidden", std::nullopt},
        {"..", std::nullopt},
        {"", std::nullopt},
        {"bad.\xff\xfe", std::nullopt},
        {"caf\xc3\xa9.\xc3\x89T", "\xc3\x89t"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(file_extension(c.path), c.extension) << c.path;
    }
}

TEST(PrefersSystemDecoder, TakesExactlyTheMpeg4FamilyAacAndCaf) {
    for (const char* extension : {"m4a", "m4b", "aac", "mp4", "m4v", "mov", "3gp", "caf"}) {
        EXPECT_TRUE(prefers_system_decoder(extension)) << extension;
    }
    // Matching is exact and in lower case; "m4" and "caff" show that neither a shortened nor a
    // lengthened name passes.
    for (const char* extension : {"M4A", "wav", "mka", "webm", "m4", "", "caff"}) {
        EXPECT_FALSE(prefers_system_decoder(extension)) << extension;
    }
}

TEST(OpenExtensions, ListsTheEighteenInOrder) {
    const std::vector<std::string_view> expected = {"zsound", "wav",  "wave", "aif", "aiff", "aifc",
                                                    "caf",    "flac", "mp3",  "ogg", "opus", "m4a",
                                                    "aac",    "mp4",  "mov",  "m4v", "webm", "mka"};
    const auto listed = open_extensions();
    EXPECT_EQ(std::vector<std::string_view>(listed.begin(), listed.end()), expected);
}

}  // namespace
}  // namespace codec
