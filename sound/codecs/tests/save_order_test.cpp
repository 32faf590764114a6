// The order of the system calls of a save, seen by strace: the new content
// must reach the disk (fsync) after its last write and before the rename
// makes it the target, or a crash can leave an empty or partial file under
// the target's name.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>

#include "base/files.hpp"
#include "base/testing/syscall_trace/syscall_trace.hpp"
#include "sound/codecs/export/export_file.hpp"
#include "sound/codecs/tests/test_support.hpp"

namespace codec {
namespace {

namespace fs = std::filesystem;
using base::testing_support::renames_in;
using base::testing_support::trace_self;

constexpr const char* CHILD_VARIABLE = "VANTRO_SAVE_ORDER_FOLDER";

// In the traced child: one atomic write and one export, each over an
// existing file.
void save_twice(const fs::path& folder) {
    const std::string text(100000, 'x');
    std::ofstream(folder / "state.json") << "old";
    ASSERT_TRUE(
        base::fs_util::write_atomically(folder / "state.json", std::as_bytes(std::span(text))));
    std::ofstream(folder / "song.wav") << "old";
    ASSERT_TRUE(export_file(testing::test_signal(44100, 2, 44100),
                            ExportFormat::wav(PcmFormat::I16), {}, {}, folder / "song.wav"));
}

TEST(SaveOrder, TheTemporaryIsSyncedAfterItsLastWriteAndBeforeTheRename) {
    if (const char* folder = std::getenv(CHILD_VARIABLE)) {
        save_twice(folder);
        return;
    }
    const testing::TestFolder folder("vantro-save-order");
    const std::string text = trace_self("SaveOrder.*", CHILD_VARIABLE, folder.path().string(),
                                        (folder / "trace").string());
    const auto renames = renames_in(text);
    ASSERT_EQ(renames.size(), 2u) << text.substr(0, 2000);
    EXPECT_EQ(renames[0].target, (folder / "state.json").string());
    EXPECT_EQ(renames[1].target, (folder / "song.wav").string());
    for (const auto& rename : renames) {
        EXPECT_TRUE(rename.synced_after_last_write) << rename.target;
    }
}

}  // namespace
}  // namespace codec
