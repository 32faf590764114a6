/*
 * Measures text without fonts by advancing half the font size per character, recording each start
 * offset with its x.
 */
#include "framework/testing/fixed_text_system.hpp"

namespace fw::testing {

ShapedLine FixedTextSystem::shape(std::string_view text, const Font&, float size) {
    ShapedLine line;
    line.ascent = 0.8f * size;
    line.descent = 0.2f * size;
    float x = 0;
    for (std::size_t at = 0; at < text.size(); at = next_char(text, at)) {
        line.boundaries.push_back({at, x});
        x += 0.5f * size;
    }
    // Closing boundary at the text's end; empty text gets only this one.
    line.boundaries.push_back({text.size(), x});
    line.width = x;
    return line;
}

}  // namespace fw::testing
