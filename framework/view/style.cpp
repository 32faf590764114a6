#include "framework/view/style.hpp"

namespace fw {

void TextStyleRefinement::apply_to(TextStyle& style, float rem) const {
    if (family) {
        style.family = *family;
    }
    if (size) {
        style.size = size->resolve(style.size, rem).value_or(style.size);
    }
    if (line_height) {
        style.line_height = *line_height;
    }
    if (weight) {
        style.weight = *weight;
    }
    if (color) {
        style.color = *color;
    }
    if (white_space) {
        style.white_space = *white_space;
    }
    if (overflow) {
        style.overflow = *overflow;
    }
    if (align) {
        style.align = *align;
    }
}

}  // namespace fw
