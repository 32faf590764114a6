/*
 * Serves what the inline allocate() hands over: a request above the size limit gets storage of its
 * own, and one that finds no room in the current block moves on to the next.
 */
#include "framework/view/element.hpp"

namespace fw {

ElementArena*& ElementArena::current() {
    thread_local ElementArena* arena = nullptr;
    return arena;
}

void* ElementArena::allocate_elsewhere(std::size_t size, std::size_t align) {
    if (size > LARGEST_IN_BLOCK) {
        // The extra `align` bytes leave room for std::align to move the start up.
        large_.push_back(std::make_unique<std::byte[]>(size + align));
        void* at = large_.back().get();
        std::size_t room = size + align;
        return std::align(align, size, at, room);
    }
    while (true) {
        if (block_ == blocks_.size()) {
            blocks_.push_back(std::make_unique<std::byte[]>(BLOCK_SIZE));
            used_ = 0;
        }
        std::size_t start = (used_ + align - 1) & ~(align - 1);
        if (start + size <= BLOCK_SIZE) {
            used_ = start + size;
            return blocks_[block_].get() + start;
        }
        ++block_;
        used_ = 0;
    }
}

void ElementArena::reset() {
    // The blocks stay allocated and are filled again from the first.
    block_ = 0;
    used_ = 0;
    large_.clear();
}

}  // namespace fw
