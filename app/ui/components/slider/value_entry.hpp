#pragma once
// A slider's number as text and back: the value label's writing, the typed
// entry's reading (plain numbers, small sums and products, percentages of
// the current value, entries relative to it, an optional unit), and the
// one rule by which every interaction turns a candidate into a change.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ui::components::slider {

// The value in fixed-point notation with `decimals` digits, correctly
// rounded (ties to even), then without trailing zeros and point; "-0"
// becomes "0".
std::string format_value(double value, unsigned decimals);

// The number the typed text means, or none when it is not accepted.
// `current` is the slider's value (percentages and "*2", "/4" read it);
// `unit`, when not "%", may end the text and is ignored there.
std::optional<double> parse_value(std::string_view text, double current,
                                  std::optional<std::string_view> unit);

// The evaluator of a prepared entry: white space removed, lower case.
class ExprParser {
public:
    // Deeper factors than this refuse the entry.
    static constexpr int MAX_DEPTH = 16;

    ExprParser(std::u32string_view chars, double current) : chars_(chars), current_(current) {}

    // The whole text as one sum, or none when it is not one, leaves
    // characters over, or is not finite.
    std::optional<double> evaluate();

    // sum := product (("+" | "-") product)*
    std::optional<double> sum();
    // factor := ("(" sum ")" | "+" factor | "-" factor | number) "%"?
    std::optional<double> factor();

private:
    std::optional<double> product();
    std::optional<double> number();
    bool take(char32_t c);

    std::u32string_view chars_;
    std::size_t pos_ = 0;
    double current_;
    int depth_ = 0;
};

// What a slider reads when it applies a candidate: its range, its snapping
// step and the value it was drawn with.
struct ValueRule {
    double min = 0;
    double max = 0;
    double step = 0;
    double value = 0;

    // Whether input can change anything: a range with min below max and a
    // finite value. A slider outside it draws but ignores input.
    bool takes_input() const;
    // The candidate snapped to the step grid from min and clamped; none when
    // it differs from the drawn value by no more than the double epsilon,
    // or when the slider takes no input.
    std::optional<double> apply(double candidate) const;
};

}  // namespace ui::components::slider
