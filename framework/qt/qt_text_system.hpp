#pragma once

#include <QFont>
#include <QGlyphRun>
#include <QList>
#include <QString>
#include <cstdint>
#include <string>
#include <unordered_map>

#include "framework/view/text_system.hpp"

namespace fw::qt {

// The installed family a requested one resolves to: "Cascadia Mono" to
// JetBrains Mono, else DejaVu Sans Mono; other families as named when
// installed, else Inter, else DejaVu Sans.
QString resolve_family(const std::string& family);
// The font for a run: resolved family, pixel size, nearest weight.
QFont qt_font(const Font& font, float size);

// One line as Qt shaped it: glyph runs relative to the line's top left.
struct ShapedRuns {
    QList<QGlyphRun> runs;
    float ascent = 0;
};

// Shapes text with Qt, so measuring and painting agree: the glyph runs of
// every shaped line are kept, and painting draws those rather than shaping
// again.
class QtTextSystem final : public TextSystem {
public:
    QtTextSystem();

    // The runs of a line, shaped now unless measuring already did.
    const ShapedRuns& glyph_runs(const std::string& text, const Font& font, float size);
    // After each painted frame: drops the runs that no recent frame drew or
    // measured.
    void end_frame();
    std::size_t glyph_cache_size() const { return runs_.size(); }

protected:
    ShapedLine shape(std::string_view text, const Font& font, float size) override;

private:
    struct Key {
        std::string text;
        Font font;
        float size;
        friend bool operator==(const Key&, const Key&) = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& key) const;
    };
    struct Entry {
        ShapedRuns shaped;
        std::uint64_t used = 0;  // the frame that last used it
    };
    std::unordered_map<Key, Entry, KeyHash> runs_;
    std::uint64_t frame_ = 0;
};

}  // namespace fw::qt
