/*
 * Reads one small byte table at different offsets, widths and byte orders and compares the results
 * with values worked out by hand, first through the general read, then through the fixed-width
 * little-endian helpers.
 */
#include "base/endian.hpp"

#include <gtest/gtest.h>

#include <array>

namespace base::endian {
namespace {

// The outer bytes have their top bit set, so a sign-extended byte would show in the result.
constexpr std::array<std::uint8_t, 9> BYTES = {0xFF, 0x01, 0x02, 0x03, 0x04,
                                               0x05, 0x06, 0x07, 0x88};

TEST(Endian, ReadsEachWidthInBothOrders) {
    struct Case {
        std::size_t at;
        std::size_t width;
        Order order;
        std::uint64_t value;
    };
    const Case cases[] = {
        {0, 1, Order::Little, 0xFF},
        {1, 2, Order::Little, 0x0201},
        {1, 2, Order::Big, 0x0102},
        {1, 3, Order::Little, 0x030201},
        {1, 4, Order::Big, 0x01020304},
        {1, 8, Order::Little, 0x8807060504030201},  // the top bit set
        {1, 8, Order::Big, 0x0102030405060788},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(read(std::span<const std::uint8_t>(BYTES), c.at, c.width, c.order), c.value)
            << c.at << " " << c.width;
    }
}

TEST(Endian, LittleEndianFieldsOfEitherByteType) {
    // The same table seen as std::byte, to cover the other element type.
    const auto as_bytes = std::as_bytes(std::span(BYTES));
    EXPECT_EQ(le16(BYTES, 1), 0x0201);
    EXPECT_EQ(le32(as_bytes, 1), 0x04030201U);
    EXPECT_EQ(le64(as_bytes, 1), 0x8807060504030201U);
    // Bytes 5 to 8, so the read ends exactly at the table's end.
    EXPECT_EQ(le32(BYTES, 5), 0x88070605U);
    // Evaluated while compiling, which also requires le16 to be usable in constant expressions.
    static_assert(le16(BYTES, 0) == 0x01FF);
}

}  // namespace
}  // namespace base::endian
