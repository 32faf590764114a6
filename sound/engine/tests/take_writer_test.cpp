/*
 * Checks that recorded samples end up in a WAV file that stays readable however the take ends.
 * Samples go into a ring, the writer drains it to disk, and the stop flag tells it to finish once
 * the ring is empty. Results are read back by the project's decoder and by the command line tools
 * of libsndfile and sox, which must be installed. Kills and write errors are played out in forked
 * child processes so that the test process itself survives. The repair tests build damaged files
 * byte by byte and compare the result with the sizes of a 44-byte header followed by whole frames.
 */
#include "sound/engine/take_writer.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

#include "base/testing/tool_output/tool_output.hpp"
#include "sound/codecs/decode/decode_file.hpp"

namespace engine::record {
namespace {

namespace fs = std::filesystem;
using base::testing_support::command_output;
using namespace std::chrono_literals;

// A folder of its own for each test, removed afterwards.
class TakeFolder {
public:
    TakeFolder() {
        // Has to be a writable string, because mkdtemp replaces the six X characters in place with
        // the name it chose.
        std::string pattern = (fs::temp_directory_path() / "take-writer-XXXXXX").string();
        folder_ = ::mkdtemp(pattern.data());
    }
    ~TakeFolder() { fs::remove_all(folder_); }
    fs::path file(const char* name) const { return folder_ / name; }

private:
    fs::path folder_;
};

// Neighbouring samples differ, so a shifted, swapped or missing sample shows up in a comparison.
// The peak of 0.9 stays below full scale, which keeps the integer conversion in sox from clipping.
std::vector<float> ramp(std::size_t samples) {
    std::vector<float> values(samples);
    for (std::size_t i = 0; i < samples; ++i) {
        values[i] = std::sin(0.001f * static_cast<float>(i)) * 0.9f;
    }
    return values;
}

// A file that cannot be opened gives an empty vector, so check the size before reading fields from
// the result.
std::vector<std::uint8_t> file_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Copies the bytes in the machine's own order, which matches the little-endian WAV fields on a
// little-endian host. In these files offset 4 holds the RIFF size and offset 40 the data size.
// Four bytes must exist from the given offset.
std::uint32_t u32_in(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    std::uint32_t value = 0;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

// Holds the test's end of a take: the producer feeds the ring, and the stop flag and state are
// shared with the writer. The writer is optional because it can only be built once the flag and
// state exist.
struct RunningTake {
    engine::RingProducer<float> producer;
    std::shared_ptr<std::atomic<bool>> stop = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<engine::TakeState> state = std::make_shared<engine::TakeState>();
    std::optional<TakeWriter> writer;
};

// The ring capacity counts samples, not frames, so a stereo second at 48000 Hz needs 96000.
RunningTake make_take(const fs::path& path, TakeFormat format, std::size_t ring_capacity) {
    auto [producer, consumer] = engine::make_ring<float>(ring_capacity);
    RunningTake take{.producer = std::move(producer), .writer = std::nullopt};
    auto writer = TakeWriter::create(path, format, std::move(consumer), take.stop, take.state);
    // An ASSERT needs a function that returns void, so a failure here is recorded without leaving
    // the function.
    EXPECT_TRUE(writer) << writer.error().fmt();
    take.writer.emplace(std::move(*writer));
    return take;
}

// The push may accept fewer samples than offered when the ring is short of room, so the ring must
// have space for the whole batch.
void push_all(engine::RingProducer<float>& producer, std::span<const float> samples) {
    ASSERT_EQ(producer.push_some(samples), samples.size());
}

// Our decoder, libsndfile and sox all read the take as exactly `fed`.
void expect_decodes_to(const fs::path& path, std::span<const float> fed, std::size_t channels) {
    const auto ours = codec::decode_file(path, session::DecodeLimits::STANDARD);
    ASSERT_TRUE(ours) << ours.error().fmt();
    ASSERT_EQ(ours->channels(), channels);
    ASSERT_EQ(ours->frames() * channels, fed.size());
    for (std::size_t i = 0; i < fed.size(); ++i) {
        // Samples are interleaved: in a stereo take, sample 5 belongs to channel 1, frame 2. The
        // project's decoder must return the floats bit for bit, so no tolerance is allowed.
        ASSERT_EQ(ours->buffer.channel(i % channels)[i / channels], fed[i]) << i;
    }
    const std::string info = command_output(fmt::format("sndfile-info '{}'", path.string()));
    EXPECT_NE(info.find(fmt::format("Frames      : {}\n", fed.size() / channels)),
              std::string::npos)
        << info;
    EXPECT_EQ(info.find("Error"), std::string::npos) << info;
    const std::string raw =
        command_output(fmt::format("sox '{}' -t f32 - 2>/dev/null", path.string()));
    // Checked before the loop, which copies from the output by offset and would read past the end
    // of a shorter one.
    ASSERT_EQ(raw.size(), fed.size() * sizeof(float));
    // sox carries samples as 32-bit integers and converts them back with an
    // error of about 2^-25.
    for (std::size_t i = 0; i < fed.size(); ++i) {
        float sample = 0;
        std::memcpy(&sample, raw.data() + i * sizeof(float), sizeof(float));
        ASSERT_NEAR(sample, fed[i], 0x1p-23) << i;
    }
}

TEST(TakeWriter, AStereoSecondDecodesToWhatWasFed) {
    TakeFolder folder;
    const fs::path path = folder.file("take.wav");
    RunningTake take = make_take(path, {.channels = 2, .sample_rate = 48000}, 96000);
    const std::vector<float> fed = ramp(96000);
    push_all(take.producer, fed);
    // Set before the run starts, so the writer has to drain what is already in the ring before it
    // obeys the flag.
    take.stop->store(true);

    const WriterResult result = std::move(*take.writer).run();
    ASSERT_TRUE(result) << result.error().fmt();
    EXPECT_EQ(result->frames, 48000u);
    EXPECT_EQ(result->completion, Completion::Complete);
    const auto bytes = file_bytes(path);
    // 96000 samples of 4 bytes are 384000, plus the 44-byte header. The RIFF size leaves out its
    // own first 8 bytes, giving 384036.
    ASSERT_EQ(bytes.size(), 384044u);
    EXPECT_EQ(u32_in(bytes, 4), 384036u);
    EXPECT_EQ(u32_in(bytes, 40), 384000u);
    expect_decodes_to(path, fed, 2);
    EXPECT_FALSE(take.state->writer_failed);
}

TEST(TakeWriter, AnEmptyTakeIsAValidFileWithoutSamples) {
    TakeFolder folder;
    const fs::path path = folder.file("take.wav");
    RunningTake take = make_take(path, {.channels = 1, .sample_rate = 44100}, 16);
    take.stop->store(true);
    const WriterResult result = std::move(*take.writer).run();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->frames, 0u);
    EXPECT_EQ(fs::file_size(path), 44u);
    EXPECT_EQ(command_output(fmt::format("soxi -s '{}'", path.string())), "0\n");
}

TEST(TakeWriter, WritesWholeFramesAndDropsATornLastFrameAtTheEnd) {
    // 7 samples of a stereo take: 3 frames go to the file; the lone sample
    // has no partner and must not keep the take from ending.
    TakeFolder folder;
    const fs::path path = folder.file("take.wav");
    RunningTake take = make_take(path, {.channels = 2, .sample_rate = 48000}, 16);
    const std::vector<float> fed = ramp(7);
    push_all(take.producer, fed);
    take.stop->store(true);
    const WriterResult result = std::move(*take.writer).run();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->frames, 3u);
    expect_decodes_to(path, std::span(fed).first(6), 2);
}

TEST(TakeWriter, NeverOverwritesAnExistingFile) {
    TakeFolder folder;
    const fs::path path = folder.file("take.wav");
    // The temporary stream closes at the end of the statement, so the 4 bytes are on disk before
    // the writer is created.
    std::ofstream(path) << "keep";
    auto [producer, consumer] = engine::make_ring<float>(4);
    auto writer = TakeWriter::create(path, {}, std::move(consumer),
                                     std::make_shared<std::atomic<bool>>(false),
                                     std::make_shared<engine::TakeState>());
    ASSERT_FALSE(writer);
    EXPECT_EQ(writer.error().kind(), audio::AudioError::Kind::File);
    EXPECT_EQ(file_bytes(path).size(), 4u);
}

TEST(TakeWriter, TheBatchThatWouldPassTheLimitIsNotWritten) {
    TakeFolder folder;
    const fs::path path = folder.file("take.wav");
    // Room for 100 samples: the first batch of 60 fits, the next 60 do not.
    RunningTake take =
        make_take(path, {.channels = 2, .sample_rate = 48000, .size_limit = 44 + 400}, 256);
    // The first 60 samples bring the file to 44 + 240 = 284 bytes. Another 240 would make 524,
    // past the limit of 444, so the second batch is dropped as a whole and not cut to the 40
    // samples that would still fit.
    const std::vector<float> fed = ramp(120);
    std::thread writer([&] {
        const WriterResult result = std::move(*take.writer).run();
        ASSERT_TRUE(result) << result.error().fmt();
        EXPECT_EQ(result->frames, 30u);
        EXPECT_EQ(result->completion, Completion::AtSizeLimit);
    });
    push_all(take.producer, std::span(fed).first(60));
    // Waits until the writer has taken the first batch. Otherwise both pushes could be read as one
    // batch of 120 samples, which does not fit, and no frame would be written.
    while (take.producer.free_slots() != take.producer.capacity()) {
        std::this_thread::sleep_for(1ms);
    }
    // No stop flag is needed: this batch makes the writer end by itself.
    push_all(take.producer, std::span(fed).subspan(60));
    writer.join();
    // The take is flagged as failed even though the run returns a result, so a reader of the
    // shared state learns that recording has ended.
    EXPECT_TRUE(take.state->writer_failed);
    const auto bytes = file_bytes(path);
    EXPECT_EQ(u32_in(bytes, 40), 240u);
    expect_decodes_to(path, std::span(fed).first(60), 2);
}

TEST(TakeWriter, SizeFieldsFollowTheDataEveryTwoSeconds) {
    TakeFolder folder;
    const fs::path path = folder.file("take.wav");
    RunningTake take = make_take(path, {.channels = 1, .sample_rate = 48000}, 4800);
    std::thread writer([&] { (void)std::move(*take.writer).run(); });
    const std::vector<float> fed = ramp(4800);
    push_all(take.producer, fed);
    // Longer than the two-second refresh, with half a second to spare for a slow machine.
    std::this_thread::sleep_for(2500ms);
    // Read before the stop flag is set, so the size fields can only come from the periodic refresh
    // and not from the final one.
    const auto bytes = file_bytes(path);
    take.stop->store(true);
    // The thread is joined before the first ASSERT, because leaving the test with a joinable
    // thread would end the process.
    writer.join();
    ASSERT_EQ(bytes.size(), 44u + 4 * 4800);
    EXPECT_EQ(u32_in(bytes, 40), 4u * 4800);
    EXPECT_EQ(u32_in(bytes, 4), 36u + 4 * 4800);
}

// The child may not have created the file yet when the parent starts polling; the error-code
// overload turns that into 0 instead of an exception.
std::uintmax_t size_or_zero(const fs::path& path) {
    std::error_code error;
    const std::uintmax_t size = fs::file_size(path, error);
    return error ? 0 : size;
}

// Runs a take of `fed` in a child process and kills it with SIGKILL once all
// of it reached the file, with the writer still running.
void kill_mid_take(const fs::path& path, const std::vector<float>& fed) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Ring and writer are created after the fork, since they belong to the child alone and the
        // parent only watches the file. The stop flag is never set.
        auto [producer, consumer] = engine::make_ring<float>(fed.size());
        auto writer = TakeWriter::create(
            path, {.channels = 2, .sample_rate = 48000}, std::move(consumer),
            std::make_shared<std::atomic<bool>>(false), std::make_shared<engine::TakeState>());
        // The child leaves through _exit so that it neither returns into the test runner nor runs
        // the exit handlers inherited from the parent.
        if (!writer || producer.push_some(fed) != fed.size()) {
            ::_exit(1);
        }
        std::thread running([&] { (void)std::move(*writer).run(); });
        for (;;) {
            ::pause();
        }
    }
    // Bounds the wait, so a child that failed early cannot make the test hang.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (size_or_zero(path) < 44 + fed.size() * 4 &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(1ms);
    }
    // The file length only proves that the samples arrived. The size fields may follow after them,
    // so the writer gets a little longer before the kill.
    std::this_thread::sleep_for(100ms);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    // Fails if the child ended by itself, for instance because it could not create the writer.
    ASSERT_TRUE(WIFSIGNALED(status));
}

TEST(TakeWriter, AKilledRecordingLeavesAFileWithEverythingWritten) {
    struct Case {
        const char* label;
        // Stereo samples of 4 bytes: 400000 make 1.6 MB, 9600 only 38400 bytes.
        std::size_t samples;
    };
    // More than the write buffer reaches the file at once, well before the
    // periodic refresh; a short take reaches it at the refresh.
    for (const Case& test : {Case{"past the write buffer", 400000}, Case{"short", 9600}}) {
        SCOPED_TRACE(test.label);
        TakeFolder folder;
        const fs::path path = folder.file("take.wav");
        const std::vector<float> fed = ramp(test.samples);
        kill_mid_take(path, fed);
        expect_decodes_to(path, fed, 2);
    }
}

// The expected outcome is either the number of frames kept or the error text. The data size in
// bytes is looked at only when the repair succeeds.
struct RepairCase {
    const char* label;
    std::vector<std::uint8_t> bytes;
    std::expected<std::uint64_t, std::string> repaired;
    std::uint32_t data_size;
};

// The count is in bytes, not samples, so a test can end the file in the middle of a frame. The
// header is left as it was made and does not know about the added bytes.
std::vector<std::uint8_t> stereo_take_with(std::size_t sample_bytes) {
    std::vector<std::uint8_t> bytes = take_header(2, 48000);
    bytes.resize(bytes.size() + sample_bytes, 0x11);
    return bytes;
}

std::vector<std::uint8_t> data_before_format() {
    std::vector<std::uint8_t> bytes = take_header(2, 48000);
    // Keeps the 12-byte RIFF start, then puts the 8-byte data chunk header from offset 36 ahead of
    // the 24-byte format chunk from offset 12.
    std::vector<std::uint8_t> reordered(bytes.begin(), bytes.begin() + 12);
    reordered.insert(reordered.end(), bytes.begin() + 36, bytes.end());
    reordered.insert(reordered.end(), bytes.begin() + 12, bytes.begin() + 36);
    return reordered;
}

TEST(RepairWav, KeepsTheWholeFramesOnDisk) {
    std::vector<std::uint8_t> short_format = take_header(2, 48000);
    // Lowers the stored length of the format chunk to 14, below the 16 bytes its basic fields
    // take.
    short_format[16] = 14;
    // A stereo float frame has 8 bytes, so 805 bytes hold 100 frames and 5 bytes of a torn one,
    // which the repair cuts off.
    const std::vector<RepairCase> cases{
        {"whole frames", stereo_take_with(800), 100, 800},
        {"torn last frame", stereo_take_with(805), 100, 800},
        {"no samples", stereo_take_with(0), 0, 0},
        {"data before format", data_before_format(),
         std::unexpected("damaged audio data: data before format"), 0},
        {"short format chunk", short_format,
         std::unexpected("damaged audio data: format chunk too short"), 0},
        {"not a WAV file", std::vector<std::uint8_t>(64, 'x'),
         std::unexpected("not a supported audio format: not a WAV file"), 0},
    };
    for (const RepairCase& test : cases) {
        SCOPED_TRACE(test.label);
        TakeFolder folder;
        const fs::path path = folder.file("take.wav");
        // The stream is a temporary, so the file is flushed and closed before the repair opens it.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(test.bytes.data()),
                   static_cast<std::streamsize>(test.bytes.size()));
        const auto repaired = repair_wav(path);
        if (!test.repaired) {
            ASSERT_FALSE(repaired);
            EXPECT_EQ(repaired.error().fmt(), test.repaired.error());
            continue;
        }
        ASSERT_TRUE(repaired) << repaired.error().fmt();
        EXPECT_EQ(*repaired, *test.repaired);
        const auto bytes = file_bytes(path);
        // The file itself must shrink too: the torn case goes from 849 bytes to 844, not just its
        // size fields.
        EXPECT_EQ(bytes.size(), 44 + test.data_size);
        EXPECT_EQ(u32_in(bytes, 40), test.data_size);
        EXPECT_EQ(u32_in(bytes, 4), 36 + test.data_size);
        EXPECT_EQ(command_output(fmt::format("soxi -s '{}'", path.string())),
                  fmt::format("{}\n", *test.repaired));
    }
}

// Runs a take of `fed` in a child process that may write no file beyond
// `file_limit` bytes; gives whether the writer reported a take cut short
// by an error, kept and repaired.
bool cut_short_take(const fs::path& path, const std::vector<float>& fed, rlim_t file_limit) {
    const pid_t child = ::fork();
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        // Set only in the child, so the parent can still write its own files. With SIGXFSZ
        // ignored, a write past the limit fails with an error instead of killing the process.
        const rlimit limit{.rlim_cur = file_limit, .rlim_max = RLIM_INFINITY};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        auto [producer, consumer] = engine::make_ring<float>(fed.size());
        auto state = std::make_shared<engine::TakeState>();
        // Already set, so the run drains the ring, finishes the file and returns without anyone
        // having to signal it.
        auto stop = std::make_shared<std::atomic<bool>>(true);
        auto writer = TakeWriter::create(path, {.channels = 2, .sample_rate = 48000},
                                         std::move(consumer), stop, state);
        if (!writer || producer.push_some(fed) != fed.size()) {
            ::_exit(1);
        }
        const WriterResult result = std::move(*writer).run();
        // Success here needs three things at once: a result instead of an error, the mark that an
        // error cut the take short, and the failure flag in the shared state.
        const bool kept =
            result && result->completion == Completion::AfterError && state->writer_failed.load();
        ::_exit(kept ? 0 : 2);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // Exit code 1 means the setup failed and 2 that the writer reported something else; only 0
    // counts.
    return child > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(TakeWriter, AWriteErrorKeepsWhatReachedTheDisk) {
    struct Case {
        const char* label;
        std::size_t samples;
    };
    // Past the write buffer the writer fails in the middle of the take; a
    // take that fits in the buffer fails only when it is written out at the
    // end. Either way the file is kept with the whole frames on disk.
    constexpr rlim_t file_limit = 65536 + 1;
    // The first take has 2097152 bytes of samples, the second 100000. Both are more than the file
    // may hold, so both must fail.
    for (const Case& test :
         {Case{"in the middle", 2 * 1048576 / 4}, Case{"at the end", 100000 / 4}}) {
        SCOPED_TRACE(test.label);
        TakeFolder folder;
        const fs::path path = folder.file("take.wav");
        const std::vector<float> fed = ramp(test.samples);
        ASSERT_TRUE(cut_short_take(path, fed, file_limit));
        // The limit cut the file inside a frame; the torn frame is gone.
        const auto bytes = file_bytes(path);
        // The limit of 65537 leaves 65493 bytes after the header, which is 8186 whole frames or
        // 65488 bytes. The file ends up 65532 bytes long.
        EXPECT_EQ(bytes.size(), 44u + (file_limit - 44) / 8 * 8);
        EXPECT_EQ(u32_in(bytes, 40), bytes.size() - 44);
        // Dividing the data size by 4 gives the samples kept, 16372, which must equal the start of
        // what was fed.
        expect_decodes_to(path, std::span(fed).first(u32_in(bytes, 40) / 4), 2);
    }
}

}  // namespace
}  // namespace engine::record
