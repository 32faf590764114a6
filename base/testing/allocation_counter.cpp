/*
 * Replaces the global allocation operators with versions that bump thread-local totals and then
 * use the C heap. Each form of new goes through `allocate` or `allocate_aligned`, and each form of
 * delete through `release`, so the counting stands in three places. A counter stores the totals at
 * its making and reports the difference, so counters can overlap without resetting each other.
 */
#include "base/testing/allocation_counter.hpp"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace {

// Constant-initialised, so touching them from operator new never allocates.
constinit thread_local std::uint64_t allocation_count = 0;
constinit thread_local std::uint64_t free_count = 0;

void* allocate(std::size_t size) noexcept {
    ++allocation_count;
    // A request for 0 bytes asks for 1, because malloc(0) may return null, which `or_throw` would
    // take for a failure.
    return std::malloc(std::max<std::size_t>(size, 1));
}

void* allocate_aligned(std::size_t size, std::align_val_t alignment) noexcept {
    ++allocation_count;
    void* memory = nullptr;
    // posix_memalign refuses alignments smaller than a pointer: with 8-byte pointers, a request
    // for 4 is raised to 8.
    const auto align = std::max(static_cast<std::size_t>(alignment), sizeof(void*));
    if (posix_memalign(&memory, align, std::max<std::size_t>(size, 1)) != 0) {
        return nullptr;
    }
    return memory;
}

void* or_throw(void* memory) {
    if (memory == nullptr) {
        throw std::bad_alloc();
    }
    return memory;
}

void release(void* memory) noexcept {
    if (memory != nullptr) {
        ++free_count;
        // free takes memory from malloc and posix_memalign alike, so the sized and aligned deletes
        // can ignore their extra arguments.
        std::free(memory);
    }
}

}  // namespace

namespace base::testing_support {

AllocationCounter::AllocationCounter()
    : allocations_at_start_(allocation_count), frees_at_start_(free_count) {}

std::uint64_t AllocationCounter::allocations() const {
    // The total read here is the calling thread's, so the difference has meaning only on the
    // thread that made the counter.
    return allocation_count - allocations_at_start_;
}

std::uint64_t AllocationCounter::frees() const {
    return free_count - frees_at_start_;
}

}  // namespace base::testing_support

void* operator new(std::size_t size) {
    return or_throw(allocate(size));
}
void* operator new[](std::size_t size) {
    return or_throw(allocate(size));
}
// The nothrow forms skip `or_throw`, so a failed allocation reaches the caller as null.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return allocate(size);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
    return or_throw(allocate_aligned(size, alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return or_throw(allocate_aligned(size, alignment));
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return allocate_aligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return allocate_aligned(size, alignment);
}

void operator delete(void* memory) noexcept {
    release(memory);
}
void operator delete[](void* memory) noexcept {
    release(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
    release(memory);
}
void operator delete[](void* memory, std::size_t) noexcept {
    release(memory);
}
void operator delete(void* memory, const std::nothrow_t&) noexcept {
    release(memory);
}
void operator delete[](void* memory, const std::nothrow_t&) noexcept {
    release(memory);
}
void operator delete(void* memory, std::align_val_t) noexcept {
    release(memory);
}
void operator delete[](void* memory, std::align_val_t) noexcept {
    release(memory);
}
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept {
    release(memory);
}
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept {
    release(memory);
}
void operator delete(void* memory, std::align_val_t, const std::nothrow_t&) noexcept {
    release(memory);
}
void operator delete[](void* memory, std::align_val_t, const std::nothrow_t&) noexcept {
    release(memory);
}
