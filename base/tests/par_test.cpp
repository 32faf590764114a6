/*
 * Checks the parallel helpers by their effects: sums are compared with closed formulas, and visits
 * are counted per index. Counters that several threads may touch are atomic, while the recursive
 * sum gives each side of a join its own variable and reads both after join returns.
 */
#include "base/par.hpp"

#include <atomic>
#include <cstdint>
#include <numeric>
#include <vector>

#include <gtest/gtest.h>

namespace base::par {
namespace {

// Sums a range by splitting it in halves, the way the analysis code does.
std::uint64_t recursive_sum(const std::vector<std::uint64_t>& values, std::size_t begin,
                            std::size_t end) {
    if (end - begin <= 4) {
        return std::accumulate(values.begin() + static_cast<std::ptrdiff_t>(begin),
                               values.begin() + static_cast<std::ptrdiff_t>(end), std::uint64_t{0});
    }
    // With more than 4 elements both halves are non-empty and smaller, so the recursion ends: 0..5
    // splits into 0..2 and 2..5.
    const std::size_t middle = begin + (end - begin) / 2;
    std::uint64_t left = 0;
    std::uint64_t right = 0;
    join([&] { left = recursive_sum(values, begin, middle); },
         [&] { right = recursive_sum(values, middle, end); });
    return left + right;
}

TEST(Par, JoinRunsBothSidesAndNests) {
    std::vector<std::uint64_t> values(10000);
    std::iota(values.begin(), values.end(), 1);
    EXPECT_EQ(recursive_sum(values, 0, values.size()), 10000u * 10001u / 2);
}

TEST(Par, ForEachVisitsEveryIndexOnce) {
    for (std::size_t count : {0, 1, 2, 7, 1000}) {
        // The loop starts at 5 and the array has 10 extra slots, which leaves 5 untouched ones on
        // each side to reveal a visit out of range.
        std::vector<std::atomic<int>> visits(count + 10);
        for_each(5, 5 + count, [&](std::size_t i) { visits[i].fetch_add(1); });
        for (std::size_t i = 0; i < visits.size(); ++i) {
            const bool inside = i >= 5 && i < 5 + count;
            EXPECT_EQ(visits[i].load(), inside ? 1 : 0) << count << " at " << i;
        }
    }
}

TEST(Par, ForChunksCoversTheRangeWithoutOverlap) {
    for (std::size_t count : {0, 1, 3, 100000}) {
        std::vector<std::atomic<int>> visits(count);
        std::atomic<std::size_t> chunks{0};
        for_chunks(0, count, [&](std::size_t first, std::size_t last) {
            EXPECT_LT(first, last);
            chunks.fetch_add(1);
            for (std::size_t i = first; i < last; ++i) {
                visits[i].fetch_add(1);
            }
        });
        for (const auto& v : visits) {
            // An assertion that stops at the first wrong index, instead of reporting up to 100000
            // of them.
            ASSERT_EQ(v.load(), 1);
        }
        // Chunks are non-empty and disjoint, so there can be no more of them than indices, and
        // none for an empty range.
        EXPECT_LE(chunks.load(), count);
    }
}

TEST(Par, NestedLoopsInsideJoin) {
    std::atomic<std::uint64_t> total{0};
    join([&] { for_each(0, 100, [&](std::size_t i) { total += i; }); },
         [&] { for_each(100, 200, [&](std::size_t i) { total += i; }); });
    EXPECT_EQ(total.load(), 199u * 200u / 2);
    EXPECT_GE(thread_count(), 1u);
}

}  // namespace
}  // namespace base::par
