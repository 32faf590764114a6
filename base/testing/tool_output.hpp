#pragma once
// What the command-line tools that tests check our work against print.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace base::testing_support {

// Everything a shell command writes to its standard output. A command that
// cannot start or that fails fails the running test. It runs in the UTF-8
// locale every system has, whatever locale the test started with (often
// none, in a bare container): the tools then read and print text beyond
// ASCII as it is, where the C locale has them escape or refuse it.
inline std::string command_output(const std::string& command) {
    std::string output;
    const std::string in_utf8 = "LC_ALL=C.UTF-8; export LC_ALL; " + command;
    FILE* pipe = ::popen(in_utf8.c_str(), "r");
    if (pipe == nullptr) {
        ADD_FAILURE() << "could not start: " << command;
        return output;
    }
    char chunk[65536];
    std::size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) {
        output.append(chunk, got);
    }
    EXPECT_EQ(::pclose(pipe), 0) << command;
    return output;
}

// The BLAKE3 hash of a file in lowercase hex, as the b3sum tool gives it.
inline std::string b3sum_of(const std::filesystem::path& path) {
    std::string output = command_output("b3sum --no-names --num-threads 1 '" + path.string() + "'");
    if (!output.empty() && output.back() == '\n') {
        output.pop_back();
    }
    return output;
}

}  // namespace base::testing_support
