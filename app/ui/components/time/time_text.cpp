/*
 * Builds clock and rate texts from integers. A frame count is first divided into whole seconds,
 * which become the clock text; the finer forms then append the part of a second worked out from
 * the remainder. The recording text puts the minutes clock into a sentence of the current
 * language.
 */
#include "app/ui/components/time/time_text.hpp"

#include <fmt/format.h>

#include <array>
#include <utility>

#include "app/i18n/text.hpp"
#include "app/i18n/text_rows.hpp"

namespace time_text {

// text_family.inc works from these names, so they have to be defined before it is included. The
// rows are the file that also declares the struct's fields.
#define TEXT_FAMILY TimeTexts
#define TEXT_FAMILY_ROWS "app/ui/components/time/time_texts.def"
#define TEXT_FAMILY_RECORDS TIME_RECORDS
#include "app/i18n/text_family.inc"

namespace {

// Every division by a rate goes through here, so a rate of 0 cannot divide by zero.
std::uint64_t counted(std::uint32_t rate) {
    return rate == 0 ? 1 : rate;
}

// The whole units of the last part second of `frames` at `rate`, for
// `per_second` units a second: with the whole seconds, floor(frames x
// per_second / rate) without forming that product.
std::uint64_t part_second(std::uint64_t frames, std::uint32_t rate, std::uint64_t per_second) {
    // The remainder is below the rate, so it fits in 32 bits and its product with 1000 stays far
    // below 64.
    return frames % counted(rate) * per_second / counted(rate);
}

}  // namespace

std::uint64_t seconds(std::uint64_t frames, std::uint32_t rate) {
    return frames / counted(rate);
}

std::string with_milliseconds(std::uint64_t frames, std::uint32_t rate) {
    return fmt::format("{}.{:03}", length(frames, rate), part_second(frames, rate, 1000));
}

std::string with_tenths(std::uint64_t frames, std::uint32_t rate) {
    return fmt::format("{}.{}", length(frames, rate), part_second(frames, rate, 10));
}

std::string length(std::uint64_t frames, std::uint32_t rate) {
    return whole_seconds(seconds(frames, rate));
}

std::string whole_seconds(std::uint64_t seconds) {
    if (seconds < 3600) {
        return minutes_seconds(seconds);
    }
    // For 4503 seconds: 4503 / 3600 = 1, 75 % 60 = 15 and 4503 % 60 = 3, giving "1:15:03".
    return fmt::format("{}:{:02}:{:02}", seconds / 3600, seconds / 60 % 60, seconds % 60);
}

std::string minutes_seconds(std::uint64_t seconds) {
    return fmt::format("{}:{:02}", seconds / 60, seconds % 60);
}

std::string recording(std::uint64_t seconds) {
    return i18n::text::fill(TimeTexts::current().recording, {{"time", minutes_seconds(seconds)}});
}

std::string khz(std::uint32_t rate) {
    // A rate of 0 takes this branch too and reads "0 kHz".
    if (rate % 1000 == 0) {
        return fmt::format("{} kHz", rate / 1000);
    }
    return fmt::format("{:.1f} kHz", rate / 1000.0);
}

}  // namespace time_text
