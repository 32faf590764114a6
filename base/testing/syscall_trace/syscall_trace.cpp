/*
 * Runs the test binary again under strace, then reads the text of a trace. The trace is walked
 * once, line by line, tracking which descriptor stands for which temporary file and whether that
 * file was flushed since its last write. Each successful rename of such a file records that flag
 * as it stands at that moment.
 */
#include "base/testing/syscall_trace/syscall_trace.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>

#include <fmt/format.h>

namespace base::testing_support {

std::vector<TracedRename> renames_in(const std::string& trace, std::string_view temporary_prefix) {
    const std::regex open(R"re(openat\(AT_FDCWD, "([^"]*)", [^)]*\) = (\d+))re");
    const std::regex write(R"re(^(?:p?write\w*)\((\d+),)re");
    const std::regex sync(R"re(^f(?:data)?sync\((\d+)\)\s+= 0)re");
    const std::regex close(R"re(^close\((\d+)\))re");
    const std::regex rename(
        R"re(^rename\w*\((?:AT_FDCWD, )?"([^"]*)", (?:AT_FDCWD, )?"([^"]*)".*= 0)re");
    // Keyed by descriptor number, so an entry must go at close: the system may give the same
    // number to another file.
    std::map<int, std::string> open_files;
    // Outlives the close, since a rename made after it still needs the flag.
    std::map<std::string, bool> synced;  // by temporary's path
    std::vector<TracedRename> renames;
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
        // "PID call(...)" under -f, the id padded to a width.
        line = line.substr(std::min(line.find_first_not_of(' ', line.find(' ')), line.size()));
        std::smatch m;
        // A failed open returns -1, which the digits do not match, so it is never followed.
        if (std::regex_search(line, m, open)) {
            const std::string path = m[1];
            if (std::filesystem::path(path).filename().native().starts_with(temporary_prefix)) {
                open_files[std::stoi(m[2])] = path;
                synced[path] = false;
            }
        } else if (std::regex_search(line, m, write) && open_files.contains(std::stoi(m[1]))) {
            // A write undoes an earlier flush: fsync(5), write(5), rename reports false.
            synced[open_files[std::stoi(m[1])]] = false;
        } else if (std::regex_search(line, m, sync) && open_files.contains(std::stoi(m[1]))) {
            synced[open_files[std::stoi(m[1])]] = true;
        } else if (std::regex_search(line, m, close)) {
            open_files.erase(std::stoi(m[1]));
        } else if (std::regex_search(line, m, rename) && synced.contains(m[1])) {
            renames.push_back({m[1], m[2], synced[m[1]]});
        }
    }
    return renames;
}

std::string trace_self(std::string_view gtest_filter, std::string_view child_variable,
                       const std::string& value, const std::string& trace_file,
                       std::string_view strace_options) {
    // Resolved here, because /proc/self/exe read by a process of the command would name that
    // process's own program.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe");
    const std::string command = fmt::format(
        "{}='{}' strace -f -qq -o '{}' -e trace={} {} '{}' --gtest_filter='{}' >/dev/null 2>&1",
        child_variable, value, trace_file, TRACED_FILE_CALLS, strace_options, self, gtest_filter);
    const int status = std::system(command.c_str());
    // Only a shell that could not be started gives -1; one that finds no strace returns another
    // status.
    if (status == -1) {
        ADD_FAILURE() << "could not start: " << command;
    }
    std::ifstream in(trace_file);
    if (!in) {
        ADD_FAILURE() << "strace left no trace: " << command;
        return {};
    }
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

}  // namespace base::testing_support
