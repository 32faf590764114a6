#pragma once
// Runs a program the way a user starts it: in its own process, with an
// environment of our choice, its output collected. Its standard input is
// empty or a pipe the test writes to; its standard output is collected or
// goes to a file of the test's choice.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

extern char** environ;

namespace base::testing_support {

struct Finished {
    std::optional<int> exit_code;  // none when a signal ended it
    int signal = 0;
    std::string out;
    std::string err;
};

enum class Input : std::uint8_t { Empty, Pipe };

struct Streams {
    Input input = Input::Empty;
    std::string output_file;  // empty: collected
};

// A started program; killed when dropped while it still runs.
class Process {
public:
    // `environment` adds to or (with an empty value) removes from ours.
    Process(const std::string& program, const std::vector<std::string>& arguments,
            const std::map<std::string, std::optional<std::string>>& environment,
            const std::string& folder = {}, const Streams& streams = {}) {
        std::map<std::string, std::string> merged;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            const std::string text = *entry;
            const auto equals = text.find('=');
            merged[text.substr(0, equals)] =
                equals == std::string::npos ? "" : text.substr(equals + 1);
        }
        for (const auto& [name, value] : environment) {
            if (value) {
                merged[name] = *value;
            } else {
                merged.erase(name);
            }
        }
        std::vector<std::string> env_texts;
        for (const auto& [name, value] : merged) {
            env_texts.push_back(name + "=" + value);
        }
        std::vector<std::string> argv_texts{program};
        argv_texts.insert(argv_texts.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv_pointers;
        for (auto& text : argv_texts) {
            argv_pointers.push_back(text.data());
        }
        argv_pointers.push_back(nullptr);
        std::vector<char*> env_pointers;
        for (auto& text : env_texts) {
            env_pointers.push_back(text.data());
        }
        env_pointers.push_back(nullptr);

        int in[2] = {-1, -1};
        int out[2];
        int err[2];
        EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);
        EXPECT_EQ(::pipe2(err, O_CLOEXEC), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (streams.input == Input::Pipe) {
            EXPECT_EQ(::pipe2(in, O_CLOEXEC), 0);
            posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        } else {
            // An empty standard input: the bridge role reads it.
            posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        }
        if (streams.output_file.empty()) {
            posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        } else {
            posix_spawn_file_actions_addopen(&actions, 1, streams.output_file.c_str(), O_WRONLY, 0);
        }
        posix_spawn_file_actions_adddup2(&actions, err[1], 2);
        if (!folder.empty()) {
            posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
        }
        const int spawned = ::posix_spawn(&pid_, program.c_str(), &actions, nullptr,
                                          argv_pointers.data(), env_pointers.data());
        posix_spawn_file_actions_destroy(&actions);
        EXPECT_EQ(spawned, 0) << program;
        if (spawned != 0) {
            // Nothing to wait for or kill: kill(-1) would reach every
            // process of the user.
            pid_ = -1;
            finished_ = true;
        }
        ::close(out[1]);
        ::close(err[1]);
        if (in[0] >= 0) {
            ::close(in[0]);
        }
        in_ = in[1];
        out_ = out[0];
        err_ = err[0];
        started_ = std::chrono::steady_clock::now();
    }
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    ~Process() {
        if (!finished_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        close_input();
        ::close(out_);
        ::close(err_);
    }

    pid_t pid() const { return pid_; }
    // Sends `signal` while the program runs; nothing when it never started.
    void send_signal(int signal) const {
        if (pid_ > 0 && !finished_) {
            ::kill(pid_, signal);
        }
    }

    // Writes to the program's standard input (a pipe).
    void send(std::string_view text) {
        for (std::size_t done = 0; done < text.size();) {
            const ssize_t wrote = ::write(in_, text.data() + done, text.size() - done);
            if (wrote <= 0) {
                ADD_FAILURE() << "the program's input did not take " << text.size() << " bytes";
                return;
            }
            done += static_cast<std::size_t>(wrote);
        }
    }

    void close_input() {
        if (in_ >= 0) {
            ::close(in_);
            in_ = -1;
        }
    }

    // What standard output gave so far.
    const std::string& output() const { return out_text_; }

    // What standard error gave so far, read without waiting: the program
    // goes on running.
    const std::string& errors_so_far() {
        while (!finished_ && read_some(err_, err_text_, std::chrono::milliseconds(0))) {
        }
        return err_text_;
    }

    // How the program is doing, told without ending or reaping it: "runs",
    // "ended with 1", "killed by signal 11".
    std::string state() const {
        if (pid_ <= 0) {
            return "never started";
        }
        if (finished_) {
            return "finished";
        }
        siginfo_t info{};
        if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
            return "unknown";
        }
        if (info.si_pid == 0) {
            return "runs";
        }
        return info.si_code == CLD_EXITED ? "ended with " + std::to_string(info.si_status)
                                          : "killed by signal " + std::to_string(info.si_status);
    }

    // Reads standard output until it holds `text` or `limit` passes.
    bool wait_for_output(const std::string& text, std::chrono::milliseconds limit) {
        return wait_until([&](const std::string& out) { return out.contains(text); }, limit);
    }

    // Reads standard output until `done` holds for all it gave or `limit`
    // passes.
    bool wait_until(const std::function<bool(const std::string&)>& done,
                    std::chrono::milliseconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!done(out_text_)) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !read_some(out_, out_text_, left)) {
                return done(out_text_);
            }
        }
        return true;
    }

    // Waits for the end (killing the program after `limit`) and collects
    // the rest of its output.
    Finished finish(std::chrono::milliseconds limit = std::chrono::seconds(20)) {
        if (pid_ <= 0) {
            return Finished{std::nullopt, 0, out_text_, err_text_};
        }
        const auto deadline = std::chrono::steady_clock::now() + limit;
        int status = 0;
        while (::waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "still running; killed";
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ended_ = std::chrono::steady_clock::now();
        finished_ = true;
        while (read_some(out_, out_text_, std::chrono::milliseconds(1000))) {
        }
        while (read_some(err_, err_text_, std::chrono::milliseconds(1000))) {
        }
        Finished result{std::nullopt, 0, out_text_, err_text_};
        if (WIFEXITED(status)) {
            result.exit_code = WEXITSTATUS(status);
        } else if (WIFSIGNALED(status)) {
            result.signal = WTERMSIG(status);
        }
        return result;
    }

    // From the start to the end that `finish` saw.
    std::chrono::milliseconds ran_for() const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(ended_ - started_);
    }

private:
    static bool read_some(int fd, std::string& into, std::chrono::milliseconds limit) {
        pollfd ready{fd, POLLIN, 0};
        if (::poll(&ready, 1, static_cast<int>(limit.count())) <= 0) {
            return false;
        }
        char chunk[4096];
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got <= 0) {
            return false;
        }
        into.append(chunk, static_cast<std::size_t>(got));
        return true;
    }

    pid_t pid_ = -1;
    int in_ = -1;
    int out_ = -1;
    int err_ = -1;
    bool finished_ = false;
    std::string out_text_;
    std::string err_text_;
    std::chrono::steady_clock::time_point started_;
    std::chrono::steady_clock::time_point ended_;
};

}  // namespace base::testing_support
