/*
 * Gives an element class a chain of setters that write into its Style, using the curiously
 * recurring template pattern: D derives from Styled<D>. A setter either passes a small lambda to
 * the private set(), or hands on to another setter or helper that does. set() runs the lambda at
 * once on D's style_mut() and returns the same object as an rvalue, ready for the next call.
 * Nothing is laid out or painted here; the element reads the finished style later. Calls take
 * effect in chain order, so where two write the same field the later one wins.
 */
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "framework/view/style.hpp"

namespace fw {

// Builder-style setters of an element's style, rvalue-qualified so that
// chains read `div().flex().gap(6).child(…)`. D exposes `Style& style_mut()`.
template <class D>
class Styled {
public:
    // ---- display and flex
    D&& block() && {
        // block, flex, grid, hidden and the direction setters share the one display field, so the
        // last of them decides: hidden().flex() is a flex container again.
        return set([](Style& s) { s.display = Display::Block; });
    }
    D&& flex() && {
        return set([](Style& s) { s.display = Display::Flex; });
    }
    // These four go through direction(), which also turns on flex display, so flex_col() alone
    // does what flex().flex_col() does.
    D&& flex_row() && { return direction(FlexDirection::Row); }
    D&& flex_col() && { return direction(FlexDirection::Column); }
    D&& flex_row_reverse() && { return direction(FlexDirection::RowReverse); }
    D&& flex_col_reverse() && { return direction(FlexDirection::ColumnReverse); }
    D&& flex_wrap() && {
        // Sets the wrap mode only and leaves display as it was, which is why chains pair it with
        // flex().
        return set([](Style& s) { s.wrap = FlexWrap::Wrap; });
    }
    // N equal columns, row by row.
    D&& grid(std::uint16_t columns) && {
        return set([=](Style& s) {
            s.display = Display::Grid;
            // The column count is kept apart from display: grid(3).flex() still holds 3 here,
            // though display is now Flex.
            s.rare_layout.mut().grid_columns = columns;
        });
    }
    // Takes no space and paints nothing.
    D&& hidden() && {
        return set([](Style& s) { s.display = Display::None; });
    }
    // Keeps its space, paints nothing, gets no hitbox.
    D&& invisible() && {
        // Visibility is a separate field from display, so flex().invisible() stays a flex
        // container, whereas flex().hidden() overwrites that.
        return set([](Style& s) { s.visibility = Visibility::Hidden; });
    }

    D&& flex_grow(float f = 1) && {
        // A factor is a share relative to the siblings, as in CSS flexbox: with 90 px free, items
        // with factors 1 and 2 get 30 and 60.
        return set([=](Style& s) { s.grow = f; });
    }
    D&& flex_shrink(float f = 1) && {
        return set([=](Style& s) { s.shrink = f; });
    }
    // StyledText puts this on each word, so that a word keeps its width in the wrapping row
    // instead of being squeezed.
    D&& flex_shrink_0() && {
        return set([](Style& s) { s.shrink = 0; });
    }
    D&& flex_basis(Length l) && {
        return set([=](Style& s) { s.basis = l; });
    }
    // Inside the method *this is an lvalue, even though the call was made on an rvalue, so
    // std::move is needed to reach the &&-qualified Length overload. The other float overloads
    // that hand on to a Length one follow the same pattern.
    D&& flex_basis(float v) && { return std::move(*this).flex_basis(Length::px(v)); }
    // Grows and shrinks from nothing: shares the free space evenly.
    D&& flex_1() && {
        return set([](Style& s) {
            s.grow = 1;
            s.shrink = 1;
            // With a zero basis the content size no longer counts as a starting width: in a 300 px
            // row without gaps, three such items start at 0 and grow to 100 each.
            s.basis = Length::px(0);
        });
    }
    D&& flex_none() && {
        // The basis is left alone, so flex_1().flex_none() keeps the 0 px basis that flex_1 wrote.
        return set([](Style& s) {
            s.grow = 0;
            s.shrink = 0;
        });
    }

    // The items_ setters write align_items, which places the children of this element; the self_
    // setters write align_self, which places this element in its parent. They are separate fields,
    // so one element can carry both.
    D&& items_start() && { return align_items(Align::Start); }
    D&& items_center() && { return align_items(Align::Center); }
    D&& items_end() && { return align_items(Align::End); }
    D&& items_stretch() && { return align_items(Align::Stretch); }
    D&& items_baseline() && { return align_items(Align::Baseline); }
    D&& self_start() && { return align_self(Align::Start); }
    D&& self_center() && { return align_self(Align::Center); }
    D&& self_end() && { return align_self(Align::End); }
    D&& self_stretch() && { return align_self(Align::Stretch); }
    D&& self_baseline() && { return align_self(Align::Baseline); }
    // Distribution along the main axis, which follows the direction: horizontal for flex_row,
    // vertical for flex_col.
    D&& justify_start() && { return justify(Justify::Start); }
    D&& justify_center() && { return justify(Justify::Center); }
    D&& justify_end() && { return justify(Justify::End); }
    D&& justify_between() && { return justify(Justify::SpaceBetween); }
    D&& justify_around() && { return justify(Justify::SpaceAround); }
    // The content_ setters place the wrapped lines as a group, so they matter together with
    // flex_wrap(); items_ places the items inside a line.
    D&& content_start() && {
        return set([](Style& s) { s.align_content = AlignContent::Start; });
    }
    D&& content_center() && {
        return set([](Style& s) { s.align_content = AlignContent::Center; });
    }
    D&& content_end() && {
        return set([](Style& s) { s.align_content = AlignContent::End; });
    }
    D&& content_between() && {
        return set([](Style& s) { s.align_content = AlignContent::SpaceBetween; });
    }

    D&& gap(float v) && { return std::move(*this).gap(Length::px(v)); }
    D&& gap(Length l) && {
        // Overwrites both gaps, so a single-axis call has to come after it: gap(8).gap_y(2) gives
        // 8 between columns and 2 between rows, the reverse order gives 8 for both.
        return set([=](Style& s) {
            s.column_gap = l;
            s.row_gap = l;
        });
    }
    D&& gap_x(float v) && {
        return set([=](Style& s) { s.column_gap = Length::px(v); });
    }
    D&& gap_y(float v) && {
        return set([=](Style& s) { s.row_gap = Length::px(v); });
    }

    // ---- sizes
    D&& w(float v) && { return std::move(*this).w(Length::px(v)); }
    D&& w(Length l) && {
        return set([=](Style& s) { s.width = l; });
    }
    D&& h(float v) && { return std::move(*this).h(Length::px(v)); }
    D&& h(Length l) && {
        return set([=](Style& s) { s.height = l; });
    }
    D&& size(float v) && { return std::move(*this).size(Length::px(v)); }
    D&& size(Length l) && {
        // Writes both dimensions, so size(24).h(16) ends as 24 by 16.
        return set([=](Style& s) {
            s.width = l;
            s.height = l;
        });
    }
    // A fraction of the available size, not a pixel count: w(1) would be one pixel wide.
    D&& w_full() && { return std::move(*this).w(Length::fraction(1)); }
    D&& h_full() && { return std::move(*this).h(Length::fraction(1)); }
    D&& size_full() && { return std::move(*this).size(Length::fraction(1)); }
    D&& min_w(float v) && { return std::move(*this).min_w(Length::px(v)); }
    D&& min_w(Length l) && {
        // Limits are stored beside width and height and do not clamp them here: w(200).max_w(100)
        // keeps both values for layout to reconcile.
        return set([=](Style& s) { s.rare_layout.mut().min_width = l; });
    }
    D&& min_h(float v) && { return std::move(*this).min_h(Length::px(v)); }
    D&& min_h(Length l) && {
        return set([=](Style& s) { s.rare_layout.mut().min_height = l; });
    }
    D&& max_w(float v) && { return std::move(*this).max_w(Length::px(v)); }
    D&& max_w(Length l) && {
        return set([=](Style& s) { s.rare_layout.mut().max_width = l; });
    }
    D&& max_h(float v) && { return std::move(*this).max_h(Length::px(v)); }
    D&& max_h(Length l) && {
        return set([=](Style& s) { s.rare_layout.mut().max_height = l; });
    }
    // Width over height.
    D&& aspect_ratio(float ratio) && {
        return set([=](Style& s) { s.rare_layout.mut().aspect_ratio = ratio; });
    }
    D&& aspect_square() && { return std::move(*this).aspect_ratio(1); }

    // ---- padding and margin
    D&& p(float v) && { return pad(v, v, v, v); }
    // The arguments of pad() run top, right, bottom, left, and {} leaves a side as it was. So
    // p(8).px(2) gives 8, 2, 8, 2, while px(2).p(8) gives 8 all round. This px is a padding
    // setter; Length::px makes a length.
    D&& px(float v) && { return pad({}, v, {}, v); }
    D&& py(float v) && { return pad(v, {}, v, {}); }
    D&& pt(float v) && { return pad(v, {}, {}, {}); }
    D&& pr(float v) && { return pad({}, v, {}, {}); }
    D&& pb(float v) && { return pad({}, {}, v, {}); }
    D&& pl(float v) && { return pad({}, {}, {}, v); }
    // Takes any Length for all four sides at once; the per-side padding setters take pixels.
    D&& p(Length l) && {
        return set([=](Style& s) { s.padding = Edges<Length>::all(l); });
    }
    D&& m(float v) && { return std::move(*this).m(Length::px(v)); }
    D&& m(Length l) && {
        // Replaces the whole margin, so ml(4).m(0) loses the 4. Per-side setters belong after it.
        return set([=](Style& s) { s.rare_layout.mut().margin = Edges<Length>::all(l); });
    }
    D&& mx(float v) && { return std::move(*this).mx(Length::px(v)); }
    D&& mx(Length l) && {
        // Top and bottom keep their values: m(8).mx(0) gives 8, 0, 8, 0 in the order top, right,
        // bottom, left.
        return set([=](Style& s) {
            s.rare_layout.mut().margin.left = l;
            s.rare_layout.mut().margin.right = l;
        });
    }
    D&& my(float v) && { return std::move(*this).my(Length::px(v)); }
    D&& my(Length l) && {
        return set([=](Style& s) {
            s.rare_layout.mut().margin.top = l;
            s.rare_layout.mut().margin.bottom = l;
        });
    }
    D&& mt(float v) && { return std::move(*this).mt(Length::px(v)); }
    D&& mt(Length l) && {
        return set([=](Style& s) { s.rare_layout.mut().margin.top = l; });
    }
    D&& mr(float v) && { return std::move(*this).mr(Length::px(v)); }
    D&& mr(Length l) && {
        return set([=](Style& s) { s.rare_layout.mut().margin.right = l; });
    }
    D&& mb(float v) && { return std::move(*this).mb(Length::px(v)); }
    D&& mb(Length l) && {
        return set([=](Style& s) { s.rare_layout.mut().margin.bottom = l; });
    }
    D&& ml(float v) && { return std::move(*this).ml(Length::px(v)); }
    D&& ml(Length l) && {
        return set([=](Style& s) { s.rare_layout.mut().margin.left = l; });
    }
    // Auto on both sides shares the free width between them, as in CSS, while ml_auto() puts it
    // all on the left and so pushes the element right.
    D&& mx_auto() && { return std::move(*this).mx(Length::auto_()); }
    D&& ml_auto() && { return std::move(*this).ml(Length::auto_()); }

    // ---- position
    D&& relative() && {
        return set([](Style& s) { s.position = Position::Relative; });
    }
    D&& absolute() && {
        return set([](Style& s) { s.position = Position::Absolute; });
    }
    D&& left(float v) && { return std::move(*this).left(Length::px(v)); }
    D&& left(Length l) && {
        // The inset setters store an offset and do not touch position, so a chain that wants
        // absolute placement calls absolute() as well.
        return set([=](Style& s) { s.rare_layout.mut().inset.left = l; });
    }
    D&& right(float v) && { return std::move(*this).right(Length::px(v)); }
    D&& right(Length l) && {
        return set([=](Style& s) { s.rare_layout.mut().inset.right = l; });
    }
    D&& top(float v) && { return std::move(*this).top(Length::px(v)); }
    D&& top(Length l) && {
        return set([=](Style& s) { s.rare_layout.mut().inset.top = l; });
    }
    D&& bottom(float v) && { return std::move(*this).bottom(Length::px(v)); }
    D&& bottom(Length l) && {
        return set([=](Style& s) { s.rare_layout.mut().inset.bottom = l; });
    }
    D&& inset(float v) && {
        // Replaces all four offsets, so a single side is adjusted after it: inset(0).left(10)
        // keeps 0 on the other three.
        return set(
            [=](Style& s) { s.rare_layout.mut().inset = Edges<Length>::all(Length::px(v)); });
    }
    D&& inset_0() && { return std::move(*this).inset(0); }

    D&& overflow_hidden() && {
        return set([](Style& s) {
            // Each axis has its own field, so the single-axis setters can follow:
            // overflow_hidden().overflow_y_scroll() hides on x and scrolls on y.
            s.overflow_x = Overflow::Hidden;
            s.overflow_y = Overflow::Hidden;
        });
    }
    D&& overflow_x_hidden() && {
        return set([](Style& s) { s.overflow_x = Overflow::Hidden; });
    }
    D&& overflow_y_hidden() && {
        return set([](Style& s) { s.overflow_y = Overflow::Hidden; });
    }
    D&& overflow_scroll() && {
        return set([](Style& s) {
            s.overflow_x = Overflow::Scroll;
            s.overflow_y = Overflow::Scroll;
        });
    }
    D&& overflow_y_scroll() && {
        return set([](Style& s) { s.overflow_y = Overflow::Scroll; });
    }

    // ---- looks
    D&& bg(Hsla c) && {
        return set([=](Style& s) { s.background = c; });
    }
    D&& border(float w) && {
        // Sets widths only, as plain floats rather than Lengths; colour and dash style have their
        // own setters. It overwrites all four sides, so border(1).border_b(0) drops just the
        // bottom one.
        return set([=](Style& s) { s.border_widths = Edges<float>::all(w); });
    }
    D&& border_t(float w) && {
        return set([=](Style& s) { s.border_widths.top = w; });
    }
    D&& border_r(float w) && {
        return set([=](Style& s) { s.border_widths.right = w; });
    }
    D&& border_b(float w) && {
        return set([=](Style& s) { s.border_widths.bottom = w; });
    }
    D&& border_l(float w) && {
        return set([=](Style& s) { s.border_widths.left = w; });
    }
    D&& border_color(Hsla c) && {
        return set([=](Style& s) { s.border_color = c; });
    }
    D&& border_dashed() && {
        return set([](Style& s) { s.border_style = BorderStyle::Dashed; });
    }
    D&& rounded(float r) && {
        return set([=](Style& s) { s.corner_radii = Corners::all(r); });
    }
    // Goes through rounded(), so it replaces all four radii; a later rounded_t(0) squares the top
    // two and leaves the bottom two.
    D&& rounded_full() && { return std::move(*this).rounded(9999); }
    D&& rounded_t(float r) && {
        return set([=](Style& s) {
            s.corner_radii.top_left = r;
            s.corner_radii.top_right = r;
        });
    }
    D&& rounded_b(float r) && {
        return set([=](Style& s) {
            s.corner_radii.bottom_left = r;
            s.corner_radii.bottom_right = r;
        });
    }
    D&& rounded_corners(Corners c) && {
        return set([=](Style& s) { s.corner_radii = c; });
    }
    // The first shadow is painted on top.
    D&& shadow(std::vector<BoxShadow> shadows) && {
        // The list is moved into the style and replaces earlier shadows instead of adding to them.
        // Capturing the parameter by reference works because set() runs the lambda before this
        // method returns.
        return set([&](Style& s) { s.rare_looks.mut().shadows = std::move(shadows); });
    }
    D&& opacity(float f) && {
        return set([=](Style& s) { s.opacity = f; });
    }
    D&& cursor(Cursor c) && {
        return set([=](Style& s) { s.rare_looks.mut().cursor = c; });
    }
    D&& cursor_pointer() && { return std::move(*this).cursor(Cursor::PointingHand); }
    // What the element clips (overflow hidden) is content that a scroll of
    // the view's own moved by `offset`: the scroll layer `id`.
    D&& scroll_layer(std::uint64_t id, Point offset) && {
        // Only the mark is stored; clipping is not switched on here, so the chain also needs
        // overflow_hidden().
        return set(
            [=](Style& s) { s.rare_looks.mut().scroll_layer = ScrollLayerMark{id, offset}; });
    }

    // ---- text, inherited by what is inside
    D&& text_size(float v) && { return std::move(*this).text_size(Length::px(v)); }
    D&& text_size(Length l) && {
        // Text settings go into the style's text part, which an element lays over the inherited
        // text style with apply_to, as Svg does.
        return set([=](Style& s) { s.text.mut().size = l; });
    }
    D&& line_height(float v) && {
        // The flag tells how to read the number: line_height(20) stores {20, false}, a fixed
        // height, and line_height_relative(1.5) stores {1.5, true}, a multiple. Both write the
        // same field, so the later call wins.
        return set([=](Style& s) { s.text.mut().line_height = LineHeight{v, false}; });
    }
    D&& line_height_relative(float f) && {
        return set([=](Style& s) { s.text.mut().line_height = LineHeight{f, true}; });
    }
    D&& font_weight(std::uint16_t w) && {
        return set([=](Style& s) { s.text.mut().weight = w; });
    }
    D&& font_family(std::string family) && {
        // Moves the parameter through a reference capture, as shadow() does, which saves copying
        // the string.
        return set([&](Style& s) { s.text.mut().family = std::move(family); });
    }
    D&& text_color(Hsla c) && {
        return set([=](Style& s) { s.text.mut().color = c; });
    }
    D&& whitespace_nowrap() && {
        return set([](Style& s) { s.text.mut().white_space = WhiteSpace::NoWrap; });
    }
    D&& whitespace_normal() && {
        return set([](Style& s) { s.text.mut().white_space = WhiteSpace::Normal; });
    }
    D&& text_ellipsis() && {
        // Sets the ellipsis mode alone; truncate() adds the clipping and the no-wrap that a
        // one-line cut needs.
        return set([](Style& s) { s.text.mut().overflow = TextOverflow::Ellipsis; });
    }
    // One line, cut at the end with "…".
    D&& truncate() && {
        return set([](Style& s) {
            s.overflow_x = Overflow::Hidden;
            s.overflow_y = Overflow::Hidden;
            // A later whitespace_normal() in the chain would undo this part and keep the rest of
            // truncate().
            s.text.mut().white_space = WhiteSpace::NoWrap;
            s.text.mut().overflow = TextOverflow::Ellipsis;
        });
    }
    D&& text_left() && {
        return set([](Style& s) { s.text.mut().align = TextAlign::Left; });
    }
    D&& text_center() && {
        return set([](Style& s) { s.text.mut().align = TextAlign::Center; });
    }
    D&& text_right() && {
        return set([](Style& s) { s.text.mut().align = TextAlign::Right; });
    }

    // f(D&&) -> D, applied only when `condition` holds.
    template <class F>
    D&& when(bool condition, F&& f) && {
        // When the condition fails f is not called at all, so it may rely on the condition:
        // piece() in styled_text.cpp dereferences its optionals inside such callbacks.
        if (condition) {
            // The result is held in its own object first, because f was given self() and may have
            // moved out of it; only then is it assigned back. D must therefore be
            // move-constructible and move-assignable. Returning self() keeps the chain on the same
            // object.
            D changed = std::forward<F>(f)(std::move(self()));
            self() = std::move(changed);
        }
        return std::move(self());
    }

private:
    // The cast is valid only if D really derives from Styled<D>, as Svg does with Styled<Svg>.
    D& self() { return static_cast<D&>(*this); }
    template <class F>
    D&& set(F&& f) {
        // f runs here, before the return, and is not stored. The returned D&& refers to the
        // element itself, often a temporary, so a chain's result has to be moved into a D before
        // the full expression ends, as in Div lines = div().flex(). The helpers below are not
        // &&-qualified, so setters can call them without std::move.
        f(self().style_mut());
        return std::move(self());
    }
    D&& direction(FlexDirection d) {
        return set([=](Style& s) {
            // Setting a direction implies a flex container, so an earlier block(), grid() or
            // hidden() is overridden.
            s.display = Display::Flex;
            s.direction = d;
        });
    }
    D&& align_items(Align a) {
        return set([=](Style& s) { s.align_items = a; });
    }
    D&& align_self(Align a) {
        return set([=](Style& s) { s.align_self = a; });
    }
    D&& justify(Justify j) {
        return set([=](Style& s) { s.justify = j; });
    }
    // Empty optionals mean "leave this side", which is different from 0: pt(0) clears the top
    // padding, while px(4) does not touch it.
    D&& pad(std::optional<float> t, std::optional<float> r, std::optional<float> b,
            std::optional<float> l) {
        return set([=](Style& s) {
            if (t) {
                s.padding.top = Length::px(*t);
            }
            if (r) {
                s.padding.right = Length::px(*r);
            }
            if (b) {
                s.padding.bottom = Length::px(*b);
            }
            if (l) {
                s.padding.left = Length::px(*l);
            }
        });
    }
};

}  // namespace fw
