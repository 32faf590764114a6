#pragma once
// The check every new document state passes before the editor keeps it, so
// that every state it holds can be saved and opened again.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "sound/document/session.hpp"

namespace session::document {

// What the check reads of a single file's audio.
struct AudioShape {
    std::uint32_t sample_rate = 0;
    std::uint64_t channels = 0;
    std::uint64_t frames = 0;
};

// What of a single file's audio is over the limits a document holds, as
// "sample rate {}", "{} channels" or "too much audio"; none when it fits.
std::optional<std::string> shape_over_limits(const AudioShape& audio);

// The two sentences a refused state is answered with, in the interface
// language: "A track holds at most {n} effects. Remove one to add another."
// and "That would be more than one project can hold, so nothing was changed."
struct CheckTexts {
    std::string rack_full;
    std::string too_big;
};

// A refused state: the sentence for the user and, for the log line "an edit
// would not open again: {}", the detail behind it (empty when there is
// nothing to log).
struct Refusal {
    std::string text;
    std::string detail;
    friend bool operator==(const Refusal&, const Refusal&) = default;
};

std::expected<void, Refusal> check_invariants(const AudioShape& audio,
                                              const session::SharedList<session::Marker>& markers,
                                              const CheckTexts& texts);
std::expected<void, Refusal> check_invariants(const session::Session& session,
                                              const CheckTexts& texts);

}  // namespace session::document
