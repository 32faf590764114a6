// The time and rate texts against the examples the views and sheets show,
// and the module's texts in every language.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "app/i18n/language.hpp"
#include "app/ui/components/i18n/families.hpp"
#include "app/ui/components/time/time_text.hpp"

namespace time_text {
namespace {

// The largest frame count there is, used to show that no step of the calculation overflows.
constexpr std::uint64_t MAX = std::numeric_limits<std::uint64_t>::max();

// One row for the texts made from a frame count, a rate in frames a second and the text wanted.
struct FrameCase {
    std::uint64_t frames;
    std::uint32_t rate;
    const char* want;
};

// At 192000 the largest count is 96076792050570 whole seconds with 111615 frames left over, and
// 111615 x 1000 / 192000 = 581.3 gives ".581". Multiplying the whole count by 1000 first would
// overflow. The ull suffixes matter as well: 3600 x 48000 x 100 does not fit in an int.
TEST(TimeText, MillisecondsShortUnderAnHourAndWithHoursFromIt) {
    const FrameCase cases[] = {
        {0, 48000, "0:00.000"},
        {44100, 44100, "0:01.000"},
        {1, 44100, "0:00.000"},   // 0.0227 ms rounds down
        {45, 44100, "0:00.001"},  // 1.02 ms
        {3'599'999 * 48ull, 48000, "59:59.999"},
        {3'600'000 * 48ull, 48000, "1:00:00.000"},
        {3'600'004 * 48ull, 48000, "1:00:00.004"},
        {3600ull * 48000 * 100 + 48000 * 61, 48000, "100:01:01.000"},  // hours never wrap
        {7, 0, "0:07.000"},                                            // a rate of 0 counts as 1
        {MAX, 1, "5124095576030431:00:15.000"},
        {MAX, 192000, "26687997791:49:30.581"},  // no overflow in frames x 1000
    };
    for (const FrameCase& c : cases) {
        EXPECT_EQ(with_milliseconds(c.frames, c.rate), c.want) << c.frames << " @ " << c.rate;
    }
}

// Tenths are cut, not rounded: 46080 frames at 48000 are 9.6 tenths and show as 9, so the clock
// never runs ahead of the playhead. One tenth is 4800 frames at 48000 and 4410 at 44100, hence the
// factors in the rows.
TEST(TimeText, TenthsRoundDownAndGainHoursAtOneHour) {
    const FrameCase cases[] = {
        {0, 48000, "0:00.0"},
        {187 * 48000 + 19200, 48000, "3:07.4"},
        {59 * 48000 + 46080, 48000, "0:59.9"},  // 59.96 s
        {35999 * 4800ull, 48000, "59:59.9"},
        {3600 * 48000ull, 48000, "1:00:00.0"},
        {(3723 * 10 + 4) * 4800ull, 48000, "1:02:03.4"},
        {(125 * 10 + 3) * 4410ull, 44100, "2:05.3"},
        {25, 0, "0:25.0"},
        {MAX, 48000, "106751991167:18:02.3"},
    };
    for (const FrameCase& c : cases) {
        EXPECT_EQ(with_tenths(c.frames, c.rate), c.want) << c.frames << " @ " << c.rate;
    }
}

// One frame short of an hour still reads "59:59"; the hours appear exactly at 3600 seconds.
TEST(TimeText, LengthsInWholeSeconds) {
    const FrameCase cases[] = {
        {187 * 44100, 44100, "3:07"},
        {5 * 48000, 48000, "0:05"},
        {59 * 44100 + 39690, 44100, "0:59"},  // 59.9 s
        {3599 * 48000ull, 48000, "59:59"},
        {3600 * 48000ull, 48000, "1:00:00"},
        {3600 * 48000ull - 1, 48000, "59:59"},
        {0, 0, "0:00"},
        {90, 0, "1:30"},
    };
    for (const FrameCase& c : cases) {
        EXPECT_EQ(length(c.frames, c.rate), c.want) << c.frames << " @ " << c.rate;
    }
}

// The same 4503 seconds read "75:03" on the recording clock and "1:15:03" as a length.
TEST(TimeText, RecordingClockKeepsCountingMinutesPastTheHour) {
    EXPECT_EQ(minutes_seconds(0), "0:00");
    EXPECT_EQ(minutes_seconds(75 * 60 + 3), "75:03");
    EXPECT_EQ(whole_seconds(75 * 60 + 3), "1:15:03");
    EXPECT_EQ(recording(75 * 60 + 3), "Recording 75:03");
    i18n::language::store(static_cast<std::uint8_t>(i18n::Language::German));
    EXPECT_EQ(recording(61), "Aufnahme 1:01");
    // The language is shared by the whole process and has to be put back for the tests that
    // follow. The checks above do not end the test when they fail, so this line is still reached.
    i18n::language::store(0);
}

// The decimal depends on the rate being no multiple of 1000, not on the digit shown: 44999 rounds
// up to "45.0 kHz" and keeps its zero. 22050 gives "22.1" as 22.05 is stored slightly above the
// tie.
TEST(TimeText, RatesInWholeKilohertzOrWithOneDecimal) {
    struct Case {
        std::uint32_t rate;
        const char* want;
    };
    const Case cases[] = {
        {8000, "8 kHz"},       {11025, "11.0 kHz"}, {16000, "16 kHz"},
        {22050, "22.1 kHz"},   {32000, "32 kHz"},   {44100, "44.1 kHz"},
        {48000, "48 kHz"},     {88200, "88.2 kHz"}, {96000, "96 kHz"},
        {176400, "176.4 kHz"}, {192000, "192 kHz"}, {0, "0 kHz"},
        {1, "0.0 kHz"},        {44999, "45.0 kHz"}, {4294967295u, "4294967.3 kHz"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(khz(c.rate), c.want) << c.rate;
    }
}

// Lists a language's texts with their field names. The rows come from the same .def file that
// declares the fields, so a text added there is tested without a change here, and the order is the
// same for each language.
std::vector<ui::texts::NamedText> named(i18n::Language language) {
    const TimeTexts& texts = TimeTexts::of(language);
    return {
#define I18N_TEXT(field, ...) {#field, texts.field},
#include "app/ui/components/time/time_texts.def"
#undef I18N_TEXT
    };
}

TEST(TimeTexts, EveryLanguageCarriesTheEnglishPlaceholders) {
    const std::vector<ui::texts::NamedText> english = named(i18n::Language::English);
    // Starts at 1, since index 0 is English, the language the others are measured against.
    for (std::size_t l = 1; l < i18n::LANGUAGE_COUNT; ++l) {
        const auto language = static_cast<i18n::Language>(l);
        const std::vector<ui::texts::NamedText> other = named(language);
        // Comparing with an empty list, rather than asking whether it is empty, makes a failure
        // print the faults themselves.
        EXPECT_EQ(ui::texts::placeholder_faults("TimeTexts", english, other),
                  std::vector<std::string>{})
            << i18n::language_code(language);
        for (std::size_t i = 0; i < other.size(); ++i) {
            // A text equal to the English one is taken as untranslated, so a translation that
            // happens to be spelled the same fails here too.
            EXPECT_NE(other[i].text, english[i].text) << other[i].field;
        }
    }
}

}  // namespace
}  // namespace time_text
