/*
 * Hands records to one process-wide logger, held with the level filter in two atomics, so this
 * code takes no lock.
 */
#include "base/log.hpp"

#include <algorithm>
#include <atomic>

namespace base::log {

namespace {

std::atomic<Logger*> installed{nullptr};
std::atomic<Level> filter{Level::Off};

}  // namespace

std::string_view level_name(Level level) {
    const auto* found = std::ranges::find(LEVEL_NAMES, level, &LevelName::level);
    return found == LEVEL_NAMES.end() ? std::string_view() : found->name;
}

bool install(Logger& logger) {
    Logger* none = nullptr;
    // The exchange succeeds only while the pointer is null, so a second call returns false even
    // for the same logger. Its release pairs with the acquire in `write`, which thus sees the
    // logger fully built.
    return installed.compare_exchange_strong(none, &logger, std::memory_order_acq_rel);
}

void set_max_level(Level level) {
    filter.store(level, std::memory_order_relaxed);
}

Level max_level() {
    return filter.load(std::memory_order_relaxed);
}

void write(Level level, std::string_view target, std::string_view message) {
    Logger* logger = installed.load(std::memory_order_acquire);
    if (logger != nullptr && passes(level) && logger->enabled(level, target)) {
        logger->log({level, target, message});
    }
}

}  // namespace base::log
