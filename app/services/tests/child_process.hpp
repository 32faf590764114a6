#pragma once
// Runs a piece of a test in a forked child, for what changes the whole
// process once and for good (the installed descriptor, the logger, the panic
// hook), and reports how the child ended and what it wrote on standard error.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

namespace services_testing {

struct ChildEnd {
    pid_t pid = -1;
    std::optional<int> exit_code;  // none when a signal ended the child
    int signal = 0;
    std::string err;
};

inline ChildEnd run_in_child(const std::function<void()>& body) {
    int err[2];
    EXPECT_EQ(::pipe(err), 0);
    std::fflush(nullptr);  // or the child would write our buffered output again
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(err[1], 2);
        ::close(err[0]);
        ::close(err[1]);
        body();
        std::_Exit(0);
    }
    ::close(err[1]);
    ChildEnd end;
    end.pid = child;
    char chunk[4096];
    ssize_t got = 0;
    while ((got = ::read(err[0], chunk, sizeof chunk)) > 0) {
        end.err.append(chunk, static_cast<std::size_t>(got));
    }
    ::close(err[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFEXITED(status)) {
        end.exit_code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        end.signal = WTERMSIG(status);
    }
    return end;
}

}  // namespace services_testing
