/*
 * Turns constant tables and the current language's texts into the entries the start screen lists,
 * and passes the editor's work to a shared `EditorActions`. Rows point at members of
 * `ProductTexts`, so a text is looked up when its list is built. A task's number is its index in
 * both `TASKS` and `TASK_GUIDES` and is also what `start_task` receives, so the three orders must
 * stay in step. Entries that create or open something go through `App::defer`, while reading,
 * clearing and forgetting recent files call the editor directly.
 */
#include "app/shell/start/sound_content.hpp"

#include <array>
#include <memory>
#include <span>

#include "app/editor/core/file_kinds.hpp"
#include "app/shell/start/sample_pictures.hpp"
#include "app/shell/start/texts.hpp"
#include "app/shell/start/thumbnail.hpp"
#include "sound/demo/samples.hpp"

namespace shell::home {

namespace {

// The title and summary are pointers to members: `texts.*row.title` reads them from whichever
// `ProductTexts` is current. The id and the keywords are plain strings and do not change with the
// language.
struct TaskRow {
    std::string_view id;
    std::string_view home::ProductTexts::* title;
    std::string_view home::ProductTexts::* summary;
    std::string_view keywords;
    std::string_view icon;
};

// The task list, in the order the editor numbers its tasks.
constexpr std::array<TaskRow, TASK_COUNT> TASKS = {{
    {"clean-podcast", &home::ProductTexts::task_0, &home::ProductTexts::task_0_summary,
     "repair restore enhance essential sound", "icons/brush-cleaning.svg"},
    {"voiceover", &home::ProductTexts::task_1, &home::ProductTexts::task_1_summary,
     "record microphone narration", "icons/mic.svg"},
    {"interview", &home::ProductTexts::task_2, &home::ProductTexts::task_2_summary,
     "edit cut trim markers", "icons/scissors.svg"},
    {"ringtone", &home::ProductTexts::task_3, &home::ProductTexts::task_3_summary,
     "crop fade mp3 m4r", "icons/bell.svg"},
    {"noise", &home::ProductTexts::task_4, &home::ProductTexts::task_4_summary,
     "noise reduction denoise hiss", "icons/wind.svg"},
    {"loudness", &home::ProductTexts::task_5, &home::ProductTexts::task_5_summary,
     "lufs normalize spotify youtube", "icons/gauge.svg"},
    {"music-under-speech", &home::ProductTexts::task_6, &home::ProductTexts::task_6_summary,
     "ducking multitrack mix", "icons/music.svg"},
    {"batch", &home::ProductTexts::task_7, &home::ProductTexts::task_7_summary,
     "batch convert many files", "icons/layers.svg"},
    {"tone", &home::ProductTexts::task_8, &home::ProductTexts::task_8_summary,
     "generate sine noise dtmf", "icons/audio-waveform.svg"},
}};

// The id comes from `demo::SAMPLE_IDS` at the same index. The table's size follows that list, so a
// new id there needs a row here; a row left out would hold null member pointers, which `samples()`
// would then read through.
struct SampleRow {
    std::string_view home::ProductTexts::* title;
    std::string_view home::ProductTexts::* summary;
    std::string_view home::ProductTexts::* length_label;
};

// The samples' texts, in the order of `demo::SAMPLE_IDS`.
constexpr std::array<SampleRow, demo::SAMPLE_IDS.size()> SAMPLES = {{
    {&home::ProductTexts::sample_0, &home::ProductTexts::sample_0_summary,
     &home::ProductTexts::sample_0_length},
    {&home::ProductTexts::sample_1, &home::ProductTexts::sample_1_summary,
     &home::ProductTexts::sample_1_length},
    {&home::ProductTexts::sample_2, &home::ProductTexts::sample_2_summary,
     &home::ProductTexts::sample_2_length},
    {&home::ProductTexts::sample_3, &home::ProductTexts::sample_3_summary,
     &home::ProductTexts::sample_3_length},
    {&home::ProductTexts::sample_4, &home::ProductTexts::sample_4_summary,
     &home::ProductTexts::sample_4_length},
    {&home::ProductTexts::sample_5, &home::ProductTexts::sample_5_summary,
     &home::ProductTexts::sample_5_length},
}};

struct StepRow {
    std::string_view action;  // the action id the editor reports when it is done
    std::string_view home::ProductTexts::* text;
};

using T = home::ProductTexts;
// Steps that several lists share. A list that needs another wording for the same action writes its
// own row, as `RINGTONE_STEPS` does for `open`.
constexpr StepRow OPEN{"open", &T::step_open_recording};
constexpr StepRow EXPORT{"export", &T::step_export};
constexpr StepRow LOUDNESS{"loudness", &T::step_match_loudness};
// This list and the ones after it must stay at namespace scope, because `TASK_GUIDES` holds spans
// into them and not copies.
constexpr std::array<StepRow, 4> CLEAN_STEPS{
    {OPEN, {"fix", &T::step_fix}, {"listen", &T::step_listen}, EXPORT}};
constexpr std::array<StepRow, 4> VOICEOVER_STEPS{
    {{"record", &T::step_record}, {"trim", &T::step_trim}, LOUDNESS, EXPORT}};
constexpr std::array<StepRow, 4> INTERVIEW_STEPS{
    {OPEN, {"marker", &T::step_marker}, {"cut", &T::step_cut}, EXPORT}};
constexpr std::array<StepRow, 5> RINGTONE_STEPS{{{"open", &T::step_open_song},
                                                 {"select", &T::step_select},
                                                 {"crop", &T::step_crop},
                                                 {"fade", &T::step_fade},
                                                 EXPORT}};
constexpr std::array<StepRow, 4> NOISE_STEPS{
    {OPEN, {"learn", &T::step_learn}, {"reduce", &T::step_reduce}, EXPORT}};
constexpr std::array<StepRow, 4> LOUDNESS_STEPS{
    {OPEN, {"analyze", &T::step_analyze}, LOUDNESS, EXPORT}};
constexpr std::array<StepRow, 4> MIX_STEPS{
    {{"voice", &T::step_voice}, {"music", &T::step_music}, {"duck", &T::step_duck}, EXPORT}};
constexpr std::array<StepRow, 2> BATCH_STEPS{
    {{"files", &T::step_files}, {"start", &T::step_start}}};
constexpr std::array<StepRow, 2> TONE_STEPS{{{"generate", &T::step_generate}, EXPORT}};

// A span lets lists of different lengths, two to five steps here, share one row type.
struct TaskGuideRow {
    std::span<const StepRow> steps;
    TaskSetup setup;
};

// Each task's steps and what starting it makes, in the task list's order.
constexpr std::array<TaskGuideRow, TASK_COUNT> TASK_GUIDES = {{
    {CLEAN_STEPS, TaskSetup::AskForFile},
    {VOICEOVER_STEPS, TaskSetup::EmptyRecording},
    {INTERVIEW_STEPS, TaskSetup::AskForFile},
    {RINGTONE_STEPS, TaskSetup::AskForFile},
    {NOISE_STEPS, TaskSetup::AskForFile},
    {LOUDNESS_STEPS, TaskSetup::AskForFile},
    {MIX_STEPS, TaskSetup::MusicSession},
    {BATCH_STEPS, TaskSetup::BatchSheet},
    {TONE_STEPS, TaskSetup::ToneFile},
}};

}  // namespace

// The modulo keeps every possible number inside the table: 8 is the last row, and 9 wraps round to
// row 0.
TaskSetup task_setup(std::uint8_t task) {
    return TASK_GUIDES[task % TASK_COUNT].setup;
}

// Wraps the number as `task_setup` does, so both speak of the same task. Task 3 gives the id
// "sound-ringtone", five steps and an empty list of performed actions.
sound_app::editor::guides::ActiveGuide task_guide(std::uint8_t task) {
    const auto& texts = home::ProductTexts::current();
    const TaskRow& row = TASKS[task % TASK_COUNT];
    sound_app::editor::guides::ActiveGuide guide{
        .id = std::make_shared<const std::string>("sound-" + std::string(row.id)),
        .performed = {},
        .title = std::string(texts.*row.title),
        .steps = {}};
    // Titles and step texts are copied into the guide, so one that was built earlier keeps the
    // language it was built in.
    for (const StepRow& step : TASK_GUIDES[task % TASK_COUNT].steps) {
        guide.steps.push_back({std::string(step.action), std::string(texts.*step.text)});
    }
    return guide;
}

// Running the returned action only queues `step`; the editor is first touched when the app runs
// the deferred part.
template <class F>
EntryAction SoundContent::deferred(F step) const {
    // Captures the shared pointer and not `this`, so an action stays usable after this object is
    // gone.
    return [editor = editor_, step = std::move(step)](fw::Window&, fw::App& app) {
        // The inner lambda takes copies, because an entry's action can be run more than once.
        app.defer([editor, step](fw::App& later) { step(*editor, later); });
    };
}

std::string_view SoundContent::icon() const {
    return "icons/audio-waveform.svg";
}

// The app is not consulted, so the colour is the same under every theme.
fw::Hsla SoundContent::product_colour(fw::App&) const {
    return {0.4046f, 0.6583f, 0.3902f, 1.0f};
}

std::string SoundContent::craft() const {
    return std::string(home::ProductTexts::current().craft);
}

std::vector<TaskEntry> SoundContent::tasks() const {
    const auto& texts = home::ProductTexts::current();
    std::vector<TaskEntry> entries;
    for (std::uint8_t k = 0; k < TASKS.size(); ++k) {
        const TaskRow& row = TASKS[k];
        entries.push_back({.id = std::string(row.id),
                           .title = std::string(texts.*row.title),
                           .summary = std::string(texts.*row.summary),
                           .keywords = std::string(row.keywords),
                           .action = deferred([k](EditorActions& editor, fw::App& app) {
                               // The captured index is the task's number: the row at index 3,
                               // `ringtone`, starts task 3.
                               editor.start_task(k, app);
                           }),
                           .icon = row.icon});
    }
    return entries;
}

std::vector<TaskEntry> SoundContent::new_presets() const {
    const auto& texts = home::ProductTexts::current();
    // `file` itself uses `this` and lives only until this function returns. The actions it makes
    // carry the rate, the channels and the editor pointer instead.
    auto file = [this](std::uint32_t rate, Channels channels) {
        return deferred([rate, channels](EditorActions& editor, fw::App& app) {
            editor.create_file(rate, channels, app);
        });
    };
    // The values follow the field order that `tasks()` spells out: id, title, summary, keywords,
    // action, icon.
    return {
        {"voice", std::string(texts.voice), std::string(texts.voice_detail), "mono speech",
         file(48000, Channels::Mono), "icons/mic.svg"},
        {"music", std::string(texts.music), std::string(texts.music_detail), "stereo song",
         file(44100, Channels::Stereo), "icons/music.svg"},
        {"session", std::string(texts.session), std::string(texts.session_detail), "multitrack mix",
         deferred([](EditorActions& editor, fw::App& app) { editor.open_new_session_sheet(app); }),
         "icons/audio-lines.svg"},
    };
}

std::optional<EntryAction> SoundContent::custom_new() const {
    return deferred([](EditorActions& editor, fw::App& app) { editor.open_new_file_sheet(app); });
}

std::optional<std::string> SoundContent::custom_new_detail() const {
    return std::string(home::ProductTexts::current().custom_detail);
}

std::vector<TaskEntry> SoundContent::templates() const {
    const auto& texts = home::ProductTexts::current();
    return {{"template-podcast", std::string(texts.podcast), std::string(texts.podcast_summary),
             "podcast episode host guest", deferred([](EditorActions& editor, fw::App& app) {
                 editor.create_template_session(app);
             }),
             "icons/mic.svg"}};
}

std::vector<Sample> SoundContent::samples() const {
    const auto& texts = home::ProductTexts::current();
    std::vector<Sample> samples;
    for (std::size_t i = 0; i < SAMPLES.size(); ++i) {
        const SampleRow& row = SAMPLES[i];
        samples.push_back({.id = std::string(demo::SAMPLE_IDS[i]),
                           .title = std::string(texts.*row.title),
                           .summary = std::string(texts.*row.summary),
                           .length_label = std::string(texts.*row.length_label),
                           .picture = sample_picture(demo::SAMPLE_IDS[i]),
                           .contain_picture = false});
    }
    return samples;
}

void SoundContent::open_sample(const Sample& sample, fw::Window&, fw::App& app) const {
    // Only the id is copied into the deferred step, so `sample` need not outlive the event.
    app.defer(
        [editor = editor_, id = sample.id](fw::App& later) { editor->open_sample(id, later); });
}

std::span<const std::string_view> SoundContent::open_extensions() const {
    return sound_app::editor::open_extensions();
}

// Not deferred, since the start screen needs the list within the render that asks for it.
std::vector<std::filesystem::path> SoundContent::recent_files(fw::App& app) const {
    return editor_->recent_files(app);
}

// Runs at once and not as a deferred step: the start screen's Clear button refreshes the windows
// straight after the call, and the list should be empty by then.
std::optional<EntryAction> SoundContent::clear_recent() const {
    return [editor = editor_](fw::Window&, fw::App& app) { editor->clear_recent(app); };
}

// Runs at once for the same reason; the card's context menu refreshes the windows right after it.
void SoundContent::forget_recent(const std::filesystem::path& path, fw::App& app) const {
    editor_->forget_recent(path, app);
}

void SoundContent::open_paths(std::vector<std::filesystem::path> paths, fw::Window&,
                              fw::App& app) const {
    // The step is `mutable` so that it can move the paths on to the editor, which makes it good
    // for a single run.
    app.defer([editor = editor_, paths = std::move(paths)](fw::App& later) mutable {
        editor->open_chosen_paths(std::move(paths), later);
    });
}

// The start screen calls the reader from a background job with nothing but a path, so it has to
// work without the app or a window.
ThumbnailReader SoundContent::thumbnail_reader() const {
    return read_project_thumbnail;
}

}  // namespace shell::home
