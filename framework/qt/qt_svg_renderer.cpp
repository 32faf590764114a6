#include "framework/qt/qt_svg_renderer.hpp"

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include "framework/qt/gui_app.hpp"

namespace fw::qt {

QtSvgRenderer::QtSvgRenderer() {
    ensure_gui_app();
}

std::optional<Image> QtSvgRenderer::render(std::string_view svg, std::uint32_t width,
                                           std::uint32_t height) {
    QSvgRenderer renderer(QByteArray(svg.data(), static_cast<qsizetype>(svg.size())));
    if (!renderer.isValid() || width == 0 || height == 0) {
        return std::nullopt;
    }
    QImage canvas(static_cast<int>(width), static_cast<int>(height),
                  QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    {
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter);
    }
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

}  // namespace fw::qt
