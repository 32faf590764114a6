/*
 * Builds the Fixes page: repair, noise and loudness sections for a file, or the track block and
 * the mix's loudness for a session. When the stored measurement is absent or of another
 * generation, file_page and session_page can put off a request for a new one until after the
 * build, and show a caption in place of the figures. A present measurement goes to
 * loudness_figures, shared by both, with a LoudnessFix that says which command its button runs.
 * The loudness target is read from the settings and is not kept here.
 */
#include <string>
#include <utility>

#include <fmt/format.h>

#include "app/actions/actions.hpp"
#include "app/editor/commands/fixes.hpp"
#include "app/editor/view/panels/loudness.hpp"
#include "app/editor/view/panels/quick_fixes.hpp"
#include "app/editor/view/panels/right_panel.hpp"
#include "app/editor/view/panels/rows.hpp"
#include "app/editor/view/panels/texts.hpp"
#include "app/i18n/text.hpp"
#include "app/preferences/persisted.hpp"
#include "app/ui/components/button/button.hpp"
#include "app/ui/components/palette/palette.hpp"
#include "framework/view/window_frame.hpp"

namespace sound_app::editor::view::panels {
namespace {

// What "Fix it" beside a loudness that is not ready runs: the file matched
// to the target, or the session's master moved.
enum class LoudnessFix : std::uint8_t { File, Mix };

// Makes the button for either case; fix picks its id, the command behind it and whether it has a
// tooltip.
fw::AnyElement fix_loudness_button(LoudnessFix fix, const EditorRef& handle, fw::Window& window,
                                   fw::App& app) {
    const panels::PanelTexts& t = panels::PanelTexts::current();
    auto button =
        ui::components::button::button(
            fix == LoudnessFix::File ? "fix-loudness" : "fix-mix-loudness", std::string(t.fix_it))
            .on_click([handle, fix](fw::Window&, fw::App& a) {
                // The target is read at the click, so a change made after the button was built
                // still counts. The lambda below then carries it by value into the edit.
                const auto target = static_cast<std::size_t>(settings::app_part(a).loudness);
                update_editor(handle, a, [fix, target](Editor& e, EditorContext& cx) {
                    if (fix == LoudnessFix::File) {
                        commands::match_loudness_fix(e, cx, target);
                    } else {
                        commands::match_session_loudness(e, cx, target);
                    }
                });
            });
    if (fix == LoudnessFix::Mix) {
        button = std::move(button).tooltip(ui::components::tooltip::Tip{
            .label = std::string(t.fix_it), .description = std::string(t.fix_mix_tip)}
                                               .card());
    }
    return std::move(button).render(window, app);
}

// The big number, the status chip with "Fix it" when not ready, and the
// true-peak line of a measured loudness.
fw::Div loudness_figures(fw::Div section, const dsp::LoudnessStats& stats, LoudnessFix fix,
                         const EditorRef& handle, fw::Window& window, fw::App& app) {
    const ui::palette::Palette& palette = ui::palette::current(app);
    const panels::PanelTexts& t = panels::PanelTexts::current();
    const auto target = static_cast<std::size_t>(settings::app_part(app).loudness);
    const LoudnessStatus status =
        loudness_status(stats.integrated_lufs, stats.true_peak_dbtp, target);
    const std::string number =
        stats.integrated_lufs ? fmt::format("{:.1f}", *stats.integrated_lufs) : std::string("-");
    fw::Div status_row = fw::div().flex().flex_row().justify_between().items_center().child(
        status_chip(status.text, status.ready ? palette.success : palette.warning,
                    status.ready ? palette.success_tint : palette.warning_tint)
            .id("loudness-status"));
    // The mix is only moved from a measured loudness.
    if (!status.ready && (fix == LoudnessFix::File || stats.integrated_lufs)) {
        // For a silent file, whose number reads "-", the button can still appear; for a silent mix
        // it cannot.
        status_row = std::move(status_row).child(fix_loudness_button(fix, handle, window, app));
    }
    // section is the parameter here and hides the section() helper the pages call; it is moved
    // through the builder and handed back with the figures added.
    section = std::move(section)
                  .child(fw::div()
                             .flex()
                             .flex_row()
                             .items_baseline()
                             .gap(8)
                             .child(text(number, BIG_NUMBER, palette.text).id("loudness-number"))
                             .child(text("LUFS", BODY, palette.text_muted)))
                  .child(std::move(status_row));
    // Tied to the loudness and not to the peak itself, so a silent measurement shows no peak
    // figure.
    if (stats.integrated_lufs) {
        section = std::move(section).child(
            text(i18n::text::fill(t.true_peak_line,
                                  {{"db", fmt::format("{:.1f}", stats.true_peak_dbtp)}}),
                 SMALL, palette.text_muted)
                .id("true-peak-line"));
    }
    return section;
}

// The file's own whole-file measurement, when it is current.
const FileAnalysis* whole_file_analysis(const OpenDocument& document, std::uint64_t frames) {
    // The slot is shared with the Analysis page, whose button measures the selection, so the range
    // is checked as well: for a file of 48000 frames, a measurement from 0 to 24000 is refused. A
    // null result lets file_page ask for one of the whole file.
    const auto& analysis = document.jobs.analysis;
    if (analysis == nullptr || analysis->generation != document.generation ||
        analysis->start != 0 || analysis->end != frames) {
        return nullptr;
    }
    return analysis.get();
}

fw::AnyElement file_page(const OpenDocument& document, const session::document::File& file,
                         const EditorRef& handle, fw::Window& window, fw::App& app) {
    const panels::PanelTexts& t = panels::PanelTexts::current();
    const ui::palette::Palette& palette = ui::palette::current(app);
    const std::uint64_t frames = file.audio->frames();
    const FileAnalysis* analysis = whole_file_analysis(document, frames);
    const FailedMeasurement attempt{.generation = document.generation, .start = 0, .end = frames};
    // Asks for a measurement only when there is audio, none is stored for the whole file and no
    // job is under way. An attempt that failed for this generation and length is not repeated;
    // without that test each build would start it again. A new generation or length no longer
    // matches, so it gets a try.
    if (analysis == nullptr && frames > 0 && !document.jobs.analysis_running &&
        !document.jobs.busy_label && document.jobs.analysis_failed != attempt) {
        // The build has only a const view of the editor, so the change to it waits in app.defer.
        // Only the handle is captured, since document and file may be gone by the time it runs.
        // Redraw::No keeps a request that comes from drawing the page from asking for another draw
        // itself.
        app.defer([handle](fw::App& a) {
            update_editor(
                handle, a,
                [](Editor& e, EditorContext& cx) { e.analyze(cx, AnalyzeRange::WholeFile); },
                Redraw::No);
        });
    }
    fw::Div fix =
        section(std::string(t.fix_recording), app)
            .child(text(std::string(t.fix_recording_text), SMALL, palette.text_muted))
            .child(ui::components::button::button("fix-it", std::string(t.fix_it))
                       .tooltip(ui::components::tooltip::Tip{
                           .label = std::string(t.fix_recording),
                           .description = std::string(t.fix_recording_tip),
                           .also_called = std::string(t.fix_recording_also_called)}
                                    .card())
                       .on_click([handle](fw::Window&, fw::App& a) {
                           const auto target =
                               static_cast<std::size_t>(settings::app_part(a).loudness);
                           update_editor(handle, a, [target](Editor& e, EditorContext& cx) {
                               e.fix_recording(cx, target);
                           });
                       })
                       .render(window, app));
    // A null profile means no noise has been learned; that picks the status text and disables the
    // reduce button below. A profile of 2.34 seconds reads as 2.3.
    const auto& profile = document.jobs.noise_profile;
    fw::Div noise =
        section(std::string(t.reduce_noise), app)
            .child(text(std::string(t.reduce_noise_help), SMALL, palette.text_muted))
            .child(text(profile ? i18n::text::fill(
                                      t.noise_learned,
                                      {{"seconds", fmt::format("{:.1f}", profile->seconds)}})
                                : std::string(t.no_noise_learned),
                        SMALL, palette.text)
                       .id("noise-status"))
            .child(
                fw::div()
                    .flex()
                    .flex_row()
                    .flex_wrap()
                    .gap(8)
                    .child(ui::components::button::button("learn-noise", std::string(t.learn_noise))
                               .shortcut("shift-p")
                               .tooltip(ui::components::tooltip::Tip{
                                   .label = std::string(t.learn_noise),
                                   .description = std::string(t.learn_noise_tip)}
                                            .card())
                               .on_click([](fw::Window& w, fw::App&) {
                                   // Goes out as a window action and not through update_editor, so
                                   // the handler captures nothing.
                                   fw::dispatch_action(w, sound::CaptureNoise{});
                               })
                               .render(window, app))
                    .child(ui::components::button::button("reduce-noise",
                                                          std::string(t.reduce_noise_button))
                               .disabled(profile == nullptr)
                               .on_click([](fw::Window& w, fw::App&) {
                                   fw::dispatch_action(
                                       w, sound::OpenEffect{dsp::EffectKind::NoiseReduction});
                               })
                               .render(window, app)));
    fw::Div loudness =
        section(std::string(t.loudness_of_file), app)
            .child(loudness_target_bar(std::string(t.loudness_of_file), window, app));
    // The target bar above stays in place either way, so a target can be chosen before the figures
    // arrive.
    if (analysis != nullptr) {
        loudness = loudness_figures(std::move(loudness), analysis->loudness, LoudnessFix::File,
                                    handle, window, app);
    } else {
        // A file without frames never has a measurement requested from here, so its caption asks
        // for audio instead.
        loudness = std::move(loudness).child(
            rows::caption(std::string(frames > 0 ? t.measuring_loudness : t.add_some_audio), window,
                          app)
                .id("loudness-caption"));
    }
    return fw::into_any_element(fw::div()
                                    .flex()
                                    .flex_col()
                                    .child(std::move(fix))
                                    .child(std::move(noise))
                                    .child(std::move(loudness)));
}

fw::AnyElement session_page(const Editor& editor, const OpenDocument& document,
                            const session::Session& session, const EditorRef& handle,
                            fw::Window& window, fw::App& app) {
    const panels::PanelTexts& t = panels::PanelTexts::current();
    const auto& overview = document.jobs.overview;
    // An overview of another generation is treated as missing and its figures are not shown. The
    // null test comes first, so current being true also means overview can be read below.
    const bool current = overview != nullptr && overview->generation == document.generation;
    // As with a file, a failure stops retries, here remembered by generation alone as the request
    // takes no range. The session's length is not tested, so an overview of an empty one is asked
    // for as well.
    if (!current && !document.jobs.overview_running &&
        document.jobs.overview_failed_at != document.generation) {
        app.defer([handle](fw::App& a) {
            update_editor(
                handle, a, [](Editor& e, EditorContext& cx) { e.refresh_session_overview(cx); },
                Redraw::No);
        });
    }
    fw::Div loudness =
        section(std::string(t.loudness_of_episode), app)
            .child(loudness_target_bar(std::string(t.loudness_of_episode), window, app));
    if (current) {
        loudness = loudness_figures(std::move(loudness), overview->loudness, LoudnessFix::Mix,
                                    handle, window, app);
    } else {
        // The parameter session hides the namespace of that name, yet session::Session still names
        // the type, as variables are passed over in the lookup before ::. An end frame of 0 picks
        // the caption that asks for audio.
        loudness = std::move(loudness).child(
            rows::caption(
                std::string(session::Session::end_frame(session.tracks) > 0 ? t.measuring_loudness
                                                                            : t.add_some_audio),
                window, app)
                .id("loudness-caption"));
    }
    return fw::into_any_element(fw::div()
                                    .flex()
                                    .flex_col()
                                    .child(track_block(editor, handle, window, app))
                                    .child(std::move(loudness)));
}

}  // namespace

fw::AnyElement fixes_page(const Editor& editor, const EditorRef& handle, fw::Window& window,
                          fw::App& app) {
    const OpenDocument* document = editor.active_document();
    if (document != nullptr) {
        // The history is asked for a file first and then for a session, and the first pointer that
        // is not null picks the page. With neither, or with no document, the page is empty.
        if (const session::document::File* file = document->history.audio_file()) {
            return file_page(*document, *file, handle, window, app);
        }
        if (const session::Session* session = document->history.session()) {
            return session_page(editor, *document, *session, handle, window, app);
        }
    }
    return fw::into_any_element(fw::div().id("fixes-page"));
}

}  // namespace sound_app::editor::view::panels
