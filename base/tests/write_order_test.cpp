// The order of the system calls of an atomic write, seen by strace: the new
// content reaches the disk after its last write and before the rename that
// makes it the target.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <span>
#include <string>

#include "base/files.hpp"
#include "base/testing/syscall_trace/syscall_trace.hpp"
#include "base/tests/scratch_folder.hpp"

namespace {

namespace fs = std::filesystem;
using base::testing_support::renames_in;
using base::testing_support::trace_self;

constexpr const char* CHILD_VARIABLE = "VANTRO_WRITE_ORDER_FOLDER";

TEST(WriteOrder, AnAtomicWriteIsSyncedAfterItsLastWriteAndBeforeTheRename) {
    if (const char* folder = std::getenv(CHILD_VARIABLE)) {
        const fs::path target = fs::path(folder) / "state.json";
        std::ofstream(target) << "old";
        const std::string text(300000, 'x');  // more than one write of the buffer
        ASSERT_TRUE(base::fs_util::write_atomically(target, std::as_bytes(std::span(text))));
        return;
    }
    base::testing_support::ScratchFolder folder;
    const std::string trace = trace_self("WriteOrder.*", CHILD_VARIABLE, folder.path().string(),
                                         (folder / "trace").string());
    const auto renames = renames_in(trace);
    ASSERT_EQ(renames.size(), 1u) << trace.substr(0, 2000);
    EXPECT_EQ(renames[0].target, (folder / "state.json").string());
    EXPECT_TRUE(renames[0].synced_after_last_write);
    EXPECT_EQ(fs::file_size(folder / "state.json"), 300000u);
}

}  // namespace
