#include "framework/qt/qt_text_system.hpp"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QTextLayout>
#include <cmath>
#include <map>

#include "framework/qt/gui_app.hpp"

namespace fw::qt {
namespace {

QString first_installed(std::initializer_list<const char*> families) {
    for (const char* family : families) {
        if (QFontDatabase::hasFamily(QString::fromUtf8(family))) {
            return QString::fromUtf8(family);
        }
    }
    return QString::fromUtf8(*families.begin());
}

}  // namespace

QString resolve_family(const std::string& family) {
    static std::map<std::string, QString> resolved;
    if (auto found = resolved.find(family); found != resolved.end()) {
        return found->second;
    }
    QString name = QString::fromStdString(family);
    QString result;
    if (family == "Cascadia Mono") {
        result = first_installed({"JetBrains Mono", "DejaVu Sans Mono"});
    } else if (QFontDatabase::hasFamily(name)) {
        result = name;
    } else {
        result = first_installed({"Inter", "DejaVu Sans"});
    }
    return resolved.emplace(family, result).first->second;
}

QFont qt_font(const Font& font, float size) {
    QFont q(resolve_family(font.family.name()));
    q.setPixelSize(std::max(1, static_cast<int>(std::lround(size))));
    q.setWeight(static_cast<QFont::Weight>(std::clamp<int>(font.weight, 100, 900)));
    q.setStyleStrategy(QFont::PreferAntialias);
    return q;
}

QtTextSystem::QtTextSystem() {
    ensure_gui_app();
}

ShapedLine QtTextSystem::shape(std::string_view text, const Font& font, float size) {
    QFont q = qt_font(font, size);
    QString utf16 = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    QTextLayout layout(utf16, q);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(1e6);
    layout.endLayout();

    QFontMetricsF metrics(q);
    ShapedLine shaped;
    shaped.width = static_cast<float>(line.naturalTextWidth());
    shaped.ascent = static_cast<float>(metrics.ascent());
    shaped.descent = static_cast<float>(metrics.descent());
    int at16 = 0;
    for (std::size_t at = 0; at < text.size(); at = next_char(text, at)) {
        shaped.boundaries.push_back({at, static_cast<float>(line.cursorToX(at16))});
        at16 += static_cast<unsigned char>(text[at]) >= 0xF0 ? 2 : 1;  // outside the BMP: a pair
    }
    shaped.boundaries.push_back({text.size(), shaped.width});
    return shaped;
}

}  // namespace fw::qt
