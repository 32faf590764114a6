/*
 * Gathers transcribed words into caption lines in a single pass, with at most one line open at a
 * time. A word joins the open line if it fits, otherwise that line is closed and the word starts
 * the next. Lines may run across segment borders.
 */
#include "app/speech/captions.hpp"

#include <cmath>
#include <optional>

#include "base/utf8.hpp"

namespace ml::transcribe {
namespace {

constexpr std::size_t LONGEST_LINE = 200;  // characters, joining spaces included
constexpr double LONGEST_SPAN = 30.0;
constexpr double LONGEST_PAUSE = 1.5;

// A comparison with a NaN operand counts as holding.
bool at_most(double value, double limit) {
    return std::isnan(value) || std::isnan(limit) || value <= limit;
}

bool closes_line(std::string_view word) {
    for (std::string_view closer : {".", "!", "?", "\u2026"}) {
        if (word.ends_with(closer)) {
            return true;
        }
    }
    return false;
}

struct OpenLine {
    CaptionLine line;
    std::size_t chars = 0;

    // The 1 is the joining space: 194 characters and a word of 5 make 200 and fit, 195 make 201
    // and do not.
    bool takes(const Word& word, std::size_t word_chars) const {
        return chars + 1 + word_chars <= LONGEST_LINE &&
               at_most(word.end - line.start, LONGEST_SPAN) &&
               at_most(word.start - line.end, LONGEST_PAUSE);
    }

    void add(const Word& word, std::size_t word_chars) {
        line.text += ' ';
        line.text += word.text;
        // A missing end time is replaced by the word's, and an earlier one never moves the end
        // back.
        line.end = std::isnan(line.end) ? word.end : std::max(line.end, word.end);
        chars += 1 + word_chars;
        ++line.word_count;
    }
};

}  // namespace

std::vector<CaptionLine> caption_lines(const std::vector<Segment>& segments) {
    std::vector<CaptionLine> lines;
    std::optional<OpenLine> open;
    const auto close = [&] {
        if (open) {
            lines.push_back(std::move(open->line));
            open.reset();
        }
    };
    for (const Segment& segment : segments) {
        for (const Word& word : segment.words) {
            const std::size_t word_chars = base::utf8::count_chars(word.text);
            if (open && open->takes(word, word_chars)) {
                open->add(word, word_chars);
            } else {
                close();
                // The first word is taken without a length check, so a word over the limit still
                // gets a line.
                open = OpenLine{{word.text, word.start, word.end, 1}, word_chars};
            }
            if (closes_line(word.text)) {
                close();
            }
        }
    }
    close();
    return lines;
}

}  // namespace ml::transcribe
