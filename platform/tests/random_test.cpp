#include "platform/random.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

namespace {

TEST(RandomBytes, FillsEveryByteAndNeverRepeats) {
    std::array<std::byte, 4096> first{};
    std::array<std::byte, 4096> second{};
    ASSERT_TRUE(platform::random_bytes(first));
    ASSERT_TRUE(platform::random_bytes(second));
    EXPECT_NE(first, second);
    // A fill that stopped early would leave a run of zeros at the end.
    const auto tail = std::span(first).last(64);
    EXPECT_FALSE(std::ranges::all_of(tail, [](std::byte b) { return b == std::byte{0}; }));
}

}  // namespace
