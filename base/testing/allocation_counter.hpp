#pragma once

#include <cstdint>

// Linking the `base_testing` library replaces the global operator new and
// operator delete of the test executable with versions that count, per
// thread, every allocation and every free of a non-null pointer. Code that
// must not allocate (the audio callback) is checked with a counter:
//
//     base::testing_support::AllocationCounter counter;
//     engine.process(output);
//     EXPECT_TRUE(counter.none());
//
// Only the calling thread's operations are counted, so other threads of the
// test (the pool, the test framework) cannot disturb the result. Memory that
// C libraries take with malloc directly is not seen.
namespace base::testing_support {

class AllocationCounter {
public:
    AllocationCounter();

    // Operations of this thread since the counter was made.
    std::uint64_t allocations() const;
    std::uint64_t frees() const;
    bool none() const { return allocations() == 0 && frees() == 0; }

private:
    std::uint64_t allocations_at_start_;
    std::uint64_t frees_at_start_;
};

}  // namespace base::testing_support
