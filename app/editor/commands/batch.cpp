/*
 * Turns a batch job into new audio files and reports how each input fared. choose_batch_folder
 * asks for the output folder, then hands the job to run_batch_files on a background task and gives
 * the resulting report to finish_batch. run_batch_files builds one effect chain and takes the
 * inputs in order; process_one opens, processes, names and exports each of them. An input's
 * failure becomes text in its outcome, so the loop goes on to the next input. Inside process_one
 * the output name is reserved on disk only after processing has succeeded, and the export then
 * writes to that reserved path.
 */
#include "app/editor/commands/batch.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <system_error>
#include <utility>

#include "app/editor/commands/batch_texts.hpp"
#include "app/editor/core/file_kinds.hpp"
#include "app/editor/core/jobs.hpp"
#include "app/editor/core/range_replacement.hpp"
#include "app/editor/core/texts.hpp"
#include "app/i18n/text.hpp"
#include "base/log.hpp"
#include "base/utf8.hpp"
#include "sound/codecs/decode/open_audio_file.hpp"
#include "sound/codecs/export/export_file.hpp"
#include "sound/dsp/float_mode.hpp"

namespace sound_app::editor::commands {

namespace {

constexpr std::string_view LOG_TARGET = "sound_app::editor::batch";
// Counted in characters, not bytes. The " 2" of a taken name and the extension are added later and
// come on top of it.
constexpr std::size_t NAME_CHARS = 200;
// Failures listed in the summary by name; the rest are counted.
constexpr std::size_t LISTED_FAILURES = 10;

// Replaces every occurrence in one pass from left to right. `what` must not be empty: an empty
// string is found at every position, so the loop would not end.
void replace_all(std::string& text, std::string_view what, std::string_view with) {
    // The search resumes behind the inserted text, so a replacement that itself contains `what` is
    // not expanded again. A file whose stem is "{name}" would otherwise keep the loop running
    // forever.
    for (std::size_t at = text.find(what); at != std::string::npos;
         at = text.find(what, at + with.size())) {
        text.replace(at, what.size(), with);
    }
}

// Decimal digits of the value: 0 to 9 give 1, 10 gives 2, 100 gives 3.
std::size_t digits(std::size_t value) {
    std::size_t count = 1;
    for (; value >= 10; value /= 10) {
        ++count;
    }
    return count;
}

// Characters a file name may not hold here or on the disks it may go to,
// and the control characters that would make it unreadable.
bool refused_in_name(char32_t c) {
    return c == U'/' || c == U':' || c == U'\\' || c < 32 || (c >= 127 && c <= 159);
}

std::string cleaned_name(std::string_view name) {
    std::string cleaned;
    std::size_t kept = 0;
    base::utf8::for_each_char(name, [&](char32_t c, std::string_view bytes) {
        // Each input character yields exactly one output character, so counting the input also
        // limits the output. Characters past the limit are dropped whole, which never cuts a
        // multi-byte sequence in two.
        if (kept++ >= NAME_CHARS) {
            return;
        }
        if (refused_in_name(c)) {
            cleaned += '_';
        } else {
            cleaned += bytes;
        }
    });
    return cleaned;
}

// The chain run on every input: the favourite's items, the noise reduction
// that needs a learned profile turned into the one that learns as it goes,
// then the loudness match.
std::vector<ChainStep> batch_chain(const BatchJob& job) {
    // A copy, because the job is const and the effect kinds are changed below. The change must
    // come before chain_from_params, which builds the steps from these items.
    std::vector<RackItem> items = job.chain;
    for (RackItem& item : items) {
        if (item.fx == dsp::EffectKind::NoiseReduction) {
            item.fx = dsp::EffectKind::AdaptiveNoise;
        }
    }
    std::vector<ChainStep> chain = effects::chain_from_params(items);
    // Added last so that the match works on the sound as all the other effects leave it. Without a
    // target the chain holds the effects alone.
    if (job.loudness) {
        chain.emplace_back(dsp::ProcessStep{
            dsp::step::MatchLoudness{job.loudness->lufs, job.loudness->true_peak_db}});
    }
    return chain;
}

// A damaged file says what is wrong with it ("the file is empty"), where
// the editor's own open gives the one sentence.
std::string batch_open_failure(const audio::AudioError& error) {
    if (error.kind() == audio::AudioError::Kind::Damaged) {
        return std::string(texts::COULD_NOT_OPEN) + " (" + error.message() + ")";
    }
    return load_error_text(project::OpenError::from_audio_error(error));
}

// Input `position` (from 1) processed and written; what a loudness match
// the ceiling held short told is added to `notices`.
std::expected<std::filesystem::path, std::string> process_one(const BatchJob& job,
                                                              std::span<const ChainStep> chain,
                                                              std::string_view stem,
                                                              std::size_t position,
                                                              std::vector<std::string>& notices) {
    // Positions count from 1 as they appear in file names, hence the minus one for the index.
    auto opened = codec::open_audio_file(job.inputs[position - 1], texts::CHAPTER);
    if (!opened) {
        return std::unexpected(batch_open_failure(opened.error()));
    }
    session::document::File file{
        session::document::AudioData::of(
            std::make_shared<const audio::AudioBuffer>(std::move(opened->audio))),
        session::into_shared(std::move(opened->markers))};
    // Works on `file` itself: the export below takes its audio and markers from the same object.
    // Notices are collected through the pointer for the caller to read.
    if (auto processed =
            audio_edits::replace_range(file, Selection{}, chain, {}, nullptr, &notices);
        !processed) {
        return std::unexpected(std::move(processed.error()));
    }
    const std::string name =
        batch_output_name(job.name_template, stem, position, job.inputs.size());
    // Reserving creates an empty file, so it waits until opening and processing have succeeded. An
    // input that fails earlier leaves nothing in the output folder.
    auto path = reserve_output_path(job.output_folder, name, job.format.extension());
    if (!path) {
        return path;
    }
    codec::ExportMeta meta;
    meta.dither = codec::Dithering::Triangular;
    for (const auto& marker : *file.markers) {
        meta.markers.push_back(*marker);
    }
    if (auto written = codec::export_file(file.audio->buffer(), job.format, meta, {}, *path);
        !written) {
        // The reserved file is empty or partly written at this point and would look like a result.
        // The error_code overload keeps a failed removal from throwing, so the export's own error
        // is the one reported.
        std::error_code ignored;
        std::filesystem::remove(*path, ignored);
        return std::unexpected(written.error().fmt());
    }
    return path;
}

}  // namespace

// Paths of the successful outcomes, in input order.
std::vector<std::filesystem::path> BatchReport::written() const {
    std::vector<std::filesystem::path> paths;
    for (const BatchOutcome& outcome : outcomes) {
        if (outcome.result) {
            paths.push_back(*outcome.result);
        }
    }
    return paths;
}

std::size_t BatchReport::failed() const {
    return static_cast<std::size_t>(
        std::ranges::count_if(outcomes, [](const BatchOutcome& o) { return !o.result; }));
}

std::string batch_stem(const std::filesystem::path& input) {
    const std::string name = input.filename().string();
    const std::size_t dot = name.rfind('.');
    // The stem of "a.tar.gz" is "a.tar", while ".wav" and "README" stay whole. ".." needs its own
    // test because its last dot is at index 1 and would leave just ".".
    if (dot == std::string::npos || dot == 0 || name == "..") {
        return base::utf8::replace_invalid(name);
    }
    return base::utf8::replace_invalid(std::string_view(name).substr(0, dot));
}

std::string batch_output_name(std::string_view name_template, std::string_view stem,
                              std::size_t position, std::size_t total) {
    std::string number = std::to_string(position);
    // With 120 inputs the width is 3 and position 7 becomes "007"; with 5 inputs the minimum of 2
    // applies and it becomes "07". The equal width makes the files sort by name in input order.
    const std::size_t width = std::max<std::size_t>(digits(std::max<std::size_t>(total, 1)), 2);
    if (number.size() < width) {
        number.insert(0, width - number.size(), '0');
    }
    std::string name = base::utf8::replace_invalid(name_template);
    // The number goes in before the stem, so a "{n}" that belongs to an input's own file name is
    // left as it is.
    replace_all(name, "{n}", number);
    if (name.find("{name}") != std::string::npos) {
        replace_all(name, "{name}", stem);
    } else {
        // The template then acts as a suffix: " {n}" with stem "song" at position 3 of 12 gives
        // "song 03". Adding the stem keeps it in the name, and an empty template gives the stem
        // alone.
        name.insert(0, stem);
    }
    // Cleaning comes after the substitutions so that it also covers characters brought in by the
    // stem, and so that the length limit applies to the finished name.
    name = cleaned_name(name);
    if (base::utf8::trim(name).empty()) {
        return std::string(stem);
    }
    return name;
}

std::expected<std::filesystem::path, std::string> reserve_output_path(
    const std::filesystem::path& folder, std::string_view name, std::string_view extension) {
    // The loop ends by creating a file or by an error other than "already exists". The first try
    // has no number, the second adds " 2".
    for (std::uint64_t counter = 1;; ++counter) {
        std::string file_name(name);
        if (counter > 1) {
            file_name += " " + std::to_string(counter);
        }
        file_name += ".";
        // The dot is added above, so the extension has to come without one.
        file_name += extension;
        std::filesystem::path path = folder / file_name;
        // Exclusive creation also refuses a dangling link, which a plain
        // existence check would take for a free name.
        const int fd =
            ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        // The descriptor is not needed further: the empty file left on disk is what holds the name
        // until the export writes to it.
        if (fd >= 0) {
            ::close(fd);
            return path;
        }
        // Only a taken name is worth another number. A missing folder or a refused permission
        // would fail the same way for each counter, so it ends the search with its reason.
        if (errno != EEXIST) {
            return std::unexpected(
                audio::AudioError::file(std::error_code(errno, std::system_category())).fmt());
        }
    }
}

BatchReport run_batch_files(const BatchJob& job) {
    // A named object, so that it lives until the function returns and covers each input; an
    // unnamed temporary would end on this line.
    const dsp::SubnormalsFlushed flushed;
    // Built once and passed to each input as a read-only span.
    const std::vector<ChainStep> chain = batch_chain(job);
    BatchReport report;
    report.outcomes.reserve(job.inputs.size());
    for (std::size_t position = 1; position <= job.inputs.size(); ++position) {
        const std::filesystem::path& input = job.inputs[position - 1];
        std::string stem = batch_stem(input);
        std::vector<std::string> notices;
        auto result = process_one(job, chain, stem, position, notices);
        // The last match gave the file its loudness.
        std::optional<std::string> short_of_target;
        // Notices of a failed input are dropped, so an outcome never has both an error and a
        // loudness note. The test must stay ahead of the push below, which moves `result` away.
        if (result && !notices.empty()) {
            short_of_target = std::move(notices.back());
        }
        report.outcomes.push_back(
            {input, std::move(stem), std::move(result), std::move(short_of_target)});
    }
    return report;
}

void show_batch_progress(Editor& editor, EditorContext& cx) {
    show_toast(*editor.services.toasts, std::string(BatchTexts::current().processing));
    Editor::notify_guide(cx.app(), "start");
}

namespace {

// Covers each outcome, including those that the summary only counts.
void log_outcomes(const BatchReport& report) {
    for (const BatchOutcome& outcome : report.outcomes) {
        if (outcome.result) {
            base::log::info(LOG_TARGET, "{} written as {}{}", outcome.input.string(),
                            outcome.result->string(),
                            outcome.short_of_target ? "; " + *outcome.short_of_target : "");
        } else {
            base::log::warn(LOG_TARGET, "{} not processed: {}", outcome.input.string(),
                            outcome.result.error());
        }
    }
}

// One line per outcome `reason_of` gives a reason for, up to the listed
// number, then how many more there are.
template <typename ReasonOf>
std::string listed_lines(const BatchReport& report, std::size_t count, ReasonOf reason_of) {
    const BatchTexts& texts = BatchTexts::current();
    std::string lines;
    std::size_t listed = 0;
    for (const BatchOutcome& outcome : report.outcomes) {
        const std::optional<std::string> reason = reason_of(outcome);
        if (!reason) {
            continue;
        }
        // True at the eleventh reason. With 13 failures, ten are listed, the line added here says
        // 3 more, and the loop stops; with exactly ten the line is never added. The subtraction
        // cannot wrap, since more than ten reasons exist by then.
        if (listed++ == LISTED_FAILURES) {
            lines += "\n" + i18n::text::fill(texts.more_failures,
                                             {{"n", std::to_string(count - LISTED_FAILURES)}});
            break;
        }
        lines += "\n" + i18n::text::fill(texts.failure_line,
                                         {{"name", outcome.stem}, {"reason", *reason}});
    }
    return lines;
}

}  // namespace

void finish_batch(Editor& editor, EditorContext&, const BatchReport& report) {
    const BatchTexts& texts = BatchTexts::current();
    log_outcomes(report);
    const std::string written = std::to_string(report.written().size());
    const std::size_t failed = report.failed();
    // These files were written and are part of the `written` count as well. Of 5 inputs with 1
    // failed and 2 held short, the numbers are 4 written, 1 failed and 2 short.
    const auto short_count = static_cast<std::size_t>(std::ranges::count_if(
        report.outcomes, [](const BatchOutcome& o) { return o.short_of_target.has_value(); }));
    // Only a run with nothing to explain gets the ordinary toast; otherwise the text goes into the
    // sticky one.
    if (failed == 0 && short_count == 0) {
        show_toast(*editor.services.toasts, i18n::text::fill(texts.processed, {{"n", written}}));
        return;
    }
    std::string summary =
        failed == 0 ? i18n::text::fill(texts.processed, {{"n", written}})
                    : i18n::text::fill(texts.processed_failed,
                                       {{"n", written}, {"failed", std::to_string(failed)}});
    // Adds nothing when no input failed, so it needs no test of its own. The ten-line limit
    // applies separately to this list and to the one below.
    summary +=
        listed_lines(report, failed, [](const BatchOutcome& o) -> std::optional<std::string> {
            return o.result ? std::nullopt : std::optional(o.result.error());
        });
    if (short_count > 0) {
        summary +=
            "\n" + i18n::text::fill(texts.short_of_target, {{"n", std::to_string(short_count)}});
        summary += listed_lines(report, short_count,
                                [](const BatchOutcome& o) { return o.short_of_target; });
    }
    show_sticky_toast(*editor.services.toasts, std::move(summary));
}

void choose_batch_folder(Editor&, EditorContext& cx, BatchJob job) {
    auto folder =
        cx.app().prompt_for_paths({.files = false, .directories = true, .multiple = false});
    // The task holds the editor weakly and owns the job, so waiting for the prompt or the batch
    // does not keep the editor alive.
    cx.app()
        .spawn([weak = cx.weak_self(), job = std::move(job),
                folder = std::move(folder)](fw::AsyncApp app) mutable -> fw::Task<> {
            auto answer = co_await std::move(folder);
            // Three ways to have no folder: the prompt failed, it was dismissed, or it returned an
            // empty list. Each ends the task before any notice is shown.
            if (!answer || !*answer || (*answer)->empty()) {
                co_return;
            }
            job.output_folder = (**answer).front();
            (void)weak.update(app, [](Editor& editor, EditorContext& inner) {
                show_batch_progress(editor, inner);
            });
            // The job moves into the background task, so `job` must not be used after this. The
            // batch starts whether or not the progress notice above reached the editor.
            auto run = app.app().background().spawn(
                [job = std::move(job)] { return run_batch_files(job); });
            // Waits for the whole batch; the summary is shown once, at the end, through the weak
            // handle.
            const BatchReport report = co_await std::move(run);
            (void)weak.update(app, [&](Editor& editor, EditorContext& inner) {
                finish_batch(editor, inner, report);
            });
        })
        .detach();
}

}  // namespace sound_app::editor::commands
