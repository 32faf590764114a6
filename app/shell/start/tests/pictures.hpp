#pragma once
// Pictures for the tests, encoded by libpng and libjpeg themselves, and PNG
// headers crafted to state sizes no test would want to hold.

#include <cstdio>

#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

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
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = width;
    info.image_height = height;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<std::uint8_t> row(std::size_t{width} * 3);
    for (std::size_t i = 0; i < row.size(); ++i) {
        row[i] = rgb[i % 3];
    }
    while (info.next_scanline < height) {
        JSAMPROW line = row.data();
        jpeg_write_scanlines(&info, &line, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::vector<std::byte> out(reinterpret_cast<std::byte*>(buffer),
                               reinterpret_cast<std::byte*>(buffer) + size);
    std::free(buffer);
    return out;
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
