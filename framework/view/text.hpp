#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "framework/view/child.hpp"
#include "framework/view/element.hpp"
#include "framework/view/text_system.hpp"

namespace fw {

// A run of text in the inherited text style: wrapped at the width it gets,
// or on one line when nowrap, cut with "…" when the style says so.
class Text final : public Element {
public:
    explicit Text(std::string text) : text_(std::move(text)) {}

    LayoutId request_layout(Window& window, App& app) override;
    void prepaint(Window& window, App& app) override;
    void paint(Window& window, App& app) override;

private:
    Measured measure(TextSystem& texts, std::optional<float> known_width, AvailableSpace width);
    // The lines at a width: one line when the text has no break and fits.
    std::vector<TextLine> lines_at(TextSystem& texts, std::optional<float> width) const;
    // Whether the whole text is one line at that width (no wrapping needed).
    bool one_line_at(std::optional<float> width) const;
    void set_whole_line();
    void take_lines(std::vector<TextLine> lines);

    std::string text_;
    float width_ = 0;  // of the whole text on one line
    float ellipsis_width_ = 0;
    bool breaks_ = false;  // has a "\n"
    TextStyle style_;
    LayoutId layout_ = 0;
    Bounds bounds_;
    // The lines as painted: most texts are one whole line every frame, kept
    // here rather than in a list of their own.
    std::span<TextLine> lines() {
        return one_line_ ? std::span<TextLine>(&whole_line_, 1) : std::span<TextLine>(lines_);
    }
    TextLine whole_line_;
    bool one_line_ = false;
    std::vector<TextLine, FrameAllocator<TextLine>> lines_;  // when wrapped
    // The lines the last measure found, at its width: prepaint at that width
    // takes them instead of wrapping again.
    std::vector<TextLine> measured_lines_;
    std::optional<float> measured_limit_;
    float ascent_ = 0;
    float descent_ = 0;
    std::uint32_t record_ = 0;
};

inline Text text(std::string content) {
    return Text(std::move(content));
}

}  // namespace fw
