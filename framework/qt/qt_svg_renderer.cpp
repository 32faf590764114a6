/*
 * Draws SVG text into a Qt canvas of the asked size and copies the pixels out as an image, either
 * whole or as alpha only. Both renderings share one rasterising step, and each call parses the
 * text anew, so no state is kept between calls. Bad SVG gives an empty result.
 */
#include "framework/qt/qt_svg_renderer.hpp"

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include "framework/qt/gui_app.hpp"

namespace fw::qt {

QtSvgRenderer::QtSvgRenderer() {
    ensure_gui_app();
}

namespace {

// Premultiplied ARGB words, which little-endian memory holds as B, G, R, A.
std::optional<QImage> rasterise(std::string_view svg, std::uint32_t width, std::uint32_t height) {
    QSvgRenderer renderer(QByteArray(svg.data(), static_cast<qsizetype>(svg.size())));
    if (!renderer.isValid() || width == 0 || height == 0) {
        // A zero side is refused here, as a QImage without area cannot be painted on.
        return std::nullopt;
    }
    QImage canvas(static_cast<int>(width), static_cast<int>(height),
                  QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised memory, which would show wherever the drawing leaves gaps.
    canvas.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the canvas is handed back.
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::Antialiasing);
        // Without a target rectangle the drawing is stretched over the whole canvas, so a size of
        // other proportions distorts it.
        renderer.render(&painter);
    }
    return canvas;
}

}  // namespace

std::optional<Image> QtSvgRenderer::render_colors(std::string_view svg, std::uint32_t width,
                                                  std::uint32_t height) {
    std::optional<QImage> canvas = rasterise(svg, width, height);
    if (!canvas) {
        return std::nullopt;
    }
    // Widened before multiplying, so a large image does not overflow 32 bits.
    std::vector<std::uint8_t> pixels(std::size_t{width} * height * 4);
    for (int y = 0; y < canvas->height(); ++y) {
        // Read row by row, since QImage decides the stride of its rows while the output is packed
        // tight.
        const auto* row = reinterpret_cast<const QRgb*>(canvas->constScanLine(y));
        std::uint8_t* out = pixels.data() + static_cast<std::size_t>(y) * width * 4;
        for (int x = 0; x < canvas->width(); ++x, out += 4) {
            // Half-transparent red is the premultiplied word 0x80800000 and comes out as the bytes
            // 00 00 80 80.
            out[0] = static_cast<std::uint8_t>(qBlue(row[x]));
            out[1] = static_cast<std::uint8_t>(qGreen(row[x]));
            out[2] = static_cast<std::uint8_t>(qRed(row[x]));
            out[3] = static_cast<std::uint8_t>(qAlpha(row[x]));
        }
    }
    return Image::from_pixels(width, height, PixelFormat::Bgra8Premultiplied, std::move(pixels));
}

// Keeps only how opaque each pixel is, one byte each, so the drawing's own colours make no
// difference.
std::optional<Image> QtSvgRenderer::render(std::string_view svg, std::uint32_t width,
                                           std::uint32_t height) {
    std::optional<QImage> rendered = rasterise(svg, width, height);
    if (!rendered) {
        return std::nullopt;
    }
    const QImage& canvas = *rendered;
    std::vector<std::uint8_t> alpha(std::size_t{width} * height);
    for (int y = 0; y < canvas.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(canvas.constScanLine(y));
        for (int x = 0; x < canvas.width(); ++x) {
            alpha[static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)] =
                static_cast<std::uint8_t>(qAlpha(row[x]));
        }
    }
    return Image::from_pixels(width, height, PixelFormat::Alpha8, std::move(alpha));
}

std::optional<Size> QtSvgRenderer::drawing_size(std::string_view svg) {
    QSvgRenderer renderer(QByteArray(svg.data(), static_cast<qsizetype>(svg.size())));
    if (!renderer.isValid()) {
        return std::nullopt;
    }
    const QRectF box = renderer.viewBoxF();
    // A drawing without a usable view box falls back to the size that Qt derives for it.
    const QSizeF size = box.isEmpty() ? QSizeF(renderer.defaultSize()) : box.size();
    return Size{static_cast<float>(size.width()), static_cast<float>(size.height())};
}

}  // namespace fw::qt
