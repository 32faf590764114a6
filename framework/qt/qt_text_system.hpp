#pragma once

#include <QFont>
#include <QString>

#include "framework/view/text_system.hpp"

namespace fw::qt {

// The installed family a requested one resolves to: "Cascadia Mono" to
// JetBrains Mono, else DejaVu Sans Mono; other families as named when
// installed, else Inter, else DejaVu Sans.
QString resolve_family(const std::string& family);
// The font for a run: resolved family, pixel size, nearest weight.
QFont qt_font(const Font& font, float size);

// Shapes text with Qt, so measuring and painting agree.
class QtTextSystem final : public TextSystem {
public:
    QtTextSystem();

protected:
    ShapedLine shape(std::string_view text, const Font& font, float size) override;
};

}  // namespace fw::qt
