#pragma once
// Pictures for the tests, encoded by libpng and by the program's own JPEG
// writer, and PNG headers crafted to state sizes no test would want to hold.

#include <png.h>
#include <zlib.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/shell/start/sample_pictures.hpp"

namespace shell::home::testing {

// width × height straight RGBA pixels, all `rgba`.
inline std::vector<std::uint8_t> solid(std::uint32_t width, std::uint32_t height,
                                       std::array<std::uint8_t, 4> rgba) {
    std::vector<std::uint8_t> pixels(std::size_t{width} * height * 4);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        pixels[i] = rgba[i % 4];
    }
    return pixels;
}

// A PNG of RGBA (or one-channel grey) pixels.
inline std::vector<std::byte> png_of(std::uint32_t width, std::uint32_t height,
                                     const std::vector<std::uint8_t>& pixels,
                                     png_uint_32 format = PNG_FORMAT_RGBA) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = format;
    png_alloc_size_t size = 0;
    png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr);
    std::vector<std::byte> out(size);
    png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr);
    out.resize(size);
    return out;
}

// A JPEG of one colour.
inline std::vector<std::byte> jpeg_of(std::uint32_t width, std::uint32_t height,
                                      std::array<std::uint8_t, 3> rgb) {
    std::vector<std::uint8_t> pixels(std::size_t{width} * height * 3);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        pixels[i] = rgb[i % 3];
    }
    return encode_jpeg(width, height, pixels, 90);
}

inline void put_u32(std::vector<std::byte>& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::byte>((value >> shift) & 0xFF));
    }
}

// The PNG signature and a valid IHDR chunk stating a size, then an IDAT
// that holds a single row: a decoder that believed the header would need
// width × height × 4 bytes.
inline std::vector<std::byte> png_header_claiming(std::uint32_t width, std::uint32_t height) {
    std::vector<std::byte> out;
    for (int b : {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A}) {
        out.push_back(static_cast<std::byte>(b));
    }
    std::vector<std::byte> chunk;
    for (char c : std::string("IHDR")) {
        chunk.push_back(static_cast<std::byte>(c));
    }
    put_u32(chunk, width);
    put_u32(chunk, height);
    for (int b : {8, 6, 0, 0, 0}) {  // 8-bit RGBA, no interlace
        chunk.push_back(static_cast<std::byte>(b));
    }
    put_u32(out, 13);
    out.insert(out.end(), chunk.begin(), chunk.end());
    put_u32(out, static_cast<std::uint32_t>(
                     crc32(0, reinterpret_cast<const Bytef*>(chunk.data()), chunk.size())));
    return out;
}

}  // namespace shell::home::testing
