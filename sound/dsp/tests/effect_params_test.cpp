/*
 * Follows lists of parameter values between the editor and the session. A list is matched to its
 * kind's rows by position, so index 4 of a compressor list is always the fifth row. The tests
 * cover bringing a raw list into shape, reading single values, writing the short summary, and
 * converting with effect_from_params and params_from_effect. The last test joins the two
 * conversions and expects the defaults back.
 */
#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "sound/document/effect.hpp"
#include "sound/dsp/effects/effect_catalogue.hpp"

namespace dsp {
namespace {

constexpr float QUIET_NAN = std::numeric_limits<float>::quiet_NaN();

EffectKind kind(std::uint8_t number) {
    return *EffectKind::from_number(number);
}

TEST(EffectParams, NormaliseBringsTheListToTheRows) {
    // Two values for six rows: 1000 is limited to the maximum 0, NaN becomes the default 3, and
    // the four missing entries are filled in with their defaults.
    EffectParams compressor{EffectKind::Compressor, {1000.0f, QUIET_NAN}};
    EffectKind::normalize_params(compressor);
    EXPECT_EQ(compressor.values, (std::vector<float>{0, 3, 10, 150, 6, 0}));

    // A kind without rows ends with an empty list, whatever was in it.
    EffectParams reverse{EffectKind::Reverse, {1.0f, 2.0f}};
    EffectKind::normalize_params(reverse);
    EXPECT_TRUE(reverse.values.empty());

    // The choice 2.5 rounds to 3, 5 Hz rises to the minimum of 20, the switch at 0.5 turns on, and
    // the two surplus values are cut off.
    EffectParams filter{EffectKind::Filter, {2.5f, 5.0f, 0.71f, 0.5f, 9.0f, 9.0f}};
    EffectKind::normalize_params(filter);
    EXPECT_EQ(filter.values, (std::vector<float>{3, 20, 0.71f, 1}));
}

TEST(EffectParams, ValueOfAMissingRowIsItsDefault) {
    // value() applies the row's limits while reading and leaves the list alone, so callers get a
    // usable number even from a list that was not normalised.
    const EffectParams gate{EffectKind::Gate, {-200.0f}};
    EXPECT_EQ(gate.value(0), -80.0f);
    EXPECT_EQ(gate.value(3), -40.0f);
    EXPECT_EQ(EffectParams({EffectKind::Echo, {QUIET_NAN}}).value(0), 350.0f);
}

TEST(EffectParams, DefaultsInRowOrder) {
    EXPECT_EQ(EffectKind(EffectKind::Limiter).default_params(), (std::vector<float>{-1, 0, 100}));
    EXPECT_EQ(EffectKind(EffectKind::Filter).default_params(),
              (std::vector<float>{1, 100, 0.71f, 0}));
    EXPECT_TRUE(EffectKind(EffectKind::Invert).default_params().empty());
}

TEST(EffectParams, Summary) {
    const EffectKind compressor = EffectKind::Compressor;
    std::vector<float> values = compressor.default_params();
    EXPECT_EQ(compressor.summary(values), "Threshold -18 dB, Strength 3.0: 1");
    // Rows 0 and 1 appear even at their defaults. Row 4 joins them because 12 differs from its
    // default of 6.
    values[4] = 12.0f;
    EXPECT_EQ(compressor.summary(values), "Threshold -18 dB, Strength 3.0: 1, Softness 12 dB");
    // Row 5 now differs too, but three items are already taken and the summary stops there.
    values[5] = 3.0f;
    EXPECT_EQ(compressor.summary(values), "Threshold -18 dB, Strength 3.0: 1, Softness 12 dB");
    // Within 0.0001 of the default counts as unchanged.
    values[4] = 6.00005f;
    // With row 4 counted as unchanged, the third place is free and row 5 moves up into it.
    EXPECT_EQ(compressor.summary(values),
              "Threshold -18 dB, Strength 3.0: 1, Lift afterwards 3 dB");
    // Only as far as the shorter of rows and values.
    EXPECT_EQ(compressor.summary(std::vector<float>{-30.0f}), "Threshold -30 dB");

    const EffectKind graphic = EffectKind::GraphicEq;
    EXPECT_EQ(graphic.summary(graphic.default_params()),
              "31 Hz 0.0 dB, 63 Hz 0.0 dB, 125 Hz 0.0 dB");
    EXPECT_EQ(EffectKind(EffectKind::Reverse).summary({}), "");
    EXPECT_EQ(
        EffectKind(EffectKind::Reverb).summary(EffectKind(EffectKind::Reverb).default_params()),
        "Room size 60 %, Room level 25 %");
}

TEST(EffectParams, SummaryItemsWalkTheShownRows) {
    const EffectKind echo = EffectKind::Echo;
    const std::vector<float> values = {350.0f, 0.5f, 0.35f, 1.0f};
    // summary_item() takes the position by reference and moves it past the row it returned, so it
    // must start at 0 and be left alone between calls. This walk has no limit of three: all four
    // items come out.
    std::size_t row = 0;
    std::vector<std::string> items;
    while (const auto item = echo.summary_item(values, row)) {
        items.push_back(*item);
    }
    EXPECT_EQ(items, (std::vector<std::string>{"Delay 350 ms", "Feedback 50 %", "Mix 35 %",
                                               "Bounce left and right On"}));
}

TEST(EffectParams, MainsIsAChoiceInTheEditorAndHertzInTheSession) {
    const auto setting =
        EffectKind(EffectKind::Hum).effect_from_params(std::vector<float>{1, 6, 30});
    ASSERT_TRUE(setting);
    EXPECT_EQ(std::get<session::HumRemoval>(setting->settings).mains_hz, 60.0f);
    EXPECT_EQ(EffectKind::params_from_effect(*setting).values[0], 1.0f);
    // The dividing point lies just above 55 Hz: 55 still reads as the 50 Hz choice and 56 as the
    // 60 Hz one.
    const std::pair<float, float> readings[] = {{55.0f, 0.0f}, {56.0f, 1.0f}, {50.0f, 0.0f}};
    for (const auto& [hz, choice] : readings) {
        const session::Effect hum{session::HumRemoval{.mains_hz = hz}};
        EXPECT_EQ(EffectKind::params_from_effect(hum).values[0], choice) << hz;
    }
}

TEST(EffectParams, FromParamsStartsFromTheTemplate) {
    const auto invert = EffectKind(EffectKind::Invert).effect_from_params({});
    ASSERT_TRUE(invert);
    // Invert has no row for its on field, so the template has to switch it on; a newly made effect
    // would otherwise do nothing.
    EXPECT_EQ(*invert, session::Effect{session::Invert{.on = true}});
    const auto remove_dc = EffectKind(EffectKind::RemoveDc).effect_from_params({});
    ASSERT_TRUE(remove_dc);
    EXPECT_EQ(std::get<session::RemoveDc>(remove_dc->settings).cutoff_hz, 5.0f);
    EXPECT_FALSE(EffectKind(EffectKind::Stretch).effect_from_params(std::vector<float>{100}));

    // A short list keeps the template's values, not the catalogue's.
    const auto compressor =
        EffectKind(EffectKind::Compressor).effect_from_params(std::vector<float>{});
    // The template's threshold is -20 dB, whereas the catalogue's default is -18 dB, which tells
    // the two sources apart.
    EXPECT_EQ(std::get<session::Compressor>(compressor->settings).threshold_db, -20.0f);

    const auto chorus =
        EffectKind(EffectKind::Chorus).effect_from_params(std::vector<float>{0.8f, 0.5f, 2.5f});
    // The row allows 2.5, but the session field is a whole number, so the conversion rounds it to
    // 3.
    EXPECT_EQ(std::get<session::Chorus>(chorus->settings).voices, 3u);

    // The NaN entry is present, so it takes the catalogue's default of 0.71. An absent entry would
    // keep the template's value instead. The choice 3 maps to Notch, and 0.7 counts as on.
    const auto filter = EffectKind(EffectKind::Filter)
                            .effect_from_params(std::vector<float>{3.0f, 1000.0f, QUIET_NAN, 0.7f});
    EXPECT_EQ(
        *filter,
        (session::Effect{session::Filter{
            .kind = session::FilterKind::Notch, .freq_hz = 1000.0f, .q = 0.71f, .steep = true}}));
}

TEST(EffectParams, FromEffectLimitsToTheCatalogue) {
    // The session setting can hold a ratio of 40, wider than the catalogue's 20, so reading it
    // back for the editor limits it.
    const session::Effect compressor{session::Compressor{.ratio = 40.0f}};
    const EffectParams params = EffectKind::params_from_effect(compressor);
    EXPECT_EQ(params.kind, EffectKind::Compressor);
    EXPECT_EQ(params.values, (std::vector<float>{-20, 20, 10, 150, 6, 0}));
    // The off state has no row to live in and does not survive: an Invert that is off gives the
    // same parameters as one that is on.
    EXPECT_EQ(EffectKind::params_from_effect(session::Effect{session::Invert{.on = false}}),
              (EffectParams{EffectKind::Invert, {}}));
    const session::Effect filter{session::Filter{.kind = session::FilterKind::BandPass}};
    // The 0.707 is the session's own default width. It lies within the row's range and passes
    // through without turning into the catalogue's 0.71.
    EXPECT_EQ(EffectKind::params_from_effect(filter).values,
              (std::vector<float>{2, 100, 0.707f, 0}));
}

// Defaults survive the trip to a session setting and back for every live
// kind.
TEST(EffectParams, DefaultsRoundTripThroughTheSessionSetting) {
    for (std::uint8_t n = 0; n < EffectKind::COUNT; ++n) {
        const EffectKind k = kind(n);
        // Passes the complete default list. With entries missing, the template's values would show
        // through, such as the compressor's -20 dB, and the comparison below would fail.
        const auto setting = k.effect_from_params(k.default_params());
        if (!k.is_live()) {
            EXPECT_FALSE(setting) << k.id();
            continue;
        }
        ASSERT_TRUE(setting) << k.id();
        EXPECT_EQ(EffectKind::params_from_effect(*setting), (EffectParams{k, k.default_params()}))
            << k.id();
    }
}

}  // namespace
}  // namespace dsp
