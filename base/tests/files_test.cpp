/*
 * Exercises saving and bounded reading on real files, mostly in scratch folders that each test
 * makes for itself. The stepwise save runs from find_save_target through TempFile::create_for,
 * write_all and sync to replace, and write_atomically is held to the same results in a single
 * call. Tests of saving also list the folder afterwards, because a temporary file left behind
 * counts as a failure just as wrong content does. The pipe tests change signal handlers for the
 * whole process and put the previous ones back before they judge the result.
 */
#include "base/files.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstring>
#include <ctime>
#include <optional>
#include <regex>
#include <thread>

#include "base/tests/scratch_folder.hpp"

namespace base::fs_util {
namespace {

using testing_support::patterned_bytes;
using testing_support::read_text;
using testing_support::ScratchFolder;
using testing_support::write_bytes;
using testing_support::write_text;

// Gives a view and copies nothing, so the text must outlive the call that uses the bytes; the
// string literals passed here do.
std::span<const std::byte> bytes_of(std::string_view text) {
    return std::as_bytes(std::span(text));
}

// Sorted because directory_iterator promises no order while callers compare whole lists. Hidden
// names are included, so a stray temporary shows up.
std::vector<std::string> names_in(const Path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Keeps the set-user-ID, set-group-ID and sticky bits besides the nine permission bits, so a test
// can see whether one of them was carried over. Links are followed.
mode_t mode_of(const Path& path) {
    struct stat facts{};
    EXPECT_EQ(::stat(path.c_str(), &facts), 0) << path;
    return facts.st_mode & 07777;
}

// --- backup names ----------------------------------------------------------

// A write blocked on a full pipe and interrupted by a signal (no
// SA_RESTART) fails with EINTR once nothing got through: the loop must try
// again rather than stop with the text half written.
TEST(WriteAll, GoesOnAfterASignalInterruptsAWrite) {
    struct sigaction quiet{};
    // The handler does nothing but has to exist: the default action of SIGUSR1 would end the
    // process instead of interrupting the write.
    quiet.sa_handler = [](int) {};
    struct sigaction previous{};
    ASSERT_EQ(::sigaction(SIGUSR1, &quiet, &previous), 0);
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    UniqueFd reading(ends[0]);
    UniqueFd writing(ends[1]);
    const std::string text(1 << 20, 'x');  // many times what a pipe holds
    // Taken on the thread that will write, so that the signals hit exactly that thread and not the
    // one that drains the pipe.
    const pthread_t writer = ::pthread_self();
    std::size_t received = 0;
    std::thread drain([&] {
        using namespace std::chrono_literals;
        // Nothing is read during these 80 ms, so the pipe fills, the writer blocks, and the
        // signals find it waiting inside write().
        for (int i = 0; i < 4; ++i) {
            std::this_thread::sleep_for(20ms);
            ::pthread_kill(writer, SIGUSR1);
        }
        // Ends at the end of the pipe, which closing the writing side makes.
        std::array<char, 1 << 16> buffer{};
        while (true) {
            const ssize_t got = ::read(reading.get(), buffer.data(), buffer.size());
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got <= 0) {
                break;
            }
            received += static_cast<std::size_t>(got);
        }
    });
    const auto written = write_all(writing.get(), text);
    // The outcome is only noted here and judged after the join, so that a failed write still lets
    // the drain thread reach the end of the pipe and finish.
    const int writing_error = written ? 0 : written.error().code.value();
    // Has to come before the join: the drain loop ends only once the writing side is closed, and
    // the join would otherwise wait forever.
    ASSERT_TRUE(writing.close());
    drain.join();
    ::sigaction(SIGUSR1, &previous, nullptr);
    EXPECT_EQ(writing_error, 0) << std::strerror(writing_error);
    // The drain thread alone changes the count, and the join before this line makes reading it
    // here free of a race.
    EXPECT_EQ(received, text.size());
}

TEST(WriteAll, ReportsTheSystemsError) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    // Only the writing end gets an owner, because the reading end is closed at once to leave the
    // pipe without a reader.
    UniqueFd writing(ends[1]);
    ::close(ends[0]);
    struct sigaction ignore_pipe{};
    // By default SIGPIPE would end the test process; when it is ignored, write() returns EPIPE,
    // which is the error checked below.
    ignore_pipe.sa_handler = SIG_IGN;
    struct sigaction previous{};
    ASSERT_EQ(::sigaction(SIGPIPE, &ignore_pipe, &previous), 0);
    const auto written = write_all(writing.get(), std::string_view("lost"));
    ::sigaction(SIGPIPE, &previous, nullptr);
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().code, std::errc::broken_pipe);
}

TEST(BackupPath, Names) {
    struct Case {
        std::string target;
        std::string backup;
    };
    // The mark goes before the last extension of the last path component, so the dot in dir.d does
    // not count. A leading dot starts no extension: .settings gets the mark at its end, while .a.b
    // is split before .b. A final dot is an empty extension, which gives odd.bak. with the dot
    // kept. The byte ff is not valid UTF-8 and comes back as the three bytes of U+FFFD.
    const Case cases[] = {
        {"/music/mix.zsound", "/music/mix.bak.zsound"},
        {"take.final.wav", "take.final.bak.wav"},
        {"notes", "notes.bak"},
        {".settings", ".settings.bak"},
        {".a.b", ".a.bak.b"},
        {"odd.", "odd.bak."},
        {"dir.d/plain", "dir.d/plain.bak"},
        {"\xff.wav", "\xef\xbf\xbd.bak.wav"},
    };
    for (const auto& [target, backup] : cases) {
        EXPECT_EQ(backup_path(target), Path(backup)) << target;
    }
}

TEST(BackupPath, TwoSavesLeaveOneBackupOfThePreviousVersion) {
    ScratchFolder scratch;
    Path target = scratch / "mix.zsound";
    write_text(target, "first");
    // After the first pass the backup holds "first" and the target "second". The second pass
    // overwrites the backup with "second" and then writes "third", so one backup remains, a single
    // version behind.
    for (std::string_view next : {"second", "third"}) {
        // The copy has to precede the write, which replaces the old content. Without
        // overwrite_existing the second pass would fail on the backup left by the first.
        std::filesystem::copy_file(target, backup_path(target),
                                   std::filesystem::copy_options::overwrite_existing);
        ASSERT_TRUE(write_atomically(target, bytes_of(next)).has_value());
    }
    EXPECT_EQ(read_text(target), "third");
    EXPECT_EQ(read_text(scratch / "mix.bak.zsound"), "second");
    EXPECT_EQ(names_in(scratch.path()), (std::vector<std::string>{"mix.bak.zsound", "mix.zsound"}));
}

// --- replacement -----------------------------------------------------------

TEST(ReplaceFile, NewTargetIsRenamedIntoPlaceEvenIfOneAppeared) {
    ScratchFolder scratch;
    write_text(scratch / "tmp", "new");
    write_text(scratch / "target", "appeared meanwhile");
    // Absent states what the caller saw earlier and is not a condition: a file that appeared since
    // then is overwritten and the call succeeds.
    ASSERT_TRUE(replace_file(scratch / "tmp", scratch / "target", TargetWas::Absent).has_value());
    EXPECT_EQ(read_text(scratch / "target"), "new");
    EXPECT_FALSE(std::filesystem::exists(scratch / "tmp"));
}

TEST(ReplaceFile, ExistingTargetKeepsItsMode) {
    ScratchFolder scratch;
    write_text(scratch / "target", "old");
    // With the common umask of 022 a new file would get 0644, so finding 0640 at the end shows
    // that the mode came from the old target.
    ASSERT_EQ(::chmod((scratch / "target").c_str(), 0640), 0);
    // Looking up the target comes first because create_for takes the temporary's mode from what
    // was found, whereas create_in knows only a folder.
    auto save = find_save_target(scratch / "target");
    ASSERT_TRUE(save.has_value());
    auto temp = TempFile::create_for(*save);
    ASSERT_TRUE(temp.has_value());
    ASSERT_TRUE(temp->write_all(bytes_of("new")).has_value());
    ASSERT_TRUE(temp->sync().has_value());
    ASSERT_TRUE(temp->replace(scratch / "target", TargetWas::Present).has_value());
    EXPECT_EQ(read_text(scratch / "target"), "new");
    EXPECT_EQ(mode_of(scratch / "target"), 0640u);
    // Neither the temporary name nor a second copy of the old file may remain once the replacement
    // is done.
    EXPECT_EQ(names_in(scratch.path()), (std::vector<std::string>{"target"}));
}

TEST(ReplaceFile, FailsWhenTheTargetThatExistedHasGone) {
    ScratchFolder scratch;
    write_text(scratch / "tmp", "new");
    // Present does demand a target: when it has vanished the call fails with ENOENT and does not
    // create the file anew.
    auto replaced = replace_file(scratch / "tmp", scratch / "target", TargetWas::Present);
    ASSERT_FALSE(replaced.has_value());
    EXPECT_EQ(replaced.error().code, std::errc::no_such_file_or_directory);
    // The caller's temporary file is left for the caller to delete.
    EXPECT_TRUE(std::filesystem::exists(scratch / "tmp"));
    EXPECT_FALSE(std::filesystem::exists(scratch / "target"));
}

TEST(ReplaceFile, FailedReplacementOfATempFileDeletesItAndKeepsTheTarget) {
    ScratchFolder scratch;
    // A regular file cannot take the place of a folder, least of all one with content, which gives
    // a replacement that is sure to fail.
    std::filesystem::create_directory(scratch / "folder");
    write_text(scratch / "folder" / "inside", "kept");
    {
        // The inner scope ends the TempFile's life before the folder is listed, so the check below
        // sees what its destructor did after the failed replace.
        auto temp = TempFile::create_in(scratch.path());
        ASSERT_TRUE(temp.has_value());
        ASSERT_TRUE(temp->write_all(bytes_of("new")).has_value());
        EXPECT_FALSE(temp->replace(scratch / "folder", TargetWas::Present).has_value());
    }
    EXPECT_EQ(names_in(scratch.path()), (std::vector<std::string>{"folder"}));
    EXPECT_EQ(read_text(scratch / "folder" / "inside"), "kept");
}

TEST(TempFile, NamedByRandomCharactersAndDeletedWhenDropped) {
    ScratchFolder scratch;
    std::string first, second;
    {
        auto a = TempFile::create_in(scratch.path());
        auto b = TempFile::create_in(scratch.path());
        ASSERT_TRUE(a.has_value() && b.has_value());
        first = a->path().filename().string();
        second = b->path().filename().string();
        // The name holds eight hex digits, the process id and six random characters. The doubled
        // braces are fmt's escape, so {{8}} reaches the regular expression as {8}.
        const std::regex ours(
            fmt::format(R"(\.vantro-[0-9a-f]{{8}}-{}-[A-Za-z0-9]{{6}}\.tmp)", ::getpid()));
        EXPECT_TRUE(std::regex_match(first, ours)) << first;
        EXPECT_NE(first, second);
        EXPECT_EQ(a->path().parent_path(), scratch.path());
        EXPECT_EQ(names_in(scratch.path()).size(), 2u);
        // Moving hands the file on; only the last owner deletes it.
        TempFile moved = std::move(*a);
        EXPECT_TRUE(std::filesystem::exists(moved.path()));
    }
    // Three TempFile objects ended here for two files: the one moved from owned nothing, and the
    // other two deleted one file each.
    EXPECT_TRUE(names_in(scratch.path()).empty());
}

TEST(TempFile, NeverOpensAnExistingName) {
    ScratchFolder scratch;
    write_text(scratch / "taken", "x");
    // The link dangles on purpose: an open that creates without insisting on a new name would
    // follow it and make "elsewhere", which the test then looks for.
    std::filesystem::create_symlink(scratch / "elsewhere", scratch / "link");
    EXPECT_EQ(TempFile::create_at(scratch / "taken").error().code, std::errc::file_exists);
    EXPECT_EQ(TempFile::create_at(scratch / "link").error().code, std::errc::file_exists);
    EXPECT_FALSE(std::filesystem::exists(scratch / "elsewhere"));
    EXPECT_EQ(read_text(scratch / "taken"), "x");
    EXPECT_EQ(TempFile::create_in(scratch / "missing").error().code,
              std::errc::no_such_file_or_directory);
}

TEST(WriteAtomically, NewAndExistingTargets) {
    ScratchFolder scratch;
    Path target = scratch / "state.json";
    ASSERT_TRUE(write_atomically(target, bytes_of("one")).has_value());
    EXPECT_EQ(read_text(target), "one");
    // An unusual mode that no ordinary umask produces, so that finding it after the second write
    // proves it was carried over from the first file.
    ASSERT_EQ(::chmod(target.c_str(), 0604), 0);
    ASSERT_TRUE(write_atomically(target, bytes_of("two")).has_value());
    EXPECT_EQ(read_text(target), "two");
    EXPECT_EQ(mode_of(target), 0604u);
    EXPECT_EQ(names_in(scratch.path()), (std::vector<std::string>{"state.json"}));
    // A missing parent folder is an error; the write does not create it.
    EXPECT_FALSE(write_atomically(scratch / "missing" / "x", bytes_of("x")).has_value());
}

// --- what a save refuses, and the mode it writes with ---------------------

enum class Kind { Missing, Regular, Folder, Fifo, Socket, Device, Link, DanglingLink, LinkLoop };

// Makes a target of a kind at `path`; links point into `scratch`, or at
// /dev/null for the device.
void make_target(Kind kind, const ScratchFolder& scratch, const Path& path) {
    switch (kind) {
        case Kind::Missing:
            return;
        case Kind::Regular:
            write_text(path, "old");
            return;
        case Kind::Folder:
            std::filesystem::create_directory(path);
            return;
        case Kind::Fifo:
            ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
            return;
        case Kind::Socket:
            testing_support::make_socket_file(path);
            return;
        case Kind::Device:
            std::filesystem::create_symlink("/dev/null", path);
            return;
        case Kind::Link:
            write_text(scratch / "real", "old");
            // A relative link is resolved from the folder it lies in, so this one leads to the
            // file written just above.
            std::filesystem::create_symlink("real", path);
            return;
        case Kind::DanglingLink:
            // Resolves to a name in the scratch folder that does not exist yet, so a write through
            // the link has a place to create the file.
            std::filesystem::create_symlink("nowhere", path);
            return;
        case Kind::LinkLoop:
            // The link names itself, so following it never ends and the system gives up with
            // ELOOP.
            std::filesystem::create_symlink(path.filename(), path);
            return;
    }
}

// Passing an error code keeps status() from throwing on a link loop, so that every kind gives a
// type that can be compared before and after the write.
std::filesystem::file_type type_after_links(const Path& path) {
    std::error_code ignored;
    return std::filesystem::status(path, ignored).type();
}

TEST(WriteAtomically, RefusesEveryTargetThatIsNotARegularFileAfterLinks) {
    using std::filesystem::file_type;
    struct Case {
        Kind kind;
        std::optional<std::string_view> refusal;  // none: written
    };
    const Case cases[] = {
        {Kind::Missing, std::nullopt},
        {Kind::Regular, std::nullopt},
        {Kind::Link, std::nullopt},
        {Kind::Folder, "the target is a folder"},
        {Kind::Fifo, "the target is not a regular file"},
        {Kind::Socket, "the target is not a regular file"},
        {Kind::Device, "the target is not a regular file"},
        {Kind::DanglingLink, std::nullopt},  // the file is made where it points
        {Kind::LinkLoop, "Too many levels of symbolic links"},
    };
    for (const auto& [kind, refusal] : cases) {
        ScratchFolder scratch;
        const Path target = scratch / "t";
        make_target(kind, scratch, target);
        // The type and whether it is a link are noted before the write, because they are the
        // reference for showing that a refusal changed nothing.
        const auto type = type_after_links(target);
        const bool was_link = std::filesystem::is_symlink(std::filesystem::symlink_status(target));
        auto written = write_atomically(target, bytes_of("new"));
        const auto label = fmt::format("kind {}", static_cast<int>(kind));
        if (refusal) {
            ASSERT_FALSE(written.has_value()) << label;
            EXPECT_EQ(written.error().message(), *refusal) << label;
            EXPECT_EQ(type_after_links(target), type) << label;
        } else {
            ASSERT_TRUE(written.has_value()) << label << ": " << written.error().message();
            // Reading follows links, so for the two accepted link kinds this checks the file they
            // point to.
            EXPECT_EQ(read_text(target), "new") << label;
        }
        // A link stays a link, whatever happened to what it points to.
        EXPECT_EQ(std::filesystem::is_symlink(std::filesystem::symlink_status(target)), was_link)
            << label;
        // Holds for refusals as well: no path through a save may leave its temporary in the
        // folder.
        for (const std::string& name : names_in(scratch.path())) {
            EXPECT_FALSE(name.starts_with(".vantro-")) << label << ": " << name;
        }
    }
}

TEST(TempFile, HasTheFinalModeFromTheStartAndNoSetIdBits) {
    struct Case {
        std::optional<mode_t> target;  // none: a new file
        mode_t temporary;
    };
    // The umask can be read only by setting it, so a value is put in for a moment and the old one
    // restored at once.
    const mode_t umask_now = ::umask(022);
    ::umask(umask_now);
    // The bits above 0777 are dropped, so 04755 becomes 0755 and 01777 becomes 0777. With no
    // target the mode is 0666 less the umask; a umask of 022 gives 0644.
    const Case cases[] = {
        {0600, 0600},
        {0640, 0640},
        {0666, 0666},
        {04755, 0755},
        {02750, 0750},
        {01777, 0777},
        {std::nullopt, 0666 & ~umask_now},
    };
    for (const auto& [target_mode, temporary_mode] : cases) {
        ScratchFolder scratch;
        const Path target = scratch / "private.wav";
        if (target_mode) {
            write_text(target, "old");
            ASSERT_EQ(::chmod(target.c_str(), *target_mode), 0);
        }
        auto save = find_save_target(target);
        ASSERT_TRUE(save.has_value());
        auto temp = TempFile::create_for(*save);
        ASSERT_TRUE(temp.has_value());
        // Before a byte is written.
        EXPECT_EQ(mode_of(temp->path()), temporary_mode) << std::oct << target_mode.value_or(0);
        ASSERT_TRUE(temp->write_all(bytes_of("new")).has_value());
        // What find_save_target saw is passed on, so the case without a target goes through as
        // Absent and the others as Present.
        ASSERT_TRUE(temp->replace(target, save->was).has_value());
        // The temporary's mode is the final one, so a target that had 04755 ends up as 0755 after
        // the save.
        EXPECT_EQ(mode_of(target), temporary_mode);
    }
}

// The id of a process that has ended.
pid_t ended_process() {
    // The child leaves by _exit so that it runs none of the parent's exit handlers. Waiting for it
    // is needed, since until then its id still belongs to a zombie process.
    const pid_t child = ::fork();
    if (child == 0) {
        ::_exit(0);
    }
    ::waitpid(child, nullptr, 0);
    return child;
}

TEST(TempFile, ASaveRemovesTheStaleTemporariesOfEndedProcesses) {
    ScratchFolder scratch;
    const pid_t ended = ended_process();
    // The host tag of this machine, as our own temporaries carry it.
    std::string host;
    {
        auto probe = TempFile::create_in(scratch.path());
        ASSERT_TRUE(probe.has_value());
        // The prefix ".vantro-" is eight characters long, so the eight digits of the host tag
        // start at index 8.
        host = probe->path().filename().string().substr(8, 8);
    }
    struct Case {
        std::string name;
        bool removed;
    };
    // A file goes only if everything fits: the host tag is this machine's, the process has ended
    // and the name has the exact form. This process and its parent are alive, the suffix "abc" is
    // three characters short, and the x spoils the process id.
    const Case cases[] = {
        {fmt::format(".vantro-{}-{}-abcDE1.tmp", host, ended), true},
        {fmt::format(".vantro-{}-{}-abcDE1.tmp", host, ::getpid()), false},
        {fmt::format(".vantro-{}-{}-abcDE1.tmp", host, ::getppid()), false},
        {fmt::format(".vantro-{}-{}-abcDE1.tmp", "00000000", ended), false},  // another host
        {fmt::format(".vantro-{}-{}-abc.tmp", host, ended), false},
        {fmt::format(".vantro-{}-x{}-abcDE1.tmp", host, ended), false},
        {".abcDE1.tmp", false},
        {"song.wav", false},
    };
    for (const Case& c : cases) {
        write_text(scratch / c.name, "left");
    }
    // The cleaning is a side effect of any save into the folder, so writing an unrelated target is
    // enough to set it off.
    ASSERT_TRUE(write_atomically(scratch / "target", bytes_of("new")).has_value());
    for (const Case& c : cases) {
        EXPECT_EQ(std::filesystem::exists(scratch / c.name), !c.removed) << c.name;
    }
}

// --- bounded reads ---------------------------------------------------------

TEST(ReadLimited, SizeAgainstTheLimit) {
    ScratchFolder scratch;
    auto content = patterned_bytes(1000);
    write_bytes(scratch / "f", content);
    // The limit is inclusive: 1000 bytes pass at 1000 and fail at 999, and the message gives the
    // file's size.
    EXPECT_EQ(read_limited(scratch / "f", 1000).value(), content);
    auto over = read_limited(scratch / "f", 999);
    ASSERT_FALSE(over.has_value());
    EXPECT_EQ(over.error().code, std::errc::file_too_large);
    EXPECT_EQ(over.error().message(),
              fmt::format("over a limit: {} is 1000 bytes", (scratch / "f").string()));
    write_text(scratch / "empty", "");
    EXPECT_TRUE(read_limited(scratch / "empty", 0).value().empty());
}

TEST(ReadLimited, FilesLongerThanTheirMetadataSays) {
    // Files under /proc report size 0 and then deliver their content, like a
    // file that grew after its size was read.
    auto whole = read_limited("/proc/self/status", 1 << 20);
    ASSERT_TRUE(whole.has_value()) << whole.error().message();
    EXPECT_GT(whole->size(), 100u);
    // The reported size of 0 passes the first check, so the excess is noticed only while reading,
    // which is why the message differs from the one for a file known to be too large.
    auto grew = read_limited("/proc/self/status", 10);
    ASSERT_FALSE(grew.has_value());
    EXPECT_EQ(grew.error().message(), "over a limit: /proc/self/status grew while read");
}

TEST(ReadLimited, IoErrors) {
    ScratchFolder scratch;
    // A plain open of a FIFO for reading waits for a writer, and there is none here, so the case
    // also shows that the call returns.
    ASSERT_EQ(::mkfifo((scratch / "fifo").c_str(), 0600), 0);
    struct Case {
        Path path;
        std::string text;
    };
    const Case cases[] = {
        {scratch / "missing", "No such file or directory"},
        {scratch.path(), "not a regular file"},
        {scratch / "fifo", "not a regular file"},
    };
    for (const auto& [path, text] : cases) {
        auto read = read_limited(path, 100);
        ASSERT_FALSE(read.has_value()) << path;
        EXPECT_EQ(read.error().message(), text) << path;
    }
}

TEST(UnixTime, NowInWholeSeconds) {
    auto before = static_cast<std::uint64_t>(std::time(nullptr));
    auto now = unix_time_now();
    EXPECT_GE(now, before);
    // Leaves room for the second to turn over between the two clock readings.
    EXPECT_LE(now, before + 2);
}

}  // namespace
}  // namespace base::fs_util
