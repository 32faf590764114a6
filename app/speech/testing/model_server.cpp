/*
 * Starts a Python model server as a child process for tests and learns its port from the first
 * line the child prints. The constructor forks, connects the child's standard output to a pipe and
 * waits up to 20 seconds for that line; the destructor ends the child and collects it.
 */
#include "app/speech/testing/model_server.hpp"

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>

namespace speech_testing {

namespace {

// The first line `fd` gives before `deadline`; what came so far when the
// writer closed it or time ran out.
std::string first_line(int fd, std::chrono::steady_clock::time_point deadline) {
    std::string line;
    for (;;) {
        // Recomputed on every round, so neither an interrupted wait nor a slow trickle of bytes
        // extends the deadline.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return {};
        }
        pollfd ready{.fd = fd, .events = POLLIN, .revents = 0};
        const int polled = ::poll(&ready, 1, static_cast<int>(left.count()));
        if (polled < 0 && errno == EINTR) {
            continue;
        }
        if (polled <= 0) {
            return {};
        }
        char c = 0;
        const ssize_t got = ::read(fd, &c, 1);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // A read of 0 means the writer has closed its end; the bytes before it still count as a
        // line.
        if (got != 1 || c == '\n') {
            return line;
        }
        line += c;
    }
}

}  // namespace

ModelServer::ModelServer(const std::filesystem::path& root, const std::filesystem::path& log) {
    int out[2];
    if (::pipe(out) != 0) {
        return;
    }
    pid_ = ::fork();
    if (pid_ == 0) {
        // Goes with the test, however it ends.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        ::dup2(out[1], 1);
        ::execlp("python3", "python3", MODEL_SERVER_SCRIPT, root.c_str(), log.c_str(),
                 static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    // The parent's copy of the write end is closed by now, so a child that exits early gives end
    // of file at once instead of using up the 20 seconds.
    if (pid_ > 0) {
        const std::string line =
            first_line(out[0], std::chrono::steady_clock::now() + std::chrono::seconds(20));
        try {
            // "8123" gives 8123. No line, or text that std::stoi rejects, leaves 0, which stands
            // for no usable port.
            port_ = line.empty() ? 0 : std::stoi(line);
        } catch (const std::exception&) {
            port_ = 0;
        }
    }
    ::close(out[0]);
}

ModelServer::~ModelServer() {
    // The guard matters: kill with 0 or -1 would signal a whole group of processes. Waiting
    // afterwards keeps the ended child from staying behind as a zombie.
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
}

}  // namespace speech_testing
