/*
 * Checks that a counter sees the allocations and frees its own thread makes from its construction
 * on, through containers and through direct calls of operator new. Counters may overlap, each with
 * its own starting point, which the thread test uses to leave out the cost of starting a thread.
 */
#include "base/testing/allocation_counter.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <new>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace base::testing_support {
namespace {

// Keeps the compiler from dropping an allocation whose result looks unused.
template <typename T>
void keep(const T& value) {
    // Emits no instruction, but takes the address and claims to touch memory, so the compiler must
    // assume the value is read.
    asm volatile("" : : "g"(&value) : "memory");
}

TEST(AllocationCounter, SeesContainersGrowAndShrink) {
    AllocationCounter counter;
    {
        std::vector<int> values;
        for (int i = 0; i < 100; ++i) {
            values.push_back(i);
        }
        keep(values);
        EXPECT_GT(counter.allocations(), 0u);
    }
    // Each growth frees the old buffer and the closing scope frees the last one, so the two counts
    // meet only after the block.
    EXPECT_EQ(counter.frees(), counter.allocations());
    EXPECT_FALSE(counter.none());
}

TEST(AllocationCounter, CountsEveryFormOfNew) {
    AllocationCounter counter;
    void* plain = ::operator new(16);
    void* array = ::operator new[](16);
    void* nothrow = ::operator new(16, std::nothrow);
    void* aligned = ::operator new(100, std::align_val_t{64});
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(aligned) % 64, 0u);
    EXPECT_EQ(counter.allocations(), 4u);
    ::operator delete(plain);
    ::operator delete[](array);
    ::operator delete(nothrow, std::nothrow);
    ::operator delete(aligned, std::align_val_t{64});
    ::operator delete(nullptr);
    // Five deletes but four frees: deleting a null pointer does not count.
    EXPECT_EQ(counter.frees(), 4u);
}

TEST(AllocationCounter, StaysAtZeroForCodeThatOnlyComputes) {
    std::array<float, 256> samples{};
    std::vector<float> preallocated(256);
    // Starts after the vector has its buffer, so that allocation stays out of the count.
    AllocationCounter counter;
    std::iota(samples.begin(), samples.end(), 0.0f);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        preallocated[i] = samples[i] * 0.5f;
    }
    keep(preallocated);
    EXPECT_TRUE(counter.none());
    EXPECT_EQ(counter.allocations(), 0u);
}

TEST(AllocationCounter, IgnoresOtherThreads) {
    AllocationCounter counter;
    std::thread other;
    {
        // Starting a thread allocates here; count from after that point.
        other = std::thread([] {
            // 200 characters do not fit inside the string object, so the other thread allocates
            // both the object and its text.
            auto text = std::make_unique<std::string>(200, 'x');
            keep(text);
        });
    }
    AllocationCounter after_start;
    other.join();
    EXPECT_TRUE(after_start.none());
    EXPECT_GT(counter.allocations(), 0u);
}

}  // namespace
}  // namespace base::testing_support
