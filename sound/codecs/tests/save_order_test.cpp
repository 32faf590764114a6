// The order of the system calls of a save, seen by strace: the new content
// must reach the disk (fsync) after its last write and before the rename
// makes it the target, or a crash can leave an empty or partial file under
// the target's name.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "base/files.hpp"
#include "base/testing/tool_output.hpp"
#include "sound/codecs/export/export_file.hpp"
#include "sound/codecs/tests/test_support.hpp"

namespace codec {
namespace {

namespace fs = std::filesystem;
using base::testing_support::command_output;

constexpr const char* child_variable = "VANTRO_SAVE_ORDER_FOLDER";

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

struct Rename {
    std::string target;
    bool synced_after_last_write;
};

// Follows each temporary file through the trace by its descriptor.
std::vector<Rename> renames_in(const std::string& trace) {
    const std::regex open(R"re(openat\(AT_FDCWD, "([^"]*/\.vantro-[^"]*)", [^)]*\) = (\d+))re");
    const std::regex write(R"re(^(?:p?write\w*)\((\d+),)re");
    const std::regex sync(R"re(^f(?:data)?sync\((\d+)\)\s+= 0)re");
    const std::regex close(R"re(^close\((\d+)\))re");
    const std::regex rename(
        R"re(^rename\w*\((?:AT_FDCWD, )?"([^"]*)", (?:AT_FDCWD, )?"([^"]*)")re");
    struct Temporary {
        bool synced = false;
    };
    std::map<int, std::string> open_files;
    std::map<std::string, Temporary> temporaries;
    std::vector<Rename> renames;
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
        // "PID call(...)" under -f, the id padded to a width.
        line = line.substr(std::min(line.find_first_not_of(' ', line.find(' ')), line.size()));
        std::smatch m;
        if (std::regex_search(line, m, open)) {
            open_files[std::stoi(m[2])] = m[1];
            temporaries[m[1]] = {};
        } else if (std::regex_search(line, m, write) && open_files.contains(std::stoi(m[1]))) {
            temporaries[open_files[std::stoi(m[1])]].synced = false;
        } else if (std::regex_search(line, m, sync) && open_files.contains(std::stoi(m[1]))) {
            temporaries[open_files[std::stoi(m[1])]].synced = true;
        } else if (std::regex_search(line, m, close)) {
            open_files.erase(std::stoi(m[1]));
        } else if (std::regex_search(line, m, rename) && temporaries.contains(m[1])) {
            renames.push_back({m[2], temporaries[m[1]].synced});
        }
    }
    return renames;
}

TEST(SaveOrder, TheTemporaryIsSyncedAfterItsLastWriteAndBeforeTheRename) {
    if (const char* folder = std::getenv(child_variable)) {
        save_twice(folder);
        return;
    }
    const testing::TestFolder folder("vantro-save-order");
    const fs::path trace = folder / "trace";
    const std::string self = fs::read_symlink("/proc/self/exe");
    command_output(fmt::format(
        "{}='{}' strace -f -qq -o '{}' -e trace=openat,write,pwrite64,fsync,fdatasync,close,"
        "rename,renameat,renameat2 '{}' --gtest_filter=SaveOrder.* >/dev/null",
        child_variable, folder.path().string(), trace.string(), self));
    std::ifstream in(trace);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    const auto renames = renames_in(text);
    ASSERT_EQ(renames.size(), 2u) << text.substr(0, 2000);
    EXPECT_EQ(renames[0].target, (folder / "state.json").string());
    EXPECT_EQ(renames[1].target, (folder / "song.wav").string());
    for (const Rename& rename : renames) {
        EXPECT_TRUE(rename.synced_after_last_write) << rename.target;
    }
}

}  // namespace
}  // namespace codec
