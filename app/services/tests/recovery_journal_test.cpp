/*
 * Exercises the recovery journal on real folders, file locks and processes. The earlier tests lay
 * out session folders by hand, a numbered .json record beside a .journal state folder of the same
 * number, and check what the scans accept, sort and remove. The later ones start a session in a
 * child, which judges the result itself and passes it back as its exit code, with 0 for success.
 * The last ones fork writers that report over a pipe and get killed, then scan as the next start
 * would. There, write_document puts a state and its record on disk, scan_sessions finds the pair,
 * and read_state loads the state for comparison with the document it came from.
 */
#include "app/services/recovery_journal.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <string>
#include <thread>

#include "app/services/tests/child_process.hpp"
#include "base/testing/captured_log/captured_log.hpp"
#include "platform/file_lock.hpp"
#include "sound/project/journal/recovery_session.hpp"

// Every test that installs a session folder does it in a child process: the
// journal's root is set once per process.

namespace {

namespace fs = std::filesystem;
using services::journal::KeepStatus;
using services_testing::run_in_child;

// A scratch directory that lives as long as the object. Children in these tests leave through
// _Exit or a kill, so a forked copy of this object does not run its destructor and delete the
// folder while the parent still uses it.
class Folder {
public:
    explicit Folder(std::string_view name)
        : path_(fs::temp_directory_path() / fmt::format("{}-{}-{}", name, ::getpid(), counter_++)) {
        // An earlier process with the same pid may have died and left a folder of this name, so it
        // is cleared before use.
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~Folder() { fs::remove_all(path_); }
    const fs::path& path() const { return path_; }
    fs::path operator/(std::string_view name) const { return path_ / name; }

private:
    // Keeps folders apart when one process uses a name repeatedly: the three rounds of the quit
    // test get names that differ only in this last number.
    static inline int counter_ = 0;
    fs::path path_;
};

// The stream is a temporary, so the file is flushed and closed when the statement ends and can be
// read right after. The parent folder must exist; a failed write is not reported.
void write_text(const fs::path& path, std::string_view text) {
    std::ofstream(path, std::ios::binary) << text;
}

// A missing file reads as an empty string, so a comparison with the expected text fails without a
// separate existence check.
std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A single file of three audio blocks; state k differs from state k+1 in its
// first two blocks, so each write adds two chunk files and deletes two.
session::document::Document state_document(int k) {
    const std::uint64_t frames = 3 * session::document::BLOCK_FRAMES;
    std::vector<std::vector<float>> channels(1, std::vector<float>(frames));
    for (std::uint64_t i = 0; i < frames; ++i) {
        const std::uint64_t block = i / session::document::BLOCK_FRAMES;
        // The third block has the same seed in every state, so its samples do not change from one
        // write to the next. States count from 0, so -1 cannot equal a state's own seed. In state
        // 1, sample 2048 is 1 + 2048/4096 = 1.5, while in state 2 it is 2.5.
        const int seed = block == 2 ? -1 : k;
        channels[0][i] = static_cast<float>(seed) + static_cast<float>(i % 4096) / 4096.0f;
    }
    auto audio = session::document::AudioData::create(48000, std::move(channels));
    return session::document::Document(session::document::File{*audio, {}});
}

session::package::Package state_package(int k) {
    return state_document(k).to_json(session::package::Manifest{});
}

// Writes state `k` as document 1 into this process's journal; exits the
// child with 3 when the write fails.
void keep_state(std::optional<project::journal::StateFolder>& folder, int k) {
    // The number goes into both the name and the time, so a recovered record tells which state it
    // was written for: k = 2 gives "take 2" saved at 2.
    services::journal::Info info{fmt::format("take {}", k), fs::path("/music/take.wav"), k};
    if (services::journal::write_document(folder, 1, state_package(k), info) !=
        KeepStatus::Written) {
        // _Exit skips destructors and exit handlers, which in a forked child would act on copies
        // of the parent's objects, such as its scratch folder.
        std::_Exit(3);
    }
}

// Lays out one entry the way a scan expects it: an empty state folder and a record with the same
// number. An empty `name` puts both directly into `root`, which suits the tests that scan a single
// session folder.
void put_session(const fs::path& root, std::string_view name, std::uint32_t id,
                 std::string_view info) {
    fs::create_directories(root / name / fmt::format("{}.journal", id));
    write_text(root / name / fmt::format("{}.json", id), info);
}

// The doubled braces are fmt's escape for single ones. The name is inserted without JSON escaping,
// so it must not hold quotes or backslashes.
std::string info_text(std::string_view name, std::int64_t saved_at) {
    return fmt::format(R"({{"name": "{}", "original": null, "saved_at": {}}})", name, saved_at);
}

// --- info records and the scan of one folder --------------------------------

TEST(RecoveryJournal, AnInfoRecordIsPrettyJsonReplacedWhole) {
    Folder session("info");
    // A leftover temporary file must not stop the write, and its text must not end up in the
    // record; the last check of this test wants it gone.
    write_text(session / "4.json.tmp", "left by a killed write");
    ASSERT_TRUE(services::journal::write_info_in(session.path(), 4, {"Mix", std::nullopt, 5}));
    EXPECT_EQ(read_text(session / "4.json"),
              "{\n  \"name\": \"Mix\",\n  \"original\": null,\n  \"saved_at\": 5\n}");
    ASSERT_TRUE(
        services::journal::write_info_in(session.path(), 4, {"Mix", fs::path("/a/mix.zsound"), 6}));
    EXPECT_EQ(read_text(session / "4.json"),
              "{\n  \"name\": \"Mix\",\n  \"original\": \"/a/mix.zsound\",\n  \"saved_at\": 6\n}");
    EXPECT_FALSE(fs::exists(session / "4.json.tmp"));
}

// The byte 0xff cannot occur in UTF-8, so this path does not fit into a JSON string. The write
// still succeeds and drops only the path, which keeps the document recoverable under its name.
TEST(RecoveryJournal, AnInfoRecordWithAPathThatIsNotUtf8KeepsTheDocumentWithoutIt) {
    Folder session("info-bytes");
    ASSERT_TRUE(
        services::journal::write_info_in(session.path(), 4, {"Mix", fs::path("/a/mix.wav"), 5}));
    // The second write replaces a record that had a usable path. Time 6 with no path afterwards
    // shows that the new record took over and that the old path was not carried along.
    ASSERT_TRUE(
        services::journal::write_info_in(session.path(), 4, {"Mix", fs::path("/a/\xff.wav"), 6}));
    // The comma makes the state folder before the scan runs; a record without its state folder
    // gives no entry.
    auto entries =
        (fs::create_directory(session / "4.journal"), services::journal::scan(session.path()));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].record.name, "Mix");
    EXPECT_EQ(entries[0].record.original, std::nullopt);
    EXPECT_EQ(entries[0].record.saved_at, 6);
}

// Only 7 and +9 qualify. The number may carry a plus sign, and an unknown key is ignored. The
// others fail on one point each: a name that is no number, another extension, no state folder, a
// number too large, a missing time, text after the JSON, or a name of the wrong type.
TEST(RecoveryJournal, TheScanTakesInfoRecordsWithTheirStateFolders) {
    Folder session("scan");
    put_session(session.path(), "", 7, info_text("seven", 1));
    fs::create_directory(session / "+9.journal");
    write_text(session / "+9.json",
               R"({"name": "nine", "saved_at": 2, "extra": true, "original": "/x/nine.wav"})");
    write_text(session / "abc.json", info_text("abc", 3));
    write_text(session / "7.txt", info_text("txt", 3));
    write_text(session / "7.json.tmp", info_text("tmp", 3));
    write_text(session / "8.json", info_text("no folder", 3));
    // This is 2 to the 32nd power, one more than a 32-bit unsigned id can hold. Its state folder
    // exists, so the number alone rules it out.
    write_text(session / "4294967296.json", info_text("too big", 3));
    fs::create_directory(session / "4294967296.journal");
    put_session(session.path(), "", 10, R"({"name": "no time"})");
    put_session(session.path(), "", 11, info_text("trailing", 1) + " x");
    put_session(session.path(), "", 12, R"({"name": 12, "saved_at": 1})");
    auto entries = services::journal::scan(session.path());
    // Sorted by name here, so the checks do not depend on the order in which the folder was
    // listed: "nine" comes before "seven".
    std::ranges::sort(entries, {}, [](const auto& entry) { return entry.record.name; });
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].record.name, "nine");
    EXPECT_EQ(entries[0].record.original, fs::path("/x/nine.wav"));
    EXPECT_EQ(entries[0].state, session / "+9.journal");
    EXPECT_EQ(entries[1].record.name, "seven");
    EXPECT_EQ(entries[1].record.original, std::nullopt);
    EXPECT_EQ(entries[1].info, session / "7.json");
    EXPECT_TRUE(fs::exists(session / "10.json"));  // skipped, never removed
}

// --- the start-up pass -------------------------------------------------------

TEST(RecoveryJournal, NoRecoveryFolderGivesNoEntries) {
    // The folder of a first run does not exist yet; the scan treats that as nothing to recover,
    // not as an error.
    Folder data("no-root");
    EXPECT_TRUE(services::journal::scan_sessions(data / "recovery").empty());
}

// Time 200 comes before 100 although its folder name sorts later. A folder goes when it holds no
// record file at all; one whose record merely fails to parse stays on disk, though it yields no
// entry.
TEST(RecoveryJournal, TheStartUpPassSortsNewestFirstAndClearsOnlyEmptyFolders) {
    Folder root("pass");
    put_session(root.path(), "00000000000000aa", 1, info_text("older", 100));
    put_session(root.path(), "00000000000000bb", 1, info_text("newer", 200));
    fs::create_directories(root / "00000000000000cc");                // nothing kept
    fs::create_directories(root / "00000000000000dd" / "3.journal");  // state without a record
    put_session(root.path(), "00000000000000ee", 2, "not json");  // a record that does not parse
    auto entries = services::journal::scan_sessions(root.path());
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].record.name, "newer");
    EXPECT_EQ(entries[1].record.name, "older");
    EXPECT_FALSE(fs::exists(root / "00000000000000cc"));
    EXPECT_FALSE(fs::exists(root / "00000000000000dd"));  // nothing could ever offer it
    EXPECT_TRUE(fs::exists(root / "00000000000000ee" / "2.json"));
}

TEST(RecoveryJournal, DiscardingTheLastEntryTakesItsSessionFolder) {
    Folder root("discard");
    put_session(root.path(), "00000000000000aa", 1, info_text("one", 1));
    put_session(root.path(), "00000000000000aa", 2, info_text("two", 2));
    auto entries = services::journal::scan_sessions(root.path());
    ASSERT_EQ(entries.size(), 2u);
    // The newest entry comes first, so this is number 2, saved at 2. The session folder has to
    // survive as long as number 1 is still in it.
    entries[0].discard();
    EXPECT_TRUE(fs::exists(root / "00000000000000aa" / "1.journal"));
    EXPECT_FALSE(fs::exists(root / "00000000000000aa" / "2.journal"));
    entries[1].discard();
    EXPECT_FALSE(fs::exists(root / "00000000000000aa"));
}

// A held session.lock marks a session as in use. The scan must respect it both for a folder with
// an entry and for an empty one, which it would otherwise clear away as in the start-up pass
// above.
TEST(RecoveryJournal, AFolderWhoseLockIsHeldIsNeitherReadNorRemoved) {
    Folder root("held");
    put_session(root.path(), "00000000000000aa", 1, info_text("live", 1));
    fs::create_directories(root / "00000000000000bb");
    auto live = platform::lock_exclusively(root / "00000000000000aa" / "session.lock");
    auto empty = platform::lock_exclusively(root / "00000000000000bb" / "session.lock");
    // Without both locks the checks below would say nothing about locking, so the test stops here.
    ASSERT_TRUE(live && empty);
    EXPECT_TRUE(services::journal::scan_sessions(root.path()).empty());
    EXPECT_TRUE(fs::exists(root / "00000000000000aa" / "1.json"));
    EXPECT_TRUE(fs::exists(root / "00000000000000bb"));
}

// Failed outranks Written, and Written outranks Nothing, whatever the order. Folding starts from
// Nothing, so an empty list stays Nothing, and Failed, Written, Nothing ends as Failed because a
// later, better status does not lift it.
TEST(RecoveryJournal, StatusesFoldToTheWorst) {
    struct Case {
        std::vector<KeepStatus> statuses;
        KeepStatus folded;
    };
    const std::vector<Case> cases = {
        {{}, KeepStatus::Nothing},
        {{KeepStatus::Nothing, KeepStatus::Nothing}, KeepStatus::Nothing},
        {{KeepStatus::Nothing, KeepStatus::Written}, KeepStatus::Written},
        {{KeepStatus::Failed, KeepStatus::Written, KeepStatus::Nothing}, KeepStatus::Failed},
        {{KeepStatus::Written, KeepStatus::Failed}, KeepStatus::Failed},
    };
    for (const auto& test : cases) {
        KeepStatus folded = KeepStatus::Nothing;
        for (auto status : test.statuses) {
            folded = services::journal::fold(folded, status);
        }
        EXPECT_EQ(folded, test.folded);
    }
}

// --- a process's own session -------------------------------------------------

TEST(RecoveryJournal, WithoutASessionWritesAndDiscardsDoNothing) {
    auto end = run_in_child([] {
        std::optional<project::journal::StateFolder> folder;
        // The two writes answer differently without a session: write_document reports Failed,
        // since the state was not kept, while write_info returns true. The discard and the quit
        // between them only have to return normally.
        const bool failed = services::journal::write_document(folder, 1, state_package(0), {}) ==
                            KeepStatus::Failed;
        services::journal::discard(1);
        services::journal::finish_quit(KeepStatus::Nothing);
        std::_Exit(failed && services::journal::write_info(1, {}) ? 0 : 1);
    });
    EXPECT_EQ(end.exit_code, 0) << end.err;
}

TEST(RecoveryJournal, ASessionFolderIsSixteenHexDigitsHeldByItsLock) {
    Folder root("start");
    auto end = run_in_child([&] {
        // The recovery folder does not exist beforehand, so starting the session has to create it
        // along with the session folder.
        services::journal::start_session(root / "recovery");
        const fs::path* folder = project::journal::recovery_session();
        if (folder == nullptr) {
            std::_Exit(2);
        }
        const bool named =
            std::regex_match(folder->filename().native(), std::regex("[0-9a-f]{16}"));
        // A second lock must fail even within the process that holds the first, and for the right
        // reason; a lock file that could not be opened would also give an error, but not
        // HeldElsewhere.
        auto second = platform::lock_exclusively(*folder / "session.lock");
        const bool held = !second && second.error() == platform::LockFailure::HeldElsewhere;
        std::_Exit(named && held ? 0 : 1);
    });
    EXPECT_EQ(end.exit_code, 0) << end.err;
}

TEST(RecoveryJournal, AFailedInfoRecordFailsTheJournalWrite) {
    Folder root("info-fails");
    auto end = run_in_child([&] {
        // Capturing starts before the session does, so the count of one below also shows that
        // starting it logged nothing.
        base::testing_support::start_capturing_log();
        services::journal::start_session(root.path());
        // A folder sits where the record belongs, so the state can be written but its record
        // cannot. The result is Failed even so, because a state without a record would not be
        // offered, yet `folder` is set since the state folder was opened.
        fs::create_directory(*project::journal::recovery_session() /
                             "1.json");  // no file can go there
        std::optional<project::journal::StateFolder> folder;
        const auto status =
            services::journal::write_document(folder, 1, state_package(0), {"a", {}, 1});
        auto log = base::testing_support::take_captured_log();
        const bool warned =
            log.size() == 1 && log[0].level == base::log::Level::Warn &&
            log[0].message.starts_with("the autosave journal could not be written: ");
        std::_Exit(status == KeepStatus::Failed && warned && folder ? 0 : 1);
    });
    EXPECT_EQ(end.exit_code, 0) << end.err;
}

// Nothing removes the folder quietly, Written keeps it quietly, and Failed keeps it and logs a
// single error. Keeping it after a failure leaves whatever did reach the disk for the next start.
TEST(RecoveryJournal, AQuitRemovesTheSessionOnlyWhenNothingWasKept) {
    struct Case {
        KeepStatus folded;
        bool folder_stays;
        bool error_logged;
    };
    for (const Case& test :
         {Case{KeepStatus::Nothing, false, false}, Case{KeepStatus::Written, true, false},
          Case{KeepStatus::Failed, true, true}}) {
        Folder root("quit");
        auto end = run_in_child([&] {
            base::testing_support::start_capturing_log();
            services::journal::start_session(root.path());
            // Copied rather than kept as a pointer, because the path is still needed after the
            // quit has ended the session.
            const fs::path folder = *project::journal::recovery_session();
            services::journal::finish_quit(test.folded);
            auto log = base::testing_support::take_captured_log();
            const bool logged = log.size() == 1 && log[0].level == base::log::Level::Error &&
                                log[0].message == "unsaved work could not be kept for recovery";
            std::_Exit(fs::exists(folder) == test.folder_stays && logged == test.error_logged ? 0
                                                                                              : 1);
        });
        EXPECT_EQ(end.exit_code, 0) << static_cast<int>(test.folded) << end.err;
    }
}

// A document whose info record cannot be written (here its temporary file
// cannot be made) is never offered, so every run that quits with it unsaved
// would leave a state folder behind.
TEST(RecoveryJournal, RunsWhoseRecordsCannotBeWrittenLeaveNoFoldersBehind) {
    Folder root("unrecorded");
    for (int run = 0; run < 3; ++run) {
        // Plays the start of the next run, which has to clear what the previous round left; a quit
        // with Failed does not remove its own folder.
        services::journal::scan_sessions(root.path());
        auto end = run_in_child([&] {
            services::journal::start_session(root.path());
            // The temporary file's name is taken by a folder, and the entry inside it keeps a
            // plain remove from clearing the way, so the record write fails.
            fs::create_directories(*project::journal::recovery_session() / "1.json.tmp" /
                                   "in the way");
            std::optional<project::journal::StateFolder> folder;
            const services::journal::Info info{"take", fs::path("/music/take.wav"), run};
            const auto status =
                services::journal::write_document(folder, 1, state_package(run), info);
            services::journal::finish_quit(status);
            std::_Exit(status == KeepStatus::Failed ? 0 : 1);
        });
        ASSERT_EQ(end.exit_code, 0) << end.err;
    }
    // This scan clears the third run's folder. The root must then be empty, which shows that the
    // earlier rounds did not pile up either.
    EXPECT_TRUE(services::journal::scan_sessions(root.path()).empty());
    EXPECT_TRUE(fs::is_empty(root.path()));
}

TEST(RecoveryJournal, AWriteAfterTheSessionFolderWentDoesNotMakeItAgain) {
    Folder root("gone");
    auto end = run_in_child([&] {
        services::journal::start_session(root.path());
        const fs::path folder = *project::journal::recovery_session();
        // Quitting with Nothing removes the session folder. The late write must report Failed
        // instead of bringing the folder back, as nobody would tidy it up at quit any more.
        services::journal::finish_quit(KeepStatus::Nothing);
        std::optional<project::journal::StateFolder> state;
        const auto status =
            services::journal::write_document(state, 1, state_package(0), {"a", {}, 1});
        std::_Exit(status == KeepStatus::Failed && !fs::exists(folder) ? 0 : 1);
    });
    EXPECT_EQ(end.exit_code, 0) << end.err;
}

// --- between processes -------------------------------------------------------

// A child that keeps state `k` and reports its session folder on a pipe,
// then waits to be killed.
struct LiveRun {
    pid_t pid = -1;
    fs::path folder;
};

// Returns once the child has its state on disk, because the path is sent only after keep_state. If
// the child fails first, the pipe closes without data and the path stays empty, which callers
// check for.
LiveRun start_run(const fs::path& root, int k) {
    int report[2];
    // EXPECT is used because gtest's ASSERT macros return without a value, which this function
    // cannot do.
    EXPECT_EQ(::pipe(report), 0);
    // Flushed before the fork so that the child does not start with a copy of output the parent
    // has yet to print.
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(report[0]);
        services::journal::start_session(root);
        std::optional<project::journal::StateFolder> folder;
        keep_state(folder, k);
        const std::string path = project::journal::recovery_session()->native();
        if (::write(report[1], path.data(), path.size()) < 0) {
            std::_Exit(4);
        }
        ::close(report[1]);
        ::pause();
        std::_Exit(0);
    }
    ::close(report[1]);
    std::string path;
    char buffer[512];
    ssize_t got = 0;
    // Reading ends when the last write end is closed. The parent has already closed its own above;
    // if it had not, this loop would wait forever once the child had sent its path. A path longer
    // than the buffer arrives in pieces.
    while ((got = ::read(report[0], buffer, sizeof buffer)) > 0) {
        path.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(report[0]);
    return {pid, path};
}

// SIGKILL leaves the child no chance to tidy up, as in a real crash. Waiting for it makes sure the
// process is gone, and with it its hold on the session lock, before the caller scans.
void kill_run(const LiveRun& run) {
    ::kill(run.pid, SIGKILL);
    ::waitpid(run.pid, nullptr, 0);
}

TEST(RecoveryJournal, TwoRunsAtOnceKeepSeparateFoldersThatOnlyTheirEndFrees) {
    Folder root("two-runs");
    const LiveRun first = start_run(root.path(), 1);
    const LiveRun second = start_run(root.path(), 2);
    ASSERT_FALSE(first.folder.empty());
    ASSERT_FALSE(second.folder.empty());
    EXPECT_NE(first.folder, second.folder);
    EXPECT_EQ(first.folder.parent_path(), root.path());

    // Both writers are alive and hold their locks, so the scan offers nothing and must leave their
    // files in place.
    EXPECT_TRUE(services::journal::scan_sessions(root.path()).empty());
    EXPECT_TRUE(fs::exists(first.folder / "1.journal" / "state.json"));
    EXPECT_TRUE(fs::exists(second.folder / "1.json"));

    // Only the first lock is freed, so just that session is offered, with the name and audio of
    // state 1, while the second is still running.
    kill_run(first);
    auto entries = services::journal::scan_sessions(root.path());
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].session, first.folder);
    EXPECT_EQ(entries[0].record.name, "take 1");
    auto state = project::journal::read_state(entries[0].state);
    ASSERT_TRUE(state) << state.error().debug_text();
    EXPECT_EQ(state->document, state_document(1));

    entries[0].discard();
    EXPECT_FALSE(fs::exists(first.folder));
    EXPECT_TRUE(fs::exists(second.folder / "1.journal" / "state.json"));
    kill_run(second);
}

// Where in its write a killed child was, from what it left behind.
struct Leftovers {
    int chunk_temporaries = 0;
    int state_temporaries = 0;
    int unused_chunks = 0;  // written before their state, or not yet deleted after it
};

// Sorts what lies in a state folder against the state that was read from it. A finished chunk
// counts as unused when the package made from that state does not refer to its hash.
Leftovers look_at(const fs::path& state_dir, const session::package::Package& read_back) {
    Leftovers found;
    for (const auto& item : fs::directory_iterator(state_dir / "chunks")) {
        const std::string name = item.path().filename().native();
        if (name.ends_with(".tmp")) {
            ++found.chunk_temporaries;
            continue;
        }
        // A chunk's file name begins with its hash in 64 hex digits. A name that does not parse is
        // not counted.
        auto hash = base::hash::hex_to_hash(name.substr(0, 64));
        if (hash && read_back.chunks.get(*hash) == nullptr) {
            ++found.unused_chunks;
        }
    }
    // The listing does not go into subfolders, so temporaries in the chunks folder are not counted
    // a second time here.
    for (const auto& item : fs::directory_iterator(state_dir)) {
        found.state_temporaries += item.path().filename().native().ends_with(".tmp") ? 1 : 0;
    }
    return found;
}

// Kills a writer at a random point, 60 times over, and requires a readable state after each kill:
// the last one reported or the one being written, never a mixture.
TEST(RecoveryJournal, AWriteKilledAnywhereLeavesTheLastStateWhole) {
    constexpr int TRIALS = 60;
    // The fixed seed repeats the same fractions in each run, though the exact moment of a kill
    // still depends on how fast the disk is.
    std::mt19937 random(29);
    std::uniform_real_distribution<double> fraction(0.0, 1.0);
    constexpr int STATES = 6;
    // Made once, before any child starts, so that the time between a child's
    // reports is all spent writing files.
    std::vector<session::document::Document> documents;
    std::vector<session::package::Package> packages;
    // Makes seven states, 0 to 6. The writers cycle through the first six, so number 6 is free for
    // the write after recovery and cannot be mistaken for something a child left.
    for (int k = 0; k <= STATES; ++k) {
        documents.push_back(state_document(k));
        packages.push_back(documents.back().to_json(session::package::Manifest{}));
    }
    std::array<int, 3> phases{};  // chunk temporaries, state temporaries, unused chunks
    int in_flight_recovered = 0;
    for (int trial = 0; trial < TRIALS; ++trial) {
        Folder root("crash");
        int report[2];
        ASSERT_EQ(::pipe(report), 0);
        std::fflush(nullptr);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(report[0]);
            services::journal::start_session(root.path());
            std::optional<project::journal::StateFolder> folder;
            for (int k = 0;; ++k) {
                // The record gets the running number, not its remainder: write 7 stores state 1
                // but is marked 7, so records stay distinct after the states repeat.
                services::journal::Info info{fmt::format("take {}", k), std::nullopt, k};
                if (services::journal::write_document(folder, 1, packages[k % STATES], info) !=
                    KeepStatus::Written) {
                    std::_Exit(3);
                }
                // Sent only after the whole write has finished, so a number the parent reads
                // stands for a state and record that are complete on disk.
                if (::write(report[1], &k, sizeof k) != sizeof k) {
                    std::_Exit(4);
                }
            }
        }
        ::close(report[1]);
        // Two reports give the time of one whole write; the kill falls
        // anywhere within the next one.
        int last = -1;
        ASSERT_EQ(::read(report[0], &last, sizeof last), static_cast<ssize_t>(sizeof last));
        const auto first = std::chrono::steady_clock::now();
        ASSERT_EQ(::read(report[0], &last, sizeof last), static_cast<ssize_t>(sizeof last));
        const auto period = std::chrono::steady_clock::now() - first;
        // With a period of 10 ms and a fraction of 0.25 the kill comes 2.5 ms after the second
        // report.
        std::this_thread::sleep_for(period * fraction(random));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        // A writer that met an error would have left with 3 or 4, and the trial would not have
        // tested a kill.
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself: " << status;
        int k = 0;
        // Reports sent during the sleep are still in the pipe after the writer's death. Reading
        // them to the end makes `last` the newest finished write, without which the checks below
        // would compare against a state that is too old.
        while (::read(report[0], &k, sizeof k) == static_cast<ssize_t>(sizeof k)) {
            last = k;
        }
        ::close(report[0]);

        // The next start.
        auto entries = services::journal::scan_sessions(root.path());
        ASSERT_EQ(entries.size(), 1u) << "trial " << trial;
        const auto& entry = entries[0];
        auto state = project::journal::read_state(entry.state);
        ASSERT_TRUE(state) << "trial " << trial << ": " << state.error().debug_text();
        const bool is_last = state->document == documents[last % STATES];
        // The kill can fall after the new state is in place but before its report. With last = 6
        // the state may therefore be 0, from 6 % 6, or 1, from 7 % 6.
        const bool is_next = !is_last && state->document == documents[(last + 1) % STATES];
        ASSERT_TRUE(is_last || is_next) << "trial " << trial << ": a state that was never written";
        // State and record are separate files, so the record may be one write older or newer than
        // the state found with it; either number is accepted whichever state came back.
        EXPECT_TRUE(entry.record.saved_at == last || entry.record.saved_at == last + 1);
        in_flight_recovered += is_next ? 1 : 0;

        const auto leftovers =
            look_at(entry.state, state->document.to_json(session::package::Manifest{}));
        phases[0] += leftovers.chunk_temporaries > 0 ? 1 : 0;
        phases[1] += leftovers.state_temporaries > 0 ? 1 : 0;
        phases[2] += leftovers.unused_chunks > 0 ? 1 : 0;

        // A reopened journal writes on from what the killed run left.
        auto reopened = project::journal::open_in(entry.session, 1);
        ASSERT_TRUE(reopened);
        ASSERT_TRUE(project::journal::write_state(*reopened, packages[STATES]));
        auto again = project::journal::read_state(entry.state);
        ASSERT_TRUE(again);
        EXPECT_EQ(again->document, documents[STATES]);
    }
    // These figures show how well the kills were spread and are not checked. They count trials,
    // not files, and one trial can appear under several headings.
    std::printf(
        "killed %d writes: %d inside a chunk file, %d inside the state file, %d between "
        "chunks and their state or before the clean-up, %d recovered the write in flight\n",
        TRIALS, phases[0], phases[1], phases[2], in_flight_recovered);
}

}  // namespace
