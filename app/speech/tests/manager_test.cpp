/*
 * Drives the model manager through a test app with a small model list, a private data folder and
 * recorded notices. A download request passes through the state kept in the Models global:
 * progress in downloads, callbacks in waiters, open questions in prompts_open. The job works
 * outside the app's own loop, so tests must run the app until its result is handled. Other tests
 * put files straight into the models folder, laid out as name/version/file, to check what counts
 * as installed, damaged or removable.
 */
#include "app/speech/manager.hpp"

#include <arpa/inet.h>
#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <thread>

#include "app/services/app_info.hpp"
#include "app/speech/model_files.hpp"
#include "base/testing/environment/environment.hpp"
#include "framework/testing/test_app.hpp"

namespace {

namespace fs = std::filesystem;
using fw::testing::TestApp;
using ::testing::StartsWith;

struct Told {
    std::string message;
    toasts::Sticky sticky;
};

// Takes the place of the real toasts. The fixture and the app's NoticeService share it, so a test
// can read told after the app has run.
struct RecordedNotices : ml::models::Notices {
    std::vector<Told> told;
    void toast(fw::App&, std::string message, toasts::Sticky sticky) override {
        told.push_back({std::move(message), sticky});
    }
};

// An empty view, there only because a window needs a root; callbacks are tied to a window.
struct Root {};

// Makes the parent folders first, as an ofstream does not create them. The temporary stream closes
// at the end of the statement, so the file is complete on return.
void write_text(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// The default size of 3 fits the text "abc" that tests write, but the digest of 64 letters a does
// not match it. Such a file can therefore count as installed and still fail the checksum.
ml::Model model(std::string id, std::string name, std::uint64_t size = 3) {
    ml::Model made{.id = std::move(id), .name = std::move(name), .version = "1"};
    made.file = {{.name = "model.bin", .size = size, .sha256 = std::string(64, 'a')}};
    return made;
}

// Each test gets its own app, list and data folder. The app's global holds a plain pointer to
// list_, so list_ is declared before app_ and outlives it; changes a test makes to list_ are seen
// through that pointer.
class ModelManager : public ::testing::Test {
protected:
    void SetUp() override {
        // The models folder takes its name from the app's identity, so this comes before any path
        // is asked for.
        services::set_app(services::APP_INFO);
        // The process id keeps test programs running side by side out of each other's folder; the
        // removal below clears what an earlier run with the same id left.
        data_ = fs::temp_directory_path() / fmt::format("speech-manager-{}", ::getpid());
        fs::remove_all(data_);
        environment_.set("XDG_DATA_HOME", data_);
        // Nothing listens on port 1 of the loopback address: downloads fail at once.
        list_.base_url = "https://127.0.0.1:1";
        list_.model = {model("speech-base", "base"), model("speech-small", "small"),
                       model("runtime", "rt")};
        // speech-small is the entry with a dependency, so it is the one used wherever a needed
        // model matters.
        list_.model[1].needs = "runtime";
        app_.set_global(ml::models::NoticeService{notices_});
        ml::models::Models::global(app_).list = &list_;
    }
    void TearDown() override { fs::remove_all(data_); }

    fs::path models_folder() const { return data_ / "zz.zelm.models"; }

    fw::AnyWindowHandle open_window() {
        return app_.open_window({800, 600}, fw::testing::builds_root<Root>()).handle();
    }

    // Runs the app until the model's download has been handled.
    void finish_downloads(const std::string& id) {
        // The job runs in real time, so the loop sleeps between rounds. A thousand rounds of 10 ms
        // give it about ten seconds; after that the caller's checks fail instead of the test
        // hanging.
        for (int round = 0; round < 1000 && ml::models::Models::global(app_).downloads.contains(id);
             ++round) {
            app_.run_until_parked();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // One more run, for work queued while the entry was being removed from downloads.
        app_.run_until_parked();
    }

    // First, so that the app is gone before the data home comes back.
    base::testing_support::EnvironmentChanges environment_;
    fs::path data_;
    ml::ModelList list_;
    std::shared_ptr<RecordedNotices> notices_ = std::make_shared<RecordedNotices>();
    TestApp app_;
};

// The last part of the identity gives way to "models"; with no dot to cut at, "abc" is kept whole
// and the ending is added.
TEST(ModelsFolder, NamedFromTheIdentity) {
    EXPECT_EQ(ml::models::models_folder_name("zz.zelm.sound"), "zz.zelm.models");
    EXPECT_EQ(ml::models::models_folder_name("abc"), "abc.models");
}

TEST_F(ModelManager, ModelsFolderIsInTheRoamingFolder) {
    EXPECT_EQ(ml::models::models_dir(), models_folder());
}

// A needed model comes straight after the first one that needs it and is not repeated:
// speech-small brings in runtime, so speech-best adds only itself. The unknown id "gone" is
// dropped, and the order is that of the offer, not of the list.
TEST_F(ModelManager, AppModelsFollowTheOfferWithWhatTheyNeed) {
    auto& models = ml::models::Models::global(app_);
    list_.model.push_back(model("speech-best", "best"));
    list_.model.back().needs = "runtime";
    models.offered = {"speech-small", "gone", "speech-best", "speech-base"};
    std::vector<std::string> ids;
    for (const ml::Model* shown : ml::models::app_models(app_)) {
        ids.push_back(shown->id);
    }
    EXPECT_EQ(ids,
              (std::vector<std::string>{"speech-small", "runtime", "speech-best", "speech-base"}));
}

TEST_F(ModelManager, FailedDownloadIsToldOnceAndReleasesItsWaiters) {
    const auto window = open_window();
    auto& models = ml::models::Models::global(app_);
    std::vector<bool> waited;
    // Registered by hand, without a prompt, to see that a failed download calls the callback with
    // false.
    models.waiters["speech-base"].emplace_back(
        window, [&waited](bool done, fw::Window&, fw::App&) { waited.push_back(done); });
    ml::models::download_model(app_, "speech-base");
    ml::models::download_model(app_, "speech-base");  // already running: nothing more
    // The entry is there at 0 as soon as download_model returns, before the app runs; that is how
    // the second call can tell a download is under way.
    EXPECT_EQ(models.downloads.at("speech-base"), 0.0F);
    ASSERT_TRUE(models.runner);
    EXPECT_EQ(models.cancels.at("speech-base"), 1U);
    finish_downloads("speech-base");
    EXPECT_FALSE(models.downloads.contains("speech-base"));
    EXPECT_FALSE(models.cancels.contains("speech-base"));
    ASSERT_EQ(notices_->told.size(), 1U);
    // Only the start is compared, since the rest is the network layer's own wording.
    EXPECT_THAT(notices_->told[0].message,
                StartsWith("The download did not finish: download: network: "));
    EXPECT_EQ(notices_->told[0].sticky, toasts::Sticky::Yes);
    EXPECT_EQ(waited, std::vector{false});
    EXPECT_FALSE(fs::exists(models_folder() / "base/1/model.bin"));
    // The folder exists although the download failed, and it is open to its owner alone (mode
    // 0700).
    EXPECT_EQ(fs::status(models_folder()).permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST_F(ModelManager, CancelledDownloadIsNotToldAndReleasesItsWaiters) {
    // A listener that never answers the TLS handshake keeps the job waiting.
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port was left at zero, so the system picks a free one; getsockname reads it back for
    // base_url.
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    list_.base_url = fmt::format("https://127.0.0.1:{}", ntohs(address.sin_port));

    const auto window = open_window();
    auto& models = ml::models::Models::global(app_);
    std::vector<bool> waited;
    models.waiters["speech-base"].emplace_back(
        window, [&waited](bool done, fw::Window&, fw::App&) { waited.push_back(done); });
    ml::models::download_model(app_, "speech-base");
    ml::models::cancel_download(app_, "speech-small");  // not running: nothing happens
    // Cancelled once it has reached the server, which never answers.
    pollfd reached{.fd = listener, .events = POLLIN, .revents = 0};
    // The listener turns readable once a connection is queued, even though nothing accepts it.
    // From then on the job is inside its request, so the cancel meets a download in progress and
    // not one yet to start.
    EXPECT_EQ(::poll(&reached, 1, 20000), 1) << "the download never reached the server";
    EXPECT_TRUE(models.downloads.contains("speech-base"));
    ml::models::cancel_download(app_, "speech-base");
    finish_downloads("speech-base");
    ::close(listener);
    // A cancel ends like a failure for the waiters, which get false, but the user asked for it, so
    // no notice is shown.
    EXPECT_FALSE(models.downloads.contains("speech-base"));
    EXPECT_TRUE(notices_->told.empty());
    EXPECT_EQ(waited, std::vector{false});
    EXPECT_FALSE(ml::models::is_installed(list_, "speech-base"));
}

// The text is chosen by the wording of the error, so the sentence that a Damaged error displays
// must stay in step with failure_message.
TEST_F(ModelManager, ChecksumFailuresHaveTheirOwnText) {
    EXPECT_EQ(ml::models::failure_message("the model file a does not match its checksum"),
              "The file arrived damaged and was thrown away. Try again.");
    EXPECT_EQ(ml::models::failure_message("download: the server answered 404"),
              "The download did not finish: download: the server answered 404");
}

TEST_F(ModelManager, InstalledNeedsWhatTheModelNeeds) {
    write_text(models_folder() / "small/1/model.bin", "abc");
    EXPECT_FALSE(ml::models::is_installed(list_, "speech-small"));
    write_text(models_folder() / "rt/1/model.bin", "abc");
    // True although "abc" does not have the listed digest: this question is answered without
    // hashing, which is left to checked_model_files.
    EXPECT_TRUE(ml::models::is_installed(list_, "speech-small"));
    EXPECT_FALSE(ml::models::is_installed(list_, "unknown"));
    ml::models::delete_model(app_, "speech-small");
    EXPECT_FALSE(fs::exists(models_folder() / "small"));
    // Deleting a model leaves what it needs in place, as other models may need the same runtime.
    EXPECT_TRUE(fs::exists(models_folder() / "rt/1/model.bin"));
}

TEST_F(ModelManager, DamagedRuntimeIsRemovedAndTheAskedIdRecorded) {
    write_text(models_folder() / "small/1/model.bin", "abc");
    // Gives speech-small its true digest, so that the runtime is the only damaged part.
    list_.model[1].file[0].sha256 = *ml::sha256_of_file(models_folder() / "small/1/model.bin");
    write_text(models_folder() / "rt/1/model.bin", "abc");  // its digest is "aaa…"
    auto checked = ml::models::checked_model_files(list_, "speech-small");
    ASSERT_FALSE(checked);
    EXPECT_EQ(checked.error(), ml::Error::damaged("model.bin"));
    EXPECT_FALSE(fs::exists(models_folder() / "rt"));
    EXPECT_TRUE(fs::exists(models_folder() / "small/1/model.bin"));
    // The record is kept under the id that was asked for, not under "runtime", and take clears it,
    // so the second call finds nothing.
    EXPECT_TRUE(ml::models::removed_damaged().take("speech-small"));
    EXPECT_FALSE(ml::models::removed_damaged().take("speech-small"));
    EXPECT_EQ(ml::models::checked_model_files(list_, "nothing").error(),
              ml::Error::not_installed("nothing"));
}

TEST_F(ModelManager, OnePromptPerModelAndItsAnswerReachesEveryWaiter) {
    const auto first = open_window();
    const auto second = open_window();
    ml::models::show_download_prompt(app_, "speech-small", first);
    // Asked from another window while the first question is open: it only adds a waiter.
    ml::models::show_download_prompt(app_, "speech-small", second);
    app_.run_until_parked();
    auto& question = app_.prompts().expect_question();
    EXPECT_EQ(question.question().message, "Download the better speech model?");
    // The size covers speech-small and its runtime, 3 + 3 bytes, and even so little is shown as 1
    // MB.
    EXPECT_EQ(
        question.question().detail,
        "1 MB, once. It then works offline on this computer, and nothing you open leaves it.");
    EXPECT_EQ(question.question().answers, (std::vector<std::string>{"Download", "Cancel"}));
    EXPECT_EQ(app_.prompts().pending(), 1U);
    auto& models = ml::models::Models::global(app_);
    EXPECT_EQ(models.waiters.at("speech-small").size(), 2U);
    // Answers are counted from zero, so 1 is "Cancel". It closes the question for both windows and
    // starts no download.
    question.answer(1);
    EXPECT_FALSE(models.prompts_open.contains("speech-small"));
    EXPECT_FALSE(models.waiters.contains("speech-small"));
    EXPECT_FALSE(models.downloads.contains("speech-small"));
}

// With no window there is nowhere to ask, so neither a prompt nor a waiter may be left behind.
TEST_F(ModelManager, NoWindowNoOffer) {
    ml::models::offer_download(app_, "speech-base");
    EXPECT_EQ(app_.prompts().pending(), 0U);
    EXPECT_TRUE(ml::models::Models::global(app_).waiters.empty());
}

TEST_F(ModelManager, WithoutAListTheOfferSaysSoAndReleasesTheWaiters) {
    const auto window = open_window();
    ml::ModelList none;
    auto& models = ml::models::Models::global(app_);
    models.list = &none;
    std::vector<bool> waited;
    models.waiters["speech-base"].emplace_back(
        window, [&waited](bool done, fw::Window&, fw::App&) { waited.push_back(done); });
    // The model cannot be found in an empty list, so no question is asked; the waiter must still
    // hear false or it would wait for good.
    ml::models::offer_download(app_, "speech-base");
    EXPECT_EQ(app_.prompts().pending(), 0U);
    ASSERT_EQ(notices_->told.size(), 1U);
    EXPECT_EQ(notices_->told[0].message, "No models are available in this build.");
    EXPECT_EQ(waited, std::vector{false});
}

TEST_F(ModelManager, JobHandleWakesTheInterfaceForVisibleSteps) {
    auto jobs = std::make_shared<ml::models::ModelJobs>();
    auto job = jobs->add("download speech-base");
    ml::models::JobHandle handle(job, jobs->notifier());
    std::size_t sent = 0;
    app_.spawn([jobs, &sent](fw::AsyncApp) -> fw::Task<> {
            while (co_await jobs->notifications().recv()) {
                ++sent;
            }
        })
        .detach();
    // 0.001 and 0.005 are too close to the start to be sent, and 0.025 is only 0.005 past the 0.02
    // sent before it. The end is sent each time it is reported, even when nothing has moved.
    for (const float fraction : {0.001F, 0.005F, std::nanf(""), 0.02F, 0.025F, 1.0F, 1.0F}) {
        handle.report(fraction);
    }
    app_.run_until_parked();
    EXPECT_EQ(sent, 3U);  // 0.02, then each 1.0; NaN changes nothing
    EXPECT_EQ(jobs->progress_of(job->id), 1.0F);
    // Cancelling by id reaches the handle because both work on the same job.
    jobs->cancel(job->id);
    EXPECT_TRUE(handle.is_cancelled());
}

}  // namespace
