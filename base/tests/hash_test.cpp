/*
 * Checks a 32-byte hash against its text form in both directions. Digests and hand-built hashes
 * are printed as 64 lowercase hex digits, directly or through a formatting wrapper, and the
 * reading side must give back the same bytes or nothing. The tests share no state, so they can run
 * in any order.
 */
#include "base/hash.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace base::hash {
namespace {

// The published BLAKE3 digests of the empty input and of "abc".
constexpr std::string_view EMPTY_DIGEST =
    "af1349b9f5f9a1a6a0404dea36dcc9499bcb25c9adc112b7cc9a93cae41f3262";
constexpr std::string_view ABC_DIGEST =
    "6437b3ac38465133ffb63b75273a8db548c558465d79db03fd359c6cd5bd9d85";

TEST(Hash, KnownDigests) {
    EXPECT_EQ(hash_to_hex(blake3_bytes(std::string_view())), EMPTY_DIGEST);
    EXPECT_EQ(hash_to_hex(blake3_bytes("abc")), ABC_DIGEST);
}

TEST(Hash, HexIsLowercaseZeroPadded) {
    Hash hash{};
    hash[0] = 0x0f;
    hash[1] = 0xa0;
    hash[31] = 0xff;
    std::string hex = hash_to_hex(hash);
    EXPECT_EQ(hex.size(), 64u);
    EXPECT_EQ(hex.substr(0, 4), "0fa0");
    EXPECT_EQ(hex.substr(62), "ff");
    EXPECT_EQ(fmt::format("{}.f32", HexHash{hash}), hex + ".f32");
}

TEST(Hash, TheHexFormIgnoresWidthAndAlignment) {
    Hash hash{};
    EXPECT_EQ(fmt::format("{}", HexHash{hash}), std::string(64, '0'));
    hash.fill(0xff);
    hash[0] = 0x0a;
    const std::string expected = "0a" + std::string(62, 'f');
    EXPECT_EQ(fmt::format("{:>70}", HexHash{hash}), expected);
    // The bar marks where the output ends, so stars on either side of the digits would show up.
    EXPECT_EQ(fmt::format("{:*^80}|", HexHash{hash}), expected + "|");
}

TEST(Hash, HexRoundTrip) {
    std::mt19937 random(7);
    // The fixed seed repeats the same hashes on each run.
    for (int i = 0; i < 100; ++i) {
        Hash hash;
        for (auto& byte : hash) {
            byte = static_cast<std::uint8_t>(random());
        }
        EXPECT_EQ(hex_to_hash(hash_to_hex(hash)), hash);
    }
}

TEST(Hash, HexParsingRefusesAnythingButExactLowercaseDigits) {
    std::string good(EMPTY_DIGEST);
    auto with = [&](std::size_t at, char c) {
        std::string text = good;
        text[at] = c;
        return text;
    };
    // The last entry is again 64 bytes long, 62 digits and a two-byte character, so its length
    // alone does not refuse it.
    const std::string refused[] = {
        good.substr(0, 63),
        good + "0",
        "",
        with(0, 'A'),
        with(63, 'F'),
        with(10, 'g'),
        with(5, ' '),
        with(5, '+'),
        with(5, '\0'),
        good.substr(0, 62) + "\xc3\xa9",
    };
    for (const std::string& text : refused) {
        EXPECT_EQ(hex_to_hash(text), std::nullopt) << text;
    }
    EXPECT_TRUE(hex_to_hash(good).has_value());
    EXPECT_EQ(hex_to_hash_any_case(with(0, 'A')), hex_to_hash(with(0, 'a')));
}

TEST(Hash, ByteOrderIsHexOrder) {
    Hash low{}, high{};
    // The low hash has the larger last byte, so a comparison starting from the end would fail.
    low[0] = 0x01;
    low[31] = 0xff;
    high[0] = 0x02;
    EXPECT_LT(low, high);
    EXPECT_LT(hash_to_hex(low), hash_to_hex(high));
}

}  // namespace
}  // namespace base::hash
