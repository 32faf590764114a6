/*
 * Exercises the update checker on a virtual clock, with a fake shell and a fetch that returns a
 * chosen answer, so no network is involved. A test first sets the stamp, configuration and answer,
 * then creates the checker, then advances the clock or dispatches the menu action. Results are
 * read from the number of fetches, the stamp file, the prompts, the captured log and the checker's
 * state. A table covers the schedule, and a variant that holds background jobs in a queue makes
 * overlapping checks visible.
 */
#include "app/updates/checker.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <sstream>

#include "app/services/app_info.hpp"
#include "base/testing/captured_log/captured_log.hpp"
#include "framework/testing/element_window.hpp"

namespace update {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using fw::testing::BackgroundMode;
using fw::testing::TestApp;

// 2026-01-01 00:00:00 UTC: the wall clock when each test starts.
constexpr std::int64_t START = 1'767'225'600;

// Both answers are read from the fields at each call, so a test can change them while the checker
// is running. The window stays empty until open_main_window fills it.
class FakeShell final : public UpdateShell {
public:
    std::optional<fw::AnyWindowHandle> window;
    bool automatic = true;

    std::optional<fw::AnyWindowHandle> main_window(fw::App&) override { return window; }
    bool automatic_checks_on(fw::App&) override { return automatic; }
};

enum class Answer : std::uint8_t { NothingNewer, Newer, Fails };

CheckResult answer(Answer kind) {
    switch (kind) {
        case Answer::NothingNewer:
            // An expected that holds an empty optional is a successful check that found nothing,
            // which is distinct from the error returned below.
            return std::optional<Release>{};
        case Answer::Newer:
            return Release{.url = "https://dl.zelm.example/v.run",
                           .sha256 = std::string(64, 'a'),
                           .size = 10,
                           .notes = std::nullopt,
                           .version = {1, 3, 0}};
        case Answer::Fails:
            break;
    }
    return std::unexpected(download::Error{download::Network{"could not connect"}});
}

class Checker : public ::testing::Test {
protected:
    explicit Checker(BackgroundMode mode = BackgroundMode::Inline) : app_(mode) {
        services::set_app(services::APP_INFO);
        // mkdtemp writes the folder's name over the X characters, so it needs a writable string
        // rather than a temporary or a literal. The original TMPDIR still applies here, as it is
        // replaced only at the end of the constructor.
        std::string pattern = (fs::temp_directory_path() / "update-checker-XXXXXX").string();
        data_ = mkdtemp(pattern.data());
        // Taken before anything moves the clock, so this instant corresponds to START in the wall
        // clock below.
        clock_start_ = app_.now();
        // The start-up clean-up works in the temporary folder: a test's own.
        temp_ = data_ / "tmp";
        fs::create_directory(temp_);
        setenv("TMPDIR", temp_.c_str(), 1);
    }
    // A TMPDIR that was not set before the test is removed again rather than left empty, so later
    // tests in the same process see the original environment.
    ~Checker() override {
        if (saved_tmpdir_) {
            setenv("TMPDIR", saved_tmpdir_->c_str(), 1);
        } else {
            unsetenv("TMPDIR");
        }
        fs::remove_all(data_);
    }

    // The callbacks capture the fixture and read its members when called, so has_config_ and
    // answer_ take effect even if they change after the checker is created. The fixture must
    // outlive every copy of these services.
    CheckerServices services() {
        CheckerServices s{.shell = shell_};
        s.load_config = [this]() -> std::optional<UpdateConfig> {
            if (!has_config_) {
                return std::nullopt;
            }
            return UpdateConfig{.endpoint = "https://updates.zelm.example/v1", .keys = {}};
        };
        s.fetch = [this](const UpdateConfig&) {
            ++fetches_;
            return answer(answer_);
        };
        s.data_dir = [this] { return std::optional(data_); };
        // The wall clock follows the virtual one: 8 s after creation it reads START + 8, which is
        // the value the stamp tests expect.
        s.wall_clock = [this] {
            return std::chrono::system_clock::time_point(std::chrono::seconds(START)) +
                   std::chrono::duration_cast<std::chrono::system_clock::duration>(app_.now() -
                                                                                   clock_start_);
        };
        return s;
    }

    fs::path stamp_path() const { return data_ / STAMP_FILE; }
    void write_stamp_text(const std::string& text) { std::ofstream(stamp_path()) << text; }
    // No value means that the file does not exist, while an existing empty file gives an empty
    // string.
    std::optional<std::string> stamp_text() const {
        std::ifstream in(stamp_path());
        if (!in) {
            return std::nullopt;
        }
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    fw::Entity<Updates> create() { return start_update_checks(app_, services()); }

    // Call this before press_check in a test that expects a check or a prompt: without a main
    // window the action does nothing.
    void open_main_window() {
        auto window = fw::testing::open_element_window(
            app_, fw::Size{400, 300}, [](fw::Window&, fw::App&) { return fw::div(); });
        shell_->window = fw::AnyWindowHandle(window.handle());
    }

    // The menu item or the settings button: the action, then what follows.
    void press_check() {
        app_.update([](fw::App& app) { app.dispatch_action(shell::CheckForUpdates{}); });
        app_.run_until_parked();
    }

    // Moves the virtual clock to `at` after the checker's creation.
    void advance_to(std::chrono::seconds at) { app_.advance_clock(clock_start_ + at - app_.now()); }

    // Declared first, so it is initialised before the constructor body replaces TMPDIR. It copies
    // the text because the pointer from getenv may not survive a later setenv.
    std::optional<std::string> saved_tmpdir_ =
        std::getenv("TMPDIR") != nullptr ? std::optional<std::string>(std::getenv("TMPDIR"))
                                         : std::nullopt;
    TestApp app_;
    fs::path data_;
    fs::path temp_;
    fw::Instant clock_start_;
    std::shared_ptr<FakeShell> shell_ = std::make_shared<FakeShell>();
    bool has_config_ = true;
    Answer answer_ = Answer::NothingNewer;
    int fetches_ = 0;
};

struct ScheduleCase {
    std::string name;
    std::optional<std::string> stamp;  // "{S}" stands for START
    bool automatic = true;
    bool has_config = true;
    Answer answer = Answer::NothingNewer;
    // Each pair is a time since creation and the total number of fetches expected by then, not the
    // number since the previous pair. Times must ascend, since the clock only moves forward.
    std::vector<std::pair<std::chrono::seconds, int>> fetches_by;
};

// Replaces each "{S}" with START plus the offset in seconds, so an offset of 3600 gives
// 1767229200. The loop ends because the inserted digits never form a new "{S}".
std::string with_start(std::string text, std::int64_t offset) {
    for (std::size_t at; (at = text.find("{S}")) != std::string::npos;) {
        text.replace(at, 3, std::to_string(START + offset));
    }
    return text;
}

// The expected times follow hourly ticks that begin at 8 s: 8, 3608, 7208 and so on, with 8 + 24 *
// 3600 = 86408. A success at 8 s is therefore a full day old exactly at 86408 s, and one second
// earlier must show no new fetch. A stamp equal to START is a day old at 86400 s but is acted on
// only at the 86408 s tick. The two flags in each row are the automatic preference and then the
// presence of a configuration.
const std::vector<ScheduleCase> SCHEDULE_CASES = {
    {"fresh profile checks after 8 s, then a day after that",
     std::nullopt,
     true,
     true,
     Answer::NothingNewer,
     {{7s, 0}, {8s, 1}, {3608s, 1}, {86407s, 1}, {86408s, 2}}},
    {"failing checks retry hourly",
     std::nullopt,
     true,
     true,
     Answer::Fails,
     {{8s, 1}, {3607s, 1}, {3608s, 2}, {7208s, 3}}},
    {"a newer release also postpones a day",
     std::nullopt,
     true,
     true,
     Answer::Newer,
     {{8s, 1}, {86407s, 1}, {86408s, 2}}},
    {"stamp a day old is due at once",
     R"({"last_check": {S}})",
     true,
     true,
     Answer::NothingNewer,
     {{8s, 1}}},
    {"stamp with extra members is read",
     R"({"note": [1, 2], "last_check": {S}})",
     true,
     true,
     Answer::NothingNewer,
     {{8s, 0}, {86407s, 0}, {86408s, 1}}},
    {"stamp {} counts as never", "{}", true, true, Answer::NothingNewer, {{8s, 1}}},
    {"negative stamp counts as never",
     R"({"last_check": -5})",
     true,
     true,
     Answer::NothingNewer,
     {{8s, 1}}},
    {"fractional stamp counts as never",
     R"({"last_check": 1767225600.5})",
     true,
     true,
     Answer::NothingNewer,
     {{8s, 1}}},
    {"repeated last_check counts as never",
     R"({"last_check": {S}, "last_check": {S}})",
     true,
     true,
     Answer::NothingNewer,
     {{8s, 1}}},
    {"text after the stamp counts as never",
     R"({"last_check": {S}} x)",
     true,
     true,
     Answer::NothingNewer,
     {{8s, 1}}},
    {"preference off: never automatically",
     std::nullopt,
     false,
     true,
     Answer::NothingNewer,
     {{8s, 0}, {200000s, 0}}},
    {"no update information: no schedule",
     std::nullopt,
     true,
     false,
     Answer::NothingNewer,
     {{8s, 0}, {200000s, 0}}},
};

// Each table row runs in a fixture of its own, with a fresh folder, clock and fetch count.
class Schedule : public Checker, public ::testing::WithParamInterface<ScheduleCase> {};

TEST_P(Schedule, ChecksWhenDue) {
    const ScheduleCase& c = GetParam();
    // The first group's stamps are relative to a day before the start.
    if (c.stamp) {
        // The row's name selects the offset: renaming "stamp a day old is due at once" would put
        // its stamp at START, and the fetch expected at 8 s would not come.
        write_stamp_text(with_start(*c.stamp, c.name.starts_with("stamp a day") ? -86400 : 0));
    }
    shell_->automatic = c.automatic;
    has_config_ = c.has_config;
    answer_ = c.answer;
    auto updates = create();
    for (auto [at, expected] : c.fetches_by) {
        advance_to(at);
        EXPECT_EQ(fetches_, expected) << "at " << at.count() << " s";
    }
    // Without a configuration, even 200000 s of running must leave no stamp behind.
    if (!c.has_config) {
        EXPECT_FALSE(fs::exists(stamp_path()));
    }
}

INSTANTIATE_TEST_SUITE_P(Table, Schedule, ::testing::ValuesIn(SCHEDULE_CASES),
                         [](const auto& info) {
                             std::string name;
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so "stamp {} counts as never" becomes
                             // "stamp____counts_as_never". Row names must still differ after this
                             // replacement. The cast is needed because isalnum is undefined for
                             // negative char values.
                             for (char ch : info.param.name) {
                                 name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             }
                             return name;
                         });

// The stamp lies at START + 3600, so a day after it is 90000 s. The tick at 86408 s comes too
// early, and the next one, at 90008 s, is the first that may check.
TEST_F(Checker, AStampInTheFutureWaitsADayAfterIt) {
    write_stamp_text(with_start(R"({"last_check": {S}})", 3600));
    auto updates = create();
    advance_to(86408s);
    EXPECT_EQ(fetches_, 0);
    advance_to(90007s);
    EXPECT_EQ(fetches_, 0);
    advance_to(90008s);  // the first hourly tick a full day after the stamp
    EXPECT_EQ(fetches_, 1);
}

TEST_F(Checker, ASuccessfulCheckWritesTheStampExactly) {
    auto updates = create();
    advance_to(8s);
    // The comparison fixes the whole file: two spaces of indentation, the time of the check in
    // seconds and no final line break.
    EXPECT_EQ(stamp_text(), "{\n  \"last_check\": " + std::to_string(START + 8) + "\n}");
    EXPECT_EQ(read_stamp(services()), static_cast<std::uint64_t>(START + 8));
}

TEST_F(Checker, ManualCheckFindingNothingNewerSaysSo) {
    open_main_window();
    auto updates = create();
    press_check();
    EXPECT_EQ(fetches_, 1);
    auto& prompt = app_.prompts().expect_question();
    EXPECT_EQ(prompt.question().message, "Vantro is up to date");
    EXPECT_EQ(prompt.question().detail, "Version 1.2.1 is the newest one.");
    EXPECT_EQ(prompt.question().answers, std::vector<std::string>{"OK"});
    EXPECT_TRUE(std::holds_alternative<Idle>(updates.read(app_).state));
    // The manual check does not wait for the schedule's first 8 s, so the stamp is START itself.
    EXPECT_EQ(read_stamp(services()), static_cast<std::uint64_t>(START));
}

TEST_F(Checker, ManualCheckThatFailsKeepsTheOldStampAndLogs) {
    base::testing_support::start_capturing_log();
    open_main_window();
    // An old but valid stamp shows that a failure neither overwrites nor removes the recorded
    // time.
    write_stamp_text(R"({"last_check": 42})");
    answer_ = Answer::Fails;
    auto updates = create();
    press_check();
    auto& prompt = app_.prompts().expect_question();
    EXPECT_EQ(prompt.question().message, "Couldn’t check for updates");
    EXPECT_EQ(prompt.question().detail, "Check your internet connection and try again.");
    EXPECT_TRUE(std::holds_alternative<Idle>(updates.read(app_).state));
    EXPECT_EQ(read_stamp(services()), 42u);
    // The prompt gives only general advice, and the cause goes to the log. Comparing the full list
    // also proves that nothing else was logged.
    EXPECT_EQ(base::testing_support::take_captured_log(),
              (std::vector<base::testing_support::CapturedRecord>{
                  {base::log::Level::Warn, "shell::update",
                   "update check failed: network: could not connect"}}));
}

TEST_F(Checker, ManualCheckFindingANewerVersionKeepsItWithoutAPrompt) {
    open_main_window();
    answer_ = Answer::Newer;
    auto updates = create();
    press_check();
    // This points into the checker's own state, so it may be used only while that state is not
    // replaced.
    const auto* available = std::get_if<Available>(&updates.read(app_).state);
    ASSERT_NE(available, nullptr);
    EXPECT_EQ(available->release.version, (Version{1, 3, 0}));
    EXPECT_EQ(app_.prompts().pending(), 0u);
}

// The action must still answer when there is no configuration, so the menu item never appears
// dead, yet it may neither fetch nor write a stamp.
TEST_F(Checker, WithoutUpdateInformationTheActionSaysSo) {
    open_main_window();
    has_config_ = false;
    auto updates = create();
    press_check();
    auto& prompt = app_.prompts().expect_question();
    EXPECT_EQ(prompt.question().message, "This version doesn’t check for updates.");
    EXPECT_EQ(prompt.question().detail, "");
    EXPECT_EQ(fetches_, 0);
    EXPECT_FALSE(fs::exists(stamp_path()));
}

TEST_F(Checker, AClosedMainWindowIsLogged) {
    base::testing_support::start_capturing_log();
    open_main_window();
    auto updates = create();
    // The shell keeps returning the handle of the closed window, so the checker gets a handle that
    // no longer leads to a window. That differs from the next test, where the shell has no handle
    // at all.
    app_.request_window_close(shell_->window->id());
    app_.run_until_parked();
    press_check();
    EXPECT_EQ(fetches_, 0);
    EXPECT_EQ(base::testing_support::take_captured_log(),
              (std::vector<base::testing_support::CapturedRecord>{
                  {base::log::Level::Warn, "shell::update",
                   "checking for updates found no main window: window not found"}}));
}

TEST_F(Checker, WithoutAMainWindowTheActionDoesNothing) {
    auto updates = create();
    press_check();
    EXPECT_EQ(fetches_, 0);
}

// Background jobs wait in a queue here until a test calls run_background, which leaves a check in
// progress for as long as the test needs.
class HeldChecker : public Checker {
protected:
    HeldChecker() : Checker(BackgroundMode::Held) {}

    // The checker, with the start-up clean-up already run.
    fw::Entity<Updates> create() {
        auto updates = Checker::create();
        // Running the clean-up job now leaves the queue empty, so the job counts in the tests
        // below cover checks only.
        app_.run_background(1);
        return updates;
    }
};

TEST_F(HeldChecker, TheActionDuringACheckStartsNoSecondOneAndNoPrompt) {
    open_main_window();
    auto updates = create();
    int notified = 0;
    auto counter = app_.new_entity<int>([&](fw::Context<int>& cx) {
        std::move(cx.observe(updates, [&](int&, const fw::Entity<Updates>&, fw::Context<int>&) {
            ++notified;
        })).detach();
        return 0;
    });
    press_check();
    EXPECT_TRUE(updates.read(app_).is_checking());
    // Starting the first check may itself notify, so the count is taken afterwards. The second
    // press must then add exactly one notification and no job.
    int after_first = notified;
    press_check();
    EXPECT_EQ(notified, after_first + 1);
    EXPECT_EQ(app_.queued_background_jobs(), 1u);
    EXPECT_EQ(app_.prompts().pending(), 0u);
    app_.run_background(1);
    // Two presses end in one fetch and one prompt, because the second press joined the check
    // already under way.
    EXPECT_EQ(fetches_, 1);
    EXPECT_EQ(app_.prompts().pending(), 1u);
}

TEST_F(HeldChecker, ADueAutomaticCheckReplacesARunningOne) {
    open_main_window();
    auto updates = create();
    press_check();
    advance_to(8s);  // the schedule's first check replaces the manual one
    // The replaced check's job stays in the queue beside the new one, so both must be run to show
    // that the first one's result is dropped.
    EXPECT_EQ(app_.queued_background_jobs(), 2u);
    app_.run_background(2);
    // Only the automatic check's result arrived: no prompt for the manual one.
    EXPECT_EQ(app_.prompts().pending(), 0u);
    EXPECT_EQ(read_stamp(services()), static_cast<std::uint64_t>(START + 8));
}

// The start-up step removes leftover update folders only where the build
// has update information.
class StartUp : public Checker, public ::testing::WithParamInterface<bool> {};

TEST_P(StartUp, RemovesLeftoversOnlyWithUpdateInformation) {
    bool with_information = GetParam();
    fs::path leftover = temp_ / "zelm-sound-update-0123456789abcdef";
    fs::create_directories(leftover);
    // The folder is dated an hour back so that the outcome does not depend on how the clean-up
    // treats a folder made just now.
    fs::last_write_time(leftover, fs::file_time_type::clock::now() - 1h);
    has_config_ = with_information;
    auto updates = create();
    app_.run_until_parked();
    EXPECT_EQ(fs::exists(leftover), !with_information);
    EXPECT_EQ(updates.read(app_).schedule_task.has_value(), with_information);
    // The global is installed in both cases, with or without a schedule.
    EXPECT_NE(app_.try_global<GlobalUpdates>(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutInformation, StartUp, ::testing::Bool());

}  // namespace
}  // namespace update
