#pragma once

#include "framework/view/text_system.hpp"

namespace fw::testing {

// Text measured the same everywhere: every Unicode scalar is half the font
// size wide ("Export" at 13 px is 39 px), ascent 0.8 em, descent 0.2 em.
// Family and weight are ignored.
class FixedTextSystem final : public TextSystem {
protected:
    ShapedLine shape(std::string_view text, const Font& font, float size) override;
};

}  // namespace fw::testing
