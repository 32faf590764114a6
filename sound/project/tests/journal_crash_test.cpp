// A journal write killed at each of its renames, by strace: whatever the
// moment, the state folder reads back as the state before or the state after,
// never as a state naming chunk files that are not there.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <fmt/format.h>

#include "base/testing/syscall_trace/syscall_trace.hpp"
#include "sound/project/journal/state_folder.hpp"
#include "sound/project/tests/test_files.hpp"

namespace {

namespace fs = std::filesystem;
using base::testing_support::renames_in;
using base::testing_support::trace_self;
using project::testing::blocks_document;

constexpr const char* CHILD_VARIABLE = "VANTRO_JOURNAL_CRASH_ROOT";
constexpr std::uint32_t DOCUMENT_ID = 7;

// Before: three blocks. After: two of them changed, so the write puts two
// chunk files and the state file in place, then deletes two old chunks.
session::document::Document before() {
    return blocks_document({1, 2, 3});
}
session::document::Document after() {
    return blocks_document({1, 8, 9});
}

void write(const fs::path& root, const session::document::Document& doc) {
    auto folder = project::journal::open_in(root, DOCUMENT_ID);
    ASSERT_TRUE(folder.has_value());
    auto written =
        project::journal::write_state(*folder, doc.to_json(session::package::Manifest{}));
    ASSERT_TRUE(written) << written.error().text();
}

// Made only in the parent: a killed child would leave its folder behind.
struct CrashRig {
    project::testing::TempFolder scratch{"journal-crash"};
    fs::path root = scratch / "session";
    fs::path state_folder = root / project::journal::state_folder_name(DOCUMENT_ID);

    // The journal holds `before()`; then a child writes `after()` under
    // strace, with `strace_options`.
    std::string write_after_in_child(const std::string& strace_options) {
        fs::remove_all(root);
        fs::create_directories(root);
        write(root, before());
        // The child runs this test alone: another one would write again.
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        const std::string self = fmt::format("{}.{}", test->test_suite_name(), test->name());
        return trace_self(self, CHILD_VARIABLE, root.string(), (scratch / "trace").string(),
                          strace_options);
    }
};

TEST(JournalCrash, EveryRenameOfAJournalWriteFollowsItsFlush) {
    if (const char* given = std::getenv(CHILD_VARIABLE)) {
        write(given, after());
        return;
    }
    CrashRig rig;
    const auto renames = renames_in(rig.write_after_in_child(""));
    ASSERT_EQ(renames.size(), 3u);  // two chunks, then the state file
    EXPECT_EQ(fs::path(renames.back().target).filename(), "state.json");
    for (const auto& rename : renames) {
        EXPECT_TRUE(rename.synced_after_last_write) << rename.target;
    }
}

TEST(JournalCrash, AWriteKilledAtAnyRenameLeavesTheStateBeforeOrAfter) {
    if (const char* given = std::getenv(CHILD_VARIABLE)) {
        write(given, after());
        return;
    }
    CrashRig rig;
    // Up to one more than the write makes: that run is not killed at all.
    for (int kill_at = 1; kill_at <= 4; ++kill_at) {
        SCOPED_TRACE(fmt::format("killed at rename {}", kill_at));
        rig.write_after_in_child(
            fmt::format("-e inject=rename,renameat,renameat2:signal=KILL:when={}", kill_at));
        auto read = project::journal::read_state(rig.state_folder);
        ASSERT_TRUE(read) << read.error().debug_text();
        EXPECT_TRUE(read->document == before() || read->document == after());
        if (kill_at == 4) {
            EXPECT_EQ(read->document, after());
        }
    }
}

}  // namespace
