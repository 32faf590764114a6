/*
 * Holds a new document state to the limits and turns a breach into a sentence for the user with a
 * detail for the log. A single file is judged by its audio shape and marker count, a session by
 * its effect racks and then by full validation. The shape test also serves the reading code in
 * document.cpp, so edited and opened audio meet the same limits.
 */
#include "sound/document/check.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <span>
#include <string_view>

#include "base/log.hpp"
#include "sound/document/document.hpp"
#include "sound/document/validate.hpp"

namespace session::document {

namespace {

// Reports the first breach it meets, audio before markers, and none when both fit.
std::optional<std::string> single_file_detail(const AudioShape& audio, std::size_t markers) {
    if (auto excess = shape_over_limits(audio)) {
        return excess;
    }
    if (markers > session::Limits::STANDARD.max_markers) {
        return std::string("too many markers");
    }
    return std::nullopt;
}

bool rack_over(std::span<const session::Insert> inserts) {
    return inserts.size() > session::Limits::STANDARD.max_rack_effects;
}

// Effects sit in three places: on tracks, on buses and on the master. A rack holding exactly the
// limit passes.
bool any_rack_over(const session::Session& session) {
    return std::ranges::any_of(*session.tracks,
                               [](const auto& t) { return rack_over(t->inserts); }) ||
           std::ranges::any_of(*session.buses,
                               [](const auto& b) { return rack_over(b->inserts); }) ||
           rack_over(session.master_inserts);
}

// Replaces every "{n}" and goes on searching after the inserted text, so the inserted text is not
// searched again: "at most {n} effects" with "16" becomes "at most 16 effects".
std::string fill_count(std::string text, std::string_view count) {
    constexpr std::string_view placeholder = "{n}";
    for (auto at = text.find(placeholder); at != std::string::npos;
         at = text.find(placeholder, at + count.size())) {
        text.replace(at, placeholder.size(), count);
    }
    return text;
}

std::expected<void, Refusal> refuse(std::optional<std::string> detail, const CheckTexts& texts) {
    if (!detail) {
        return {};
    }
    // Logged first, because the next line moves the detail away.
    base::log::info("sound_app::document", "an edit would not open again: {}", *detail);
    return std::unexpected(Refusal{texts.too_big, std::move(*detail)});
}

}  // namespace

std::optional<std::string> shape_over_limits(const AudioShape& audio) {
    const auto& limits = session::DecodeLimits::STANDARD;
    if (audio.sample_rate < limits.min_sample_rate || audio.sample_rate > limits.max_sample_rate) {
        return fmt::format("sample rate {}", audio.sample_rate);
    }
    if (audio.channels < 1 || audio.channels > MAX_CHANNELS) {
        return fmt::format("{} channels", audio.channels);
    }
    std::uint64_t samples = 0;
    // The product is checked for overflow as well as size: 2^63 frames of 2 channels would wrap to
    // 0 samples and pass the limit.
    if (__builtin_mul_overflow(audio.frames, audio.channels, &samples) ||
        samples > limits.max_samples) {
        return std::string("too much audio");
    }
    return std::nullopt;
}

std::expected<void, Refusal> check_invariants(const AudioShape& audio,
                                              const session::SharedList<session::Marker>& markers,
                                              const CheckTexts& texts) {
    return refuse(single_file_detail(audio, markers->size()), texts);
}

std::expected<void, Refusal> check_invariants(const session::Session& session,
                                              const CheckTexts& texts) {
    // Tested ahead of the full validation so that the user is told about the rack and its limit
    // instead of getting the general sentence. The detail stays empty and nothing is logged.
    if (any_rack_over(session)) {
        const auto count = fmt::format("{}", session::Limits::STANDARD.max_rack_effects);
        return std::unexpected(Refusal{fill_count(texts.rack_full, count), {}});
    }
    const auto checked = session.validate(session::Limits::STANDARD);
    if (checked) {
        return {};
    }
    const auto& error = checked.error();
    const bool limit = error.kind() == audio::AudioError::Kind::Limit;
    // Both kinds of error give the user the same sentence. They differ in the logged detail: a
    // limit's bare message, or the formatted error for anything else.
    return refuse(limit ? error.message() : error.fmt(), texts);
}

}  // namespace session::document
