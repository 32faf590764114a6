#pragma once
// Every time and sample-rate text the editor shows: selection and marker
// times, the playhead's clock, lengths, the recording clock and rates. Frame
// counts are cut into whole seconds and the part of a second below them, so
// no count overflows; every part is rounded down, and a rate of 0 counts as 1.

#include <cstdint>
#include <string>
#include <string_view>

#include "app/i18n/language.hpp"

namespace time_text {

// Whole seconds of `frames` at `rate`, rounded down.
std::uint64_t seconds(std::uint64_t frames, std::uint32_t rate);

// Selection and marker times: "0:01.000", from one hour on "1:00:00.004".
std::string with_milliseconds(std::uint64_t frames, std::uint32_t rate);
// The playhead's clock: "3:07.4", from one hour on "1:02:03.4".
std::string with_tenths(std::uint64_t frames, std::uint32_t rate);
// A length in whole seconds: "3:07", "59:59", from one hour on "1:00:00".
std::string length(std::uint64_t frames, std::uint32_t rate);
// The same form for a count of whole seconds.
std::string whole_seconds(std::uint64_t seconds);
// Minutes that never wrap into hours and two-digit seconds: "75:03".
std::string minutes_seconds(std::uint64_t seconds);
// "Recording 75:03" in the current language.
std::string recording(std::uint64_t seconds);

// A sample rate: whole kHz when it is a multiple of 1000 ("48 kHz"), else
// the kHz with one decimal, rounded from the exact value ("44.1 kHz",
// "22.1 kHz", "11.0 kHz"). Not translated.
std::string khz(std::uint32_t rate);

// The module's texts, one record per language.
struct TimeTexts {
#define I18N_TEXT(field, ...) std::string_view field;
#include "app/ui/components/time/time_texts.def"
#undef I18N_TEXT
    static const TimeTexts& current();
    static const TimeTexts& of(i18n::Language language);
};

}  // namespace time_text
