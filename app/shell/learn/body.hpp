#pragma once
// A guide's body: its introduction, numbered steps and "Good to know" note,
// each text drawn from its markup with the marked spans styled in place
// (controls' names semibold, key caps on the key shade).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/shell/learn/guide.hpp"
#include "app/ui/components/palette/palette.hpp"
#include "framework/view/elements.hpp"

namespace shell::learn {

struct Highlight {
    std::size_t start = 0;
    std::size_t end = 0;
    std::optional<std::uint16_t> weight;
    std::optional<fw::Hsla> background;
};

struct StyledMarkup {
    std::string text;
    std::vector<Highlight> highlights;
};

StyledMarkup styled_markup(std::string_view raw, const ui::palette::Palette& palette);
fw::AnyElement styled_text(StyledMarkup markup, fw::Window& window, fw::App& app);

fw::AnyElement render_step(const std::string& text, std::size_t number,
                           const ui::palette::Palette& palette, fw::Window& window, fw::App& app);
fw::AnyElement render_body(const std::vector<Section>& sections,
                           const ui::palette::Palette& palette, fw::Window& window, fw::App& app);

}  // namespace shell::learn
