/*
 * Checks how a MediaRef finds its file again, at its relative or absolute place or by a search
 * through folders, and how load_media fills a MediaCache from such references. The tests
 * fingerprint small text files in a scratch folder first and then edit, move or remove them, so
 * that a reference and the disk disagree in a known way. The text is not audio: a counting decoder
 * answers with silence, which lets the tests see how often a file is decoded.
 */
#include "sound/document/media_loading.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "base/fingerprint.hpp"
#include "base/tests/scratch_folder.hpp"

namespace session {
namespace {

namespace fs = std::filesystem;
using base::testing_support::ScratchFolder;
using base::testing_support::write_text;

// The file must exist at this moment, because value() throws when the fingerprint cannot be taken.
// Every reference gets id 1, so a test that puts several into one list has to number them itself.
MediaRef reference_to(const fs::path& path, std::optional<fs::path> relative = std::nullopt) {
    MediaRef media;
    media.id = 1;
    media.path = path;
    media.relative = std::move(relative);
    media.fingerprint = base::fingerprint_file(path).value();
    return media;
}

fs::path located_path(const MediaLocation& location) {
    return std::visit(
        [](const auto& place) -> fs::path {
            // Decided at compile time for each alternative of the variant: one without a path
            // member gives an empty path, so a missing file compares unequal to any real place.
            if constexpr (requires { place.path; }) {
                return place.path;
            } else {
                return {};
            }
        },
        location);
}

TEST(MediaLocate, CandidatesInOrderWithTheirContentChecked) {
    ScratchFolder scratch;
    fs::create_directories(scratch / "project/audio");
    write_text(scratch / "take.wav", "the take");
    // The relative place has its folder but no file yet; it is filled and changed step by step
    // below, while the fingerprint stays that of "the take".
    const MediaRef media = reference_to(scratch / "take.wav", fs::path("audio/take.wav"));
    const fs::path base = scratch / "project";
    const fs::path relative_place = base / "audio/take.wav";

    // Only the absolute candidate without a base folder.
    EXPECT_TRUE(std::holds_alternative<MediaFound>(media.locate(std::nullopt)));

    // The same content at the relative place wins.
    write_text(relative_place, "the take");
    EXPECT_EQ(located_path(media.locate(base)), relative_place);

    // Other content there: the matching absolute file wins.
    write_text(relative_place, "another take");
    auto found = media.locate(base);
    EXPECT_TRUE(std::holds_alternative<MediaFound>(found));
    EXPECT_EQ(located_path(found), scratch / "take.wav");

    // Without the absolute file, the relative one is found changed.
    fs::remove(scratch / "take.wav");
    auto changed = media.locate(base);
    EXPECT_TRUE(std::holds_alternative<MediaChanged>(changed));
    EXPECT_EQ(located_path(changed), relative_place);

    // A folder, a FIFO or nothing at the candidates: missing, never a hang.
    fs::remove(relative_place);
    // A folder now stands at the relative place and nothing at the absolute one, so neither
    // candidate can count as found or changed.
    fs::create_directories(relative_place);
    EXPECT_TRUE(std::holds_alternative<MediaMissing>(media.locate(base)));
    // Opening a FIFO for reading normally blocks until a writer comes, so the kind of file has to
    // be settled before its content is read.
    ASSERT_EQ(::mkfifo((scratch / "take.wav").c_str(), 0600), 0);
    EXPECT_TRUE(std::holds_alternative<MediaMissing>(media.locate(base)));
}

TEST(MediaLocate, AnotherWriteTimeWithTheSameContentIsFound) {
    ScratchFolder scratch;
    write_text(scratch / "a.wav", "content");
    const MediaRef media = reference_to(scratch / "a.wav");
    // The fingerprint also records the write time. Moving it five hours back makes the stored time
    // differ, so the match has to come from the content.
    fs::last_write_time(scratch / "a.wav",
                        fs::file_time_type::clock::now() - std::chrono::hours(5));
    EXPECT_TRUE(std::holds_alternative<MediaFound>(media.locate(std::nullopt)));
}

TEST(MediaSearch, FindsMovedFilesByContentWithinTheLimits) {
    ScratchFolder scratch;
    write_text(scratch / "original.wav", "unique content");
    MediaRef media = reference_to(scratch / "original.wav");
    // Removed after the fingerprint was taken, so the search has just that fingerprint and the
    // stored name to go by.
    fs::remove(scratch / "original.wav");

    fs::create_directories(scratch / "a/renamed");
    write_text(scratch / "a/renamed/other name.wav", "unique content");
    // Both texts are 14 bytes long, so a search that stopped at comparing sizes could return the
    // decoy.
    write_text(scratch / "a/decoy.wav", "unique CONTENT");  // same size, other content
    const std::vector<fs::path> a = {scratch / "a"};
    EXPECT_EQ(media.search_folder(a), scratch / "a/renamed/other name.wav");

    // The stored name with the content wins over a renamed match.
    fs::create_directories(scratch / "a/z");
    // This match and the renamed one both lie one folder below a, so depth cannot decide between
    // them and the stored name has to.
    write_text(scratch / "a/z/original.wav", "unique content");
    EXPECT_EQ(media.search_folder(a), scratch / "a/z/original.wav");

    // Five folders below a given folder is too deep.
    fs::create_directories(scratch / "b/1/2/3/4/5");
    // The limit lies between the two positions tried: five folders below b the file is not found,
    // four below, after the rename, it is.
    write_text(scratch / "b/1/2/3/4/5/original.wav", "unique content");
    const std::vector<fs::path> b = {scratch / "b"};
    EXPECT_FALSE(media.search_folder(b));
    fs::rename(scratch / "b/1/2/3/4/5/original.wav", scratch / "b/1/2/3/4/original.wav");
    EXPECT_EQ(media.search_folder(b), scratch / "b/1/2/3/4/original.wav");
}

// The entry limit covers the whole search and does not start anew for each folder: the 20000 files
// of many use it up before late gets its turn.
TEST(MediaSearch, StopsAfterTwentyThousandEntries) {
    ScratchFolder scratch;
    write_text(scratch / "x.wav", "needle");
    MediaRef media = reference_to(scratch / "x.wav");
    fs::remove(scratch / "x.wav");
    fs::create_directories(scratch / "many");
    for (int i = 0; i < 20000; ++i) {
        // The unnamed stream creates an empty file and closes it at the end of the statement, so
        // the loop does not pile up open descriptors.
        std::ofstream(scratch / ("many/f" + std::to_string(i)));
    }
    fs::create_directories(scratch / "late");
    write_text(scratch / "late/x.wav", "needle");
    // The last folder given is searched first: the needle is found first.
    const std::vector<fs::path> needle_last = {scratch / "many", scratch / "late"};
    EXPECT_TRUE(media.search_folder(needle_last));
    // Behind 20000 entries it is not.
    const std::vector<fs::path> needle_first = {scratch / "late", scratch / "many"};
    EXPECT_FALSE(media.search_folder(needle_first));
}

struct CountingDecoder {
    int calls = 0;
    // The returned function captures this, so the CountingDecoder has to outlive every load that
    // uses it.
    MediaDecoder decoder() {
        return [this](const fs::path& path,
                      const DecodeLimits&) -> std::expected<audio::AudioBuffer, audio::AudioError> {
            // Counted before the name is looked at, so failed attempts are included in the totals
            // the tests compare.
            ++calls;
            if (path.filename() == "broken.wav") {
                return std::unexpected(audio::AudioError::damaged("bad data"));
            }
            return audio::AudioBuffer::silent(8000, 1, 10);
        };
    }
};

TEST(LoadMedia, ReportsMissingChangedAndFailedAndLoadsTheRest) {
    ScratchFolder scratch;
    write_text(scratch / "good.wav", "good");
    write_text(scratch / "edited.wav", "before");
    write_text(scratch / "broken.wav", "broken");
    write_text(scratch / "gone.wav", "gone");
    std::vector<MediaRef> media = {
        reference_to(scratch / "good.wav"), reference_to(scratch / "edited.wav"),
        reference_to(scratch / "broken.wav"), reference_to(scratch / "gone.wav")};
    for (std::size_t i = 0; i < media.size(); ++i) {
        // Ids run from 1 to 4 in list order: good, edited, broken, gone. The report is checked by
        // these numbers.
        media[i].id = i + 1;
    }
    // Six bytes, just like "before", so the size gives no hint and the change must show in the
    // content.
    write_text(scratch / "edited.wav", "after!");
    fs::remove(scratch / "gone.wav");
    const auto shared = into_shared(media);

    MediaCache cache;
    CountingDecoder decoder;
    const auto report =
        load_media(cache, *shared, std::nullopt, DecodeLimits::STANDARD, decoder.decoder());
    EXPECT_EQ(report.missing, (std::vector<std::uint64_t>{4}));
    EXPECT_EQ(report.changed, (std::vector<std::uint64_t>{2}));
    ASSERT_EQ(report.failed.size(), 1u);
    EXPECT_EQ(report.failed[0].media, 3u);
    EXPECT_EQ(report.failed[0].error.fmt(), "damaged audio data: bad data");
    EXPECT_NE(cache.find(1), nullptr);
    EXPECT_NE(cache.find(2), nullptr);  // changed files load all the same
    EXPECT_EQ(cache.find(3), nullptr);  // tried again next time
    // One call each for good, edited and broken; gone has no file to hand to the decoder.
    EXPECT_EQ(decoder.calls, 3);

    // Loaded media are not read again; the failed one is tried again.
    const auto again =
        load_media(cache, *shared, std::nullopt, DecodeLimits::STANDARD, decoder.decoder());
    // Three earlier calls plus one for broken.wav. Media 2 is in the cache already, so its changed
    // file is not reported a second time.
    EXPECT_EQ(decoder.calls, 4);
    EXPECT_TRUE(again.changed.empty());
}

TEST(LoadMedia, ReferencesToOneFileShareOneDecodedCopy) {
    ScratchFolder scratch;
    fs::create_directories(scratch / "project");
    write_text(scratch / "project/take.wav", "the take");
    write_text(scratch / "other.wav", "other");
    const MediaRef take = reference_to(scratch / "project/take.wav");
    std::vector<MediaRef> media;
    for (std::uint64_t id = 1; id <= 1000; ++id) {
        MediaRef named = take;
        named.id = id;
        // Some by their place beside the project, one by another path.
        if (id % 2 == 0) {
            // Even ids resolve against the base folder given to load_media and reach the same file
            // as the absolute path of the odd ones.
            named.relative = fs::path("take.wav");
        }
        if (id == 7) {
            // The same file under another spelling: sharing has to go by the file reached, not by
            // the text of the path.
            named.path = scratch / "project/../project/take.wav";
        }
        media.push_back(std::move(named));
    }
    MediaRef other = reference_to(scratch / "other.wav");
    other.id = 1001;
    media.push_back(other);
    const auto shared = into_shared(media);

    MediaCache cache;
    CountingDecoder decoder;
    const auto report =
        load_media(cache, *shared, scratch / "project", DecodeLimits::STANDARD, decoder.decoder());
    EXPECT_TRUE(report.missing.empty());
    EXPECT_TRUE(report.changed.empty());
    // 1001 references lead to two files, so two decodes are enough.
    EXPECT_EQ(decoder.calls, 2);
    const auto first = cache.find(1);
    ASSERT_NE(first, nullptr);
    for (std::uint64_t id = 2; id <= 1000; ++id) {
        ASSERT_NE(cache.find(id), nullptr) << id;
        EXPECT_TRUE(*cache.find(id) == *first) << id;
    }
    ASSERT_NE(cache.find(1001), nullptr);
    // Both files decode to identical silence, so this inequality shows that the loop above
    // compared buffer objects and not samples.
    EXPECT_TRUE(*cache.find(1001) != *first);
}

}  // namespace
}  // namespace session
