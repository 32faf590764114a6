/*
 * Filters log records and writes each accepted one to standard error and, once a log file is open,
 * to that file too. set_up_log reads the wanted level from the environment, creates the one logger
 * of the process, lets it rotate and open its file, and only then installs it. Logging and opening
 * share the file descriptor under a mutex; while it is -1, standard error is the only output.
 */
#include "app/services/log_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <string>

#include "app/services/app_info.hpp"
#include "base/files.hpp"
#include "platform/folders.hpp"

namespace services {

namespace {

// The HTTP client library's own targets; its debug and trace records are
// too chatty to keep.
constexpr std::array<std::string_view, 1> HTTP_CLIENT_TARGETS{"curl"};

bool is_http_client_target(std::string_view target) {
    // A target matches as the bare library name or as a path below it: "curl" and "curl::easy"
    // match, "curly" does not, because what follows the name must begin with "::".
    return std::ranges::any_of(HTTP_CLIENT_TARGETS, [target](std::string_view library) {
        return target == library ||
               (target.starts_with(library) && target.substr(library.size()).starts_with("::"));
    });
}

// A line that cannot be written has nowhere else to go, so it is dropped.
void write_all(int fd, std::string_view bytes) {
    (void)base::fs_util::write_all(fd, bytes);
}

std::string local_time_now() {
    const std::time_t now = std::time(nullptr);
    std::tm civil{};
    std::array<char, 32> text{};
    if (::localtime_r(&now, &civil) == nullptr) {
        return "0000-00-00 00:00:00";
    }
    // strftime returns the number of characters written, 19 for a four-digit year, and that
    // becomes the string's length, so the zero bytes behind the text stay out.
    return {text.data(), std::strftime(text.data(), text.size(), "%Y-%m-%d %H:%M:%S", &civil)};
}

class FileLogger final : public base::log::Logger {
public:
    bool enabled(base::log::Level level, std::string_view target) const override {
        if (!base::log::passes(level)) {
            return false;
        }
        const bool chatty = level == base::log::Level::Debug || level == base::log::Level::Trace;
        return !(chatty && is_http_client_target(target));
    }

    void log(const base::log::Record& record) override {
        if (!enabled(record.level, record.target)) {
            return;
        }
        std::string line = "[";
        line += base::log::level_name(record.level);
        line += ' ';
        line += record.target;
        line += "] ";
        line += record.message;
        line += '\n';
        // The line is complete, newline included, before it goes out, and this copy is written
        // before the lock is taken, so a thread waiting for the file has already shown its record
        // here.
        write_all(STDERR_FILENO, line);
        std::lock_guard lock(mutex_);
        if (file_ >= 0) {
            // One write per line on a file opened for appending: lines of
            // several processes never interleave.
            write_all(file_, local_time_now() + " " + line);
        }
    }

    // No text is buffered in this class; taking the lock waits for a file write in progress on
    // another thread.
    void flush() override { std::lock_guard lock(mutex_); }

    void open_in(const std::filesystem::path& folder) {
        std::lock_guard lock(mutex_);
        const auto current = folder / "app.log";
        struct stat status{};
        // A missing file makes stat fail and skips the rename. Exactly 1048576 bytes stay in
        // place; one byte more moves the file, replacing an older "app.1.log".
        if (::stat(current.c_str(), &status) == 0 &&
            static_cast<std::uint64_t>(status.st_size) > LOG_ROTATION_SIZE) {
            ::rename(current.c_str(), (folder / "app.1.log").c_str());
        }
        const int fd =
            ::open(current.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0600);
        if (fd < 0) {
            return;
        }
        // Checked on the descriptor, so the answer concerns the very file that was opened,
        // whatever the path names by now.
        if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
            ::close(fd);
            return;
        }
        file_ = fd;
    }

private:
    std::mutex mutex_;
    int file_ = -1;
};

constinit FileLogger* process_logger = nullptr;

}  // namespace

base::log::Level level_from_setting(const char* value) {
    if (value == nullptr) {
        return base::log::Level::Warn;
    }
    std::string folded(value);
    // Folds ASCII letters only, whatever the locale: "DEBUG" becomes "debug", other bytes stay as
    // they are.
    std::ranges::transform(folded, folded.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    const auto* found =
        std::ranges::find(base::log::LEVEL_NAMES, folded, &base::log::LevelName::word);
    return found == base::log::LEVEL_NAMES.end() ? base::log::Level::Warn : found->level;
}

void set_up_log() {
    const base::log::Level level = level_from_setting(std::getenv("PLIX_LOG"));
    // Lives as long as the process: records may come until the very end.
    if (process_logger == nullptr) {
        process_logger = new FileLogger();
    }
    // Opened before the installation, so the first record sent through the logger can already
    // reach the file.
    if (auto folder = logs_dir(); folder && platform::create_private_folders(*folder)) {
        process_logger->open_in(*folder);
    }
    if (base::log::install(*process_logger)) {
        base::log::set_max_level(level);
    }
}

}  // namespace services
