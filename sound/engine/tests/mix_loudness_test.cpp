// The session mix brought to a loudness target. Loudness is measured on
// the work-stealing pool, which TSan cannot see into, so these tests run
// apart from the engine's TSan-checked ones.

#include <gtest/gtest.h>

#include "sound/dsp/loudness/loudness.hpp"
#include "sound/engine/mixdown.hpp"
#include "sound/engine/tests/graph_fixture.hpp"

namespace engine::render {
namespace {

using engine::testing::add_media;
using engine::testing::clip_of;
using engine::testing::track_with;

constexpr std::uint32_t RATE = 48000;

bool keep_going(float) {
    return true;
}

TEST(MixWithLoudness, MatchesATargetOrGivesTheRawMixWithItsTail) {
    session::Session session(RATE);
    session::GuardedMediaCache guarded;
    add_media(session, guarded.cache, 1, engine::testing::sine(RATE, 2, 10 * RATE, 997.0f));
    session::Track track = track_with(1);
    track.clips = session::clips::into_shared({clip_of(1, 0, 10 * RATE)});
    session.tracks = session::into_shared(std::vector<session::Track>{track});

    const auto raw = mix_with_loudness(session, guarded, std::nullopt, keep_going);
    ASSERT_TRUE(raw) << raw.error().fmt();
    EXPECT_EQ(raw->audio.frames(), 11u * RATE);
    EXPECT_FALSE(raw->reached);
    const auto target = session::LoudnessTarget{.lufs = -16.0, .true_peak_db = -1.0};
    const auto matched = mix_with_loudness(session, guarded, target, keep_going);
    ASSERT_TRUE(matched) << matched.error().fmt();
    const auto loudness = dsp::integrated_loudness(matched->audio);
    ASSERT_TRUE(loudness && *loudness);
    EXPECT_NEAR(**loudness, -16.0, 0.2);
    ASSERT_TRUE(matched->reached);
    EXPECT_FALSE(matched->reached->held_by_ceiling);

    // A tone cannot be as loud as -5 LUFS under a -9 dBTP ceiling: the mix
    // says how loud it got.
    const auto held =
        mix_with_loudness(session, guarded, session::LoudnessTarget{-5.0, -9.0}, keep_going);
    ASSERT_TRUE(held) << held.error().fmt();
    ASSERT_TRUE(held->reached);
    EXPECT_TRUE(held->reached->held_by_ceiling);
    const auto held_loudness = dsp::integrated_loudness(held->audio);
    ASSERT_TRUE(held_loudness && *held_loudness);
    EXPECT_NEAR(held->reached->lufs, **held_loudness, 0.01);
    EXPECT_LT(held->reached->lufs, -5.1);
    EXPECT_TRUE(guarded.lock.try_lock());  // released
    guarded.lock.unlock();
}

TEST(MixWithLoudness, ASilentMixCannotReachATarget) {
    session::Session session(RATE);
    session::GuardedMediaCache guarded;
    const auto target = session::LoudnessTarget{.lufs = -16.0, .true_peak_db = -1.0};
    const auto silent = mix_with_loudness(session, guarded, target, keep_going);
    ASSERT_FALSE(silent);
    EXPECT_EQ(silent.error().message(), "too quiet to measure");
}

}  // namespace
}  // namespace engine::render
