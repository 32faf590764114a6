#pragma once
// The panic report: when the editor dies of a fatal signal, an uncaught
// exception or a `panic`, it leaves "last-panic.txt" in the data folder
// instead of a report on standard error:
//
//   1.2.1 {process id}
//   {source location "file:line:column", scrambled, in hex; empty when unknown}
//   {message}

#include <source_location>
#include <string_view>

namespace services {

// Installs the report for every thread: for the fatal signals (SIGSEGV,
// SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS) and for std::terminate.
// The report's path is fixed here, so the signal handler needs no allocation
// or lookup; without a data folder no report is written. The descriptor must
// be installed.
void install_panic_hook();

// Ends the process as a programming error. With the hook installed it writes
// the report; otherwise it says "panicked at {location}: {message}" on
// standard error.
[[noreturn]] void panic(std::string_view message,
                        std::source_location where = std::source_location::current());

// Writes the report's three lines to `fd` with async-signal-safe calls only.
void write_panic_report(int fd, long process_id, std::string_view location,
                        std::string_view message);

// The seed of the location line's keystream.
inline constexpr unsigned long long PANIC_LOCATION_SEED = 0x9e3779b97f4a7c15ULL;

}  // namespace services
