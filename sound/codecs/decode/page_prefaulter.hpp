#pragma once
// Asks the system for the pages of the output channels' reserved room a
// little ahead of the decoding, on a thread of its own, so that the decoding
// thread writes into pages that are already there instead of taking each
// first touch itself.

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace codec {

// Makes the pages of `count` samples from `from` present and writable
// without writing to them; false when the system cannot.
bool prepare_pages(const float* from, std::uint64_t count);

class PagePrefaulter {
public:
    // Prepares the room the channels have reserved, up to a lead past what
    // `written` last reported. The channels must not move (grow, shrink or
    // go) until the prefaulter is destroyed.
    explicit PagePrefaulter(const std::vector<std::vector<float>>& channels);
    ~PagePrefaulter();
    PagePrefaulter(const PagePrefaulter&) = delete;
    PagePrefaulter& operator=(const PagePrefaulter&) = delete;

    // Frames each channel now holds.
    void written(std::uint64_t frames) { written_.store(frames, std::memory_order_relaxed); }

private:
    void run();

    std::vector<const float*> starts_;
    std::uint64_t room_ = 0;
    std::atomic<std::uint64_t> written_{0};
    std::atomic<bool> stopping_{false};
    std::thread worker_;
};

}  // namespace codec
