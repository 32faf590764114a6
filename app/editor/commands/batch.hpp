#pragma once
// Batch processing: many audio files read, run through one effect chain,
// matched to a loudness target when asked, and written as new files in one
// format into one folder, each under a name built from a template. A run
// never replaces an existing file and ends with a summary that names every
// input that failed, and why, and every file the true-peak ceiling held
// under the loudness target, with the loudness it reached.

#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/editor/core/editor.hpp"
#include "app/editor/core/effect_chain.hpp"
#include "sound/codecs/export/export_format.hpp"
#include "sound/document/session.hpp"

namespace sound_app::editor::commands {

// What the batch sheet hands over; the output folder comes from the folder
// prompt.
struct BatchJob {
    std::vector<std::filesystem::path> inputs;
    std::vector<RackItem> chain;
    std::optional<session::LoudnessTarget> loudness;
    codec::ExportFormat format = codec::ExportFormat::wav(codec::PcmFormat::I24);
    std::string name_template;
    std::filesystem::path output_folder;
};

// One input's end: the file written, or the reason it was not; and for a
// file the true-peak ceiling held under the loudness target, the loudness
// it has ("Reached -15.2 LUFS: the -1.0 dBTP ceiling allows no louder").
struct BatchOutcome {
    std::filesystem::path input;
    std::string stem;
    std::expected<std::filesystem::path, std::string> result;
    std::optional<std::string> short_of_target = std::nullopt;
};

struct BatchReport {
    // One per input, in input order.
    std::vector<BatchOutcome> outcomes;

    std::vector<std::filesystem::path> written() const;
    std::size_t failed() const;
};

// The file name before its last "."; a name whose only "." is its first
// character, and "..", stay whole. Invalid UTF-8 is replaced.
std::string batch_stem(const std::filesystem::path& input);

// The name (without extension) of input `position` (from 1) of `total`:
// "{n}" becomes the position padded to the digits of the total (two at
// least), "{name}" the stem; a template without "{name}" is added after the
// stem. Separators and control characters become "_", at most 200
// characters are kept, and a name of white space only gives the stem.
std::string batch_output_name(std::string_view name_template, std::string_view stem,
                              std::size_t position, std::size_t total);

// Creates, empty and exclusively, the first free "{name}.{ext}", then
// "{name} 2.{ext}", "{name} 3.{ext}" … in `folder`, so that no file, folder
// or link already there is ever replaced, not even by a file appearing
// between a check and the write. Gives the path taken or the reason none
// could be made.
std::expected<std::filesystem::path, std::string> reserve_output_path(
    const std::filesystem::path& folder, std::string_view name, std::string_view extension);

// The background body: every input in order, one at a time.
BatchReport run_batch_files(const BatchJob& job);

// The start notice: "Processing the files…".
void show_batch_progress(Editor& editor, EditorContext& cx);
// The summary: the count written, and for failures the sticky count with a
// line per failed input naming the reason.
void finish_batch(Editor& editor, EditorContext& cx, const BatchReport& report);

// The sheet's OK: asks for the output folder, then runs the batch in the
// background. A cancelled prompt does nothing.
void choose_batch_folder(Editor& editor, EditorContext& cx, BatchJob job);

}  // namespace sound_app::editor::commands
