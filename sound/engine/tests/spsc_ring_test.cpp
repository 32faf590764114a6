/*
 * Exercises the ring that carries values from one producer to one consumer, first on one thread
 * and then across two. The single-threaded tests pin down capacity, partial bulk transfers and the
 * release of items still queued when both ends go. The threaded ones push far more items than the
 * ring holds, so both sides keep meeting a full or empty ring, and check that order and ownership
 * survive.
 */
#include "sound/engine/spsc_ring.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace engine {
namespace {

// Counts live instances, so a test sees every payload released exactly once.
struct Counted {
    // Shared by all tests in the process, so each one that uses it resets it first. It is atomic
    // because two threads create and destroy instances.
    static inline std::atomic<int> alive{0};
    explicit Counted(std::uint64_t v) : value(v) { ++alive; }
    // A moved-from object is still destroyed later, so a move counts as a new instance. Move
    // assignment creates none and leaves the count alone.
    Counted(Counted&& other) noexcept : value(other.value) { ++alive; }
    Counted& operator=(Counted&&) = default;
    ~Counted() { --alive; }
    std::uint64_t value;
};

TEST(SpscRing, HoldsExactlyItsCapacity) {
    auto [producer, consumer] = make_ring<std::unique_ptr<int>>(3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(producer.push(std::make_unique<int>(i)));
    }
    auto extra = std::make_unique<int>(99);
    // Passed as an lvalue, so that the test can look at it after the refusal and push it again.
    EXPECT_FALSE(producer.push(extra));
    ASSERT_NE(extra, nullptr);  // a refused push leaves the value with the caller
    EXPECT_EQ(*consumer.pop().value(), 0);
    EXPECT_TRUE(producer.push(extra));
    for (int expected : {1, 2, 99}) {
        EXPECT_EQ(*consumer.pop().value(), expected);
    }
    EXPECT_FALSE(consumer.pop());
}

TEST(SpscRing, BulkOperationsMoveWhatFits) {
    auto [producer, consumer] = make_ring<float>(5);
    const std::vector<float> samples = {1, 2, 3, 4, 5, 6, 7};
    EXPECT_EQ(producer.push_some(samples), 5u);
    EXPECT_EQ(producer.free_slots(), 0u);
    EXPECT_EQ(consumer.skip(2), 2u);
    std::vector<float> out(10);
    // Of the samples 1 to 5 that fitted, two were skipped, which leaves 3, 4 and 5 although there
    // is room for ten.
    EXPECT_EQ(consumer.pop_some(out), 3u);
    EXPECT_EQ(std::vector<float>(out.begin(), out.begin() + 3), (std::vector<float>{3, 4, 5}));
    // The positions wrap round the storage.
    EXPECT_EQ(producer.push_some(samples), 5u);
    EXPECT_EQ(consumer.pop_some(out), 5u);
    EXPECT_EQ(out[4], 5.0f);
}

TEST(SpscRing, ItemsQueuedWhenBothEndsGoAreReleasedOnce) {
    Counted::alive = 0;
    {
        auto [producer, consumer] = make_ring<Counted>(8);
        for (std::uint64_t i = 0; i < 6; ++i) {
            ASSERT_TRUE(producer.push(Counted(i)));
        }
        EXPECT_EQ(consumer.pop()->value, 0u);
        // Six were pushed and one popped; the popped one died at the end of its statement.
        EXPECT_EQ(Counted::alive, 5);
    }
    EXPECT_EQ(Counted::alive, 0);
}

// Run under TSan in scripts/test: the payload must be fully visible to the
// consumer, in order, and whatever is left when the ends go is released.
TEST(SpscRing, ProducerAndConsumerThreadsHandOverOwnedPayloads) {
    Counted::alive = 0;
    constexpr std::uint64_t items = 200000;
    {
        auto [producer, consumer] = make_ring<std::unique_ptr<Counted>>(64);
        std::thread producing([&producer] {
            for (std::uint64_t i = 0; i < items; ++i) {
                auto item = std::make_unique<Counted>(i);
                // A full ring leaves the item with this loop, so retrying sends the same payload.
                while (!producer.push(item)) {
                    std::this_thread::yield();
                }
            }
        });
        std::uint64_t expected = 0;
        // Leave the last items queued for the teardown.
        while (expected < items - 10) {
            if (auto item = consumer.pop()) {
                ASSERT_EQ((*item)->value, expected);
                ++expected;
            }
        }
        // The thread uses the producer by reference, so it must end before the scope does.
        producing.join();
    }
    EXPECT_EQ(Counted::alive, 0);
}

TEST(SpscRing, FloatStreamsKeepTheirOrderAcrossThreads) {
    auto [producer, consumer] = make_ring<float>(1000);
    constexpr int total = 300000;
    std::thread producing([&producer] {
        std::vector<float> block(256);
        int next = 0;
        while (next < total) {
            const int count = std::min<int>(256, total - next);
            for (int i = 0; i < count; ++i) {
                // Floats hold integers exactly up to 2^24, well above 300000, so equality is a
                // fair check of order.
                block[i] = static_cast<float>(next + i);
            }
            std::size_t sent = 0;
            // push_some may take only part of a block, so the rest is offered again from where it
            // stopped.
            while (sent < static_cast<std::size_t>(count)) {
                sent +=
                    producer.push_some(std::span<const float>(block).subspan(sent, count - sent));
            }
            next += count;
        }
    });
    // 300 does not match the producer's blocks of 256, so reads straddle its writes. A read of an
    // empty ring gives 0 and the loop tries again.
    std::vector<float> out(300);
    int seen = 0;
    while (seen < total) {
        const std::size_t got = consumer.pop_some(out);
        for (std::size_t i = 0; i < got; ++i) {
            ASSERT_EQ(out[i], static_cast<float>(seen + static_cast<int>(i)));
        }
        seen += static_cast<int>(got);
    }
    producing.join();
}

}  // namespace
}  // namespace engine
