/*
 * Tests the road a preference change takes, from the edit through the effects and the observers to
 * the saved file, and then the background saver alone. The fixture points the data folder at a
 * scratch folder, installs effects that only record their calls and counts notifications of the
 * global. The saver tests bring their own dispatch, one with real threads and one that runs the
 * job at once, so that a child process can be killed in the middle of a write.
 */
#include "app/preferences/persisted.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

#include "app/i18n/language.hpp"
#include "app/preferences/tests/folder.hpp"
#include "app/services/app_info.hpp"
#include "base/testing/environment/environment.hpp"
#include "framework/testing/test_app.hpp"

namespace settings {
namespace {

using settings::Appearance;
using settings::testing::Folder;

// The program's data folder inside a scratch folder, for the saves; the
// data home comes back as it was when it goes.
struct DataFolder {
    // Declared before `environment`, so the variable is put back before the folder goes.
    Folder root;
    base::testing_support::EnvironmentChanges environment;
    DataFolder() {
        services::set_app(services::APP_INFO);
        environment.set("XDG_DATA_HOME", root.path());
    }
    std::filesystem::path path() const { return *services::data_dir(); }
    std::string saved() const {
        // A file that does not exist reads as an empty string, not as a failure.
        std::ifstream in(path() / PREFERENCES_FILE_NAME, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    }
};

// What the change road brought about, in order.
struct Effects {
    // The recording functions hold a pointer to this object, so it must stay in place while
    // changes are made.
    std::vector<std::string> seen;
    void install(fw::App& app) {
        app.set_global(ChangeEffects{
            .set_appearance =
                [this](Appearance a, fw::App&) {
                    seen.push_back("appearance " + std::to_string(int(a)));
                },
            .set_mode = [this](Mode m,
                               fw::App&) { seen.push_back("mode " + std::to_string(int(m))); },
            .set_reduced_motion =
                [this](bool on, fw::App&) { seen.push_back("motion " + std::to_string(on)); },
        });
    }
};

struct ChangeRoad : ::testing::Test {
    // The order matters: the data folder is set up before the app and goes after it, and the
    // subscription declared last ends before the counter it writes to.
    DataFolder data;
    fw::testing::TestApp app;
    Effects effects;
    int notified = 0;
    fw::Subscription observing;

    void SetUp() override {
        effects.install(app);
        app.set_global(PreferencesGlobal{persisted(Preferences{})});
        // Subscribed after the global is first set, so the count starts with the tests' own
        // changes.
        observing = app.observe_global<PreferencesGlobal>([this](fw::App&) { ++notified; });
    }
    void change(fw::Fn<void(ShellPreferences&)> edit) {
        app.update([&](fw::App& cx) { change_shell(cx, std::move(edit)); });
        // Lets the pending work finish, so that a test can check effects, observers and the file
        // straight after a change.
        app.run_until_parked();
    }
};

TEST_F(ChangeRoad, AnEqualValueChangesNothing) {
    // System and 120 are the defaults already in the global, so both edits leave an equal value.
    change([](ShellPreferences& s) { s.appearance = Appearance::System; });
    app.update([](fw::App& cx) { change_app(cx, [](Preferences& p) { p.tempo = 120; }); });
    app.run_until_parked();
    EXPECT_EQ(notified, 0);
    EXPECT_TRUE(effects.seen.empty());
    EXPECT_FALSE(std::filesystem::exists(data.path() / PREFERENCES_FILE_NAME));
}

TEST_F(ChangeRoad, OnlyWhatChangedIsApplied) {
    change([](ShellPreferences& s) { s.appearance = Appearance::Dark; });
    EXPECT_EQ(effects.seen, std::vector<std::string>{"appearance 2"});
    EXPECT_EQ(notified, 1);
    // Without this the second check would still see "appearance 2"; now a repeated appearance
    // effect would show.
    effects.seen.clear();
    change([](ShellPreferences& s) { s.reduce_motion = true; });
    EXPECT_EQ(effects.seen, std::vector<std::string>{"motion 1"});
}

// The language is stored before the global's observers run, so what they
// redraw is in the new language; a change of anything else leaves it.
TEST_F(ChangeRoad, TheLanguageChangesWithItsPreference) {
    struct Case {
        std::uint8_t stored;
        i18n::Language want;
    };
    // The test's environment has no preferred language of the seven.
    const Case cases[] = {{1, i18n::Language::German},
                          {9, i18n::Language::Romanian},
                          {FOLLOW_SYSTEM, i18n::system_language()},
                          {2, i18n::Language(2)}};
    std::vector<i18n::Language> observed;
    const fw::Subscription watch = app.observe_global<PreferencesGlobal>(
        [&](fw::App&) { observed.push_back(i18n::language::current()); });
    // Each case differs from the value before it, since an equal one would not notify. The
    // observer records the language at the moment it is called: if it were stored only afterwards,
    // the case of 9 would find German still at the back.
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.stored));
        change([&](ShellPreferences& s) { s.language = c.stored; });
        EXPECT_EQ(i18n::language::current(), c.want);
        ASSERT_FALSE(observed.empty());
        EXPECT_EQ(observed.back(), c.want);
    }
    // Set past the preference, which still holds 2. If a change of appearance applied the language
    // again, it would return to 2.
    i18n::language::store(4);
    change([](ShellPreferences& s) { s.appearance = Appearance::Light; });
    EXPECT_EQ(i18n::language::current(), i18n::Language(4));
    // The current language belongs to no app and would outlast this test.
    i18n::language::store(0);
}

TEST_F(ChangeRoad, AShellChangeKeepsTheEditorFieldsAndIsSavedWhole) {
    app.update([](fw::App& cx) {
        change_app(cx, [](Preferences& p) {
            p.sample_rate = 44100;
            p.count_in = 2;
        });
    });
    // Changes the shell part alone; the 44100 and 2 set above must survive it, in the global and
    // in the file.
    app.update([](fw::App& cx) { update_global(Mode::Advanced, cx); });
    app.run_until_parked();
    const Preferences now = app_part(app);
    EXPECT_EQ(now.sample_rate, 44100u);
    EXPECT_EQ(now.count_in, 2);
    EXPECT_EQ(now.shell.mode, Mode::Advanced);
    EXPECT_EQ(effects.seen, std::vector<std::string>{"mode 1"});
    auto saved = parse_preferences(data.saved());
    ASSERT_TRUE(saved) << data.saved();
    EXPECT_EQ(*saved, now);
    EXPECT_NE(data.saved().find("\"advanced\": true"), std::string::npos);
}

// With no global set, the change creates one that holds only the shell part, so the application's
// record is null and reads as defaults, without even `welcomed`. The file has the short form: the
// six constant keys and `welcomed`, seven in all.
TEST(ChangeRoadWithoutGlobal, AShellChangeInstallsTheShellPartAndTheEditorReadsDefaults) {
    DataFolder data;
    fw::testing::TestApp app;
    app.update(
        [](fw::App& cx) { change_shell(cx, [](ShellPreferences& s) { s.welcomed = true; }); });
    app.run_until_parked();
    const auto* global = app.try_global<PreferencesGlobal>();
    ASSERT_NE(global, nullptr);
    EXPECT_EQ(global->value->as_preferences(), nullptr);
    EXPECT_EQ(app_part(app), Preferences{});
    EXPECT_EQ(data.saved(), shell_file_text(ShellPreferences{.welcomed = true}));
}

// Runs each save on a thread of its own, joined at the end.
struct Threads {
    std::mutex lock;
    std::vector<std::thread> threads;
    SerialSaver::Dispatch dispatch() {
        return [this](fw::Fn<void()> job) {
            // Guards the vector, as a dispatch may come from more than one thread. The destructor
            // takes no lock, so no save may still be starting then.
            const std::scoped_lock guard(lock);
            threads.emplace_back([job = std::move(job)]() mutable { job(); });
        };
    }
    ~Threads() {
        for (auto& thread : threads) {
            thread.join();
        }
    }
};

TEST(SerialSaver, ABurstOfChangesEndsInOneFileHoldingTheLast) {
    Folder folder;
    Threads threads;
    const auto target = folder.path() / PREFERENCES_FILE_NAME;
    {
        SerialSaver saver(target, threads.dispatch());
        for (int i = 0; i < 100; ++i) {
            Preferences p;
            p.tempo = static_cast<std::uint16_t>(100 + i);
            saver.save(file_text(p));
        }
        // The loop reports idle only after its last write, so the file can be read from here on.
        // Texts in between may have been skipped, but the last must be there: 100 + 99 is 199.
        saver.wait_until_idle();
    }
    auto read = parse_preferences(folder.read(PREFERENCES_FILE_NAME));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->tempo, 199);
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.path())) {
        ++files;
    }
    EXPECT_EQ(files, 1u);  // no temporary left beside it
}

TEST(SerialSaver, ASaverKilledAtAnyMomentLeavesTheOldOrTheNewFileWhole) {
    Folder folder;
    const auto target = folder.path() / PREFERENCES_FILE_NAME;
    // The two texts differ in letter and in length, so a cut or mixed file equals neither.
    const std::string old_text(200000, 'a');
    const std::string new_text(300000, 'b');
    for (int round = 0; round < 20; ++round) {
        folder.write(PREFERENCES_FILE_NAME, old_text);
        const pid_t child = ::fork();
        // Must stop the test before the kill below: a failed fork gives -1, and as a process id
        // that means every process the user may signal.
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Runs the job inside `save`, so the child needs no second thread. It writes in an
            // endless loop and never gets to the rest of the test; only the signal ends it.
            SerialSaver saver(target, [](fw::Fn<void()> job) { job(); });
            for (int i = 0;; ++i) {
                saver.save(i % 2 == 0 ? new_text : old_text);
            }
        }
        // The wait grows from 1 to 58 milliseconds over the 20 rounds, so the kill falls at
        // different points of the writing.
        std::this_thread::sleep_for(std::chrono::milliseconds(1 + round * 3));
        ::kill(child, SIGKILL);
        // Once the child is reaped it can no longer replace the file, so the read below sees its
        // final state.
        ASSERT_EQ(::waitpid(child, nullptr, 0), child);
        const std::string left = folder.read(PREFERENCES_FILE_NAME);
        EXPECT_TRUE(left == old_text || left == new_text)
            << "round " << round << ": " << left.size();
    }
}

}  // namespace
}  // namespace settings
