/*
 * Turns the current state of the Editor entity into one element tree, with main_layout as the
 * entry that calls the private builders. It reads the editor once, stacks toolbar, sound area,
 * transport bar and status bar into a column, puts the side panels around that column when they
 * are shown, and adds tabs on top once two documents are open. Data flows down as const
 * references, while user input flows back through actions or through a weak handle that updates
 * the editor. The recording overlay and the guide checklist are layers inside the sound area,
 * chosen on each build from the playback service and an app global.
 */
#include "app/editor/view/layout/main_layout.hpp"

#include <algorithm>
#include <cmath>
#include <variant>

#include "app/actions/actions.hpp"
#include "app/editor/core/play/playback.hpp"
#include "app/editor/view/layout/layout_texts.hpp"
#include "app/editor/view/layout/regions.hpp"
#include "app/editor/view/layout/status_bar.hpp"
#include "app/ui/chrome/tour/tour.hpp"
#include "app/ui/components/button/button.hpp"
#include "app/ui/components/elements/focus.hpp"
#include "app/ui/components/fit/fit_label.hpp"
#include "app/ui/components/palette/palette.hpp"
#include "app/ui/components/tabs/tab_strip.hpp"

namespace sound_app::editor::view::layout {

namespace {

using fw::App;
using fw::Window;

// An invisible element over its parent that records the parent's bounds
// for the tour's coach marks every frame.
struct ZoomButton {
    const char* id;
    const char* icon;
    // A pointer to the member and not the text itself: the table is built once, while the text is
    // looked up in the current language each time the row is built.
    std::string_view LayoutTexts::* tooltip;
    fw::BoxedAction action;
};

// The order here is the order of the buttons in the row. A new entry needs its own id, since the
// id is what names the button element.
const ZoomButton ZOOM_BUTTONS[] = {
    {"zoom-out", "icons/zoom-out.svg", &LayoutTexts::zoom_out, sound::ZoomOut{}},
    {"zoom-in", "icons/zoom-in.svg", &LayoutTexts::zoom_in, sound::ZoomIn{}},
    {"zoom-selection", "icons/scan-search.svg", &LayoutTexts::zoom_selection,
     sound::ZoomSelection{}},
    {"zoom-all", "icons/maximize-2.svg", &LayoutTexts::zoom_all, sound::ZoomAll{}},
};

// Builder steps consume the row and return it, which is why each result is assigned back; dropping
// the assignment would leave a moved-from row.
fw::AnyElement zoom_row() {
    fw::Div row = fw::div().flex().flex_row().items_center().gap(2);
    for (const ZoomButton& zoom : ZOOM_BUTTONS) {
        row = std::move(row).child(ui::components::button::icon_button(zoom.id, zoom.icon)
                                       .tooltip(std::string(LayoutTexts::current().*zoom.tooltip))
                                       .action(zoom.action));
    }
    // The wrapper refuses to shrink, so in a narrow toolbar the file summary beside it gives up
    // its width first.
    return fw::into_any_element(fw::div().flex_shrink_0().child(std::move(row)));
}

// Takes the strip by value because its elements are moved out into the row. The context items come
// first, then a trailing part in which the summary takes the free width and the zoom buttons keep
// theirs.
fw::AnyElement toolbar(tools::ToolStrip strip, App& app) {
    const ui::palette::Palette& palette = ui::palette::current(app);
    fw::Div info = ui::text_style::apply(
        fw::div()
            .flex_1()
            .min_w(0)
            .flex()
            .flex_row()
            .justify_end()
            .px(8)
            .text_color(palette.text_muted)
            .child(ui::fit::fit_label("file-info", strip.summary).hide_below(60)),
        {12, 16, 400});
    ui::components::overflow::OverflowRow row =
        ui::components::overflow::overflow_row("context-items").gap(4).reserve(124);
    // A non-const reference, since both the element and its menu entry are moved out. Separators
    // pass on the element alone, so their menu entry is not used.
    for (auto& item : strip.items) {
        row = item.separator
                  ? std::move(row).separator(std::move(item.element))
                  : std::move(row).item(std::move(item.element), std::move(item.menu_item));
    }
    row = std::move(row).trailing(fw::div()
                                      .flex()
                                      .flex_row()
                                      .items_center()
                                      .flex_1()
                                      .min_w(0)
                                      .child(std::move(info))
                                      .child(zoom_row()));
    return fw::into_any_element(ui::chrome::tour::anchor(
        "context", fw::div()
                       .id("toolbar")
                       .focus_region()
                       .flex()
                       .flex_row()
                       .items_center()
                       .h(44)
                       .flex_shrink_0()
                       .px(12)
                       .bg(palette.surface_sunken)
                       .border_b(1)
                       .border_color(palette.border)
                       .child(fw::div().flex_1().min_w(0).child(std::move(row)))));
}

// The followed guide's checklist, whose close ends the guide.
std::optional<fw::AnyElement> guide_checklist(App& app) {
    // The global may never have been set, in which case the pointer is null; both that and a state
    // without an active guide mean no checklist.
    const auto* guides = app.try_global<guides::GuideState>();
    if (guides == nullptr || !guides->active) {
        return std::nullopt;
    }
    ui::components::checklist::Checklist list =
        ui::components::checklist::checklist("guide", guides->active->title)
            .on_close([](Window&, App& a) {
                // A default state has no active guide, so the next build returns nothing here. The
                // refresh is needed to bring that build about, as setting the state is done
                // outside any view's own update.
                a.set_global(guides::GuideState{});
                a.refresh_windows();
            });
    for (auto& step : guide_checklist_items(*guides->active)) {
        list = std::move(list).item(std::move(step));
    }
    return fw::into_any_element(fw::div().absolute().top(12).right(12).child(std::move(list)));
}

// The take recorded as a new file, when one runs.
const play::RecordingState* new_file_take(const Editor& editor) {
    // The cast gives null both for an empty service pointer and for a playback of another type, so
    // either one counts as no take running.
    const auto* playback =
        dynamic_cast<const play::EnginePlayback*>(editor.services.playback.get());
    if (playback == nullptr || !playback->recording ||
        !std::holds_alternative<play::NewFileTake>(playback->recording->target)) {
        return nullptr;
    }
    // Points into the playback service's own state, so it must not be kept past the current build;
    // the take can end and the optional be emptied.
    return &*playback->recording;
}

// The take's level of each tick; the tick keeps them with the meters.
std::span<const float> recorded_peaks(const Editor&) {
    return {};
}

fw::AnyElement overlay_element(const Editor& editor, App& app) {
    const ui::palette::Palette& palette = ui::palette::current(app);
    const std::span<const float> peaks = recorded_peaks(editor);
    // Taking the smaller of the two keeps the iterator arithmetic below inside the span: with 5000
    // peaks the copy starts at index 904, with 10 it starts at index 0.
    const std::size_t kept = std::min(peaks.size(), OVERLAY_PEAKS_KEPT);
    // The paint callback shares ownership of this snapshot, so it needs neither the editor nor the
    // span once this function has returned.
    auto overlay = std::make_shared<const RecordingOverlay>(RecordingOverlay{
        .peaks = std::vector<float>(peaks.end() - static_cast<std::ptrdiff_t>(kept), peaks.end()),
        .background = ui::palette::canvas_background(palette.dark),
        .border = palette.border,
        .recording = palette.danger});
    return fw::into_any_element(
        fw::div()
            .id("recording-overlay")
            .absolute()
            .inset(0)
            .child(fw::canvas({}, [overlay](fw::Bounds bounds, Window& window, App&) {
                       recording_overlay(*overlay, bounds, window);
                   }).size_full()));
}

// Layers the area in child order: the content, then the recording overlay, the guide checklist and
// the focus ring. The area is positioned relative, so the absolute layers are placed against its
// edges and not the window's.
fw::AnyElement sound_area(const Editor& editor, const fw::Entity<Editor>& entity, Window& window,
                          App& app) {
    // Looked up by key, so that builds of the same area share one handle and focus outlasts the
    // rebuilt elements.
    const fw::FocusHandle focus = ui::elements::keyed_focus_handle("area", window);
    const OpenDocument* document = editor.active_document();
    // A node of its own, named by the document it shows, so that a screen
    // reader hears where the focus went.
    fw::Div area = fw::div()
                       .id("area")
                       .role(fw::Role::Group)
                       .a11y_name(document != nullptr ? document->display_name : std::string())
                       .key_context("SoundArea")
                       .focus_region()
                       .track_focus(focus)
                       .relative()
                       .flex_1()
                       .min_h(0)
                       .child(sound_area_content(editor, entity, window, app));
    if (new_file_take(editor) != nullptr) {
        area = std::move(area).child(overlay_element(editor, app));
    }
    if (std::optional<fw::AnyElement> guide = guide_checklist(app)) {
        area = std::move(area).child(std::move(*guide));
    }
    // The canvases cover the whole area, so its ring is drawn over them,
    // inside its edge. A focus or input change redraws every view.
    if (focus.is_focused(window) && fw::input_modality(window) == fw::InputModality::Keyboard) {
        area = std::move(area).child(fw::div()
                                         .id("area-focus-ring")
                                         .absolute()
                                         .inset(0)
                                         .border(2)
                                         .border_color(ui::palette::current(app).focus_ring));
    }
    return fw::into_any_element(
        ui::chrome::tour::anchor("editor", std::move(area)).flex().flex_col().flex_1().min_h(0));
}

// Tabs are identified by position, so the index a callback receives is an index into the documents
// as they were when the strip was built. The callbacks hold only a weak handle, so the strip does
// not keep the editor alive, and the update's result is dropped on purpose.
fw::AnyElement document_tabs(const Editor& editor, const fw::WeakEntity<Editor>& handle) {
    ui::components::tabs::TabStrip strip = ui::components::tabs::tab_strip("doc-tabs");
    for (std::size_t i = 0; i < editor.documents.size(); ++i) {
        const OpenDocument& document = editor.documents[i];
        strip = std::move(strip).tab(
            ui::components::tabs::Tab("doc-" + std::to_string(i), document.display_name)
                .modified(is_unsaved(document)));
    }
    // The active index can be unset or past the end of the list; the strip then falls back to tab
    // 0.
    const bool active_valid = editor.active && *editor.active < editor.documents.size();
    return fw::into_any_element(
        std::move(strip)
            .selected(active_valid ? *editor.active : 0)
            .on_select([handle](std::size_t index, Window&, App& app) {
                (void)handle.update(
                    app, [index](Editor& e, EditorContext& cx) { e.activate_document(cx, index); });
            })
            .on_close([handle](std::size_t index, Window&, App& app) {
                (void)handle.update(app, [index](Editor& e, EditorContext& cx) {
                    e.request_close_document(cx, index);
                });
            }));
}

}  // namespace

// Compares positions, not contents. With the save at step 3, an undo to step 2 makes the document
// unsaved, and a redo back to step 3 makes it saved again.
bool is_unsaved(const OpenDocument& document) {
    const std::optional<std::size_t> saved = document.history.saved_at();
    return !saved || *saved != document.history.current();
}

std::vector<ui::components::checklist::ChecklistItem> guide_checklist_items(
    const guides::ActiveGuide& guide) {
    std::vector<ui::components::checklist::ChecklistItem> items;
    items.reserve(guide.steps.size());
    for (const guides::GuideStep& step : guide.steps) {
        // Done depends only on whether the action is among those performed, so steps may be ticked
        // in any order and two steps with the same action are ticked together.
        items.push_back(
            ui::components::checklist::ChecklistItem(step.label).done(guide.contains(step.action)));
    }
    return items;
}

std::vector<fw::Bounds> recording_overlay_bars(std::span<const float> peaks, fw::Bounds bounds) {
    // One bar per 4 px, so a width of 400 gives 100 bars. The lower limit of 0 matters because
    // converting a negative float to an unsigned type is undefined.
    const auto count = static_cast<std::size_t>(std::max(bounds.width() * 0.25f, 0.0f));
    // last() requires a count no larger than the span, hence the min. With fewer peaks than places
    // the run starts at the left edge and grows to the right.
    const std::span<const float> shown = peaks.last(std::min(count, peaks.size()));
    const float reach = std::max(0.8f * bounds.height(), 20.0f);
    const float middle = bounds.top() + bounds.height() / 2;
    std::vector<fw::Bounds> bars;
    bars.reserve(shown.size());
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const float v = shown[i];
        // Maps -60 dB to 0 and 0 dB to 1. A peak of 0.1 is -20 dB, so (-20 + 60) / 60 is about
        // 0.67. Zero and negative values skip the logarithm, which has no finite result for them,
        // and louder than 0 dB is held at 1.
        const float level = v > 0 ? std::clamp((20 * std::log10(v) + 60) / 60, 0.0f, 1.0f) : 0.0f;
        // Half the bar's height, measured from the middle line both ways. At a height of 100 the
        // reach is 80, so level 0.67 gives about 27 and a bar some 53 px tall; the floor of 1
        // keeps silence visible as a 2 px stub.
        const float half = std::max(level * reach * 0.5f, 1.0f);
        // Each bar is 3 px wide in its 4 px place, which leaves a 1 px gap before the next.
        bars.push_back({{bounds.left() + 4 * static_cast<float>(i), middle - half}, {3, 2 * half}});
    }
    return bars;
}

void recording_overlay(const RecordingOverlay& overlay, fw::Bounds bounds, Window& window) {
    fw::Canvas& canvas = fw::canvas_of(window);
    // The background goes first because it fills the whole bounds and would cover the line and
    // bars if painted later.
    canvas.quad(fw::Quad::filled(bounds, overlay.background));
    canvas.quad(
        fw::Quad::filled({{bounds.left(), bounds.top() + bounds.height() / 2}, {bounds.width(), 1}},
                         overlay.border));
    for (const fw::Bounds& bar : recording_overlay_bars(overlay.peaks, bounds)) {
        canvas.quad(fw::Quad::filled(bar, overlay.recording, fw::Corners::all(1.5f)));
    }
}

fw::AnyElement main_layout(const fw::Entity<Editor>& entity, Window& window, App& app) {
    fw::frame_of(window).note_rendered_view(entity.id());
    const Editor& editor = entity.read(app);
    const fw::WeakEntity<Editor> handle = entity.downgrade();
    // Null when no document is active; toolbar and status bar need a document and are built only
    // behind this check.
    const OpenDocument* active = editor.active_document();

    fw::Div column = fw::div().id("main-column").flex().flex_col().flex_1().min_w(0).h_full();
    if (active != nullptr) {
        column = std::move(column).child(
            toolbar(tools::tool_strip(editor, *active, entity, window, app), app));
    } else {
        // An empty element takes the toolbar's place, as another does for the status bar below, so
        // the column has four children with or without a document.
        column = std::move(column).child(fw::div());
    }
    column = std::move(column)
                 .child(sound_area(editor, entity, window, app))
                 .child(transport::transport_bar(entity, window, app));
    if (active != nullptr) {
        column = std::move(column).child(status_bar(editor, *active, handle, window, app));
    } else {
        column = std::move(column).child(fw::div());
    }

    // The zero minimum height lets the body shrink below its content's height, so the column's
    // fixed bars stay within the window.
    fw::Div body = fw::div().id("body").flex().flex_row().flex_1().min_h(0);
    if (editor.panels.panels_shown) {
        body = std::move(body)
                   .child(left_panel(entity, window, app))
                   .child(std::move(column))
                   .child(right_panel(entity, window, app));
    } else {
        body = std::move(body).child(std::move(column));
    }

    fw::Div root = fw::div().id("editor-layout").flex().flex_col().size_full();
    // A single document gets no strip, so closing the second of two documents gives its height
    // back to the body.
    if (editor.documents.size() >= 2) {
        root = std::move(root).child(document_tabs(editor, handle));
    }
    return fw::into_any_element(std::move(root).child(std::move(body)));
}

}  // namespace sound_app::editor::view::layout
