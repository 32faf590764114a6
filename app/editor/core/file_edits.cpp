/*
 * Changes the audio of a document state by building a new buffer and swapping it in, then gives
 * the selection to show next. Most edits meet in replace_frames: removal splices in an empty
 * piece, silence a zeroed copy, and mixing the summed samples; crop takes a slice instead. Edits
 * that move existing frames then tell shift_markers which range was replaced and its new length.
 * Where a splice can fail it comes before the markers move, so an error leaves both as they were.
 * A reference to the old buffer must not be used after the swap, as the document no longer holds
 * that buffer.
 */
#include "app/editor/core/file_edits.hpp"

#include "app/editor/core/range_replacement.hpp"

#include <algorithm>
#include <memory>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/expected.hpp"
#include "sound/dsp/resample.hpp"

namespace sound_app::editor::audio_edits {
namespace {

using sound_app::editor::fresh_selection;

// Half-open: `end` is the first frame after the range, so start == end is empty.
struct Range {
    std::uint64_t start;
    std::uint64_t end;
};

// The selection's start..end limited to the file.
Range limited(const File::Selection& selection, std::uint64_t frames) {
    return {std::min(selection.start, frames), std::min(selection.end, frames)};
}

// Puts a new shared buffer in place and leaves the old one's samples alone, so other holders of
// the old audio see no change.
void set_audio(session::document::File& file, audio::AudioBuffer buffer) {
    file.audio = session::document::AudioData::of(
        std::make_shared<const audio::AudioBuffer>(std::move(buffer)));
}

// The piece at the file's rate and channel count.
std::expected<audio::AudioBuffer, std::string> converted(
    const audio::AudioBuffer& piece, const session::document::AudioData& audio) {
    // Works on a copy, so the caller's piece stays as it is. Each step runs only when rate or
    // channel count differs, and a matching piece comes back unaltered.
    audio::AudioBuffer result = piece;
    if (piece.sample_rate() != audio.sample_rate()) {
        auto resampled = dsp::resample(piece, audio.sample_rate());
        if (!resampled) {
            return std::unexpected(resampled.error().fmt());
        }
        result = std::move(*resampled);
    }
    if (result.channel_count() != audio.channel_count()) {
        auto remixed = result.remix(audio.channel_count());
        if (!remixed) {
            return std::unexpected(remixed.error().fmt());
        }
        result = std::move(*remixed);
    }
    return result;
}

// Splices `piece` over start..end of the file's audio.
std::expected<void, std::string> replace_frames(session::document::File& file, std::uint64_t start,
                                                std::uint64_t end,
                                                const audio::AudioBuffer& piece) {
    auto joined = file.audio->buffer().spliced(start, end, piece);
    if (!joined) {
        return std::unexpected(joined.error().fmt());
    }
    set_audio(file, std::move(*joined));
    return {};
}

// For a file of 100 frames, `at` 90 and a piece of 30, the first 10 results are sums and the other
// 20 the piece alone, so the file grows to 120. Markers need no shift because no existing frame
// changes position.
std::expected<File::Selection, std::string> mix_over(session::document::File& file,
                                                     std::uint64_t at,
                                                     const audio::AudioBuffer& piece) {
    const audio::AudioBuffer& audio = file.audio->buffer();
    // The loop below uses one channel index for both buffers, so the counts must agree.
    // insert_or_mix ensures this by converting the piece first.
    if (piece.channel_count() != audio.channel_count()) {
        return std::unexpected(audio::AudioError::invalid("channel counts differ").fmt());
    }
    // Only the frames under the piece change; frames past the end read as
    // silence, which lengthens the file.
    const std::uint64_t length = piece.frames();
    audio::AudioBuffer::Channels mixed(audio.channel_count(),
                                       std::vector<float>(static_cast<std::size_t>(length)));
    std::vector<float> added(static_cast<std::size_t>(length));
    for (std::size_t c = 0; c < mixed.size(); ++c) {
        audio.read(c, at, mixed[c]);
        piece.read(c, 0, added);
        // A plain sum with no limiting: 0.8 and 0.6 give 1.4.
        std::ranges::transform(mixed[c], added, mixed[c].begin(), std::plus<>());
    }
    auto mixed_piece = audio::AudioBuffer::create(audio.sample_rate(), std::move(mixed));
    VANTRO_TRY(replace_frames(file, at, at + length, *mixed_piece));
    return fresh_selection(at, at + length);
}

}  // namespace

std::uint64_t File::frames(const session::document::File& file) {
    return file.audio->frames();
}

File::Selection File::crop(session::document::File& file, const Selection& selection) {
    if (selection.start >= selection.end) {
        return selection;
    }
    const std::uint64_t n = frames(file);
    const auto [a, b] = limited(selection, n);
    set_audio(file, file.audio->buffer().slice(a, b));
    // The tail goes first, while `b` and `n` are still right for the markers; dropping the head
    // first would move them. Keeping 20..60 of 100 frames removes 60..100, then 0..20, and selects
    // 0..40.
    shift_markers(file, b, n, 0);
    shift_markers(file, 0, a, 0);
    return fresh_selection(0, b - a);
}

std::expected<File::Selection, std::string> File::remove_range(session::document::File& file,
                                                               const Selection& selection) {
    if (selection.start >= selection.end) {
        return selection;
    }
    const auto [a, b] = limited(selection, frames(file));
    const audio::AudioBuffer& buffer = file.audio->buffer();
    // Removal is a splice of a piece with no frames, given the file's own rate and channel count
    // so that it fits. Removing 40..70 of 100 frames leaves 70, and the selection becomes the
    // empty one at 40.
    VANTRO_TRY(replace_frames(
        file, a, b, audio::AudioBuffer::silent(buffer.sample_rate(), buffer.channel_count(), 0)));
    shift_markers(file, a, b, 0);
    return fresh_selection(a, a);
}

File::Selection File::silence_range(session::document::File& file, const Selection& selection) {
    const std::uint64_t n = frames(file);
    // An empty selection means the whole file here, whereas crop and remove_range do nothing with
    // one.
    const Range range = selection.start >= selection.end ? Range{0, n} : limited(selection, n);
    const audio::AudioBuffer& audio = file.audio->buffer();
    const std::vector<bool> picked = selected_channels(selection.channels, audio.channel_count());
    // The copy holds all channels because a splice replaces all of them; those the mask leaves out
    // go back with their samples unchanged.
    audio::AudioBuffer quiet = audio.slice(range.start, std::max(range.start, range.end));
    for (std::size_t c = 0; c < picked.size(); ++c) {
        if (picked[c]) {
            std::ranges::fill(quiet.channel_mut(c), 0.0f);
        }
    }
    // Same channel count, so the splice cannot fail.
    (void)replace_frames(file, range.start, std::max(range.start, range.end), quiet);
    // The length stays the same, so the markers and the caller's selection, channel mask included,
    // remain valid.
    return selection;
}

std::expected<File::Selection, std::string> File::insert_or_mix(session::document::File& file,
                                                                std::uint64_t start,
                                                                std::uint64_t end,
                                                                const audio::AudioBuffer& piece,
                                                                PasteMode mode) {
    auto fitted = converted(piece, *file.audio);
    if (!fitted) {
        return std::unexpected(std::move(fitted.error()));
    }
    const std::uint64_t n = frames(file);
    // A start past the end is pulled back to it, so the piece is appended without a gap.
    const std::uint64_t at = file.audio->channel_count() == 0 ? 0 : std::min(start, n);
    // `end` plays no part in mixing; the piece's own length decides how far it reaches.
    if (mode == PasteMode::Mix) {
        return mix_over(file, at, *fitted);
    }
    // With 100 frames, 90..120 replaces 90..100, and 150..200 becomes an insertion at 100. When
    // start is not below end, nothing is replaced.
    const std::uint64_t range_end = start < end ? std::max(at, std::min(end, n)) : at;
    VANTRO_TRY(replace_frames(file, at, range_end, *fitted));
    // Measured after conversion, since resampling changes the count: 1000 frames at half the
    // file's rate come to about 2000.
    const std::uint64_t length = fitted->frames();
    shift_markers(file, at, range_end, length);
    return fresh_selection(at, at + length);
}

}  // namespace sound_app::editor::audio_edits

namespace sound_app::editor::markers {

std::string unique_name(const std::vector<session::Shared<session::Marker>>& list,
                        std::string_view base) {
    // A set, so that a list holding every early candidate costs one pass.
    std::unordered_set<std::string_view> taken;
    for (const auto& marker : list) {
        taken.insert(marker->name);
    }
    // Ends after at most one try more than there are markers. With "Marker 1" and "Marker 3" in
    // the list, the count starts at 3, finds it taken and gives "Marker 4".
    for (std::uint64_t m = list.size() + 1;; ++m) {
        std::string candidate = std::string(base) + " " + std::to_string(m);
        if (!taken.contains(candidate)) {
            return candidate;
        }
    }
}

}  // namespace sound_app::editor::markers

namespace sound_app::editor {

// Fields other than the two ends keep their defaults, so a channel mask from the selection before
// the edit is not carried over.
Selection fresh_selection(std::uint64_t start, std::uint64_t end) {
    Selection selection;
    selection.start = start;
    selection.end = end;
    return selection;
}

}  // namespace sound_app::editor
