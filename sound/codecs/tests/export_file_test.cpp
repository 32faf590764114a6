/*
 * Runs exports against a real folder and checks what is left there: the target's bytes, mode and
 * type, and that no temporary file stays behind. The expected bytes mostly come from the same
 * writer run on a memory sink, so these tests cover the replacing of files and not the formats
 * themselves. Some cases call write_replacing with a writer of their own, to look at the folder
 * during the write or to fail halfway. Others cover the export job with its marker list, the
 * making of output names, and audio made of several pieces.
 */
#include "sound/codecs/export/export_file.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>

#include "base/tests/scratch_folder.hpp"
#include "sound/codecs/export/marker_list.hpp"
#include "sound/codecs/export/sample_stream.hpp"
#include "sound/codecs/tests/test_support.hpp"

namespace codec {
namespace {

namespace fs = std::filesystem;
using namespace codec::testing;

class ExportFile : public ::testing::Test {
protected:
    void SetUp() override { folder_ = fresh_test_folder("vantro-export"); }
    void TearDown() override {
        // The owner's rights are put back first, because a folder without them could not be
        // emptied. Errors are ignored, so a failed clean-up does not fail the test.
        std::error_code ignored;
        fs::permissions(folder_, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(folder_, ignored);
    }

    // A file that cannot be opened reads as no bytes, so a missing target shows as a failed
    // comparison.
    static Bytes read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    // The stream is a temporary, so the text is in the file when the function returns. Existing
    // content is replaced.
    static void write(const fs::path& path, std::string_view text) {
        std::ofstream(path, std::ios::binary) << text;
    }
    // Gives the reference bytes by running the writer without a disk. The result is checked with
    // EXPECT because the function returns a value.
    static Bytes in_memory(const audio::AudioBuffer& audio, const ExportFormat& format,
                           const ExportMeta& meta = {}) {
        MemorySink sink;
        EXPECT_TRUE(write_audio_file(sink, audio, format, meta));
        return sink.bytes();
    }
    // Names starting with a dot are listed too, so a forgotten temporary file shows up. The order
    // in which a folder is read is unspecified, hence the sort.
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder_)) {
            names.push_back(entry.path().filename().string());
        }
        std::ranges::sort(names);
        return names;
    }

    fs::path folder_;
    const audio::AudioBuffer audio_ = test_signal(44100, 2, 3000);
};

TEST_F(ExportFile, WritesANewFileWithTheWritersBytes) {
    const auto target = folder_ / "new.aiff";
    ASSERT_TRUE(export_file(audio_, ExportFormat::aiff(PcmFormat::I24), {}, {}, target));
    EXPECT_EQ(read(target), in_memory(audio_, ExportFormat::aiff(PcmFormat::I24)));
    EXPECT_EQ(entries(), std::vector<std::string>{"new.aiff"});
}

TEST_F(ExportFile, ReplacesAnExistingFileKeepingItsMode) {
    const auto target = folder_ / "song.wav";
    write(target, "old");
    // Mode 0640 differs from the 0644 a new file gets under the common umask of 022, so a target
    // created afresh without copying the mode is noticed.
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    ASSERT_TRUE(export_file(audio_, ExportFormat::wav(PcmFormat::I16), {}, {}, target));
    EXPECT_EQ(read(target), in_memory(audio_, ExportFormat::wav(PcmFormat::I16)));
    EXPECT_EQ(fs::status(target).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(entries(), std::vector<std::string>{"song.wav"});
}

TEST_F(ExportFile, KeptChunksGoIntoWavFiles) {
    const auto target = folder_ / "kept.wav";
    const std::vector<CarriedChunk> kept = {{riff::chunk_id("bext"), {9, 9}}};
    ASSERT_TRUE(export_file(audio_, ExportFormat::wav(PcmFormat::I16), {}, kept, target));
    // The RIFF header takes 12 bytes and the format chunk 8 + 16, so the kept chunk comes right
    // after it, at offset 36.
    EXPECT_EQ(text_at(read(target), 36, 4), "bext");
}

TEST_F(ExportFile, RefusesReadOnlyFilesAndFoldersAndKeepsThem) {
    const auto read_only = folder_ / "locked.wav";
    write(read_only, "old");
    // Mode 0440 has no write bit. Replacing a file by renaming needs rights on the folder alone,
    // so the export has to look at the file's own mode to refuse.
    fs::permissions(read_only, fs::perms::owner_read | fs::perms::group_read);
    auto result = export_file(audio_, ExportFormat::wav(PcmFormat::I16), {}, {}, read_only);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().fmt(), "file error: the file is read-only");
    EXPECT_EQ(read(read_only), Bytes({'o', 'l', 'd'}));

    fs::create_directory(folder_ / "folder.wav");
    result = export_file(audio_, ExportFormat::wav(PcmFormat::I16), {}, {}, folder_ / "folder.wav");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().fmt(), "file error: the target is a folder");
    EXPECT_EQ(entries(), (std::vector<std::string>{"folder.wav", "locked.wav"}));
}

TEST_F(ExportFile, ALinkIsFollowedAndStaysALink) {
    fs::create_directory(folder_ / "real");
    write(folder_ / "real" / "take.wav", "old");
    // The link's target is relative and is resolved from the link's own folder, not from the
    // current one.
    fs::create_symlink("real/take.wav", folder_ / "link.wav");
    ASSERT_TRUE(
        export_file(audio_, ExportFormat::wav(PcmFormat::F32), {}, {}, folder_ / "link.wav"));
    // symlink_status looks at the link itself; status would follow it and report the regular file.
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(folder_ / "link.wav")));
    EXPECT_EQ(read(folder_ / "real" / "take.wav"),
              in_memory(audio_, ExportFormat::wav(PcmFormat::F32)));
    EXPECT_EQ(entries(), (std::vector<std::string>{"link.wav", "real"}));
}

// Targets that are not regular files, directly or through a link: each is
// refused with a text that says so, and stays what it was.
TEST_F(ExportFile, RefusesTargetsThatAreNotRegularFilesAfterLinks) {
    // Each case makes its own target. Opening a FIFO for writing would normally wait for a reader,
    // so an export that tried it would hang here.
    struct Case {
        std::string_view what;
        std::function<void(const fs::path&)> make;
    };
    const auto fifo = [](const fs::path& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); };
    const Case cases[] = {
        {"a FIFO", fifo},
        {"a socket", base::testing_support::make_socket_file},
        {"a link to a FIFO",
         [&](const fs::path& path) {
             fifo(path.parent_path() / "pipe");
             fs::create_symlink("pipe", path);
         }},
        {"a link to a device", [](const fs::path& path) { fs::create_symlink("/dev/null", path); }},
    };
    for (const auto& [what, make] : cases) {
        const fs::path target = folder_ / "out.wav";
        make(target);
        // status follows links, so for a link this is the type of the FIFO or device behind it,
        // and the check after the export covers that too.
        const auto type = fs::status(target).type();
        const auto result = export_file(audio_, ExportFormat::wav(PcmFormat::I16), {}, {}, target);
        ASSERT_FALSE(result) << what;
        // The I/O error's own text, not the code's "Invalid argument".
        EXPECT_EQ(result.error().fmt(), "file error: the target is not a regular file") << what;
        EXPECT_EQ(fs::status(target).type(), type) << what;
        EXPECT_TRUE(fs::exists(fs::status("/dev/null")));
        for (const auto& name : entries()) {
            EXPECT_FALSE(name.starts_with(".vantro-")) << what << ": " << name;
        }
        // The next case makes out.wav, and perhaps the pipe, anew, which would fail if the old
        // ones were still there.
        fs::remove_all(folder_);
        fs::create_directory(folder_);
    }
}

// The new content of a private file is never readable by others, not even
// while it is written.
TEST_F(ExportFile, TheTemporaryHasTheTargetsModeWhileWritten) {
    // The second case shows that the set-user-ID bit is not passed on: 04740 on the target gives
    // 0740 on the temporary, and on the finished file as well.
    struct Case {
        fs::perms target;
        fs::perms temporary;
    };
    using fs::perms;
    const Case cases[] = {
        {perms::owner_read | perms::owner_write, perms::owner_read | perms::owner_write},
        {perms::owner_all | perms::set_uid | perms::group_read,
         perms::owner_all | perms::group_read},
    };
    for (const auto& [target_mode, temporary_mode] : cases) {
        const auto target = folder_ / "private.wav";
        write(target, "old");
        fs::permissions(target, target_mode);
        // Stays empty when no temporary file is found, so the test fails then instead of passing
        // without having looked.
        std::optional<fs::perms> seen;
        // The writer runs while the temporary file exists, so listing the folder from inside it
        // catches the mode before the target is replaced.
        const auto result = write_replacing(target, [&](ByteSink& sink) {
            for (const auto& entry : fs::directory_iterator(folder_)) {
                if (entry.path().filename().string().starts_with(".vantro-")) {
                    seen = fs::status(entry.path()).permissions();
                }
            }
            return write_bytes(sink, std::vector<std::uint8_t>(10, 1));
        });
        ASSERT_TRUE(result);
        EXPECT_EQ(seen, temporary_mode);
        EXPECT_EQ(fs::status(target).permissions(), temporary_mode);
    }
}

TEST_F(ExportFile, AFailingWriterLeavesTheOldTargetAndNoTemporaryFile) {
    const auto target = folder_ / "song.wav";
    write(target, "old");
    const auto result = write_replacing(target, [](ByteSink& sink) {
        // The bytes are written before the error is returned, so there is a partly written file to
        // clean up. The writer's own error must reach the caller unchanged.
        const std::vector<std::uint8_t> bytes(100000, 1);
        EXPECT_TRUE(sink.write_all(bytes));
        return std::expected<void, audio::AudioError>(
            std::unexpected(audio::AudioError::limit("WAV files cannot pass 4 GB")));
    });
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().fmt(), "over a limit: WAV files cannot pass 4 GB");
    EXPECT_EQ(read(target), Bytes({'o', 'l', 'd'}));
    EXPECT_EQ(entries(), std::vector<std::string>{"song.wav"});
}

TEST_F(ExportFile, AFullDiskLeavesTheOldTargetAndNoTemporaryFile) {
    const auto target = folder_ / "song.wav";
    write(target, "old");
    // The file size limit makes writes fail as on a full disk.
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Going over the limit raises SIGXFSZ, which by default ends the process. With the signal
    // ignored the write fails with an error instead, so this has to come before the limit is set.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Just the soft limit is lowered, because an ordinary process can raise that again up to the
    // hard one. 3000 stereo frames of 24 bits are 18000 bytes, well over 4096.
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const auto result = export_file(audio_, ExportFormat::wav(PcmFormat::I24), {}, {}, target);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    // Limit and signal handling belong to the whole process, so both are put back before the
    // assertions, which may leave the test early.
    std::signal(SIGXFSZ, previous);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().fmt(), "file error: File too large");
    EXPECT_EQ(read(target), Bytes({'o', 'l', 'd'}));
    EXPECT_EQ(entries(), std::vector<std::string>{"song.wav"});
}

TEST_F(ExportFile, AMissingFolderIsAFileError) {
    const auto result =
        export_file(audio_, ExportFormat::wav(PcmFormat::I16), {}, {}, folder_ / "no" / "x.wav");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().fmt(), "file error: No such file or directory");
}

TEST_F(ExportFile, APathWithoutFolderIsWrittenInTheCurrentFolder) {
    const auto previous = fs::current_path();
    fs::current_path(folder_);
    const auto result = export_file(audio_, ExportFormat::wav(PcmFormat::I16), {}, {}, "here.wav");
    // The folder is restored before the assertions for the same reason: the current folder is
    // shared by the whole process, and TearDown removes this one.
    fs::current_path(previous);
    ASSERT_TRUE(result);
    EXPECT_EQ(entries(), std::vector<std::string>{"here.wav"});
}

TEST_F(ExportFile, RefusalsBeforeTheDiskIsTouched) {
    // A buffer without channels is refused, unlike one that has channels but no frames, which is a
    // valid empty file.
    const auto none = buffer(44100, {});
    auto result = export_file(none, ExportFormat::wav(PcmFormat::I16), {}, {}, folder_ / "a.wav");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().fmt(), "invalid request: no channels to write");
    result = export_file(none, ExportFormat::aac(256), {}, {}, folder_ / "a.m4a");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().fmt(), "invalid request: no channels to write");
    EXPECT_TRUE(entries().empty());
}

TEST_F(ExportFile, AacNeedsASinkThatGoesBackAndIsRefusedOnOthers) {
    MemorySink sink;
    const auto aac = write_audio_file(sink, audio_, ExportFormat::aac(256), {});
    ASSERT_FALSE(aac);
    EXPECT_EQ(aac.error().fmt(), "invalid request: AAC is written with export_file");
    // The refusal comes before the first byte, so the sink is left as it was.
    EXPECT_TRUE(sink.bytes().empty());
}

TEST_F(ExportFile, AiffFilesCarryNeitherMarkersNorTags) {
    ExportMeta meta;
    meta.title = "Title";
    meta.comment = "Comment";
    meta.markers = {{"Intro", 10, 5, "note"}};
    meta.picture = std::make_shared<Picture>(Picture{
        std::make_shared<const std::vector<std::byte>>(8, std::byte{1}), PictureFormat::Jpeg});
    meta.chapters = true;
    const auto format = ExportFormat::aiff(PcmFormat::I16);
    // Tags, marker, picture and chapters must not change a single byte of the file.
    EXPECT_EQ(in_memory(audio_, format, meta), in_memory(audio_, format));
}

TEST_F(ExportFile, TheJobWritesTheMarkerListBesideTheAudioWhenAsked) {
    ExportRequest request;
    request.format = ExportFormat::wav(PcmFormat::I16);
    // Asking for the list is not enough: with no markers the job returns the audio path alone.
    // Once there is a marker, the list takes the audio's name with .txt and comes second in the
    // result.
    request.markers_file = true;
    auto paths = export_document(audio_, request, folder_ / "Song.wav");
    ASSERT_TRUE(paths);
    EXPECT_EQ(*paths, std::vector<fs::path>{folder_ / "Song.wav"});

    request.markers = {{"Intro", 441, 0, "n"}};
    request.title = "T";
    paths = export_document(audio_, request, folder_ / "Song.wav");
    ASSERT_TRUE(paths);
    EXPECT_EQ(*paths, (std::vector<fs::path>{folder_ / "Song.wav", folder_ / "Song.txt"}));
    const auto text = read(folder_ / "Song.txt");
    EXPECT_EQ(std::string(text.begin(), text.end()), write_marker_list(request.markers, 44100));
    ExportMeta meta;
    meta.title = "T";
    meta.markers = request.markers;
    // The job is expected to dither with this setting without being told to, so the reference sets
    // it by hand. Equal bytes also require the dither noise to be the same in each run.
    meta.dither = Dithering::Triangular;
    EXPECT_EQ(read(folder_ / "Song.wav"), in_memory(audio_, request.format, meta));
}

TEST_F(ExportFile, AFailedMarkerListKeepsTheAudioFile) {
    // A folder in the list's place makes the second file fail after the audio is written. The job
    // then reports an error although the audio file stays.
    fs::create_directory(folder_ / "Song.txt");
    ExportRequest request;
    request.format = ExportFormat::aiff(PcmFormat::I16);
    request.markers = {{"Intro", 441, 0, ""}};
    request.markers_file = true;
    const auto paths = export_document(audio_, request, folder_ / "Song.aiff");
    ASSERT_FALSE(paths);
    EXPECT_EQ(paths.error().fmt(), "file error: the target is a folder");
    EXPECT_EQ(entries(), (std::vector<std::string>{"Song.aiff", "Song.txt"}));
}

TEST(OutputName, StemSuffixAndExtension) {
    // Only the last extension is replaced, and the suffix goes before the new one: a.b.wav becomes
    // a.b.txt. A leading dot is part of the name, so .hidden keeps it, and so are the two dots of
    // "..", which give "...txt". A single trailing dot counts as an empty extension and is
    // dropped.
    struct Case {
        const char* path;
        const char* suffix;
        const char* extension;
        const char* expected;
    };
    for (const auto& c : {
             Case{"/music/.hidden", " 1 Voice", "wav", "/music/.hidden 1 Voice.wav"},
             Case{"a.b.wav", "", "txt", "a.b.txt"},
             Case{"/x/Show.wav", " 2 Music_FX", "wav", "/x/Show 2 Music_FX.wav"},
             Case{"/x/plain", "", "txt", "/x/plain.txt"},
             Case{"/x/..", "", "txt", "/x/...txt"},
             Case{"/x/", "", "txt", "/x/.txt"},
             Case{"/x/trailing.", "", "txt", "/x/trailing.txt"},
         }) {
        EXPECT_EQ(output_name(c.path, c.suffix, c.extension), fs::path(c.expected)) << c.path;
    }
}

// An edited document's audio is made of pieces of shared samples; every
// writer must give the bytes it gives for the same samples in one piece.
TEST_F(ExportFile, AudioOfSeveralPiecesIsWrittenAsTheSameSamplesInOne) {
    const audio::AudioBuffer whole = test_signal(48000, 2, 200000);
    // The second part is inserted at the end of the first, where the replaced range is empty.
    // 70001 is odd, so the seam falls inside a block for any even block size, and a writer that
    // restarts at a piece is caught.
    const auto pieces = whole.slice(0, 70001).spliced(70001, 70001, whole.slice(70001, 200000));
    ASSERT_TRUE(pieces);
    // Had the splice joined the samples into one piece, the comparisons below would prove nothing.
    ASSERT_EQ(pieces->piece_count(), 2u);
    for (const ExportFormat& format :
         {ExportFormat::wav(PcmFormat::I16), ExportFormat::wav(PcmFormat::F32),
          ExportFormat::aiff(PcmFormat::I24), ExportFormat::flac(16), ExportFormat::flac(24),
          ExportFormat::opus(96), ExportFormat::mp3(192), ExportFormat::aac(128)}) {
        SCOPED_TRACE(format.extension());
        const auto name = [&](std::string_view stem) {
            return folder_ / (std::string(stem) + "." + std::string(format.extension()));
        };
        ASSERT_TRUE(export_file(whole, format, {}, {}, name("whole")));
        ASSERT_TRUE(export_file(*pieces, format, {}, {}, name("pieces")));
        // Both files are encoded separately, so a time stamp or a random stream number in a header
        // would also fail here.
        EXPECT_EQ(read(name("pieces")), read(name("whole")));
    }
}

}  // namespace
}  // namespace codec
