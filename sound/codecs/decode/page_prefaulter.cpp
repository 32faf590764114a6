#include "sound/codecs/decode/page_prefaulter.hpp"

#include <algorithm>
#include <chrono>
#include <system_error>

#include <sys/mman.h>
#include <unistd.h>

namespace codec {
namespace {

// How far ahead of the decoding pages are prepared, and how many frames of
// each channel one request covers. Staying close keeps the fresh pages in
// the caches and bounds what a length stated too long makes the system hand
// out.
constexpr std::uint64_t LEAD_FRAMES = 1 << 19;
constexpr std::uint64_t STEP_FRAMES = 1 << 16;
constexpr auto PAUSE = std::chrono::microseconds(500);

}  // namespace

bool prepare_pages(const float* from, std::uint64_t count) {
    static const auto PAGE = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto first = reinterpret_cast<std::uintptr_t>(from) & ~(PAGE - 1);
    const auto end = reinterpret_cast<std::uintptr_t>(from + count);
    return first >= end ||
           ::madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE) == 0;
}

PagePrefaulter::PagePrefaulter(const std::vector<std::vector<float>>& channels) {
    for (const auto& channel : channels) {
        room_ = starts_.empty() ? channel.capacity() : std::min(room_, channel.capacity());
        starts_.push_back(channel.data());
    }
    // Without a thread the decoding takes the first touches itself, as it
    // would anyway.
    try {
        worker_ = std::thread([this] { run(); });
    } catch (const std::system_error&) {
    }
}

PagePrefaulter::~PagePrefaulter() {
    stopping_.store(true, std::memory_order_relaxed);
    if (worker_.joinable()) {
        worker_.join();
    }
}

void PagePrefaulter::run() {
    std::uint64_t prepared = 0;
    while (prepared < room_ && !stopping_.load(std::memory_order_relaxed)) {
        const std::uint64_t wanted =
            std::min(written_.load(std::memory_order_relaxed) + LEAD_FRAMES, room_);
        if (prepared >= wanted) {
            std::this_thread::sleep_for(PAUSE);
            continue;
        }
        const std::uint64_t end = std::min(prepared + STEP_FRAMES, wanted);
        for (const float* start : starts_) {
            if (!prepare_pages(start + prepared, end - prepared)) {
                return;
            }
        }
        prepared = end;
    }
}

}  // namespace codec
