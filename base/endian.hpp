#pragma once
// Unsigned integers read from bytes in a file's order, for every reader of
// binary formats. The caller has checked that the bytes are there.

#include <cstddef>
#include <cstdint>
#include <span>

namespace base::endian {

enum class Order : std::uint8_t { Little, Big };

// The `width` bytes (1 to 8) from `at` on, as one number in `order`.
template <typename Byte>
constexpr std::uint64_t read(std::span<const Byte> bytes, std::size_t at, std::size_t width,
                             Order order) {
    static_assert(sizeof(Byte) == 1, "bytes are read one by one");
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < width; ++i) {
        const std::size_t from = order == Order::Little ? width - 1 - i : i;
        value = (value << 8) | static_cast<std::uint8_t>(bytes[at + from]);
    }
    return value;
}

constexpr std::uint16_t le16(std::span<const std::byte> bytes, std::size_t at) {
    return static_cast<std::uint16_t>(read(bytes, at, 2, Order::Little));
}
constexpr std::uint32_t le32(std::span<const std::byte> bytes, std::size_t at) {
    return static_cast<std::uint32_t>(read(bytes, at, 4, Order::Little));
}
constexpr std::uint64_t le64(std::span<const std::byte> bytes, std::size_t at) {
    return read(bytes, at, 8, Order::Little);
}
constexpr std::uint16_t le16(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint16_t>(read(bytes, at, 2, Order::Little));
}
constexpr std::uint32_t le32(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint32_t>(read(bytes, at, 4, Order::Little));
}
constexpr std::uint64_t le64(std::span<const std::uint8_t> bytes, std::size_t at) {
    return read(bytes, at, 8, Order::Little);
}
constexpr std::uint32_t be32(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint32_t>(read(bytes, at, 4, Order::Big));
}

}  // namespace base::endian
