#pragma once
// Reading what strace saw of a test's own child: which temporary files were
// renamed over which targets, in order, and whether each reached the disk
// after its last write. A crash can leave an empty or partial file under the
// target's name when the flush does not come between the two.

#include <string>
#include <string_view>
#include <vector>

namespace base::testing_support {

struct TracedRename {
    std::string source;
    std::string target;
    bool synced_after_last_write = false;
};

// The system calls `renames_in` follows, for strace's -e trace=.
inline constexpr std::string_view TRACED_FILE_CALLS =
    "openat,write,pwrite64,fsync,fdatasync,close,rename,renameat,renameat2";

// Every rename of a file whose name starts with `temporary_prefix`, in the
// order they were made; `trace` is the output of strace -f -qq.
std::vector<TracedRename> renames_in(const std::string& trace,
                                     std::string_view temporary_prefix = ".vantro-");

// Runs this test binary again under strace, limited to `gtest_filter`, with
// the environment variable `child_variable` set to `value` so that the test
// knows it is the traced child; `strace_options` come before the command
// (say, "-e inject=..."). Returns the trace; a child strace cannot start fails
// the running test. The child's exit status is not checked: tests that kill
// it on purpose read the trace all the same.
std::string trace_self(std::string_view gtest_filter, std::string_view child_variable,
                       const std::string& value, const std::string& trace_file,
                       std::string_view strace_options = "");

}  // namespace base::testing_support
