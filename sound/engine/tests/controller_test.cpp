#include "sound/engine/controller.hpp"

#include <gtest/gtest.h>

#include "sound/engine/tests/graph_fixture.hpp"

namespace engine {
namespace {

TEST(Controller, RefusesCriticalSendsOnceSixtyFourReturnsAreOutstanding) {
    auto parts = Engine::create(48000, 1024);
    auto& controller = parts.controller;
    // The audio thread does not run: nothing comes back.
    ASSERT_TRUE(controller.swap_graph(testing::empty_graph(48000)));
    EXPECT_EQ(controller.unacknowledged(), 0u);
    for (int i = 0; i < 64; ++i) {
        ASSERT_TRUE(controller.swap_graph(testing::empty_graph(48000))) << i;
    }
    EXPECT_EQ(controller.unacknowledged(), 64u);
    const auto refused = controller.swap_graph(testing::empty_graph(48000));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().fmt(), "audio device: the audio thread is not running; try again");
    // Non-critical commands still pass while the command ring has room.
    EXPECT_TRUE(controller.send(command::Play{}, Criticality::Normal));

    parts.engine.apply_commands();
    controller.drain_returns();
    EXPECT_EQ(controller.unacknowledged(), 0u);
    EXPECT_TRUE(controller.swap_graph(testing::empty_graph(48000)));
}

TEST(Controller, RefusesAGraphOfAnotherRateAndQueuesNothing) {
    auto parts = Engine::create(48000, 1024);
    auto graph = testing::empty_graph(44100);
    const std::weak_ptr<Meters> meters = graph->meters;
    const auto refused = parts.controller.swap_graph(std::move(graph));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().fmt(), "invalid request: graph compiled for another sample rate");
    EXPECT_TRUE(meters.expired());  // freed at once
    EXPECT_EQ(parts.controller.meters(), nullptr);
    parts.engine.apply_commands();
    EXPECT_EQ(parts.engine.graph(), nullptr);
}

TEST(Controller, RemovingARecorderThatIsNotThereIsNotCritical) {
    auto parts = Engine::create(48000, 1024);
    ASSERT_TRUE(parts.controller.swap_recorder(nullptr));
    ASSERT_TRUE(parts.controller.swap_recorder(std::make_shared<TakeState>()));
    EXPECT_EQ(parts.controller.unacknowledged(), 0u);
    ASSERT_TRUE(parts.controller.swap_recorder(nullptr));
    EXPECT_EQ(parts.controller.unacknowledged(), 1u);
}

TEST(Controller, EveryGraphIsFreedExactlyOnceWhereverItIs) {
    std::vector<std::weak_ptr<Meters>> meters;
    auto track = [&](std::unique_ptr<Graph> graph) {
        meters.push_back(graph->meters);
        return graph;
    };
    {
        auto parts = Engine::create(48000, 1024);
        // Installed, then replaced: the old one comes back on the return ring.
        ASSERT_TRUE(parts.controller.swap_graph(track(testing::empty_graph(48000))));
        ASSERT_TRUE(parts.controller.swap_graph(track(testing::empty_graph(48000))));
        parts.engine.apply_commands();
        EXPECT_TRUE(meters[0].expired() == false);  // waiting on the return ring
        parts.controller.drain_returns();
        EXPECT_TRUE(meters[0].expired());
        // Queued and never applied: freed with the rings.
        ASSERT_TRUE(parts.controller.swap_graph(track(testing::empty_graph(48000))));
        // Returned but never drained: freed with the rings too.
        ASSERT_TRUE(parts.controller.swap_graph(track(testing::empty_graph(48000))));
        parts.engine.apply_commands();
        ASSERT_TRUE(parts.controller.swap_graph(track(testing::empty_graph(48000))));
    }
    for (std::size_t i = 0; i < meters.size(); ++i) {
        EXPECT_TRUE(meters[i].expired()) << i;
    }
}

TEST(Controller, AFullReturnRingMakesTheAudioThreadFreeTheOldGraph) {
    auto parts = Engine::create(48000, 1024);
    std::vector<std::weak_ptr<Meters>> meters;
    for (int i = 0; i < 66; ++i) {
        auto graph = testing::empty_graph(48000);
        meters.push_back(graph->meters);
        // Sent as non-critical so that the refusal rule does not stop the test.
        ASSERT_TRUE(
            parts.controller.send(command::SwapGraph{std::move(graph)}, Criticality::Normal));
    }
    // One callback applies the whole burst, before the UI can drain.
    parts.engine.apply_commands();
    // 65 graphs were replaced; the return ring holds 64, so the last one
    // replaced was freed on the audio thread.
    EXPECT_FALSE(meters[63].expired());
    EXPECT_TRUE(meters[64].expired());
    EXPECT_FALSE(meters[65].expired());  // installed
}

}  // namespace
}  // namespace engine
