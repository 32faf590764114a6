// Downloads from a loopback HTTP server started by the test
// (tests/model_server.py), whose first path segment picks its behaviour.

#include <unistd.h>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>

#include "app/speech/manifest.hpp"
#include "app/speech/model_files.hpp"
#include "app/speech/net_agent.hpp"
#include "app/speech/testing/model_server.hpp"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// A missing file reads as empty, so requests() returns no lines when there is no log.
std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void write_text(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// The same count and seed give the same bytes. Random content makes a lost, repeated or misplaced
// piece show up when files are compared.
std::string random_bytes(std::size_t count, unsigned seed) {
    std::mt19937 generator(seed);
    std::string bytes(count, '\0');
    for (char& byte : bytes) {
        byte = static_cast<char>(generator());
    }
    return bytes;
}

// Records what the download reports and cancels when asked to.
struct TestProgress : ml::Progress {
    std::vector<float> reports;
    // By default nothing is cancelled. The condition receives the object itself, so a test can
    // decide from the reports so far.
    std::function<bool(const TestProgress&)> cancel_when = [](const TestProgress&) {
        return false;
    };
    void report(float fraction) override { reports.push_back(fraction); }
    bool is_cancelled() override { return cancel_when(*this); }
};

// Gives each test its own server, request log, served folder and models folder. Files are served
// as name/version/file, the layout the download must reproduce under models_, and the mode passed
// to fetch picks the server's behaviour.
class ModelDownload : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id separates parallel runs and the counter separates tests within one
        // process.
        root_ = fs::temp_directory_path() /
                fmt::format("speech-download-{}-{}", ::getpid(), counter_++);
        fs::remove_all(root_);
        served_ = root_ / "served";
        models_ = root_ / "models";
        log_ = root_ / "requests.log";
        // models_ is not created here, so a download into it has to make the folders it needs.
        fs::create_directories(served_);
        // The server needs paths that are known only now, hence the optional.
        server_.emplace(served_, log_);
        ASSERT_GT(server_->port(), 0) << "the model server did not start";
    }

    void TearDown() override {
        // The server stops before the folder it serves and logs to is removed.
        server_.reset();
        fs::remove_all(root_);
    }

    // The download adds name/version/file to this address, so the mode ends up as the first path
    // segment.
    std::string base(std::string_view mode) const {
        return fmt::format("http://127.0.0.1:{}/{}", server_->port(), mode);
    }

    // A served file and its list entry.
    ml::ModelFile serve(const ml::Model& model, std::string name, const std::string& bytes) {
        // Built before `name` is moved into the result. The checksum is then taken from the file
        // on disk, so the entry matches what is served until a test changes one of them.
        const fs::path path = served_ / model.name / model.version / name;
        write_text(path, bytes);
        return {.name = std::move(name), .size = bytes.size(), .sha256 = *ml::sha256_of_file(path)};
    }

    // One line per request: the path, then the requested byte range, or "-" when the whole file
    // was asked for.
    std::vector<std::string> requests() const {
        std::vector<std::string> lines;
        std::istringstream in(read_text(log_));
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
        return lines;
    }

    // A .partial folder that was never made counts as empty, so this holds after failures both
    // before and during a transfer.
    bool partial_is_empty() const {
        return !fs::exists(models_ / ".partial") || fs::is_empty(models_ / ".partial");
    }

    // The list goes along because a model names what it needs by id, and the download has to find
    // that model there.
    std::expected<void, ml::Error> fetch(const ml::Model& model, std::string_view mode,
                                         TestProgress& progress) {
        return model.download(models_, base(mode), list_, agent_, progress);
    }

    static inline int counter_ = 0;
    fs::path root_;
    fs::path served_;
    fs::path models_;
    fs::path log_;
    std::optional<speech_testing::ModelServer> server_;
    // Allows plain HTTP to the loopback address, which the test server needs; other hosts still
    // require HTTPS.
    ml::http::Agent agent_{"zelm-sound/1.2.1 models", ml::http::LoopbackHttp::Allowed};
    ml::ModelList list_;
};

ml::Model named(std::string id, std::string name, std::string version = "1") {
    return {.id = std::move(id), .name = std::move(name), .version = std::move(version)};
}

TEST_F(ModelDownload, WholeModelWithWhatItNeedsArrivesAndIsProven) {
    ml::Model runtime = named("runtime", "rt");
    runtime.file = {serve(runtime, "lib.so", random_bytes(70'000, 1))};
    ml::Model speech = named("speech-base", "base");
    // `needs` holds an id, while folders and addresses use the name: "runtime" is stored under
    // rt/1.
    speech.needs = "runtime";
    speech.file = {serve(speech, "model.bin", random_bytes(300'000, 2))};
    // The needed model is listed last but must be fetched first, so the order has to come from
    // `needs` and not from the list.
    list_.model = {speech, runtime};
    TestProgress progress;
    ASSERT_TRUE(fetch(list_.model[0], "files", progress));

    // The needed model first, into its own folder.
    const auto log = requests();
    ASSERT_EQ(log.size(), 2U);
    EXPECT_EQ(log[0], "/files/rt/1/lib.so -");
    EXPECT_EQ(log[1], "/files/base/1/model.bin -");
    EXPECT_EQ(read_text(models_ / "base/1/model.bin"), read_text(served_ / "base/1/model.bin"));
    EXPECT_EQ(read_text(models_ / "rt/1/lib.so"), read_text(served_ / "rt/1/lib.so"));
    EXPECT_TRUE(partial_is_empty());
    ASSERT_FALSE(progress.reports.empty());
    EXPECT_EQ(progress.reports.back(), 1.0F);
    EXPECT_TRUE(std::ranges::is_sorted(progress.reports));
    // The runtime is 70,000 of 370,000 bytes, so even its end is only about 0.19 of the whole.
    EXPECT_LT(progress.reports.front(), 0.5F);  // the total covers both models
    auto installed = list_.model[0].check_installed(models_);
    ASSERT_TRUE(installed) << installed.error().display();
    // The result holds the model's own file and not the library of the model it needs.
    EXPECT_EQ(*installed, std::vector{models_ / "base/1/model.bin"});
}

TEST_F(ModelDownload, ConnectionCutInsideAFileIsPickedUpWhereItBroke) {
    ml::Model speech = named("speech-base", "base");
    const std::string bytes = random_bytes(400'000, 3);
    speech.file = {serve(speech, "model.bin", bytes)};
    list_.model = {speech};
    TestProgress progress;
    auto fetched = fetch(speech, "cut", progress);
    ASSERT_TRUE(fetched) << fetched.error().display();
    const auto log = requests();
    ASSERT_EQ(log.size(), 2U);
    EXPECT_EQ(log[0], "/cut/base/1/model.bin -");
    EXPECT_THAT(log[1], StartsWith("/cut/base/1/model.bin bytes="));
    // Where the cut lands in the received bytes may vary, so the offset is not compared; it must
    // just not be 0, which would mean starting over.
    EXPECT_NE(log[1], "/cut/base/1/model.bin bytes=0-");
    // Comparing the whole file shows that the two parts join without a gap or an overlap.
    EXPECT_EQ(read_text(models_ / "base/1/model.bin"), bytes);
    EXPECT_TRUE(speech.check_installed(models_));
}

TEST_F(ModelDownload, AnInterruptedModelGoesOnFileByFile) {
    ml::Model speech = named("speech-base", "base");
    speech.file = {serve(speech, "a.bin", random_bytes(1000, 4)),
                   serve(speech, "b.bin", random_bytes(2000, 5))};
    // The entry's size and checksum were taken before the move, so it stays valid and the server
    // answers 404 for b.bin after delivering a.bin.
    fs::rename(served_ / "base/1/b.bin", root_ / "b.bin");  // not offered yet
    list_.model = {speech};
    TestProgress first;
    auto failed = fetch(speech, "files", first);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().display(), "download: the server answered 404");
    EXPECT_TRUE(fs::exists(models_ / "base/1/a.bin"));
    EXPECT_FALSE(fs::exists(models_ / "base/1/b.bin"));
    // A model with one of its files missing counts as not installed, not as damaged.
    EXPECT_EQ(speech.check_installed(models_).error(), ml::Error::not_installed("speech-base"));

    fs::rename(root_ / "b.bin", served_ / "base/1/b.bin");
    TestProgress second;
    ASSERT_TRUE(fetch(speech, "files", second));
    const auto log = requests();
    // Two requests from the first attempt, a.bin and the refused b.bin, and one from the second.
    ASSERT_EQ(log.size(), 3U);
    EXPECT_EQ(log[2], "/files/base/1/b.bin -");  // a.bin was not asked for again
    EXPECT_TRUE(speech.check_installed(models_));
}

TEST_F(ModelDownload, WrongChecksumLeavesNoFileAndSaysDamaged) {
    ml::Model speech = named("speech-base", "base");
    speech.file = {serve(speech, "model.bin", random_bytes(100'000, 6))};
    // Well formed but wrong. The size still matches, so the checksum alone can reveal the
    // difference.
    speech.file[0].sha256 = std::string(64, 'b');
    list_.model = {speech};
    TestProgress progress;
    auto fetched = fetch(speech, "files", progress);
    ASSERT_FALSE(fetched);
    EXPECT_EQ(fetched.error(), ml::Error::damaged("model.bin"));
    EXPECT_EQ(fetched.error().display(), "the model file model.bin does not match its checksum");
    EXPECT_FALSE(fs::exists(models_ / "base/1/model.bin"));
    EXPECT_TRUE(partial_is_empty());
    EXPECT_EQ(speech.check_installed(models_).error(), ml::Error::not_installed("speech-base"));
}

TEST_F(ModelDownload, OneByteTooManyIsDamaged) {
    ml::Model speech = named("speech-base", "base");
    speech.file = {serve(speech, "model.bin", random_bytes(100'000, 7))};
    list_.model = {speech};
    TestProgress progress;
    // The entry keeps the true size of 100,000 while the server sends one byte more; this must end
    // like a wrong checksum, with nothing kept.
    auto fetched = fetch(speech, "extra", progress);
    ASSERT_FALSE(fetched);
    EXPECT_EQ(fetched.error(), ml::Error::damaged("model.bin"));
    EXPECT_FALSE(fs::exists(models_ / "base/1/model.bin"));
    EXPECT_TRUE(partial_is_empty());
}

TEST_F(ModelDownload, StalledServerHitsTheIdleTimeOut) {
    // Short, so that the test ends soon. The 20 s bound below is far above it and leaves room for
    // a loaded machine.
    agent_.set_idle_timeout(std::chrono::seconds(2));
    ml::Model speech = named("speech-base", "base");
    speech.file = {serve(speech, "model.bin", random_bytes(100'000, 8))};
    list_.model = {speech};
    TestProgress progress;
    const auto started = std::chrono::steady_clock::now();
    auto fetched = fetch(speech, "stall", progress);
    ASSERT_FALSE(fetched);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
    // A stall is a transfer error and not damage, although the file is incomplete.
    EXPECT_EQ(fetched.error().kind, ml::Error::Kind::Download);
    EXPECT_THAT(fetched.error().display(), StartsWith("download: network: "));
    EXPECT_FALSE(fs::exists(models_ / "base/1/model.bin"));
    EXPECT_TRUE(partial_is_empty());
    EXPECT_EQ(requests().size(), 1U);  // a stall is not retried
}

TEST_F(ModelDownload, CancelDuringTheTransferStopsAndCleansUp) {
    ml::Model speech = named("speech-base", "base");
    speech.file = {serve(speech, "a.bin", random_bytes(400'000, 9)),
                   serve(speech, "b.bin", random_bytes(1000, 10))};
    list_.model = {speech};
    TestProgress progress;
    // Cancels once the first report is in, so the transfer is certainly under way by then.
    progress.cancel_when = [](const TestProgress& p) { return !p.reports.empty(); };
    auto fetched = fetch(speech, "slow", progress);
    ASSERT_FALSE(fetched);
    EXPECT_EQ(fetched.error(), ml::Error::cancelled());
    EXPECT_FALSE(fs::exists(models_ / "base/1/a.bin"));
    EXPECT_TRUE(partial_is_empty());
    EXPECT_EQ(requests().size(), 1U);  // b.bin is never asked for
    // a.bin is 400,000 of 401,000 bytes, so less than half means the transfer stopped inside it
    // and did not run to its end first.
    EXPECT_LT(progress.reports.back(), 0.5F);
}

TEST_F(ModelDownload, CancelWhileNoByteArrivesStopsToo) {
    ml::Model speech = named("speech-base", "base");
    speech.file = {serve(speech, "model.bin", random_bytes(100'000, 11))};
    list_.model = {speech};
    TestProgress progress;
    const auto started = std::chrono::steady_clock::now();
    // Cancels by the clock, because a stalled server may never cause a report. The download
    // therefore has to ask is_cancelled while it waits for data.
    progress.cancel_when = [started](const TestProgress&) {
        return std::chrono::steady_clock::now() - started > std::chrono::milliseconds(500);
    };
    auto fetched = fetch(speech, "stall", progress);
    ASSERT_FALSE(fetched);
    EXPECT_EQ(fetched.error(), ml::Error::cancelled());
    // The agent keeps its own idle time-out here, and the error must be the cancellation, not a
    // network error.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    EXPECT_TRUE(partial_is_empty());
}

TEST_F(ModelDownload, OnlyStatus200IsTaken) {
    ml::Model speech = named("speech-base", "base");
    speech.file = {serve(speech, "model.bin", random_bytes(10, 12))};
    list_.model = {speech};
    // 206 is a success code, but no range was asked for, so it must be refused like the others.
    // Each round starts with a fresh progress and must find nothing left by the one before.
    for (const int status : {206, 304, 500}) {
        TestProgress progress;
        auto fetched = fetch(speech, fmt::format("status-{}", status), progress);
        ASSERT_FALSE(fetched);
        EXPECT_EQ(fetched.error().display(),
                  fmt::format("download: the server answered {}", status));
        EXPECT_FALSE(fs::exists(models_ / "base/1/model.bin"));
        EXPECT_TRUE(partial_is_empty());
    }
}

TEST_F(ModelDownload, PlainHttpIsRefusedBeforeAnyRequest) {
    ml::Model speech = named("speech-base", "base");
    speech.file = {serve(speech, "model.bin", random_bytes(10, 13))};
    list_.model = {speech};
    TestProgress progress;
    // The fixture's agent allows plain HTTP for loopback alone, so another host is refused even
    // with it.
    auto remote = speech.download(models_, "http://models.example", list_, agent_, progress);
    EXPECT_EQ(remote.error().display(), "download: an update file is not offered over HTTPS");
    // With this agent the loopback address is refused as well, for the same file that the other
    // agent would fetch.
    ml::http::Agent strict("zelm-sound/1.2.1 models", ml::http::LoopbackHttp::Refused);
    auto loopback = speech.download(models_, base("files"), list_, strict, progress);
    EXPECT_EQ(loopback.error().display(), "download: an update file is not offered over HTTPS");
    // This log sees only what reaches the loopback server, so it proves the second refusal; for
    // the remote host the error text is the evidence.
    EXPECT_TRUE(requests().empty());
}

TEST_F(ModelDownload, NothingMissingMeansNoRequest) {
    ml::Model speech = named("speech-base", "base");
    speech.file = {serve(speech, "model.bin", random_bytes(10, 14))};
    // The download looks at the length alone to decide what is missing, so these ten bytes pass
    // and it succeeds. check_installed compares the checksum and reports the damage at the end of
    // the test.
    write_text(models_ / "base/1/model.bin", std::string(10, 'x'));  // right length, wrong bytes
    list_.model = {speech};
    TestProgress progress;
    ASSERT_TRUE(fetch(speech, "files", progress));
    // With nothing to fetch there is still one report, the final 1.0.
    EXPECT_EQ(progress.reports, std::vector{1.0F});
    EXPECT_TRUE(fs::is_directory(models_ / ".partial"));
    EXPECT_TRUE(requests().empty());
    EXPECT_EQ(speech.check_installed(models_).error(), ml::Error::damaged("model.bin"));
}

TEST_F(ModelDownload, NotForThisComputerFailsFirst) {
    ml::Model speech = named("speech-base", "base");
    speech.file = {serve(speech, "model.bin", random_bytes(10, 15))};
    // The file is on the server and its checksum is right, so the error can come only from the
    // platform check.
    speech.file[0].platform = "windows-x86_64";
    list_.model = {speech};
    TestProgress progress;
    EXPECT_EQ(fetch(speech, "files", progress).error(),
              ml::Error::not_for_this_computer("speech-base"));
}

}  // namespace
