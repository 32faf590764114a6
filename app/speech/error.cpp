/*
 * Gives an Error its two texts, a sentence for people and a short form naming the variant, both
 * taken from one table indexed by the kind. A new kind therefore needs its row at the same
 * position as in the enum.
 */
#include "app/speech/error.hpp"

#include <fmt/format.h>

#include <array>

namespace ml {
namespace {

struct VariantText {
    std::string_view name;
    std::string_view display;  // "{}" takes the carried text
};

// In the order of Error::Kind.
constexpr std::array<VariantText, 10> VARIANTS{{
    {"Manifest", "the model list is damaged: {}"},
    {"NotInstalled", "the model {} is not downloaded"},
    {"NotForThisComputer", "the model {} is not made for this computer"},
    {"Download", "download: {}"},
    {"Damaged", "the model file {} does not match its checksum"},
    {"Io", "file: {}"},
    {"Cancelled", "cancelled"},
    {"Model", "the model could not run: {}"},
    {"Input", "the input is not usable: {}"},
    {"Unavailable", "not available here: {}"},
}};

// at() throws for a kind without a row instead of reading past the table.
const VariantText& variant(Error::Kind kind) {
    return VARIANTS.at(static_cast<std::size_t>(kind));
}

}  // namespace

std::string Error::display() const {
    if (kind == Kind::Cancelled) {
        return std::string(variant(kind).display);
    }
    // The carried text is an argument, not part of the format, so braces inside it are harmless.
    return fmt::format(fmt::runtime(variant(kind).display), text);
}

std::string Error::debug() const {
    if (kind == Kind::Cancelled) {
        return std::string(variant(kind).name);
    }
    return fmt::format("{}(\"{}\")", variant(kind).name, text);
}

}  // namespace ml
