/*
 * Builds the Analysis page from the measurement stored on the active document. analysis_page picks
 * a measurement of the document's present generation, analysis_rows turns its loudness into text,
 * and spectrum_outline turns its spectrum into points that graph fills as a shape. The page keeps
 * no state: each build reads the document afresh, and a click goes through update_editor to
 * Editor::analyze. With no document the page is an empty column, and with no present measurement
 * it ends after the button.
 */
#include "app/editor/view/panels/analysis_page.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include <fmt/format.h>

#include "app/editor/view/panels/right_panel.hpp"
#include "app/editor/view/panels/rows.hpp"
#include "app/editor/view/panels/texts.hpp"
#include "app/ui/components/button/button.hpp"
#include "app/ui/components/palette/palette.hpp"
#include "framework/view/window_frame.hpp"

namespace sound_app::editor::view::panels {
namespace {

// The level the meters give silence.
constexpr float SILENCE_FLOOR_DB = -160.0f;
constexpr float WARNING_TRUE_PEAK = -1.0f;
constexpr double LN_20 = 2.9957323;

std::string level(float db, std::string_view unit) {
    // The negated comparison also sends NaN to "-", which a plain db <= SILENCE_FLOOR_DB would let
    // through to the number.
    if (!(db > SILENCE_FLOOR_DB)) {
        return "-";
    }
    return fmt::format("{:.1f} {}", db, unit);
}

std::string measured(const std::optional<double>& value, std::string_view unit) {
    return value ? fmt::format("{:.1f} {}", *value, unit) : std::string("-");
}

// The analysis shown for the active file: current, and none while absent.
const FileAnalysis* current_analysis(const OpenDocument& document) {
    const auto& analysis = document.jobs.analysis;
    // Figures of another generation belong to another state of the document, so they count as
    // absent. The range is not compared, so a measured selection shows here too. The pointer
    // returned is borrowed from document.jobs.
    if (analysis == nullptr || analysis->generation != document.generation) {
        return nullptr;
    }
    return analysis.get();
}

fw::AnyElement stat_row(const StatRow& row, const ui::palette::Palette& palette) {
    return fw::into_any_element(
        fw::div()
            .id(row.id)
            .flex()
            .flex_row()
            .justify_between()
            .items_center()
            .gap(8)
            .child(text(row.name, BODY, palette.text_muted))
            .child(text(row.value, BODY, palette.text).font_family(std::string(MONO_FAMILY))));
}

// The spectrum comes by value and moves into the paint callback, which therefore owns its data and
// does not reach back into the document when it runs.
fw::AnyElement graph(std::vector<float> spectrum, std::uint32_t rate,
                     const ui::palette::Palette& palette) {
    return fw::into_any_element(
        fw::canvas([](fw::Bounds, fw::Window&, fw::App&) {},
                   [spectrum = std::move(spectrum), rate, border = palette.border,
                    fill = palette.primary](fw::Bounds bounds, fw::Window& window, fw::App&) {
                       fw::Canvas& canvas = fw::canvas_of(window);
                       canvas.quad(fw::Quad::filled(bounds, border.opacity(0.25f)));
                       const std::vector<fw::Point> points =
                           spectrum_outline(bounds, spectrum, rate);
                       fw::Path path = fw::Path::polyline(points);
                       // Both ends of the outline lie on the bottom edge, so closing joins them
                       // along it and the fill covers the area under the curve.
                       path.close();
                       canvas.fill_path(std::move(path), fill.opacity(0.6f));
                   })
            .id("frequency-graph")
            .w_full()
            .h(120));
}

}  // namespace

std::vector<StatRow> analysis_rows(const dsp::LoudnessStats& stats) {
    const panels::PanelTexts& t = panels::PanelTexts::current();
    float dc = 0.0f;
    // The channel with the largest offset in either direction gives the figure: offsets of 0.001
    // and -0.002 give 0.002, shown as "0.200 %".
    for (const float offset : stats.dc_offset) {
        dc = std::max(dc, std::abs(offset));
    }
    return {
        {"stat-lufs", std::string(t.stat_lufs), measured(stats.integrated_lufs, "LUFS")},
        // Silence has no loudness, so no range of it either, whatever the
        // meter gives.
        {"stat-lra", std::string(t.stat_lra),
         measured(stats.integrated_lufs ? stats.loudness_range_lu : std::nullopt, "LU")},
        {"stat-tp", std::string(t.stat_tp), level(stats.true_peak_dbtp, "dBTP")},
        {"stat-peak", std::string(t.stat_peak), level(stats.peak_db, "dB")},
        {"stat-rms", std::string(t.stat_rms), level(stats.rms_db, "dB")},
        {"stat-dc", std::string(t.stat_dc), fmt::format("{:.3f} %", dc * 100.0f)},
        {"stat-clip", std::string(t.stat_clip), fmt::format("{:.3f} %", stats.clipped_percent)},
    };
}

bool peaks_warning(const dsp::LoudnessStats& stats) {
    return stats.true_peak_dbtp > WARNING_TRUE_PEAK;
}

std::vector<fw::Point> spectrum_outline(fw::Bounds bounds, std::span<const float> spectrum,
                                        std::uint32_t sample_rate) {
    const double nyquist = static_cast<double>(sample_rate) / 2.0;
    // The floor of 40 keeps the span at about ln 2 or more, so the axis runs upwards even when the
    // rate is 0.
    const double fmax = std::max(nyquist, 40.0);
    const double span = std::log(fmax) - LN_20;
    const std::size_t count = spectrum.size();
    // Spectra of fewer than three bins take 1 as the last index, so last is never 0; reads past
    // the end are caught by the test on bin below.
    const std::size_t last = count >= 3 ? count - 1 : 1;
    const double width = bounds.size.width;
    // A width under one pixel gives no columns, so the division by width in the loop never meets a
    // zero.
    const auto columns = static_cast<std::size_t>(std::max(0.0, std::floor(width)));
    std::vector<fw::Point> points;
    points.reserve(columns + 2);
    points.push_back({bounds.origin.x, bounds.origin.y + bounds.size.height});
    for (std::size_t i = 0; i < columns; ++i) {
        // Equal steps in pixels are equal ratios in frequency: at 44100 Hz and 700 pixels wide,
        // column 0 is 20 Hz and column 350 about 664 Hz.
        const double f = std::exp(LN_20 + static_cast<double>(i) * span / width);
        const double position = nyquist > 0 ? static_cast<double>(last) * f / nyquist : 0.0;
        // With a rate from 1 to 79 the axis runs past nyquist, and the cap then holds the index at
        // the last bin.
        const std::size_t bin = std::min(static_cast<std::size_t>(position), last);
        // Adding 100 puts -100 dB at 0: a bin at -40 dB gives 0.6 and lies 48 pixels down a
        // 120-pixel graph. A missing bin gives -20, which the clamp puts on the bottom.
        const double db = bin < count ? static_cast<double>(spectrum[bin]) + 100.0 : -20.0;
        const double v = std::clamp(db / 100.0, 0.0, 1.0);
        points.push_back({bounds.origin.x + static_cast<float>(i),
                          bounds.origin.y + static_cast<float>((1.0 - v) * bounds.size.height)});
    }
    points.push_back({bounds.origin.x + bounds.size.width, bounds.origin.y + bounds.size.height});
    return points;
}

fw::AnyElement analysis_page(const Editor& editor, const EditorRef& handle, fw::Window& window,
                             fw::App& app) {
    const OpenDocument* document = editor.active_document();
    fw::Div column = fw::div().id("analysis-page").flex().flex_col().p(16).gap(10);
    if (document == nullptr) {
        return fw::into_any_element(std::move(column));
    }
    const ui::palette::Palette& palette = ui::palette::current(app);
    const panels::PanelTexts& t = panels::PanelTexts::current();
    const bool busy = document->jobs.analysis_running || document->jobs.busy_label.has_value();
    column = std::move(column)
                 .child(rows::caption(std::string(t.analysis_caption), window, app))
                 .child(ui::components::button::button("analyze",
                                                       std::string(busy ? t.measuring : t.measure))
                            .on_click([handle](fw::Window&, fw::App& a) {
                                // The click comes after this build, so it finds the editor through
                                // the copied handle instead of the reference passed in.
                                update_editor(handle, a, [](Editor& e, EditorContext& cx) {
                                    e.analyze(cx, AnalyzeRange::Selection);
                                });
                            })
                            .render(window, app));
    const FileAnalysis* analysis = current_analysis(*document);
    if (analysis == nullptr) {
        return fw::into_any_element(std::move(column));
    }
    for (const StatRow& row : analysis_rows(analysis->loudness)) {
        column = std::move(column).child(stat_row(row, palette));
    }
    if (peaks_warning(analysis->loudness)) {
        column = std::move(column).child(
            status_chip(std::string(t.peaks_warning), palette.warning, palette.warning_tint)
                .id("peaks-warning")
                .font_weight(500));
    }
    if (!analysis->spectrum.empty()) {
        column = std::move(column)
                     .child(text(std::string(t.frequencies), TITLE, palette.text))
                     .child(graph(analysis->spectrum, document->history.sample_rate(), palette));
    }
    return fw::into_any_element(std::move(column));
}

}  // namespace sound_app::editor::view::panels
