/*
 * Keeps log records in one process-wide list behind a mutex. Starting a capture empties the list
 * and taking moves it out, so `CapturedLog` objects share their records: what one's `lines`
 * returns, another no longer sees.
 */
#include "base/testing/captured_log/captured_log.hpp"

#include <mutex>
#include <utility>

namespace base::testing_support {

namespace {

class CapturingLogger final : public base::log::Logger {
public:
    bool enabled(base::log::Level, std::string_view) const override { return true; }

    void log(const base::log::Record& record) override {
        std::lock_guard lock(mutex_);
        // The views are copied into strings, since the message that `base::log::record` formats is
        // a temporary that ends with the call.
        records_.push_back({record.level, std::string(record.target), std::string(record.message)});
    }

    void flush() override {}

    std::vector<CapturedRecord> take() {
        std::lock_guard lock(mutex_);
        return std::exchange(records_, {});
    }

private:
    std::mutex mutex_;
    std::vector<CapturedRecord> records_;
};

CapturingLogger& capturing_logger() {
    static CapturingLogger logger;
    return logger;
}

}  // namespace

void start_capturing_log() {
    // Only the first install succeeds; later calls leave the level filter as it stands and just
    // drop the captured records.
    if (base::log::install(capturing_logger())) {
        base::log::set_max_level(base::log::Level::Trace);
    }
    capturing_logger().take();
}

std::vector<CapturedRecord> take_captured_log() {
    return capturing_logger().take();
}

std::vector<std::string> CapturedLog::lines() const {
    std::vector<std::string> lines;
    for (const CapturedRecord& record : take_captured_log()) {
        lines.push_back(std::string(base::log::level_name(record.level)) + " " + record.target +
                        " " + record.message);
    }
    return lines;
}

}  // namespace base::testing_support
