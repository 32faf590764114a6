#pragma once
// The guide records: a guide with its body sections and what its "Show me"
// does. Texts hold the guide markup unchanged; it is read when drawn.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/shell/learn/texts.hpp"

namespace shell::learn {

using SharedText = std::shared_ptr<const std::string>;

inline SharedText shared_text(std::string_view text) {
    return std::make_shared<const std::string>(text);
}

// One part of a guide's body.
struct Section {
    enum class Kind : std::uint8_t { Text, Steps, Note };
    Kind kind = Kind::Text;
    // One paragraph for Text and Note; each step in order for Steps.
    std::vector<SharedText> texts;
};

// What the editor does before pointing at the place a guide begins.
enum class Prepare : std::uint8_t { None, FixesTab, MarkersTab, EffectsTab };

// A text of the learn table, looked up in the language current when the
// coach mark is shown.
using LearnText = std::string_view learn::LearnTexts::*;

// A guide's "Show me": plain data shared by every copy of its guide.
struct ShowMe {
    Prepare prepare = Prepare::None;
    LearnText coach_title = nullptr;
    LearnText coach_body = nullptr;
    // The editor element the coach mark points at: "editor", "transport",
    // "panel", "browser" or "export".
    std::string_view target;
    // The practice sample's id; none: a new empty voice recording.
    std::optional<std::string_view> sample;
};

struct Guide {
    std::vector<Section> sections;
    SharedText id;
    SharedText title;
    SharedText summary;
    // English search words, the same in every language.
    SharedText keywords;
    // None for the guides listed under "Start here".
    std::optional<SharedText> group;
    // The picture's bytes as the program stores them, never copied.
    std::span<const std::uint8_t> picture;
    std::shared_ptr<const ShowMe> show_me;
};

}  // namespace shell::learn
