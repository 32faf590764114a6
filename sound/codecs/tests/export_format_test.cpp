/*
 * Checks the list of export presets and the format chosen when audio is saved back under a given
 * extension. The preset tests build the list with or without the MP3 rows and compare ids, order,
 * labels and extensions with literal values, so a change to the list has to be repeated here. The
 * last test runs a table of source codings through the extension lookup.
 */
#include "sound/codecs/export/export_format.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace codec {
namespace {

// Copies the ids into owned strings, so that one comparison covers the whole list and its order.
std::vector<std::string> ids_of(const std::vector<ExportPreset>& presets) {
    std::vector<std::string> ids;
    for (const auto& preset : presets) {
        ids.emplace_back(preset.id);
    }
    return ids;
}

TEST(ExportPresets, WithoutTheMp3LibraryTheListHasTenRowsEndingInAac) {
    const auto presets = ExportFormat::presets(false);
    EXPECT_EQ(ids_of(presets),
              (std::vector<std::string>{"wav16", "wav24", "wav32f", "flac16", "flac24", "aiff16",
                                        "aiff24", "opus96", "opus160", "aac256"}));
    EXPECT_FALSE(find_preset(presets, "mp3192"));
}

TEST(ExportPresets, WithTheMp3LibraryTheMp3RowsComeBeforeAac) {
    const auto presets = ExportFormat::presets(true);
    // The indexes below need all 13 rows, so a shorter list stops the test here. The three MP3
    // rows take indexes 9 to 11 and push AAC from 9 to 12.
    ASSERT_EQ(presets.size(), 13u);
    EXPECT_EQ(presets[9].id, "mp3128");
    EXPECT_EQ(presets[11].format, ExportFormat::mp3(320));
    EXPECT_EQ(presets.back().id, "aac256");
    EXPECT_EQ(find_preset(presets, "mp3192")->format, ExportFormat::mp3(192));
}

TEST(ExportPresets, EnglishLabelsAndExtensionsOfEveryRow) {
    std::vector<std::string> labels;
    std::vector<std::string> extensions;
    for (const auto& preset : ExportFormat::presets(true)) {
        labels.push_back(preset.format.label("bit"));
        extensions.emplace_back(preset.format.extension());
    }
    EXPECT_EQ(labels,
              (std::vector<std::string>{"WAV 16 bit", "WAV 24 bit", "WAV 32 bit float",
                                        "FLAC 16 bit", "FLAC 24 bit", "AIFF 16 bit", "AIFF 24 bit",
                                        "Opus 96 kbps", "Opus 160 kbps", "MP3 128 kbps",
                                        "MP3 192 kbps", "MP3 320 kbps", "AAC (M4A) 256 kbps"}));
    EXPECT_EQ(extensions,
              (std::vector<std::string>{"wav", "wav", "wav", "flac", "flac", "aiff", "aiff", "opus",
                                        "opus", "mp3", "mp3", "mp3", "m4a"}));
}

TEST(ExportPresets, OnlyTheBitWordIsTranslated) {
    EXPECT_EQ(ExportFormat::wav(PcmFormat::I16).label("Bit"), "WAV 16 Bit");
    EXPECT_EQ(ExportFormat::wav(PcmFormat::I32).label("bit"), "WAV 32 bit");
    // The word "float" stays as it is whatever is handed in, and the Opus label below ignores the
    // word altogether.
    EXPECT_EQ(ExportFormat::aiff(PcmFormat::F32).label("biți"), "AIFF 32 biți float");
    EXPECT_EQ(ExportFormat::opus(96).label("Bit"), "Opus 96 kbps");
}

TEST(ExportPresets, IdsMatchExactly) {
    // The lookup neither folds case nor trims spaces, and an empty id finds nothing.
    const auto presets = ExportFormat::presets(true);
    EXPECT_TRUE(find_preset(presets, "wav24"));
    EXPECT_FALSE(find_preset(presets, "WAV24"));
    EXPECT_FALSE(find_preset(presets, "wav24 "));
    EXPECT_FALSE(find_preset(presets, ""));
}

// One source and the format it is saved back as; an empty `expected` means that the extension
// gives no format.
struct SaveBackCase {
    const char* extension;
    SampleCoding coding;
    std::uint32_t bits;
    bool floating_point;
    std::optional<ExportFormat> expected;
};

TEST(ExportFormatForExtension, TableOfSourceCodings) {
    constexpr auto Int = SampleCoding::IntegerPcm;
    constexpr auto Other = SampleCoding::Other;
    // Integer WAV sources of 8 and 16 bits give I16, 17 to 31 give I24 and 32 gives I32, while
    // AIFF stays at I24 even for 32. The floating-point flag outranks the bit count: AIFF with 24
    // bits and the flag gives F32, and FLAC, with 16 bits and the flag, gives 24. With the coding
    // Other the bit count has no say and the result is 24 bits. Extensions match in lower case
    // only, and "aac" gives nothing although "m4a" gives AAC.
    const std::vector<SaveBackCase> cases = {
        {"wav", Int, 16, false, ExportFormat::wav(PcmFormat::I16)},
        {"wave", Int, 8, false, ExportFormat::wav(PcmFormat::I16)},
        {"wav", Int, 17, false, ExportFormat::wav(PcmFormat::I24)},
        {"wav", Int, 24, false, ExportFormat::wav(PcmFormat::I24)},
        {"wav", Int, 31, false, ExportFormat::wav(PcmFormat::I24)},
        {"wav", Int, 32, false, ExportFormat::wav(PcmFormat::I32)},
        {"wav", Other, 32, false, ExportFormat::wav(PcmFormat::I24)},
        {"wav", Other, 16, false, ExportFormat::wav(PcmFormat::I24)},
        {"wav", Int, 32, true, ExportFormat::wav(PcmFormat::F32)},
        {"aif", Int, 16, false, ExportFormat::aiff(PcmFormat::I16)},
        {"aiff", Int, 32, false, ExportFormat::aiff(PcmFormat::I24)},
        {"aiff", Other, 16, false, ExportFormat::aiff(PcmFormat::I24)},
        {"aiff", Int, 24, true, ExportFormat::aiff(PcmFormat::F32)},
        {"flac", Int, 16, false, ExportFormat::flac(16)},
        {"flac", Int, 24, false, ExportFormat::flac(24)},
        {"flac", Int, 16, true, ExportFormat::flac(24)},
        {"flac", Other, 16, false, ExportFormat::flac(24)},
        {"opus", Int, 24, false, ExportFormat::opus(128)},
        {"m4a", Int, 24, false, ExportFormat::aac(256)},
        {"aifc", Int, 16, false, std::nullopt},
        {"ogg", Int, 16, false, std::nullopt},
        {"aac", Int, 16, false, std::nullopt},
        {"WAV", Int, 16, false, std::nullopt},
        {"", Int, 16, false, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ExportFormat::for_extension(c.extension, c.coding, c.bits, c.floating_point),
                  c.expected)
            << c.extension << " " << c.bits;
    }
}

}  // namespace
}  // namespace codec
