#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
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
    virtual ~TextSystem() = default;

    // Cached by (text, family, size, weight); the reference holds until
    // trim_cache.
    const ShapedLine& shape_line(std::string_view text, const Font& font, float size);
    // After each frame: drops the lines that neither this frame nor the one
    // before (of any window) shaped or measured.
    void trim_cache();
    std::size_t cache_size() const { return cache_.size(); }
    float line_width(std::string_view text, const TextStyle& style);

    // Breaks at U+0020 and "\n"; a line wider than `width` that has no space
    // stays whole. Without a width, only "\n" breaks.
    std::vector<TextLine> wrap(std::string_view text, const TextStyle& style,
                               std::optional<float> width);
    // The text cut at the end so that, with "…", it fits `width`; the text
    // itself when it fits. At least the ellipsis is kept.
    std::string truncate(std::string_view text, const TextStyle& style, float width);
    // The widest word: the narrowest a wrapping paragraph can be.
    float min_content_width(std::string_view text, const TextStyle& style);

    static constexpr std::string_view ellipsis = "\u2026";

protected:
    virtual ShapedLine shape(std::string_view text, const Font& font, float size) = 0;

private:
    struct Key {
        std::string text;
        Font font;
        float size;
    };
    // Looked up without copying the text.
    struct KeyView {
        std::string_view text;
        const Font& font;
        float size;
    };
    struct KeyHash {
        using is_transparent = void;
        std::size_t operator()(const KeyView& key) const;
        std::size_t operator()(const Key& key) const {
            return (*this)(KeyView{key.text, key.font, key.size});
        }
    };
    struct KeyEqual {
        using is_transparent = void;
        static KeyView view(const Key& key) { return {key.text, key.font, key.size}; }
        static KeyView view(const KeyView& key) { return key; }
        template <class A, class B>
        bool operator()(const A& a, const B& b) const {
            KeyView x = view(a);
            KeyView y = view(b);
            return x.size == y.size && x.text == y.text && x.font == y.font;
        }
    };

    void wrap_paragraph(std::string_view text, std::size_t offset, const TextStyle& style,
                        float width, std::vector<TextLine>& lines);

    struct Cached {
        ShapedLine line;
        std::uint64_t used;  // the trim period it was last asked for in
    };
    std::unordered_map<Key, Cached, KeyHash, KeyEqual> cache_;
    std::uint64_t period_ = 0;
};

// Byte index of the next UTF-8 character after `at`.
std::size_t next_char(std::string_view text, std::size_t at);

}  // namespace fw
