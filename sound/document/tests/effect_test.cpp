/*
 * Checks the view of an effect in which parameters are addressed by position and every value,
 * including switches, choices and counts, is a float. Expected keys, defaults and ranges come from
 * the published_settings table that the JSON tests also use. The set_param cases show values being
 * fitted to the parameter instead of refused.
 */
#include "sound/document/effect.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "sound/document/tests/published_effect_settings.hpp"

namespace {

using namespace session;
using published_settings::Type;

// A variant's index, its row in the table and its entry in EFFECT_TAGS must all agree, so
// inserting or moving a variant breaks this test.
TEST(Effect, VariantsComeInTheirFixedOrderWithTheirTags) {
    const char* tags[] = {"gain",    "invert",      "remove_dc",  "equalizer",     "graphic_eq",
                          "filter",  "compressor",  "limiter",    "gate",          "de_esser",
                          "leveler", "hum_removal", "reverb",     "echo",          "chorus",
                          "flanger", "phaser",      "distortion", "channel_mixer", "pitch_shift"};
    const auto& variants = published_settings::variants();
    // ASSERT, because the loop uses the size of variants to index tags.
    ASSERT_EQ(variants.size(), std::size(tags));
    for (std::size_t i = 0; i < variants.size(); ++i) {
        EXPECT_EQ(variants[i].effect.index(), i);
        EXPECT_EQ(variants[i].effect.tag(), tags[i]);
        EXPECT_EQ(EFFECT_TAGS[i], tags[i]);
    }
}

TEST(Effect, ParametersAreNumberedInKeyOrderWithTheirDefaultsAndRanges) {
    for (const auto& [effect, rows] : published_settings::variants()) {
        ASSERT_EQ(effect.param_count(), rows.size()) << effect.tag();
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const auto& row = rows[i];
            EXPECT_EQ(effect.param_key(i), row.key) << effect.tag();
            EXPECT_EQ(effect.param(i), row.fallback) << effect.tag() << " " << row.key;
            EXPECT_EQ(effect.param_range(i), (ParamRange{row.min, row.max}))
                << effect.tag() << " " << row.key;
        }
        // The size is the first index past the end, where all three lookups must come back empty.
        EXPECT_FALSE(effect.param_key(rows.size()));
        EXPECT_FALSE(effect.param(rows.size()));
        EXPECT_FALSE(effect.param_range(rows.size()));
        EXPECT_TRUE(effect.settings_in_range()) << effect.tag();
    }
}

TEST(Effect, TheFilterQualityDefaultsToTheFloatNearest0707) {
    EXPECT_EQ(Filter{}.q, static_cast<float>(0.707));
    // These are the same digits the JSON test expects for q.
    EXPECT_EQ(static_cast<double>(Filter{}.q), 0.7070000171661377);
}

TEST(Effect, SetParamLimitsRoundsAndSwitches) {
    struct Case {
        Effect effect;
        std::uint64_t index;
        float value;
        float stored;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Finite values are clamped (60 becomes 50), but infinity leaves the compressor's first
    // parameter at its default of -20. Halves round up, so 2.5 becomes 3, where rounding to even
    // would give 2. Switches turn on from 0.5.
    const Case cases[] = {
        {{Compressor{}}, 1, 40.0f, 40.0f}, {{Compressor{}}, 1, 60.0f, 50.0f},
        {{Compressor{}}, 1, nan, 3.0f},    {{Compressor{}}, 0, inf, -20.0f},
        {{Chorus{}}, 2, 2.5f, 3.0f},       {{Chorus{}}, 2, 2.49f, 2.0f},
        {{Phaser{}}, 1, 0.0f, 2.0f},       {{Filter{}}, 0, 2.5f, 3.0f},
        {{Filter{}}, 0, -1.0f, 0.0f},      {{Filter{}}, 0, 7.0f, 3.0f},
        {{Filter{}}, 3, 0.5f, 1.0f},       {{Filter{}}, 3, 0.49f, 0.0f},
        {{Invert{}}, 0, 0.2f, 0.0f},       {{ChannelMixer{}}, 0, 3.6f, 4.0f},
        {{HumRemoval{}}, 1, 25.0f, 20.0f},
    };
    // Each case is copied because set_param changes the effect and the table is const.
    for (auto c : cases) {
        EXPECT_TRUE(c.effect.set_param(c.index, c.value));
        EXPECT_EQ(c.effect.param(c.index), c.stored) << c.effect.tag() << " " << c.index;
    }
}

// The compressor has six parameters, 0 to 5, so 6 is the first index refused.
TEST(Effect, SetParamPastTheLastParameterChangesNothing) {
    Effect effect{Compressor{}};
    EXPECT_FALSE(effect.set_param(6, 1.0f));
    EXPECT_FALSE(effect.set_param(7, 1.0f));
    EXPECT_EQ(effect, Effect{Compressor{}});
}

// A choice reads as its position in the list of names: LowPass is 0 and Notch 3, MixToMono is 0
// and Width 4.
TEST(Effect, ChoicesAndCountsReadAsNumbers) {
    const Effect notch{Filter{FilterKind::Notch, 100.0f, 1.0f, true}};
    EXPECT_EQ(notch.param(0), 3.0f);
    EXPECT_EQ(notch.param(3), 1.0f);
    EXPECT_EQ(Effect{Filter{}}.param(0), 1.0f);
    EXPECT_EQ(Effect{HumRemoval{}}.param(1), 6.0f);
    const Effect width{ChannelMixer{MixMode::Width, 1.5f}};
    EXPECT_EQ(width.param(0), 4.0f);
}

}  // namespace
