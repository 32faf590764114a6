/*
 * Builds small archives by hand, many with a header that lies about its data, and checks what
 * read_thumbnail makes of them. Each archive goes through outcome, which turns the result into one
 * string: a byte count, "none" or the error text. A test can therefore compare the exact class and
 * wording of a refusal. Limits are tested from both sides, with the last value accepted and the
 * first one refused.
 */
#include "sound/project/thumbnail.hpp"

#include <gtest/gtest.h>

#include <string>

#include <fmt/format.h>

#include "sound/project/tests/raw_zip.hpp"

namespace project {
namespace {

using testing::bytes_of;
using testing::RawEntry;
using testing::RawZip;

RawZip with_thumbnail(RawEntry thumbnail) {
    return RawZip({RawEntry::stored("mimetype", "application/x-suite-other+zip"),
                   RawEntry::deflated("manifest.json", "{}"), std::move(thumbnail)});
}

// A missing thumbnail is a success with an empty value, not an error, so the result is unwrapped
// twice. The archive bytes stay in a local because the span passed on does not own them.
std::string outcome(const RawZip& zip) {
    const auto bytes = zip.build();
    auto thumbnail = read_thumbnail(std::span<const std::byte>(bytes), ReadLimits::STANDARD);
    if (!thumbnail) {
        return thumbnail.error().text();
    }
    return *thumbnail ? fmt::format("{} bytes", (*thumbnail)->size()) : "none";
}

TEST(ReadThumbnail, ReadsOnlyWhatItNeeds) {
    // Any key of the suite is accepted here, and neither the manifest nor
    // the other entries are looked at.
    EXPECT_EQ(outcome(with_thumbnail(RawEntry::stored("thumbnail.png", "PNG"))), "3 bytes");
    EXPECT_EQ(outcome(with_thumbnail(RawEntry::stored("other", "x"))), "none");
    // Exactly 16 MiB still passes; the "size" case below claims one byte more and is refused.
    const std::vector<std::byte> exact(16777216, std::byte{1});
    EXPECT_EQ(outcome(with_thumbnail(RawEntry::stored("thumbnail.png", exact))), "16777216 bytes");
}

TEST(ReadThumbnail, RefusalsByClass) {
    auto first = [](RawEntry entry) { return RawZip({std::move(entry)}); };
    RawEntry claims_129 = RawEntry::stored("mimetype", "application/x-suite-sound+zip");
    // The text is a valid type of 29 bytes; just the claimed size is wrong, so the refusal can
    // come from nothing else.
    claims_129.unpacked_size = 129;
    RawEntry big = RawEntry::stored("thumbnail.png", "x");
    big.unpacked_size = 16777217;
    RawEntry packed = RawEntry::stored("thumbnail.png", std::string(1000, 'x'));
    // 1048577 / 1000 gives the 1048 to 1 of the message. With 1049 packed bytes the ratio falls
    // just below 1000, passes, and the false size is then found while reading.
    packed.unpacked_size = 1048577;
    RawEntry passes_ratio = RawEntry::stored("thumbnail.png", std::string(1049, 'x'));
    passes_ratio.unpacked_size = 1048577;
    RawEntry shorter = RawEntry::stored("thumbnail.png", "PNG");
    shorter.unpacked_size = 4;
    RawEntry longer = RawEntry::deflated("thumbnail.png", "PNG");
    longer.unpacked_size = 2;
    RawEntry bad_crc = RawEntry::stored("thumbnail.png", "PNG");
    bad_crc.crc = 7;
    struct Case {
        std::string what;
        RawZip zip;
        std::string text;
    };
    const Case cases[] = {
        {"not zip", RawZip(), "not a project file"},
        {"other first", first(RawEntry::stored("manifest.json", "{}")), "not a project file"},
        {"compressed", first(RawEntry::deflated("mimetype", "application/x-suite-sound+zip")),
         "not a project file"},
        {"claims 129", first(claims_129), "not a project file"},
        {"no prefix", first(RawEntry::stored("mimetype", "application/zip+zip")),
         "not a project file"},
        {"no suffix", first(RawEntry::stored("mimetype", "application/x-suite-sound")),
         "not a project file"},
        {"overlapping", first(RawEntry::stored("mimetype", "application/x-suite-zip")),
         "not a project file"},
        {"size", with_thumbnail(big), R"(over a limit: "thumbnail.png" unpacks to 16777217 bytes)"},
        {"ratio", with_thumbnail(packed), R"(over a limit: "thumbnail.png" is packed 1048 to 1)"},
        {"ratio passes", with_thumbnail(passes_ratio),
         R"(damaged: "thumbnail.png" is not the size it claims)"},
        {"shorter", with_thumbnail(shorter),
         R"(damaged: "thumbnail.png" is not the size it claims)"},
        {"longer", with_thumbnail(longer), R"(damaged: "thumbnail.png" is not the size it claims)"},
        {"crc", with_thumbnail(bad_crc), R"(damaged: "thumbnail.png": Invalid checksum)"},
    };
    for (const auto& [what, zip, text] : cases) {
        EXPECT_EQ(outcome(zip), text) << what;
    }
    const std::string not_zip = "plain text, no archive";
    EXPECT_EQ(
        read_thumbnail(std::as_bytes(std::span(not_zip)), ReadLimits::STANDARD).error().text(),
        "not a project file");
}

TEST(ReadThumbnail, EntryLimit) {
    RawZip zip({RawEntry::stored("mimetype", "application/x-suite-sound+zip")});
    // The plain ZIP end record counts entries in 16 bits, up to 65535, so this many need the ZIP64
    // form.
    zip.zip64 = true;
    for (int i = 1; i < 200000; ++i) {
        zip.entries.push_back(RawEntry::stored(fmt::format("{}", i), ""));
    }
    // mimetype and the names 1 to 199999 make 200000 entries, the most accepted. One more is
    // refused, although it is the thumbnail asked for.
    EXPECT_EQ(outcome(zip), "none");
    zip.entries.push_back(RawEntry::stored("thumbnail.png", "PNG"));
    EXPECT_EQ(outcome(zip), "over a limit: 200001 entries");
}

}  // namespace
}  // namespace project
