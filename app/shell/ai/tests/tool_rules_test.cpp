/*
 * Checks the plain rules that turn a tool call's arguments into frames, ranges, loudness targets
 * and effect values, and frames back into text. The functions are called directly, without an app,
 * a session or a socket. Refusals are compared by their full message, since that text is what the
 * caller of a tool gets to read.
 */
#include "app/shell/ai/tool_rules.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace shell::ai {
namespace {

TEST(FormatPosition, WritesMinutesThenHoursFromAnHour) {
    struct Case {
        std::uint64_t frames;
        std::uint32_t rate;
        const char* text;
    };
    // 178,704,192 frames at 48,000 are 3723.004 s: one hour, two minutes, 3.004 s. The largest
    // count guards against overflow, as multiplying it by 1000 for the milliseconds before
    // dividing would not fit 64 bits.
    for (const Case& c : {
             Case{252'000, 48'000, "0:05.250"},
             Case{178'704'192, 48'000, "1:02:03.004"},
             Case{3'599'999, 1'000, "59:59.999"},
             Case{3'600'000, 1'000, "1:00:00.000"},
             Case{7, 0, "0:07.000"},  // a rate of 0 counts as 1
             Case{std::numeric_limits<std::uint64_t>::max(), 48'000, "106751991167:18:02.325"},
         }) {
        EXPECT_EQ(format_position(c.frames, c.rate), c.text) << c.frames;
    }
}

TEST(SecondsToFrame, RoundsSaturatesAndLimits) {
    EXPECT_EQ(seconds_to_frame(1.5, 48'000, 1'000'000), 72'000u);
    // Negative zero counts as 0, though other negative times are refused.
    EXPECT_EQ(seconds_to_frame(-0.0, 48'000, 10), 0u);
    // The product is far beyond 64 bits and has to stop at the limit, as converting such a double
    // to an integer is undefined.
    EXPECT_EQ(seconds_to_frame(1e300, 48'000, std::numeric_limits<std::uint64_t>::max()),
              std::numeric_limits<std::uint64_t>::max());
    // 10 s would be frame 480,000; the limit of 100 wins, without an error.
    EXPECT_EQ(seconds_to_frame(10.0, 48'000, 100), 100u);
    for (const double bad : {-1.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
        const auto refused = seconds_to_frame(bad, 48'000, 100);
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().message, "Times are seconds from 0.");
        EXPECT_EQ(refused.error().code, assistant::ToolErrorCode::InvalidArguments);
    }
}

TEST(ResolveRange, FollowsTheRangeRule) {
    const std::uint32_t rate = 1000;
    // With no times given the third argument decides: an empty range means the whole length, and
    // {10, 20} is used as it is.
    EXPECT_EQ(resolve_range(std::nullopt, std::nullopt, {0, 0}, rate, 5000), (FrameRange{0, 5000}));
    EXPECT_EQ(resolve_range(std::nullopt, std::nullopt, {10, 20}, rate, 5000),
              (FrameRange{10, 20}));
    EXPECT_EQ(resolve_range(1.0, 2.0, {}, rate, 5000), (FrameRange{1000, 2000}));
    // 99 s would be frame 99,000 and is cut to the length, 5000.
    EXPECT_EQ(resolve_range(1.0, 99.0, {}, rate, 5000), (FrameRange{1000, 5000}));
    struct Refusal {
        std::optional<double> start;
        std::optional<double> end;
        const char* message;
    };
    // The order of the checks shows here: -1 to -2 is also reversed, but the sign is reported
    // first. 6 s and 7 s both come down to 5000, which leaves an empty range.
    for (const Refusal& r : {
             Refusal{1.0, std::nullopt, "Give both start and end, or neither."},
             Refusal{std::nullopt, 1.0, "Give both start and end, or neither."},
             Refusal{-1.0, -2.0, "Times are seconds from 0."},
             Refusal{2.0, 1.0, "end must come after start."},
             Refusal{6.0, 7.0, "end must come after start."},  // past the end of the file
         }) {
        const auto refused = resolve_range(r.start, r.end, {}, rate, 5000);
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().message, r.message);
    }
}

TEST(ParseTarget, KnowsTheFiveTargetsExactly) {
    const auto podcast = parse_target("podcast");
    ASSERT_TRUE(podcast);
    EXPECT_EQ(podcast->loudness, -16.0);
    EXPECT_EQ(podcast->ceiling, -1.0);
    EXPECT_EQ(parse_target("broadcast_us")->ceiling, -2.0);
    EXPECT_EQ(parse_target("audiobook")->loudness, -19.0);
    // Names are matched with their case.
    EXPECT_FALSE(parse_target("Podcast"));
}

TEST(ResolveEffect, ShortNamesPresetsAndAmounts) {
    const auto gain = resolve_effect("gain", std::nullopt, std::nullopt);
    ASSERT_TRUE(gain);
    EXPECT_EQ(gain->kind, dsp::EffectKind::Amplify);
    EXPECT_EQ(gain->values.at(0), 3.0f);
    // An amount out of range is limited and not refused: 100 becomes 24.
    EXPECT_EQ(resolve_effect("amplify", 100.0f, std::nullopt)->values.at(0), 24.0f);

    // A preset fills several values at once, so three positions of the list are sampled.
    const auto phone = resolve_effect("eq", std::nullopt, "phone");
    ASSERT_TRUE(phone);
    EXPECT_EQ(phone->values.at(1), 400.0f);
    EXPECT_EQ(phone->values.at(16), 3200.0f);
    EXPECT_EQ(phone->values.at(8), 6.0f);
    EXPECT_EQ(resolve_effect("equalizer", std::nullopt, std::nullopt)->values.at(0), 1.0f);

    // The two names are not interchangeable: the same amount of 1 gives a first value of 1 for hum
    // and 0 for remove_hum.
    EXPECT_EQ(resolve_effect("hum", 1.0f, std::nullopt)->values.at(0), 1.0f);
    EXPECT_EQ(resolve_effect("remove_hum", 1.0f, std::nullopt)->values.at(0), 0.0f);
    EXPECT_TRUE(resolve_effect("compressor", std::nullopt, "nonsense"));  // preset ignored

    EXPECT_EQ(resolve_effect("Gain", std::nullopt, std::nullopt).error().message,
              "Unknown effect; call list_effects.");
    // An unknown preset is an error for eq, unlike for the compressor above, which takes no
    // preset.
    EXPECT_EQ(resolve_effect("eq", std::nullopt, "loud").error().message,
              "preset is clear_voice, warm, bright, phone or low_cut.");
}

}  // namespace
}  // namespace shell::ai
