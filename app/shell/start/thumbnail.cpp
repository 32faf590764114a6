/*
 * Turns an encoded PNG or JPEG into a BGRA picture that fits a square box, and fetches the still
 * encoded thumbnail from a project file. make_thumbnail picks a decoder by signature; both
 * decoders check the stated dimensions against PictureLimits before they allocate pixels, and fill
 * a Decoded with packed four-byte pixels. fitted_size then chooses the target size, and
 * scale_area_average runs only if that differs from the source. Errors inside libpng and libjpeg
 * come back by long jump, end as false and reach the caller as an empty optional.
 */
#include "app/shell/start/thumbnail.hpp"

// libjpeg's header needs the size types first.
#include <cstdio>

#include <jpeglib.h>
#include <png.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <csetjmp>
#include <cstring>
#include <new>

#include "sound/project/container_format.hpp"
#include "sound/project/thumbnail.hpp"
#include "sound/project/zip/source.hpp"

namespace shell::home {

// The decoded limit equals 8192 × 8192 × 4, so a picture with both sides at the maximum still fits
// at four bytes per pixel. With 16-bit RGBA, at eight bytes per pixel, it would not.
const PictureLimits PictureLimits::STANDARD = {
    .input_bytes = 16777216,
    .side = 8192,
    .decoded_bytes = 268435456,
    .box = 480,
};

namespace {

constexpr std::array<std::uint8_t, 8> PNG_SIGNATURE = {0x89, 0x50, 0x4E, 0x47,
                                                       0x0D, 0x0A, 0x1A, 0x0A};
constexpr std::array<std::uint8_t, 3> JPEG_SIGNATURE = {0xFF, 0xD8, 0xFF};
// No ancillary chunk (text, colour profile) may take more than this.
constexpr png_alloc_size_t PNG_CHUNK_LIMIT = 8 * 1024 * 1024;

template <std::size_t N>
bool starts_with(std::span<const std::byte> bytes, const std::array<std::uint8_t, N>& signature) {
    // The length test comes first, so input shorter than the signature, or empty, is never read
    // past its end.
    return bytes.size() >= N && std::equal(signature.begin(), signature.end(), bytes.begin(),
                                           [](std::uint8_t a, std::byte b) {
                                               return a == std::to_integer<std::uint8_t>(b);
                                           });
}

// Decoded straight-alpha BGRA pixels.
struct Decoded {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // Rows from top to bottom without padding, width * 4 bytes each.
    std::vector<std::uint8_t> pixels;
};

// Tests the size as stored and the size as BGRA, since either can be the larger. A 6000 × 6000
// picture in 16-bit RGBA needs 144000000 bytes as BGRA but 288000000 as stored, and is refused.
bool within_limits(std::uint64_t width, std::uint64_t height, std::uint64_t native_bytes,
                   const PictureLimits& limits) {
    return width > 0 && height > 0 && width <= limits.side && height <= limits.side &&
           native_bytes <= limits.decoded_bytes && width * height * 4 <= limits.decoded_bytes;
}

// Reports a failed allocation as false, so that the decoder can still destroy its library state.
// Width and height are set only once the pixels exist.
bool take_memory(Decoded& out, std::uint32_t width, std::uint32_t height) {
    try {
        out.pixels.resize(std::size_t{width} * height * 4);
    } catch (const std::bad_alloc&) {
        return false;
    }
    out.width = width;
    out.height = height;
    return true;
}

// --- PNG -------------------------------------------------------------------

struct PngInput {
    std::span<const std::byte> bytes;
    // Never exceeds bytes.size(), which keeps the subtraction in read_png_bytes from wrapping.
    std::size_t offset = 0;
};

void read_png_bytes(png_structp png, png_bytep out, png_size_t count) {
    auto* input = static_cast<PngInput*>(png_get_io_ptr(png));
    if (count > input->bytes.size() - input->offset) {
        // Does not return: it ends in fail_png, so the copy below runs only when enough bytes are
        // left.
        png_error(png, "truncated");
    }
    std::memcpy(out, input->bytes.data() + input->offset, count);
    input->offset += count;
}

// libpng requires that an error handler does not return. This one jumps to the setjmp in
// decode_png and drops the message.
void fail_png(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

void ignore_png_warning(png_structp, png_const_charp) {}

// libpng reports failures by a long jump back here; this frame holds no
// object with a destructor, and `out` lives in the caller's.
bool decode_png(std::span<const std::byte> bytes, const PictureLimits& limits, Decoded& out) {
    png_structp png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, fail_png, ignore_png_warning);
    if (png == nullptr) {
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    PngInput input{bytes, 0};
    // Set once both structs exist, so the cleanup can free the two together. Neither pointer is
    // changed between here and a jump, so both still hold their values afterwards.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &input, read_png_bytes);
    // Must precede png_read_info, which then rejects a larger stated side while parsing the
    // header.
    png_set_user_limits(png, limits.side, limits.side);
    png_set_chunk_malloc_max(png, PNG_CHUNK_LIMIT);
    png_read_info(png, info);

    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    // Taken before the transformations below are requested, so it measures the rows as stored in
    // the file.
    const std::uint64_t native = std::uint64_t{png_get_rowbytes(png, info)} * height;
    if (!within_limits(width, height, native, limits)) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    // The pixels as stored: no gamma or colour profile is applied.
    const png_byte type = png_get_color_type(png, info);
    // From here each stored layout is brought to four 8-bit channels. A grey value of 77, for
    // example, becomes 77, 77, 77 with alpha 255.
    if (type == PNG_COLOR_TYPE_PALETTE) {
        png_set_palette_to_rgb(png);
    }
    if (type == PNG_COLOR_TYPE_GRAY && png_get_bit_depth(png, info) < 8) {
        png_set_expand_gray_1_2_4_to_8(png);
    }
    if (png_get_valid(png, info, PNG_INFO_tRNS) != 0) {
        png_set_tRNS_to_alpha(png);
    }
    if (png_get_bit_depth(png, info) == 16) {
        png_set_scale_16(png);
    }
    if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA) {
        png_set_gray_to_rgb(png);
    }
    // Adds opaque alpha only where neither the colour type nor a tRNS chunk supplies one.
    if ((type & PNG_COLOR_MASK_ALPHA) == 0 && png_get_valid(png, info, PNG_INFO_tRNS) == 0) {
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    }
    png_set_bgr(png);
    // Seven for an interlaced picture, otherwise one. Each pass fills in part of the same rows, so
    // the buffer has to keep its content between passes.
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // After png_read_update_info the row size includes the transformations. It must match the
    // buffer's row size, because png_read_row writes whole rows.
    if (png_get_rowbytes(png, info) != std::size_t{width} * 4 || !take_memory(out, width, height)) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    for (int pass = 0; pass < passes; ++pass) {
        for (png_uint_32 y = 0; y < height; ++y) {
            png_read_row(png, out.pixels.data() + std::size_t{y} * width * 4, nullptr);
        }
    }
    // Chunks after the image data are not read, so padding behind the picture does not make it
    // fail.
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

// --- JPEG ------------------------------------------------------------------

struct JpegFailure {
    // Has to stay the first member: fail_jpeg casts the pointer to it back to the whole struct.
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

void fail_jpeg(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegFailure*>(info->err)->jump, 1);
}

// libjpeg treats damaged or shortened scan data as a warning and carries on, so such a picture can
// still be returned. Only errors that reach fail_jpeg refuse it.
void ignore_jpeg_message(j_common_ptr, int) {}
void ignore_jpeg_output(j_common_ptr) {}

// As decode_png: failures jump back here, past libjpeg's frames only.
bool decode_jpeg(std::span<const std::byte> bytes, const PictureLimits& limits, Decoded& out) {
    // Zeroed so that jpeg_destroy_decompress also works if jpeg_create_decompress fails before it
    // has set up its memory manager.
    jpeg_decompress_struct info{};
    JpegFailure failure{};
    info.err = jpeg_std_error(&failure.manager);
    failure.manager.error_exit = fail_jpeg;
    failure.manager.emit_message = ignore_jpeg_message;
    failure.manager.output_message = ignore_jpeg_output;
    // Comes before jpeg_create_decompress, which can itself report an error through fail_jpeg.
    if (setjmp(failure.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    // The memory manager exists only after jpeg_create_decompress, so this cannot move up.
    info.mem->max_memory_to_use = static_cast<long>(limits.decoded_bytes);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()),
                 static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    const std::uint64_t native =
        std::uint64_t{info.image_width} * info.image_height * std::max(info.num_components, 1);
    if (!within_limits(info.image_width, info.image_height, native, limits) ||
        !take_memory(out, info.image_width, info.image_height)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    // Set after jpeg_read_header, which chooses a default output colour space. libjpeg fills alpha
    // with 255, and raises an error for sources it cannot convert to this layout, such as CMYK.
    info.out_color_space = JCS_EXT_BGRA;
    jpeg_start_decompress(&info);
    if (info.output_width != out.width || info.output_height != out.height ||
        info.output_components != 4) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    while (info.output_scanline < info.output_height) {
        // jpeg_read_scanlines advances output_scanline, so the row address is worked out anew on
        // each round.
        JSAMPROW row = out.pixels.data() + std::size_t{info.output_scanline} * out.width * 4;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

// The source range [⌈i·step⌉, ⌈i·step + step⌉) of target index i, inside
// [0, size) and never empty.
std::pair<std::uint32_t, std::uint32_t> source_span(std::uint32_t i, float step,
                                                    std::uint32_t size) {
    const float from = static_cast<float>(i) * step;
    // Going from 3 columns to 2 the step is 1.5: index 0 gives [0, 2) and index 1 gives [2, 3).
    // The cap at size - 1 and the minimum end of begin + 1 hold even when rounding puts a bound at
    // the edge.
    auto begin = static_cast<std::uint32_t>(std::min<float>(std::ceil(from), size - 1.0f));
    auto end = static_cast<std::uint32_t>(std::min<float>(std::ceil(from + step), size));
    return {begin, std::max(end, begin + 1)};
}

}  // namespace

PictureSize fitted_size(std::uint32_t width, std::uint32_t height, std::uint32_t box) {
    if (width <= box && height <= box) {
        return {width, height};
    }
    // The tighter side decides: 4000 × 3000 in a box of 480 gives min(0.12, 0.16) = 0.12, so 480 ×
    // 360.
    const double ratio =
        std::min(static_cast<double>(box) / width, static_cast<double>(box) / height);
    auto side = [&](std::uint32_t length) {
        // A very flat picture would otherwise lose a side: 2 × 0.16 = 0.32 rounds to 0 and is
        // raised to 1.
        return static_cast<std::uint32_t>(std::max<long long>(1, std::llround(length * ratio)));
    };
    return {side(width), side(height)};
}

// Expects width * height * 4 bytes in pixels and no zero side in target. Each output pixel is the
// mean of the block where its column range and row range cross.
std::vector<std::uint8_t> scale_area_average(std::span<const std::uint8_t> pixels,
                                             std::uint32_t width, std::uint32_t height,
                                             PictureSize target) {
    const float step_x = static_cast<float>(width) / static_cast<float>(target.width);
    const float step_y = static_cast<float>(height) / static_cast<float>(target.height);
    // The column ranges are the same for each output row, so they are worked out once.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> columns(target.width);
    for (std::uint32_t x = 0; x < target.width; ++x) {
        columns[x] = source_span(x, step_x, width);
    }
    std::vector<std::uint8_t> out(std::size_t{target.width} * target.height * 4);
    // Holds one output row of channel totals and is cleared for each row. This lets the source be
    // read line by line in memory order.
    std::vector<std::uint64_t> sums(std::size_t{target.width} * 4);
    for (std::uint32_t y = 0; y < target.height; ++y) {
        const auto [top, bottom] = source_span(y, step_y, height);
        std::fill(sums.begin(), sums.end(), 0);
        for (std::uint32_t row = top; row < bottom; ++row) {
            const std::uint8_t* line = pixels.data() + std::size_t{row} * width * 4;
            for (std::uint32_t x = 0; x < target.width; ++x) {
                for (std::uint32_t column = columns[x].first; column < columns[x].second;
                     ++column) {
                    for (int c = 0; c < 4; ++c) {
                        sums[std::size_t{x} * 4 + c] += line[std::size_t{column} * 4 + c];
                    }
                }
            }
        }
        for (std::uint32_t x = 0; x < target.width; ++x) {
            // At least 1, because source_span never returns an empty range, so the division below
            // is defined.
            const std::uint64_t count =
                std::uint64_t{bottom - top} * (columns[x].second - columns[x].first);
            for (int c = 0; c < 4; ++c) {
                // Adding half the count rounds to nearest, with halves going up. The result cannot
                // exceed 255, so the cast loses nothing.
                out[(std::size_t{y} * target.width + x) * 4 + c] =
                    static_cast<std::uint8_t>((sums[std::size_t{x} * 4 + c] + count / 2) / count);
            }
        }
    }
    return out;
}

std::optional<fw::Image> make_thumbnail(std::span<const std::byte> encoded,
                                        const PictureLimits& limits) {
    if (encoded.size() > limits.input_bytes) {
        return std::nullopt;
    }
    Decoded decoded;
    // The content decides the format; other signatures and empty input are refused without
    // starting a decoder.
    const bool ok = starts_with(encoded, PNG_SIGNATURE)    ? decode_png(encoded, limits, decoded)
                    : starts_with(encoded, JPEG_SIGNATURE) ? decode_jpeg(encoded, limits, decoded)
                                                           : false;
    if (!ok) {
        return std::nullopt;
    }
    const PictureSize size = fitted_size(decoded.width, decoded.height, limits.box);
    if (size.width != decoded.width || size.height != decoded.height) {
        decoded.pixels = scale_area_average(decoded.pixels, decoded.width, decoded.height, size);
    }
    return fw::Image::from_pixels(size.width, size.height, fw::PixelFormat::Bgra8,
                                  std::move(decoded.pixels));
}

std::optional<std::vector<std::byte>> read_project_thumbnail(const std::filesystem::path& path) {
    auto source = project::zip::FileSource::open(path);
    if (!source) {
        return std::nullopt;
    }
    auto bytes = project::read_thumbnail(*source, project::ReadLimits::STANDARD);
    // The result has two layers, and an empty one at either level gives the same nullopt, so
    // callers cannot tell a failed read from a project without a thumbnail.
    if (!bytes || !*bytes) {
        return std::nullopt;
    }
    return std::move(**bytes);
}

}  // namespace shell::home
