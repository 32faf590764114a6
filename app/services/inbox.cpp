#include "app/services/inbox.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <cstdlib>
#include <thread>

#include "app/services/app_info.hpp"
#include "base/files.hpp"
#include "base/json.hpp"
#include "base/utf8.hpp"
#include "platform/file_lock.hpp"
#include "platform/folder_watch.hpp"
#include "platform/folders.hpp"
#include "platform/random.hpp"

namespace services::inbox {

namespace fs = std::filesystem;

namespace {

// "lock FD" or "without lock".
constexpr const char* PASSED_OUTCOME = "VANTRO_INSTANCE";
constexpr std::string_view LOCK_PREFIX = "lock ";
constexpr std::string_view WITHOUT_LOCK = "without lock";

std::optional<std::string> message_id() {
    std::array<std::byte, 8> bytes{};
    if (!platform::random_bytes(bytes)) {
        return std::nullopt;
    }
    constexpr std::string_view hex = "0123456789abcdef";
    std::string id;
    for (const std::byte byte : bytes) {
        id += hex[std::to_integer<unsigned>(byte) >> 4];
        id += hex[std::to_integer<unsigned>(byte) & 15];
    }
    return id;
}

Paths absolute_paths(const Paths& files) {
    Paths absolute;
    for (const auto& file : files) {
        std::error_code failed;
        fs::path resolved = fs::absolute(file, failed);
        absolute.push_back(failed ? file : resolved);
    }
    return absolute;
}

bool write_file(const fs::path& path, std::string_view text) {
    base::fs_util::UniqueFd file(
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!file) {
        return false;
    }
    return base::fs_util::write_all(file.get(), text).has_value() && file.close().has_value();
}

bool gone(const fs::path& path) {
    struct stat status{};
    return ::stat(path.c_str(), &status) != 0;
}

// Until the watched folder changes, at most `interval`; without a watch the
// whole interval.
void pause(std::optional<platform::FolderWatch>& watch, std::chrono::milliseconds interval) {
    if (watch) {
        watch->wait(interval);
    } else {
        std::this_thread::sleep_for(interval);
    }
}

Outcome hand_over(const fs::path& folder, const Paths& files) {
    const auto id = message_id();
    if (!id) {
        return WithoutLock{};
    }
    const fs::path part = folder / (*id + ".part");
    const fs::path message = folder / (*id + ".json");
    const auto text = to_json(absolute_paths(files));
    // Watched before the message exists, so its taking is never missed.
    auto departures =
        platform::FolderWatch::open(folder, platform::FolderWatch::Change::Departures);
    if (!text) {
        return WithoutLock{};
    }
    if (!write_file(part, *text) || ::rename(part.c_str(), message.c_str()) != 0) {
        ::unlink(part.c_str());  // nobody reads a message that was not whole
        return WithoutLock{};
    }
    const auto deadline = std::chrono::steady_clock::now() + HAND_OVER_TIME;
    while (std::chrono::steady_clock::now() < deadline) {
        if (gone(message)) {
            return HandedOver{};
        }
        pause(departures, HAND_OVER_INTERVAL);
    }
    // Whoever deletes the message owns it: failing here means the editor
    // took it at the last moment.
    if (::unlink(message.c_str()) == 0) {
        return WithoutLock{};
    }
    return HandedOver{};
}

struct Waiting {
    fs::path path;
    fs::file_time_type written;
};

std::vector<Waiting> waiting_messages(const fs::path& inbox) {
    std::vector<Waiting> waiting;
    std::error_code failed;
    fs::directory_iterator entries(inbox, failed);
    if (failed) {
        return waiting;
    }
    for (const auto& entry : entries) {
        const fs::path& path = entry.path();
        if (path.extension() != ".json") {
            continue;
        }
        std::error_code unknown;
        auto written = fs::last_write_time(path, unknown);
        waiting.push_back(
            {path,
             unknown ? fs::file_time_type::clock::from_sys(std::chrono::sys_seconds{}) : written});
    }
    std::ranges::stable_sort(waiting, [](const Waiting& a, const Waiting& b) {
        return a.written != b.written ? a.written < b.written : a.path < b.path;
    });
    return waiting;
}

}  // namespace

std::optional<std::string> to_json(const Paths& paths) {
    base::json::Value list = base::json::Value::array();
    for (const auto& path : paths) {
        if (!base::utf8::is_valid(path.native())) {
            return std::nullopt;
        }
        list.push_back(path.native());
    }
    return base::json::to_text(list);
}

std::optional<Paths> from_json(std::string_view text) {
    auto value = base::json::parse(text);
    if (!value || !value->is_array()) {
        return std::nullopt;
    }
    Paths paths;
    for (const auto& element : *value) {
        if (!element.is_string()) {
            return std::nullopt;
        }
        paths.emplace_back(element.get<std::string>());
    }
    return paths;
}

Outcome check_single_instance(const Paths& files) {
    const auto data = services::data_dir();
    if (!data) {
        return WithoutLock{};
    }
    fs::path folder = *data / "inbox";
    if (!platform::create_private_folders(folder)) {
        return WithoutLock{};
    }
    auto lock = platform::lock_exclusively(*data / "instance.lock");
    if (lock) {
        return Primary{std::move(*lock), std::move(folder)};
    }
    if (lock.error() == platform::LockFailure::Unavailable) {
        return WithoutLock{};
    }
    return hand_over(folder, files);
}

void pass_on(const Outcome& outcome) {
    if (const auto* primary = std::get_if<Primary>(&outcome)) {
        // Otherwise the exec closes it and the next program takes the lock anew.
        if (platform::keep_across_exec(primary->lock)) {
            const std::string value =
                std::string(LOCK_PREFIX) + std::to_string(primary->lock.get());
            ::setenv(PASSED_OUTCOME, value.c_str(), 1);
        }
    } else if (std::holds_alternative<WithoutLock>(outcome)) {
        ::setenv(PASSED_OUTCOME, std::string(WITHOUT_LOCK).c_str(), 1);
    }
}

std::optional<Outcome> take_passed() {
    const char* passed = std::getenv(PASSED_OUTCOME);
    if (passed == nullptr) {
        return std::nullopt;
    }
    const std::string value(passed);
    ::unsetenv(PASSED_OUTCOME);
    if (value == WITHOUT_LOCK) {
        return WithoutLock{};
    }
    int fd = -1;
    const char* digits = value.data() + LOCK_PREFIX.size();
    const char* end = value.data() + value.size();
    const auto data = services::data_dir();
    if (!value.starts_with(LOCK_PREFIX) || std::from_chars(digits, end, fd).ptr != end || !data) {
        return std::nullopt;
    }
    auto lock = platform::adopt_lock(fd, *data / "instance.lock");
    if (!lock) {
        return std::nullopt;
    }
    return Primary{std::move(*lock), *data / "inbox"};
}

std::vector<Paths> take_messages(const fs::path& inbox) {
    std::vector<Paths> taken;
    for (const auto& message : waiting_messages(inbox)) {
        auto bytes = base::fs_util::read_limited(message.path, MAX_MESSAGE_SIZE);
        const bool deleted = ::unlink(message.path.c_str()) == 0;
        if (!bytes || !deleted) {
            continue;
        }
        const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
        if (auto paths = from_json(text)) {
            taken.push_back(std::move(*paths));
        }
    }
    return taken;
}

void watch(const fs::path& inbox, [[maybe_unused]] base::fs_util::UniqueFd lock,
           const SendPaths& send, std::chrono::milliseconds longest_wait) {
    // A message is taken as soon as it arrives; the interval stays as the
    // longest wait, also for a folder the system cannot watch. The first
    // look comes at once: a second start may have handed its files over
    // while this one was still loading, and the watch, opened before that
    // look, misses nothing that comes after it.
    auto arrivals = platform::FolderWatch::open(inbox, platform::FolderWatch::Change::Arrivals);
    for (;;) {
        for (auto& paths : take_messages(inbox)) {
            if (!send(std::move(paths))) {
                return;  // dropping `lock` releases the single-instance lock
            }
        }
        pause(arrivals, longest_wait);
    }
}

}  // namespace services::inbox
