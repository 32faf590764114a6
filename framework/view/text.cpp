/*
 * Turns one string into a layout leaf and then into glyph runs, through request_layout, prepaint
 * and paint in that order. request_layout shapes the whole string and copies the numbers that
 * measuring needs; the layout calls back into measure, which may wrap the text and leaves those
 * lines for prepaint. Prepaint settles the lines against the real bounds, cuts the ones that are
 * too wide if the style asks for it, and records them; paint places them.
 */
#include "framework/view/text.hpp"

#include <algorithm>
#include <cmath>

#include "framework/view/element_parts.hpp"

namespace fw {
namespace {

const Style LEAF_STYLE{};

}  // namespace

AnyElement into_any_element(std::string content) {
    return make_element<Text>(std::move(content));  // built where it lives: no move of a Text
}

AnyElement into_any_element(const char* content) {
    return into_any_element(std::string(content));
}

LayoutId Text::request_layout(Window& window, App&) {
    style_ = text_style(window);
    TextSystem& texts = text_system(window);
    const ShapedLine& shaped = texts.shape_line(text_, {style_.family, style_.weight}, style_.size);
    // Kept here: measuring and painting read the element, not the cache.
    width_ = shaped.width;
    ascent_ = shaped.ascent;
    descent_ = shaped.descent;
    breaks_ = text_.find('\n') != std::string::npos;
    if (style_.white_space == WhiteSpace::NoWrap && style_.overflow == TextOverflow::Ellipsis) {
        ellipsis_width_ = texts.ellipsis_width(style_);
    }
    // The callback holds this and the text system by reference, so the element must stay at its
    // address until the layout has been computed.
    layout_ = frame_of(window).layout().add_leaf(
        LEAF_STYLE,
        [this, &texts](std::optional<float> known_width, std::optional<float>, AvailableSpace width,
                       AvailableSpace) { return measure(texts, known_width, width); },
        MeasureReads::WidthOnly);
    return layout_;
}

// No width means no limit. A nowrap text counts as one line however wide it is, since it is cut
// later and not wrapped; a newline rules one line out in every case.
bool Text::one_line_at(std::optional<float> width) const {
    const bool nowrap = style_.white_space == WhiteSpace::NoWrap;
    return !breaks_ && (nowrap || !width || width_ <= *width);
}

std::vector<TextLine> Text::lines_at(TextSystem& texts, std::optional<float> width) const {
    if (one_line_at(width)) {
        return {TextLine{0, text_.size(), width_, {}}};
    }
    const bool nowrap = style_.white_space == WhiteSpace::NoWrap;
    return texts.wrap(text_, style_, nowrap ? std::nullopt : width);
}

Measured Text::measure(TextSystem& texts, std::optional<float> known_width, AvailableSpace width) {
    const float line_height = style_.line_height_px();
    // Centres ascent plus descent in the line: height 20, ascent 12 and descent 4 leave 4 spare,
    // so the baseline is 2 + 12 = 14 below the top. Paint repeats this sum and must stay in step.
    const float baseline = (line_height - ascent_ - descent_) / 2 + ascent_;
    // A known width wins over the available one. Min-content becomes a limit of 0, which puts each
    // word on its own line so that the widest word decides; otherwise the limit stays empty and
    // the text takes its full width.
    std::optional<float> limit = known_width;
    if (!limit && width.kind == AvailableSpace::Kind::Definite) {
        limit = width.value;
    } else if (!limit && width.kind == AvailableSpace::Kind::MinContent) {
        limit = 0.0f;
    }
    const bool nowrap = style_.white_space == WhiteSpace::NoWrap;
    float widest = 0;
    std::size_t count = 1;
    if (one_line_at(limit)) {
        widest = width_;  // no lines to build
    } else {
        measured_lines_ = lines_at(texts, limit);
        measured_limit_ = limit;
        for (const TextLine& line : measured_lines_) {
            widest = std::max(widest, line.width);
        }
        count = measured_lines_.size();
    }
    // A full width of 200 with room for 120 gives 120; with room for 0 and an ellipsis of 10 it
    // gives 10.
    if (nowrap && style_.overflow == TextOverflow::Ellipsis && limit) {
        // A cut line is as narrow as the room, down to the ellipsis alone.
        widest = std::min(widest, std::max(*limit, ellipsis_width_));
    }
    float height = line_height * static_cast<float>(count);
    return {{known_width.value_or(widest), height}, baseline};
}

void Text::prepaint(Window& window, App&) {
    bounds_ = frame_of(window).layout_bounds(layout_);
    TextSystem& texts = text_system(window);
    // The slack absorbs float rounding: a box sized to exactly the text's width must not push its
    // last word to a second line.
    const float width = bounds_.width() + 0.01f;
    if (one_line_at(width)) {
        set_whole_line();
    } else if (measured_limit_ && std::abs(*measured_limit_ - bounds_.width()) < 0.01f) {
        take_lines(std::move(measured_lines_));  // wrapped at this width in layout
    } else {
        // A box that shrank to its widest line also ends here: a limit of 300 with a widest line
        // of 280 does not match, and wrapping runs again at 280.01.
        take_lines(lines_at(texts, width));
    }
    // The lines may have been moved out. A view drawn from its cache prepaints again with no
    // measure before it, and must not take the emptied list.
    measured_limit_.reset();
    if (style_.overflow == TextOverflow::Ellipsis) {
        for (TextLine& line : lines()) {
            if (line.width > bounds_.width() + 0.01f) {
                std::string_view shown(text_.data() + line.start, line.end - line.start);
                line.truncated = texts.truncate(shown, style_, bounds_.width());
                // Alignment in paint uses the width of what is shown, so it is taken again for the
                // cut text.
                line.width = texts.line_width(line.truncated, style_);
            }
        }
    }
    ElementRecord record;
    record.kind = ElementKind::Text;
    record.bounds = bounds_;
    record.text_style = &style_;
    record.text = &text_;
    record.lines = lines();
    record_ = frame_of(window).begin_record(record);
    frame_of(window).end_record();
}

// Most texts are one line every frame: the line is rewritten in place.
void Text::set_whole_line() {
    one_line_ = true;
    lines_.clear();
    TextLine& line = whole_line_;
    line.start = 0;
    line.end = text_.size();
    line.width = width_;
    // A cut from an earlier prepaint would otherwise still be painted.
    line.truncated.clear();
}

void Text::take_lines(std::vector<TextLine> lines) {
    one_line_ = false;
    lines_.assign(std::make_move_iterator(lines.begin()), std::make_move_iterator(lines.end()));
}

void Text::paint(Window& window, App&) {
    frame_of(window).mark_painted(record_);
    // As inherited now: a state layer above may change the colour.
    const Hsla color = text_style(window).color;
    const float line_height = style_.line_height_px();
    const float baseline = (line_height - ascent_ - descent_) / 2 + ascent_;
    const std::span<const TextLine> shown_lines = lines();
    for (std::size_t i = 0; i < shown_lines.size(); ++i) {
        const TextLine& line = shown_lines[i];
        std::string shown =
            line.is_truncated() ? line.truncated : text_.substr(line.start, line.end - line.start);
        float x = bounds_.left();
        if (style_.align == TextAlign::Center) {
            x += (bounds_.width() - line.width) / 2;
        } else if (style_.align == TextAlign::Right) {
            x += bounds_.width() - line.width;
        }
        float y = bounds_.top() + line_height * static_cast<float>(i) + baseline;
        canvas_of(window).glyphs({{x, y},
                                  std::move(shown),
                                  {style_.family, style_.weight},
                                  style_.size,
                                  color,
                                  line.width});
    }
}

}  // namespace fw
