#include "framework/view/styled_text.hpp"

#include <algorithm>
#include <set>

namespace fw {
namespace {

// The character boundary at or before `at`, within the text.
std::size_t boundary_before(const std::string& text, std::size_t at) {
    at = std::min(at, text.size());
    while (at > 0 && at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) {
        --at;
    }
    return at;
}

// The settings of the runs that cover [start, end), later ones winning.
TextRun merged(const std::vector<TextRun>& runs, std::size_t start, std::size_t end) {
    TextRun style{start, end, {}, {}, {}};
    for (const TextRun& run : runs) {
        if (run.start <= start && end <= run.end) {
            style.weight = run.weight ? run.weight : style.weight;
            style.color = run.color ? run.color : style.color;
            style.background = run.background ? run.background : style.background;
        }
    }
    return style;
}

Div piece(std::string text, const TextRun& style) {
    return div()
        .when(style.weight.has_value(),
              [&](Div d) { return std::move(d).font_weight(*style.weight); })
        .when(style.color.has_value(), [&](Div d) { return std::move(d).text_color(*style.color); })
        .when(style.background.has_value(),
              [&](Div d) { return std::move(d).bg(*style.background); })
        .child(fw::text(std::move(text)));
}

}  // namespace

AnyElement StyledText::render(Window&, App&) && {
    std::vector<TextRun> runs;
    for (TextRun run : runs_) {
        run.start = boundary_before(text_, run.start);
        run.end = boundary_before(text_, run.end);
        if (run.start < run.end) {
            runs.push_back(run);
        }
    }
    // Pieces end where a run starts or ends, after a space and at a line end;
    // a word (up to and with its space) stays on one line.
    std::set<std::size_t> cuts{0, text_.size()};
    for (const TextRun& run : runs) {
        cuts.insert(run.start);
        cuts.insert(run.end);
    }
    for (std::size_t i = 0; i < text_.size(); ++i) {
        if (text_[i] == ' ' || text_[i] == '\n') {
            cuts.insert(i + 1);
        }
    }
    Div lines = div().flex().flex_wrap().items_baseline();
    Div word = div().flex().flex_shrink_0().items_baseline();
    bool word_empty = true;
    for (auto cut = cuts.begin(); std::next(cut) != cuts.end(); ++cut) {
        const std::size_t start = *cut;
        const std::size_t end = *std::next(cut);
        const bool line_end = text_[end - 1] == '\n';
        std::string shown = text_.substr(start, end - start - (line_end ? 1 : 0));
        if (!shown.empty()) {
            word = std::move(word).child(piece(std::move(shown), merged(runs, start, end)));
            word_empty = false;
        }
        if (text_[end - 1] == ' ' || line_end || end == text_.size()) {
            if (!word_empty) {
                lines = std::move(lines).child(std::move(word));
            }
            word = div().flex().flex_shrink_0().items_baseline();
            word_empty = true;
        }
        if (line_end) {
            lines = std::move(lines).child(div().w_full().h(0));  // the next word starts a line
        }
    }
    return into_any_element(std::move(lines));
}

}  // namespace fw
