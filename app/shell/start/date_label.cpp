/*
 * Turns a file's modification time into a short label relative to now: a time of day for today and
 * yesterday, otherwise a date. Both instants become local calendar dates, the difference of their
 * day numbers picks the pattern, and the pattern is filled from the given texts.
 */
#include "app/shell/start/date_label.hpp"

#include <ctime>

#include <fmt/format.h>

#include "app/i18n/text.hpp"

namespace shell::home {

namespace {

struct Civil {
    std::int64_t year;
    unsigned month;  // 1 to 12
    unsigned day;
    unsigned hour;
    unsigned minute;
};

std::optional<Civil> local_civil(std::int64_t ns) {
    // Floor division, so that times before 1970 keep their second.
    std::int64_t seconds = ns / 1'000'000'000;
    // Division cuts towards zero: -1 ns gives second 0 with remainder -1, and this step makes it
    // second -1.
    if (ns % 1'000'000'000 < 0) {
        --seconds;
    }
    const auto time = static_cast<std::time_t>(seconds);
    std::tm local{};
    if (::localtime_r(&time, &local) == nullptr) {
        return std::nullopt;
    }
    return Civil{std::int64_t{local.tm_year} + 1900, static_cast<unsigned>(local.tm_mon + 1),
                 static_cast<unsigned>(local.tm_mday), static_cast<unsigned>(local.tm_hour),
                 static_cast<unsigned>(local.tm_min)};
}

// Days since 1970-01-01 of a date on the proleptic Gregorian calendar.
std::int64_t day_number(const Civil& c) {
    // The year is counted from March, so January and February belong to the year before and a leap
    // day comes last. 1970-01-01 gives y 1969, era 4, year_of_era 369 and day_of_year 306, and the
    // result is 0.
    const std::int64_t y = c.year - (c.month <= 2 ? 1 : 0);
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t year_of_era = y - era * 400;
    const std::int64_t day_of_year = (153 * (c.month + (c.month > 2 ? -3 : 9)) + 2) / 5 + c.day - 1;
    const std::int64_t day_of_era =
        year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    return era * 146097 + day_of_era - 719468;
}

std::string month_name(std::string_view names, unsigned month) {
    unsigned index = 0;
    std::size_t start = 0;
    // Steps over month - 1 commas; a list with too few names gives an empty string.
    while (index + 1 < month) {
        const auto comma = names.find(',', start);
        if (comma == std::string_view::npos) {
            return {};
        }
        start = comma + 1;
        ++index;
    }
    return std::string(names.substr(start, names.find(',', start) - start));
}

}  // namespace

std::optional<std::string> recent_date_label(std::int64_t modified_ns, std::int64_t now_ns,
                                             const home::HomeTexts& texts) {
    const auto file = local_civil(modified_ns);
    const auto today = local_civil(now_ns);
    if (!file || !today) {
        return std::nullopt;
    }
    // Calendar days, not elapsed hours: a file saved at 23:50 and seen at 00:10 gives -1. A date
    // in the future is positive and gets a dated form.
    const std::int64_t days = day_number(*file) - day_number(*today);
    const std::string time = fmt::format("{:02}:{:02}", file->hour, file->minute);
    if (days == 0) {
        return i18n::text::fill(texts.today_at, {{"time", time}});
    }
    if (days == -1) {
        return i18n::text::fill(texts.yesterday_at, {{"time", time}});
    }
    const std::string day = std::to_string(file->day);
    const std::string month = month_name(texts.month_names, file->month);
    const std::string year = std::to_string(file->year);
    return i18n::text::fill(file->year == today->year ? texts.day_month : texts.day_month_year,
                            {{"day", day}, {"month", month}, {"year", year}});
}

}  // namespace shell::home
