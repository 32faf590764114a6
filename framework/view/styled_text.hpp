#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "framework/view/elements.hpp"

namespace fw {

// How a run of a styled text differs from the text style around it, over
// the UTF-8 bytes [start, end) of the text.
struct TextRun {
    std::size_t start = 0;
    std::size_t end = 0;
    std::optional<std::uint16_t> weight;
    std::optional<Hsla> color;
    std::optional<Hsla> background;
};

// A text whose runs have their own weight, colour and background, wrapped
// between words (and at "\n") in the width it gets. Where runs overlap, the
// later one's settings win; runs reaching past the text, or into the middle
// of a character, end at the character boundary before.
class StyledText {
public:
    StyledText(std::string text, std::vector<TextRun> runs)
        : text_(std::move(text)), runs_(std::move(runs)) {}

    AnyElement render(Window& window, App& app) &&;

private:
    std::string text_;
    std::vector<TextRun> runs_;
};

inline StyledText styled_text(std::string text, std::vector<TextRun> runs) {
    return StyledText(std::move(text), std::move(runs));
}

}  // namespace fw
