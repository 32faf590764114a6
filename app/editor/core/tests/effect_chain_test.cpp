/*
 * Checks how rack items, each a kind with a list of numbers and an on switch, become steps of an
 * effect chain, and how a single entered value is fitted to its parameter row. A step is a variant
 * holding either a session effect or an offline process step, and std::get throws on the wrong
 * one, so each comparison also checks which sort was chosen.
 */
#include "app/editor/core/effect_chain.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace sound_app::editor {
namespace {

using Kind = dsp::EffectKind;

TEST(EffectChain, ItemsThatAreOffAreSkippedAndTheRestKeepTheirOrder) {
    const std::vector<RackItem> items = {
        {Kind::Amplify, {6}, true},
        {Kind::NoiseReduction, {15, 1.5f, 0.5f}, false},
        {Kind::Reverse, {}, true},
    };
    const auto chain = effects::chain_from_params(items);
    ASSERT_EQ(chain.size(), 2u);
    // The expected effect is built by the kind itself, so this checks the choice and order of
    // steps, not how Amplify reads its numbers.
    EXPECT_EQ(std::get<session::Effect>(chain[0]),
              *Kind(Kind::Amplify).effect_from_params(std::vector<float>{6}));
    EXPECT_EQ(std::get<dsp::ProcessStep>(chain[1]), dsp::ProcessStep{dsp::step::Reverse{}});
}

struct StepCase {
    RackItem item;
    dsp::ProcessStep step;
};

TEST(EffectChain, OfflineKindsBecomeTheirProcessSteps) {
    namespace step = dsp::step;
    // The first number of Normalize picks the mode: 1 takes the third value as loudness, 0 takes
    // the second as peak. The last rows cover odd input: Stretch without values falls back to 100,
    // Speed 1000 is held to 400, and NaN for Clicks becomes 5.
    const std::vector<StepCase> cases = {
        {{Kind::Normalize, {1, -1, -23}}, step::NormalizeLoudness{.lufs = -23}},
        {{Kind::Normalize, {0, -1, -23}}, step::NormalizePeak{.peak_db = -1}},
        {{Kind::FadeOut, {7}}, step::FadeOut{.shape = session::FadeShape::EqualPower}},
        {{Kind::FadeIn, {3}}, step::FadeIn{.shape = session::FadeShape::Exponential}},
        {{Kind::Hiss, {20, 6000, 3}},
         step::RemoveHiss{.params = {.reduction_db = 20, .sensitivity = 3, .smoothing = 0.5f},
                          .cutoff_hz = 6000}},
        {{Kind::Clipping, {90, -6}}, step::RepairClipping{.level = 0.9f, .gain_db = -6}},
        {{Kind::MatchLoudness, {-24, -2}}, step::MatchLoudness{.lufs = -24, .true_peak_db = -2}},
        {{Kind::Stretch, {}}, step::Stretch{.percent = 100}},
        {{Kind::Speed, {1000}}, step::Speed{.percent = 400}},
        {{Kind::Clicks, {std::numeric_limits<float>::quiet_NaN()}},
         step::RemoveClicks{.sensitivity = 5}},
    };
    for (const StepCase& c : cases) {
        EXPECT_EQ(std::get<dsp::ProcessStep>(effects::chain_step_from_item(c.item)), c.step)
            << c.item.fx.id();
    }
}

// An empty `stored` means that the entry gives no value at all.
struct EntryCase {
    Kind kind;
    std::size_t row;
    float value;
    std::optional<float> stored;
};

TEST(EffectChain, EnteredValuesAreHeldToTheirRows) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Chorus 9 is cut to 5. Rows that take whole numbers round, so 0.49 gives 0, 0.5 gives 1 and
    // 2.6 gives 3, while -1 is raised to 0. NaN becomes 1 for the filter row instead of being
    // stored.
    for (const EntryCase& c : {
             EntryCase{Kind::Chorus, 0, 9.0f, 5.0f},
             EntryCase{Kind::Echo, 3, 0.49f, 0.0f},
             EntryCase{Kind::Echo, 3, 0.5f, 1.0f},
             EntryCase{Kind::Filter, 0, 2.6f, 3.0f},
             EntryCase{Kind::Filter, 0, -1.0f, 0.0f},
             EntryCase{Kind::Filter, 0, nan, 1.0f},
             EntryCase{Kind::Pitch, 3, 1.0f, std::nullopt},
             EntryCase{Kind::Reverse, 0, 1.0f, std::nullopt},
         }) {
        EXPECT_EQ(effects::entered_value(c.kind, c.row, c.value), c.stored) << Kind(c.kind).id();
    }
}

}  // namespace
}  // namespace sound_app::editor
