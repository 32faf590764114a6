/*
 * Runs a chain of edit steps over a selected range of a file's audio and moves the file's markers
 * to match. The steps work in order on a copy of the samples, each on the result of the one
 * before: effects are applied in place, while offline steps process a slice that is then spliced
 * back. When a step changes the length, the markers are shifted and the end of the range is moved
 * before the next step runs. The file gets its new audio after the last step, and the caller gets
 * the selection that fits it.
 */
#include "app/editor/core/range_replacement.hpp"

#include <algorithm>
#include <limits>
#include <optional>
#include <vector>

#include "app/editor/core/texts.hpp"
#include "sound/dsp/effects/apply_effect.hpp"

namespace sound_app::editor::audio_edits {

namespace {

constexpr std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
    // Compares against the remaining room, since the sum itself could wrap and put a marker's end
    // before its start.
    return a > std::numeric_limits<std::uint64_t>::max() - b
               ? std::numeric_limits<std::uint64_t>::max()
               : a + b;
}

// replace_range refuses these steps on a part of the channels. An effect is not a ProcessStep, so
// it gives false.
bool changes_length(const ChainStep& step) {
    const auto* offline = std::get_if<dsp::ProcessStep>(&step);
    return offline != nullptr && (std::holds_alternative<dsp::step::Stretch>(*offline) ||
                                  std::holds_alternative<dsp::step::Speed>(*offline) ||
                                  std::holds_alternative<dsp::step::ShortenSilences>(*offline));
}

// The range's processed copy back in place of the range; channels left out
// keep their samples. Gives the ceiling's hold of a loudness match it held
// short, if any.
std::expected<std::optional<dsp::CeilingHold>, std::string> run_offline(
    audio::AudioBuffer& work, std::uint64_t start, std::uint64_t end, const dsp::ProcessStep& step,
    const std::vector<bool>& channels, const std::shared_ptr<const dsp::NoiseProfile>& profile) {
    audio::AudioBuffer piece = work.slice(start, end);
    // Kept because apply_step changes the piece in place, and the channels left out are restored
    // from this copy. That needs both to have the same length, which the changes_length check in
    // replace_range is there for.
    const audio::AudioBuffer unprocessed = piece;
    auto applied = dsp::apply_step(piece, step, profile);
    if (!applied) {
        return std::unexpected(applied.error().fmt());
    }
    for (std::size_t channel = 0; channel < channels.size(); ++channel) {
        if (!channels[channel]) {
            std::ranges::copy(unprocessed.channel(channel), piece.channel_mut(channel).begin());
        }
    }
    if (auto spliced = work.splice(start, end, piece); !spliced) {
        return std::unexpected(spliced.error().fmt());
    }
    return applied->held;
}

}  // namespace

// Frames a up to b have become c frames. With a 100, b 200 and c 50, a marker at 300 moves to 250,
// one over 120 to 180 becomes 100 to 150, and one over 150 to 250 becomes 100 to 200.
void shift_markers(session::document::File& file, std::uint64_t a, std::uint64_t b,
                   std::uint64_t c) {
    const std::uint64_t removed = b > a ? b - a : 0;
    // frame + (c - removed), saturating instead of wrapping either way.
    const auto shifted = [&](std::uint64_t frame) {
        // The branch keeps the unsigned difference from wrapping when the range shrinks.
        return c >= removed ? saturating_add(frame, c - removed)
                            : frame - std::min(frame, removed - c);
    };
    std::vector<session::Shared<session::Marker>> result;
    result.reserve(file.markers->size());
    for (const auto& handle : *file.markers) {
        session::Marker moved = *handle;
        const std::uint64_t s = handle->start;
        const std::uint64_t e = saturating_add(s, handle->length);
        if (s >= b) {
            moved.start = shifted(s);
        } else if (e <= a) {
            // before the range: unchanged
        } else if (s >= a && handle->length == 0) {
            // A marker without length inside the range is dropped. One exactly at a was already
            // kept by the case above, unless the range is empty, when it moves as lying after it.
            continue;
        } else {
            // A marker that overlaps the range starts no later than a. If it ends inside, its end
            // keeps its distance from a, cut to the new length c.
            const std::uint64_t new_start = std::min(s, a);
            const std::uint64_t new_end = e > b ? shifted(e) : a + std::min(c, e - a);
            moved.start = new_start;
            moved.length = new_end > new_start ? new_end - new_start : 0;
        }
        // Markers the change leaves alone stay shared with earlier states.
        if (moved == *handle) {
            result.push_back(handle);
        } else {
            result.emplace_back(std::move(moved));
        }
    }
    file.markers = session::SharedList<session::Marker>(std::move(result));
}

// An empty mask, or one that picks none of the channels, means all of them: mask 4 on a stereo
// file gives both. The bits repeat every eight channels, so bit 0 stands for channels 0 and 8.
std::vector<bool> selected_channels(std::uint8_t mask, std::size_t channels) {
    std::vector<bool> chosen(channels, true);
    if (mask == 0 || channels <= 1) {
        return chosen;
    }
    for (std::size_t channel = 0; channel < channels; ++channel) {
        chosen[channel] = ((mask >> (channel % 8)) & 1u) != 0;
    }
    const auto picked = std::ranges::count(chosen, true);
    if (picked == 0 || static_cast<std::size_t>(picked) == channels) {
        chosen.assign(channels, true);
    }
    return chosen;
}

std::expected<Selection, std::string> replace_range(
    session::document::File& file, const Selection& selection, std::span<const ChainStep> chain,
    const std::shared_ptr<const dsp::NoiseProfile>& profile, const std::atomic<bool>* cancelled,
    std::vector<std::string>* notices) {
    audio::AudioBuffer work = file.audio->buffer();
    // An empty selection means the whole file.
    const bool whole = selection.start >= selection.end;
    std::uint64_t start = whole ? 0 : std::min(selection.start, work.frames());
    std::uint64_t end = whole ? work.frames() : std::min(selection.end, work.frames());
    const std::vector<bool> channels = selected_channels(selection.channels, work.channel_count());
    const bool every_channel =
        std::ranges::count(channels, true) == static_cast<std::ptrdiff_t>(channels.size());
    for (const ChainStep& step : chain) {
        // Checked between steps, so a step that has begun runs to its end.
        if (cancelled != nullptr && cancelled->load()) {
            return std::unexpected(audio::AudioError::cancelled().fmt());
        }
        if (changes_length(step) && !every_channel) {
            return std::unexpected(audio::AudioError::invalid(
                                       "this edit changes the length, so it needs every channel")
                                       .fmt());
        }
        const std::uint64_t old_frames = work.frames();
        // The end is clamped first and the start to it, so that end - start can't wrap below.
        end = std::min(end, old_frames);
        start = std::min(start, end);
        if (const auto* live = std::get_if<session::Effect>(&step)) {
            dsp::apply_effect(work, *live, start, end,
                              every_channel ? std::nullopt : std::optional(channels));
        } else {
            auto ran =
                run_offline(work, start, end, std::get<dsp::ProcessStep>(step), channels, profile);
            if (!ran) {
                return std::unexpected(std::move(ran.error()));
            }
            if (notices != nullptr && *ran) {
                notices->push_back(sound_app::editor::texts::ceiling_notice(**ran));
            }
        }
        const std::uint64_t new_frames = work.frames();
        if (new_frames != old_frames) {
            // The change in the file's length is the change in the range's. If 1000 to 5000 is
            // selected and 48000 frames become 46000, the range shrinks from 4000 to 2000 frames
            // and now ends at 3000. Signed, because the difference may be negative.
            const auto grown =
                static_cast<std::int64_t>(end - start) +
                (static_cast<std::int64_t>(new_frames) - static_cast<std::int64_t>(old_frames));
            const std::uint64_t length = grown > 0 ? static_cast<std::uint64_t>(grown) : 0;
            shift_markers(file, start, end, length);
            end = whole ? new_frames : start + length;
        }
    }
    const std::uint64_t frames = work.frames();
    file.audio = session::document::AudioData::of(
        std::make_shared<const audio::AudioBuffer>(std::move(work)));
    Selection after = selection;
    if (whole) {
        // Nothing was selected, so the result is an empty selection at the old start, pulled back
        // if the file is now shorter.
        after.start = after.end = std::min(selection.start, frames);
    } else {
        // The selection covers the processed range at its new length, so the same range can be
        // edited again; its channels are kept.
        after.start = start;
        after.end = end;
    }
    return after;
}

}  // namespace sound_app::editor::audio_edits
