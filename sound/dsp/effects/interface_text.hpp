#pragma once

#include <string_view>

namespace dsp {

// The interface layer's lookup of an English interface text in the current
// language. The audio core sits below the interface, so the lookup is handed
// down at start-up; until then every text reads in English.
using Translate = std::string_view (*)(std::string_view english);

// Installs the lookup (nullptr restores English). Called once on the UI
// thread before any text is read; reads from other threads see the old or
// the new lookup.
void set_translate(Translate translate);

// One interface text, read in the language current at the time of the call.
class TextGetter {
public:
    // A text the interface layer translates.
    static constexpr TextGetter translated(std::string_view english) {
        return TextGetter(english, true);
    }
    // A text that reads the same in every language ("31 Hz").
    static constexpr TextGetter fixed(std::string_view text) { return TextGetter(text, false); }

    std::string_view operator()() const;
    std::string_view english() const { return english_; }

private:
    constexpr TextGetter(std::string_view english, bool translated)
        : english_(english), translated_(translated) {}

    std::string_view english_;
    bool translated_;
};

}  // namespace dsp
