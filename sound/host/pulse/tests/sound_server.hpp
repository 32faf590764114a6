/*
 * Runs a real daemon as a child process that a test can stop and start again. The constructor
 * prepares the folder, writes the start script, sets the environment and then calls start(), which
 * forks and waits for the client socket to appear. stop() ends the child and reaps it. pid_ ties
 * them together: stop() acts only on a positive value and leaves -1 behind, so the destructor may
 * call it after a test already has.
 */
#pragma once
// A PulseAudio daemon of the test's own, with one null sink, in a fresh
// folder that is its runtime folder and home. The test process is pointed
// at it through the environment, so every client call of the test talks to
// this daemon only, until it goes.

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>

#include "base/testing/environment/environment.hpp"

namespace audio::host::testing {

class SoundServer {
public:
    explicit SoundServer(std::string sink_name) : sink_name_(std::move(sink_name)) {
        // mkdtemp replaces the six X characters in place, so the folder's real name is read back
        // from this string.
        std::string pattern =
            (std::filesystem::temp_directory_path() / "vantro-pulse-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("no scratch folder for the sound server");
        }
        folder_ = pattern;
        std::filesystem::create_directories(folder_ / "run");
        std::filesystem::create_directories(folder_ / "home");
        ::chmod((folder_ / "run").c_str(), 0700);
        // The stream is a temporary that closes at the end of the statement, so the script is
        // complete before start() runs. The sink name goes in unquoted and must be a single word.
        std::ofstream(folder_ / "default.pa")
            << "load-module module-null-sink sink_name=" << sink_name_ << " rate=48000\n"
            << "load-module module-native-protocol-unix\n"
            << "set-default-sink " << sink_name_ << "\n";
        // Set before start(), because the forked child inherits these variables too.
        environment_.set("XDG_RUNTIME_DIR", folder_ / "run");
        environment_.set("HOME", folder_ / "home");
        environment_.set("PULSE_SERVER", "unix:" + (folder_ / "run/pulse/native").string());
        start();
    }
    ~SoundServer() {
        stop();
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    SoundServer(const SoundServer&) = delete;
    SoundServer& operator=(const SoundServer&) = delete;

    const std::string& sink_name() const { return sink_name_; }

    void start() {
        pid_ = ::fork();
        // In the child, exec returns only on failure; _exit then ends it without running the exit
        // handlers copied from the test process.
        if (pid_ == 0) {
            const int null = ::open("/dev/null", O_RDWR);
            ::dup2(null, STDOUT_FILENO);
            ::dup2(null, STDERR_FILENO);
            const std::string script = (folder_ / "default.pa").string();
            ::execlp("pulseaudio", "pulseaudio", "-n", "-F", script.c_str(), "--exit-idle-time=-1",
                     "--daemonize=no", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        const auto socket = folder_ / "run/pulse/native";
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // Polls every 20 ms for up to 20 s, and gives up early once the daemon has ended.
        while (!std::filesystem::exists(socket)) {
            if (std::chrono::steady_clock::now() > deadline || exited()) {
                throw std::runtime_error("the sound server did not start");
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    void stop() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
            // Keeps a second stop() from signalling a process id that the system may have given to
            // another process.
            pid_ = -1;
        }
    }

private:
    // With WNOHANG, waitpid returns 0 at once while the child still runs, and its id once it has
    // ended.
    bool exited() {
        int status = 0;
        return ::waitpid(pid_, &status, WNOHANG) == pid_;
    }

    std::string sink_name_;
    std::filesystem::path folder_;
    pid_t pid_ = -1;
    // Members are destroyed after the destructor body, so this outlives the daemon that stop()
    // ends there.
    base::testing_support::EnvironmentChanges environment_;
};

}  // namespace audio::host::testing
