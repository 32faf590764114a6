/*
 * Decodes image files, scales bitmaps and writes PNGs by passing pixels through QImage. Input
 * bitmaps are wrapped in place by view_of(), and results leave QImage through bitmap_of(), which
 * copies them into tightly packed BGRA rows. The AlphaMode picks the QImage format in both
 * directions, so Qt reads and returns the colours as the bitmap labels them.
 */
#include "framework/qt/qt_image_codec.hpp"

#include <QBuffer>
#include <QImage>
#include <bit>
#include <cstring>

namespace fw::qt {
namespace {

QImage::Format format_of(AlphaMode alpha) {
    return alpha == AlphaMode::Premultiplied ? QImage::Format_ARGB32_Premultiplied
                                             : QImage::Format_ARGB32;
}

// ARGB32 in native order is B, G, R, A in memory on little-endian machines.
static_assert(std::endian::native == std::endian::little);

// A view of the bitmap's pixels; valid while the bitmap is.
QImage view_of(const Bitmap& bitmap) {
    // The rows are taken as packed, with a stride of width × 4. QImage neither copies nor frees
    // this buffer.
    return QImage(bitmap.bgra.data(), static_cast<int>(bitmap.width),
                  static_cast<int>(bitmap.height), static_cast<qsizetype>(bitmap.width) * 4,
                  format_of(bitmap.alpha));
}

Bitmap bitmap_of(const QImage& image, AlphaMode alpha) {
    QImage converted = image.convertToFormat(format_of(alpha));
    Bitmap bitmap{static_cast<std::uint32_t>(converted.width()),
                  static_cast<std::uint32_t>(converted.height()),
                  {},
                  alpha};
    // Rows are copied singly so that only pixel bytes are taken, whatever the QImage's stride: 3 ×
    // 2 pixels give 12-byte rows, 24 bytes in all, the second row at 12.
    std::size_t row_bytes = std::size_t{bitmap.width} * 4;
    bitmap.bgra.resize(row_bytes * bitmap.height);
    for (int y = 0; y < converted.height(); ++y) {
        std::memcpy(bitmap.bgra.data() + row_bytes * static_cast<std::size_t>(y),
                    converted.constScanLine(y), row_bytes);
    }
    return bitmap;
}

}  // namespace

Result<Bitmap> QtImageCodec::decode(std::span<const std::uint8_t> data) const {
    QImage image;
    if (!image.loadFromData(data.data(), static_cast<int>(data.size()))) {
        return std::unexpected(Error::platform("the image could not be decoded"));
    }
    return bitmap_of(image, AlphaMode::Premultiplied);
}

Bitmap QtImageCodec::scale(const Bitmap& bitmap, std::uint32_t width, std::uint32_t height) const {
    QImage scaled = view_of(bitmap).scaled(static_cast<int>(width), static_cast<int>(height),
                                           Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Smooth scaling may return another pixel format, so the result is converted back to the
    // input's alpha mode.
    return bitmap_of(scaled, bitmap.alpha);
}

Result<std::vector<std::uint8_t>> QtImageCodec::encode_png(const Bitmap& bitmap) const {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!view_of(bitmap).save(&buffer, "PNG")) {
        return std::unexpected(Error::platform("the image could not be encoded as PNG"));
    }
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

}  // namespace fw::qt
