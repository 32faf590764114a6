#pragma once
// The edits of a single-file document's state: keep or remove a range,
// silence it, insert or mix a piece of audio, and the one rule markers follow
// when frames are replaced. Each works on a state being built (never on a
// committed one), replaces the audio or the marker list it changes by a new
// shared one, and gives the selection the document has afterwards. They touch
// no editor state and run on any thread. Markers follow every change of
// length by `audio::shift_markers`, and the channel mask picks channels by
// `audio::selected_channels` (range_replacement.hpp).
//
// Committed audio is always held by the undo history too, so an edit never
// changes samples in place: it builds the result buffer in one pass from the
// frames it keeps (`audio::AudioBuffer::spliced`), and every step shares the
// buffers it did not change.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "app/editor/core/selection.hpp"
#include "sound/buffer/sample_buffer.hpp"
#include "sound/document/document.hpp"

namespace sound_app::editor::audio_edits {

// Whether a pasted piece replaces the range or is added over the audio.
enum class PasteMode : std::uint8_t { Insert, Mix };

struct File {
    using Selection = sound_app::editor::Selection;

    // The length of the first channel; 0 without channels.
    static std::uint64_t frames(const session::document::File& file);

    // Keeps only the selected frames; an empty selection changes nothing.
    static Selection crop(session::document::File& file, const Selection& selection);
    // Removes the selected frames of every channel; gives the display text of
    // a failed splice.
    static std::expected<Selection, std::string> remove_range(session::document::File& file,
                                                              const Selection& selection);
    // Zeroes the range (the whole file when the selection is empty) on the
    // channels the mask picks.
    static Selection silence_range(session::document::File& file, const Selection& selection);
    // Converts the piece to the file's rate and channel count, then inserts
    // it at `start` (replacing start..end when that is not empty) or mixes it
    // over the audio from `start`, lengthening the file as needed. Selects
    // the new audio.
    static std::expected<Selection, std::string> insert_or_mix(session::document::File& file,
                                                               std::uint64_t start,
                                                               std::uint64_t end,
                                                               const audio::AudioBuffer& piece,
                                                               PasteMode mode);
};

}  // namespace sound_app::editor::audio_edits

namespace sound_app::editor::markers {

// "{base} {m}" for the first m from the list's length + 1 up that no marker
// is named.
std::string unique_name(const std::vector<session::Shared<session::Marker>>& list,
                        std::string_view base);

}  // namespace sound_app::editor::markers

namespace sound_app::editor {

// The selection edits return: only the frames start..end.
Selection fresh_selection(std::uint64_t start, std::uint64_t end);
}  // namespace sound_app::editor
