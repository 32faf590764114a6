#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/view/style.hpp"

namespace fw {

struct Font {
    FontFamily family;
    std::uint16_t weight = 400;
    friend bool operator==(const Font&, const Font&) = default;
};

// One line of text as the back end shapes it.
struct ShapedLine {
    float width = 0;
    float ascent = 0;
    float descent = 0;
    // The x offset of every character boundary, by UTF-8 byte index: the
    // first is (0, 0), the last (text size, width).
    struct Boundary {
        std::size_t byte;
        float x;
    };
    std::vector<Boundary> boundaries;

    // The x offset at a byte index that is a boundary (or the width past it).
    float x_at(std::size_t byte) const;
};

// A line of a laid-out paragraph: bytes [start, end) of the text, or, when
// cut short, the shown text with its ellipsis.
struct TextLine {
    std::size_t start = 0;
    std::size_t end = 0;
    float width = 0;
    std::string truncated;  // empty unless the line was cut with "…"
    bool is_truncated() const { return !truncated.empty(); }
};

// Font resolution and shaping come from the back end; wrapping, cutting
// with an ellipsis and the cache are the same for all back ends.
class TextSystem {
public:
    TextSystem() = default;
    TextSystem(TextSystem&&) = default;
    TextSystem& operator=(TextSystem&&) = default;
    virtual ~TextSystem() = default;

    // Cached by (text, family, size, weight); the reference holds until
    // trim_cache.
    const ShapedLine& shape_line(std::string_view text, const Font& font, float size);
    // After each frame: drops the lines that neither this frame nor the one
    // before (of any window) shaped or measured.
    void trim_cache();
    std::size_t cache_size() const { return cached_; }
    float line_width(std::string_view text, const TextStyle& style);
    // The width of the ellipsis: every cut line asks for it, in a few styles.
    float ellipsis_width(const TextStyle& style);

    // Breaks at U+0020 and "\n"; a line wider than `width` that has no space
    // stays whole. Without a width, only "\n" breaks.
    std::vector<TextLine> wrap(std::string_view text, const TextStyle& style,
                               std::optional<float> width);
    // The text cut at the end so that, with "…", it fits `width`; the text
    // itself when it fits. At least the ellipsis is kept.
    std::string truncate(std::string_view text, const TextStyle& style, float width);
    // The widest word: the narrowest a wrapping paragraph can be.
    float min_content_width(std::string_view text, const TextStyle& style);

    static constexpr std::string_view ELLIPSIS = "\u2026";

protected:
    virtual ShapedLine shape(std::string_view text, const Font& font, float size) = 0;

private:
    // The cache: open addressing over slots that own their lines (a line's
    // address holds until it is dropped), at most half full. A lookup reads
    // the slots, then one entry; a trim reads only the slots.
    // The text's bytes follow the entry in its allocation: a lookup that
    // compares it reads no other block.
    struct Entry {
        Font font;
        float size;
        ShapedLine line;
        std::size_t length;
        std::string_view text() const { return {reinterpret_cast<const char*>(this + 1), length}; }
    };
    struct EntryDeleter {
        void operator()(Entry* entry) const;
    };
    using EntryPtr = std::unique_ptr<Entry, EntryDeleter>;
    static EntryPtr make_entry(std::string_view text, const Font& font, float size,
                               ShapedLine line);
    struct Slot {
        std::size_t hash = 0;
        std::uint64_t used = 0;  // the trim period it was last asked for in
        EntryPtr entry;
    };
    static std::size_t key_hash(std::string_view text, const Font& font, float size);
    // Where the key is, or the empty slot where it would go.
    Slot& find_slot(std::vector<Slot>& slots, std::size_t hash, std::string_view text,
                    const Font& font, float size);
    void rehash(std::size_t slot_count);

    void wrap_paragraph(std::string_view text, std::size_t offset, const TextStyle& style,
                        float width, std::vector<TextLine>& lines);

    struct EllipsisWidth {
        Font font;
        float size;
        float width;
    };
    std::vector<EllipsisWidth> ellipsis_widths_;

    std::vector<Slot> slots_ = std::vector<Slot>(1024);
    std::vector<Slot> spare_slots_;  // the next trim's, kept for its capacity
    std::size_t cached_ = 0;
    std::uint64_t period_ = 0;
};

// Byte index of the next UTF-8 character after `at`.
std::size_t next_char(std::string_view text, std::size_t at);

}  // namespace fw
