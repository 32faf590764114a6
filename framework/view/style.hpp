#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/core/platform_window.hpp"  // Cursor
#include "framework/view/color.hpp"
#include "framework/view/geometry.hpp"

namespace fw {

// A length in layout: pixels, a fraction of the parent's content box
// (relative(1) = 100 %), rems, or auto.
class Length {
public:
    enum class Unit : std::uint8_t { Auto, Px, Fraction, Rems };

    constexpr Length() = default;
    static constexpr Length auto_() { return {}; }
    static constexpr Length px(float v) { return {Unit::Px, v}; }
    static constexpr Length fraction(float v) { return {Unit::Fraction, v}; }
    static constexpr Length rems(float v) { return {Unit::Rems, v}; }

    constexpr Unit unit() const { return unit_; }
    constexpr float value() const { return value_; }
    constexpr bool is_auto() const { return unit_ == Unit::Auto; }

    // Pixels, given the parent's content size on this axis (none while it is
    // not known) and the rem size; none for auto, and for a fraction of an
    // unknown size.
    std::optional<float> resolve(std::optional<float> parent, float rem) const {
        // Nearly every length a frame resolves is in pixels: tested first,
        // it costs a compare instead of a jump through the switch's table.
        if (unit_ == Unit::Px) [[likely]] {
            return value_;
        }
        switch (unit_) {
            case Unit::Px:
                return value_;
            case Unit::Rems:
                return value_ * rem;
            case Unit::Fraction:
                return parent ? std::optional(value_ * *parent) : std::nullopt;
            case Unit::Auto:
                break;
        }
        return std::nullopt;
    }

    friend constexpr bool operator==(const Length&, const Length&) = default;

private:
    constexpr Length(Unit unit, float value) : unit_(unit), value_(value) {}

    Unit unit_ = Unit::Auto;
    float value_ = 0;
};

constexpr Length px(float v) {
    return Length::px(v);
}
constexpr Length rems(float v) {
    return Length::rems(v);
}
// A fraction of the parent's content box: relative(0.5) is 50 %.
constexpr Length relative(float fraction) {
    return Length::fraction(fraction);
}
constexpr Length percent(float p) {
    return Length::fraction(p / 100);
}
constexpr Length auto_length() {
    return Length::auto_();
}

enum class Display : std::uint8_t { Block, Flex, Grid, None };
enum class FlexDirection : std::uint8_t { Row, Column, RowReverse, ColumnReverse };
enum class FlexWrap : std::uint8_t { NoWrap, Wrap };
enum class Align : std::uint8_t { Auto, Start, Center, End, Stretch, Baseline };
enum class Justify : std::uint8_t { Start, Center, End, SpaceBetween, SpaceAround };
enum class AlignContent : std::uint8_t { Stretch, Start, Center, End, SpaceBetween };
// Fixed boxes are out of the flow and placed as absolute ones are, but sized
// against the window instead of their parent: boxes that put themselves in
// window coordinates (anchored popups) should not take the width of the
// narrow element that opened them.
enum class Position : std::uint8_t { Relative, Absolute, Fixed };
constexpr bool out_of_flow(Position p) {
    return p != Position::Relative;
}
enum class Overflow : std::uint8_t { Visible, Hidden, Scroll };
enum class Visibility : std::uint8_t { Visible, Hidden };
enum class BorderStyle : std::uint8_t { Solid, Dashed };
enum class TextAlign : std::uint8_t { Left, Center, Right };
enum class WhiteSpace : std::uint8_t { Normal, NoWrap };
enum class TextOverflow : std::uint8_t { Clip, Ellipsis };

// Painted outside the border box; in a list, the first is on top.
struct BoxShadow {
    Hsla color;
    Point offset;
    float blur = 0;  // at most 60
    float spread = 0;
    friend bool operator==(const BoxShadow&, const BoxShadow&) = default;
};

// A font family name, interned: copying and comparing one costs a pointer.
// Names are kept for the life of the program.
class FontFamily {
public:
    FontFamily() : name_(inter()) {}
    FontFamily(std::string_view name);                                           // NOLINT: "Inter"
    FontFamily(const char* name) : FontFamily(std::string_view(name)) {}         // NOLINT
    FontFamily(const std::string& name) : FontFamily(std::string_view(name)) {}  // NOLINT

    const std::string& name() const { return *name_; }
    operator const std::string&() const { return *name_; }  // NOLINT: reads as its name

    friend bool operator==(const FontFamily& a, const FontFamily& b) { return a.name_ == b.name_; }
    friend bool operator==(const FontFamily& a, std::string_view b) { return *a.name_ == b; }
    friend bool operator==(const FontFamily& a, const char* b) { return *a.name_ == b; }
    friend std::ostream& operator<<(std::ostream& out, const FontFamily& family);
    std::size_t hash() const { return std::hash<const void*>{}(name_); }

private:
    static const std::string* inter();
    const std::string* name_;
};

// Line height: pixels, or a multiple of the font size.
struct LineHeight {
    float value = 1.25f;
    bool relative = true;
    float pixels(float font_size) const { return relative ? value * font_size : value; }
    friend bool operator==(const LineHeight&, const LineHeight&) = default;
};

// Text style as elements inherit it: every element may set any part, and its
// descendants take the parts it sets.
struct TextStyle {
    FontFamily family;  // Inter
    float size = 14;    // px
    LineHeight line_height;
    std::uint16_t weight = 400;  // 100 to 900
    Hsla color = black();
    WhiteSpace white_space = WhiteSpace::Normal;
    TextOverflow overflow = TextOverflow::Clip;
    TextAlign align = TextAlign::Left;

    float line_height_px() const { return line_height.pixels(size); }
    friend bool operator==(const TextStyle&, const TextStyle&) = default;
};

// The parts of a text style that one element sets.
struct TextStyleRefinement {
    std::optional<FontFamily> family;
    std::optional<Length> size;  // px or rems
    std::optional<LineHeight> line_height;
    std::optional<std::uint16_t> weight;
    std::optional<Hsla> color;
    std::optional<WhiteSpace> white_space;
    std::optional<TextOverflow> overflow;
    std::optional<TextAlign> align;

    bool empty() const {
        return !family && !size && !line_height && !weight && !color && !white_space && !overflow &&
               !align;
    }
    void apply_to(TextStyle& style, float rem) const;
};

// The memory of one type's freed parts, kept by each thread for the next
// part it makes: a frame makes thousands of parts and frees the last
// frame's, and a pop costs less than the allocator's own lists. At most
// MOST_KEPT blocks are kept; the rest go back to the allocator.
template <class T>
class PartBlocks {
public:
    static void* take() {
        if (!gone_) {
            std::vector<void*>& kept = kept_blocks().blocks;
            if (!kept.empty()) {
                void* block = kept.back();
                kept.pop_back();
                return block;
            }
        }
        return ::operator new(sizeof(T));
    }
    static void give(void* block) noexcept {
        if (!gone_) {
            // Its room was reserved: a push never allocates.
            if (std::vector<void*>& kept = kept_blocks().blocks; kept.size() < MOST_KEPT) {
                kept.push_back(block);
                return;
            }
        }
        ::operator delete(block);
    }

private:
    static constexpr std::size_t MOST_KEPT = 4096;
    struct Kept {
        std::vector<void*> blocks;
        Kept() { blocks.reserve(MOST_KEPT); }
        ~Kept() {
            // Parts that outlive the thread's locals (statics destroyed at
            // exit) go straight back to the allocator.
            gone_ = true;
            for (void* block : blocks) {
                ::operator delete(block);
            }
        }
        Kept(const Kept&) = delete;
        Kept& operator=(const Kept&) = delete;
    };
    static Kept& kept_blocks() {
        thread_local Kept kept;
        return kept;
    }
    static inline thread_local bool gone_ = false;
};

// A part of a style that most elements leave at its defaults, kept out of
// line so that a style stays small: reading an unset part gives the
// defaults without allocating, the first write allocates it. Copies are
// deep.
template <class T>
class OutOfLine {
public:
    OutOfLine() = default;
    OutOfLine(const OutOfLine& other) : part_(other.part_ ? make(*other.part_) : nullptr) {}
    OutOfLine(OutOfLine&& other) noexcept : part_(std::exchange(other.part_, nullptr)) {}
    OutOfLine& operator=(const OutOfLine& other) {
        if (this != &other) {
            OutOfLine copy(other);
            std::swap(part_, copy.part_);
        }
        return *this;
    }
    OutOfLine& operator=(OutOfLine&& other) noexcept {
        std::swap(part_, other.part_);
        return *this;
    }
    ~OutOfLine() { free(part_); }

    bool is_set() const { return part_ != nullptr; }
    const T& get() const { return part_ ? *part_ : defaults(); }
    const T* operator->() const { return &get(); }
    const T& operator*() const { return get(); }
    T& mut() {
        if (!part_) {
            part_ = make();
        }
        return *part_;
    }

private:
    template <class... Args>
    static T* make(Args&&... args) {
        void* block = PartBlocks<T>::take();
        try {
            return new (block) T(std::forward<Args>(args)...);
        } catch (...) {
            PartBlocks<T>::give(block);
            throw;
        }
    }
    static void free(T* part) noexcept {
        if (part != nullptr) {
            part->~T();
            PartBlocks<T>::give(part);
        }
    }
    static const T& defaults() {
        static const T NONE{};
        return NONE;
    }
    T* part_ = nullptr;
};

// Layout properties most elements leave alone.
struct RareLayout {
    Length min_width;
    Length min_height;
    Length max_width;
    Length max_height;
    std::optional<float> aspect_ratio;                 // width / height
    Edges<Length> margin = Edges<Length>::all(px(0));  // auto margins take free space
    Edges<Length> inset;                               // auto: not set
    std::uint16_t grid_columns = 0;  // with Display::Grid: that many equal columns
};

// Looks most elements leave alone.
// Content laid out already moved by a scroll of its own (`offset`), marked
// as the scroll layer `id` so that a back end can move its pixels.
struct ScrollLayerMark {
    std::uint64_t id = 0;
    Point offset;
};

struct RareLooks {
    std::vector<BoxShadow> shadows;
    std::optional<Cursor> cursor;
    std::optional<ScrollLayerMark> scroll_layer;  // with overflow hidden
};

// Everything an element's own style can say about layout and looks. What
// nearly every element sets is kept inline, in as few bytes as it takes;
// the rest is out of line.
struct Style {
    // out of line, first: what a div checks in every phase
    OutOfLine<TextStyleRefinement> text;  // inherited by what is inside
    OutOfLine<RareLayout> rare_layout;
    OutOfLine<RareLooks> rare_looks;

    // layout
    Display display = Display::Block;
    FlexDirection direction = FlexDirection::Row;
    FlexWrap wrap = FlexWrap::NoWrap;
    Align align_items = Align::Stretch;
    Align align_self = Align::Auto;
    AlignContent align_content = AlignContent::Stretch;
    Justify justify = Justify::Start;
    Position position = Position::Relative;
    Overflow overflow_x = Overflow::Visible;
    Overflow overflow_y = Overflow::Visible;
    Visibility visibility = Visibility::Visible;
    BorderStyle border_style = BorderStyle::Solid;
    float grow = 0;
    float shrink = 1;
    Length basis;
    Length column_gap = px(0);
    Length row_gap = px(0);
    Length width;
    Length height;
    Edges<Length> padding = Edges<Length>::all(px(0));
    Edges<float> border_widths;

    // looks
    std::optional<Hsla> background;
    Hsla border_color = transparent_black();
    Corners corner_radii;
    float opacity = 1;

    bool clips() const {
        return overflow_x != Overflow::Visible || overflow_y != Overflow::Visible;
    }
};

}  // namespace fw
