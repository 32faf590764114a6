#include "base/log.hpp"

#include <cstdio>
#include <mutex>
#include <utility>

#include <fmt/format.h>

namespace base::log {

namespace {

std::mutex sink_lock;

Sink& installed_sink() {
    static Sink sink;
    return sink;
}

}  // namespace

std::string_view level_name(Level level) {
    switch (level) {
        case Level::Error:
            return "ERROR";
        case Level::Warn:
            return "WARN";
        case Level::Info:
            return "INFO";
        case Level::Debug:
            return "DEBUG";
        case Level::Trace:
            break;
    }
    return "TRACE";
}

void write(Level level, std::string_view target, std::string_view message) {
    std::lock_guard guard(sink_lock);
    if (installed_sink()) {
        installed_sink()(level, target, message);
        return;
    }
    if (level <= Level::Warn) {
        fmt::print(stderr, "[{} {}] {}\n", level_name(level), target, message);
    }
}

Sink set_sink(Sink sink) {
    std::lock_guard guard(sink_lock);
    return std::exchange(installed_sink(), std::move(sink));
}

}  // namespace base::log
