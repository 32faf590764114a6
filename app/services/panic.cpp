/*
 * Turns a fatal signal, a std::terminate or a call to panic into a small report file and then ends
 * the process. The installation copies the paths into fixed buffers, sets a flag and then
 * registers the handlers. All three ways of dying meet in write_report_file, which makes the
 * folder, opens and empties the file and lets write_panic_report fill it. The signal route keeps
 * to fixed buffers and system calls, since a handler may have interrupted code that holds the
 * heap's lock.
 */
#include "app/services/panic.hpp"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "app/services/app_info.hpp"
#include "app/services/hidden.hpp"
#include "base/files.hpp"

namespace services {

namespace {

// Filled once by the installation; read by handlers on any thread.
constinit char data_folder[PATH_MAX] = {};
constinit char report_path[PATH_MAX] = {};
// Stored with release after both paths are in place and loaded with acquire, so a thread that
// reads true also sees the finished paths.
std::atomic<bool> hook_installed{false};

struct FatalSignal {
    int number;
    std::string_view message;
};

constexpr std::array<FatalSignal, 7> FATAL_SIGNALS{{
    {SIGSEGV, "fatal signal SIGSEGV"},
    {SIGBUS, "fatal signal SIGBUS"},
    {SIGFPE, "fatal signal SIGFPE"},
    {SIGILL, "fatal signal SIGILL"},
    {SIGABRT, "fatal signal SIGABRT"},
    {SIGTRAP, "fatal signal SIGTRAP"},
    {SIGSYS, "fatal signal SIGSYS"},
}};

// The longest location the report scrambles; a longer one is cut.
constexpr std::size_t MAX_LOCATION = 1024;

// A line that cannot be written has nowhere else to go, so it is dropped.
void write_all(int fd, std::string_view bytes) {
    (void)base::fs_util::write_all(fd, bytes);
}

// Fills the buffer from its end and returns a view of the used part, so the buffer must outlive
// the view. For 407 the loop stores 7, 0 and 4 from right to left. The 24 bytes have room for the
// 19 digits and the sign of a 64-bit long.
std::string_view decimal(long value, std::array<char, 24>& buffer) {
    std::size_t at = buffer.size();
    // Negating in unsigned arithmetic also gives the right magnitude for the smallest long, whose
    // negation as a long would overflow.
    unsigned long rest =
        value < 0 ? 0UL - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
    // The body runs at least once, so zero gives "0" rather than an empty text.
    do {
        buffer[--at] = static_cast<char>('0' + rest % 10);
        rest /= 10;
    } while (rest != 0);
    if (value < 0) {
        buffer[--at] = '-';
    }
    return {buffer.data() + at, buffer.size() - at};
}

// Creates the data folder and its parents, as mkdir -p would; failures are
// left to the open that follows.
void create_data_folder() {
    char path[PATH_MAX];
    std::memcpy(path, data_folder, sizeof path);
    // Starts behind the first character, so a leading slash is not cut down to an empty path. For
    // "/a/b" the loop makes "/a" and the call after it "/a/b"; for a folder that exists mkdir
    // merely fails.
    for (char* at = path + 1; *at != '\0'; ++at) {
        if (*at == '/') {
            *at = '\0';
            ::mkdir(path, 0700);
            *at = '/';
        }
    }
    ::mkdir(path, 0700);
}

void write_report_file(std::string_view location, std::string_view message) {
    if (!hook_installed.load(std::memory_order_acquire) || report_path[0] == '\0') {
        return;
    }
    create_data_folder();
    // No truncation before the file is known to be a regular one: never a FIFO
    // or a device in its place.
    const int fd =
        ::open(report_path, O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0) {
        return;
    }
    struct stat status{};
    // The open kept the old contents; without emptying them here, the tail of a longer earlier
    // report would remain below the new one.
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && ::ftruncate(fd, 0) == 0) {
        write_panic_report(fd, ::getpid(), location, message);
    }
    ::close(fd);
}

void on_fatal_signal(int number) {
    // Stands for a number outside the table. All these texts are literals, so the handler formats
    // nothing.
    std::string_view message = "fatal signal";
    for (const auto& fatal : FATAL_SIGNALS) {
        if (fatal.number == number) {
            message = fatal.message;
        }
    }
    write_report_file({}, message);
    // SA_RESETHAND restored the default action and SA_NODEFER lets it act now;
    // a fault that returned here would only fault again.
    ::raise(number);
}

// With the handler still in place, abort would raise SIGABRT into on_fatal_signal, which would
// overwrite the report just written with "fatal signal SIGABRT".
[[noreturn]] void abort_without_report() {
    ::signal(SIGABRT, SIG_DFL);
    std::abort();
}

// Rethrows to find the type behind the pointer, which must not be null; the text is copied into
// the result before the exception is let go.
std::string exception_text(const std::exception_ptr& thrown) {
    try {
        std::rethrow_exception(thrown);
    } catch (const std::exception& error) {
        return error.what();
    } catch (const std::string& text) {
        return text;
    } catch (const char* text) {
        return text;
    } catch (...) {
        return "non-string panic payload";
    }
}

void on_terminate() {
    const std::exception_ptr thrown = std::current_exception();
    const std::string message =
        thrown ? exception_text(thrown) : "std::terminate called without an active exception";
    write_report_file({}, message);
    abort_without_report();
}

// An alternate stack for the first thread, so that a stack overflow there is
// still reported.
void install_signal_stack() {
    // Static because the kernel goes on using this memory after the function returns. The setting
    // holds for the calling thread alone.
    static constinit std::array<char, 65536> stack{};
    stack_t alternate{};
    alternate.ss_sp = stack.data();
    alternate.ss_size = stack.size();
    ::sigaltstack(&alternate, nullptr);
}

bool copy_path(const std::string& from, char (&to)[PATH_MAX]) {
    // PATH_MAX includes the terminating zero: with 4096, a path of 4095 characters is the longest
    // that fits.
    if (from.size() >= PATH_MAX) {
        return false;
    }
    std::memcpy(to, from.c_str(), from.size() + 1);
    return true;
}

}  // namespace

void write_panic_report(int fd, long process_id, std::string_view location,
                        std::string_view message) {
    std::array<char, 24> digits{};
    write_all(fd, VERSION);
    write_all(fd, " ");
    write_all(fd, decimal(process_id, digits));
    write_all(fd, "\n");
    constexpr std::string_view hex = "0123456789abcdef";
    std::array<char, 2 * MAX_LOCATION> scrambled{};
    hidden::Keystream keys(PANIC_LOCATION_SEED);
    const std::size_t length = location.size() < MAX_LOCATION ? location.size() : MAX_LOCATION;
    for (std::size_t i = 0; i < length; ++i) {
        // Each byte is XORed with the next key and becomes two hex digits, high half first: a
        // result of 0x3a puts '3' at 2 * i and 'a' right after it.
        const auto byte =
            static_cast<std::uint8_t>(static_cast<unsigned char>(location[i]) ^ keys.next());
        scrambled[2 * i] = hex[byte >> 4];
        scrambled[2 * i + 1] = hex[byte & 15];
    }
    write_all(fd, {scrambled.data(), 2 * length});
    write_all(fd, "\n");
    write_all(fd, message);
    write_all(fd, "\n");
}

void install_panic_hook() {
    if (auto folder = data_dir()) {
        const std::string report = (*folder / "last-panic.txt").string();
        // One path that does not fit clears both, and an empty report_path is what
        // write_report_file takes as "no report".
        if (!copy_path(folder->string(), data_folder) || !copy_path(report, report_path)) {
            data_folder[0] = '\0';
            report_path[0] = '\0';
        }
    }
    // Set even when no folder was found; panic then prints nothing and writes no report.
    hook_installed.store(true, std::memory_order_release);
    install_signal_stack();
    struct sigaction action{};
    action.sa_handler = on_fatal_signal;
    action.sa_flags = SA_RESETHAND | SA_NODEFER | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (const auto& fatal : FATAL_SIGNALS) {
        ::sigaction(fatal.number, &action, nullptr);
    }
    std::set_terminate(on_terminate);
}

void panic(std::string_view message, std::source_location where) {
    // These strings allocate, so panic is for ordinary code and must not be called from a signal
    // handler.
    const std::string location = std::string(where.file_name()) + ":" +
                                 std::to_string(where.line()) + ":" +
                                 std::to_string(where.column());
    if (hook_installed.load(std::memory_order_acquire)) {
        write_report_file(location, message);
    } else {
        std::fprintf(stderr, "panicked at %s: %.*s\n", location.c_str(),
                     static_cast<int>(message.size()), message.data());
    }
    abort_without_report();
}

}  // namespace services
