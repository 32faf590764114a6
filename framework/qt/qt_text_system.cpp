/*
 * Resolves font families, shapes lines of text with Qt and keeps the glyph runs for painting.
 * Measuring goes through shape(), which stores the runs under text, font and size; glyph_runs()
 * later finds them there, or shapes on the spot. The frame counter, moved on by end_frame(),
 * decides when an unused entry goes.
 */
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
    // With none installed the first name is returned all the same, and Qt picks a substitute. The
    // list must not be empty.
    return QString::fromUtf8(*families.begin());
}

}  // namespace

QString resolve_family(const std::string& family) {
    // Answers are kept for the life of the process, so a font installed later goes unnoticed for
    // names already asked for. The map has no lock, so calls must come from one thread.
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
    // Whole pixels only, and at least 1 because Qt rejects 0: 13.5 becomes 14 and 0.3 becomes 1.
    q.setPixelSize(std::max(1, static_cast<int>(std::lround(size))));
    q.setWeight(static_cast<QFont::Weight>(std::clamp<int>(font.weight, 100, 900)));
    q.setStyleStrategy(QFont::PreferAntialias);
    return q;
}

QtTextSystem::QtTextSystem() {
    ensure_gui_app();
}

std::size_t QtTextSystem::KeyHash::operator()(const Key& key) const {
    std::size_t h = std::hash<std::string>{}(key.text);
    h ^= key.font.family.hash() + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    h ^= std::hash<float>{}(key.size) * 31 + key.font.weight;
    return h;
}

// The reference stays good while other lines are added, since an unordered_map does not move its
// elements, but end_frame() may erase the entry behind it.
const ShapedRuns& QtTextSystem::glyph_runs(const std::string& text, const Font& font, float size) {
    auto found = runs_.find(Key{text, font, size});
    if (found == runs_.end()) {
        shape(text, font, size);
        // shape() has just stored an entry under this very key, so the second search succeeds.
        found = runs_.find(Key{text, font, size});
    }
    found->second.used = frame_;
    return found->second.shaped;
}

void QtTextSystem::end_frame() {
    // A frame that repaints only what changed draws few of the runs; the
    // others stay for a second of frames.
    constexpr std::uint64_t kept_frames = 60;
    constexpr std::uint64_t sweep_every = 30;
    // Sweeps on every 30th frame. At frame 90 a run last used in frame 29 goes, as 29 + 60 is
    // below 90, and one used in frame 30 stays.
    if (++frame_ % sweep_every == 0) {
        std::erase_if(
            runs_, [this](const auto& entry) { return entry.second.used + kept_frames < frame_; });
    }
}

ShapedLine QtTextSystem::shape(std::string_view text, const Font& font, float size) {
    QFont q = qt_font(font, size);
    QString utf16 = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    QTextLayout layout(utf16, q);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    // So wide that the text does not wrap, since only the first line is ever read.
    line.setLineWidth(1e6);
    layout.endLayout();

    QFontMetricsF metrics(q);
    ShapedLine shaped;
    shaped.width = static_cast<float>(line.naturalTextWidth());
    shaped.ascent = static_cast<float>(metrics.ascent());
    shaped.descent = static_cast<float>(metrics.descent());
    int at16 = 0;
    // Walks UTF-8 offsets and Qt's UTF-16 positions side by side. In "a", an emoji of four bytes
    // and "b", the bytes 0, 1 and 5 pair with positions 0, 1 and 3.
    for (std::size_t at = 0; at < text.size(); at = next_char(text, at)) {
        shaped.boundaries.push_back({at, static_cast<float>(line.cursorToX(at16))});
        at16 += static_cast<unsigned char>(text[at]) >= 0xF0 ? 2 : 1;  // outside the BMP: a pair
    }
    // The end is a boundary too, so empty text still has one.
    shaped.boundaries.push_back({text.size(), shaped.width});
    // Painting draws these same glyphs.
    Entry& entry = runs_[Key{std::string(text), font, size}];
    entry.shaped = ShapedRuns{line.glyphRuns(), static_cast<float>(line.ascent())};
    entry.used = frame_;
    return shaped;
}

}  // namespace fw::qt
