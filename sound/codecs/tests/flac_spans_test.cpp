/*
 * Builds byte windows out of damaged and intact FLAC frames and checks which offset
 * verified_frame_start reports. The frames come from the project's own encoder, so the search is
 * tried on real headers and checksums.
 */
#include "sound/codecs/decode/flac_spans.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "sound/codecs/export/flac_frame.hpp"

namespace codec {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint16_t FIXED_BLOCKING_SYNC = 0xFFF8;

Bytes frame(std::uint64_t number, std::size_t frames) {
    std::vector<std::int32_t> samples(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        // Values stay within -10000 to 9999, and the number shifts them, so frames 500 and 501
        // carry different samples.
        samples[i] = static_cast<std::int32_t>((i * 7919 + number * 31) % 20000) - 10000;
    }
    const std::span<const std::int32_t> channel(samples);
    FlacScratch scratch;
    Bytes out;
    encode_flac_frame(std::span(&channel, 1), 16, number, scratch, out);
    return out;
}

// A frame whose header checks out and whose body does not: what a damaged
// or crafted stream is full of.
Bytes decoy(std::uint64_t number) {
    Bytes bytes = frame(number, 1);
    // The last byte belongs to the CRC-16 that closes a frame. XOR with a non-zero value is bound
    // to change it, while the header and its CRC-8 stay valid.
    bytes.back() ^= 0x5a;
    bytes.insert(bytes.end(), 1000, 0x00);
    return bytes;
}

TEST(FlacSpanSearch, FindsTheFirstRealFrameBehindAFewDecoysAndGivesUpBehindMany) {
    struct Case {
        std::size_t decoys;
        bool found;
    };
    for (const Case& c : {Case{0, true}, Case{2, true}, Case{100, false}}) {
        Bytes window;
        for (std::size_t i = 0; i < c.decoys; ++i) {
            const Bytes one = decoy(i);
            window.insert(window.end(), one.begin(), one.end());
        }
        // With two decoys of 13 + 1000 bytes, the first intact frame lies at offset 2026.
        const std::size_t real_at = window.size();
        for (std::uint64_t number = 500; number < 502; ++number) {
            const Bytes one = frame(number, 4096);
            window.insert(window.end(), one.begin(), one.end());
        }
        const std::optional<std::size_t> start =
            verified_frame_start(window, 0, FIXED_BLOCKING_SYNC);
        if (c.found) {
            EXPECT_EQ(start, real_at) << c.decoys << " decoys";
        } else {
            EXPECT_EQ(start, std::nullopt) << c.decoys << " decoys";
        }
    }
}

}  // namespace
}  // namespace codec
