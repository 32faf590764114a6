/*
 * Builds the right-hand panel from the editor's state: the mode and the active document give the
 * list of tabs, the stored tab is checked against that list, and the strip and one page go into
 * the shared side frame. The same list supplies the labels, the selected index and the tab a click
 * stores, so the three agree. The chosen tab lives in `editor.panels.right_tab`; drawing just
 * reads it, and a click or a deferred correction writes it through `update_editor`.
 */
#include "app/editor/view/panels/right_panel.hpp"

#include <algorithm>
#include <string>
#include <utility>

#include "app/editor/view/panels/rows.hpp"
#include "app/editor/view/panels/texts.hpp"
#include "app/ui/chrome/panel_tabs/panel_tabs.hpp"
#include "app/ui/chrome/tour/tour.hpp"
#include "app/ui/components/palette/appearance.hpp"
#include "app/ui/components/palette/palette.hpp"

namespace sound_app::editor::view::panels {
namespace {

std::string tab_label(RightTab tab) {
    const panels::PanelTexts& t = panels::PanelTexts::current();
    switch (tab) {
        case RightTab::Fixes:
            return std::string(t.tab_fixes);
        case RightTab::Effects:
            return std::string(t.tab_effects);
        case RightTab::Markers:
            return std::string(t.tab_markers);
        case RightTab::Analysis:
            return std::string(t.tab_analysis);
        case RightTab::Mixer:
            return std::string(t.tab_mixer);
    }
    // A value that matches no case gets an empty label.
    return {};
}

fw::AnyElement page(RightTab tab, const Editor& editor, const EditorRef& handle, fw::Window& window,
                    fw::App& app) {
    switch (tab) {
        case RightTab::Markers:
            return markers_page(editor, handle, window, app);
        case RightTab::Analysis:
            return analysis_page(editor, handle, window, app);
        case RightTab::Mixer:
            return mixer_page(editor, handle, window, app);
        case RightTab::Effects:
            return effects_page(editor, handle, window, app);
        // Fixes shares the return below with any value that matches no case, so a page is built
        // whatever the tab.
        case RightTab::Fixes:
            break;
    }
    return fixes_page(editor, handle, window, app);
}

}  // namespace

DocumentKind document_kind(const Editor& editor) {
    const OpenDocument* document = editor.active_document();
    // With nothing open there is no history to ask, so the null case has to be settled first.
    if (document == nullptr) {
        return DocumentKind::None;
    }
    return document->history.is_session() ? DocumentKind::Session : DocumentKind::File;
}

// The position in the list is the index the strip uses. Advanced mode with no document gives
// Fixes, Effects, Markers, Analysis, as only a session gets the Mixer.
std::vector<RightTab> right_tabs(settings::Mode mode, DocumentKind kind) {
    std::vector<RightTab> tabs{RightTab::Fixes, RightTab::Effects, RightTab::Markers};
    if (mode == settings::Mode::Advanced) {
        tabs.push_back(kind == DocumentKind::Session ? RightTab::Mixer : RightTab::Analysis);
    }
    return tabs;
}

fw::AnyElement right_panel(const Editor& editor, const EditorRef& handle, fw::Window& window,
                           fw::App& app) {
    std::vector<RightTab> tabs =
        right_tabs(ui::appearance::current_mode(app), document_kind(editor));
    RightTab shown = editor.panels.right_tab;
    // The stored tab can fall out of the list when the mode or the document changes: with Mixer
    // stored and a file made active in advanced mode, the fourth tab is Analysis, so Fixes is
    // shown.
    if (std::ranges::find(tabs, shown) == tabs.end()) {
        shown = RightTab::Fixes;
        // The editor is const here, so the write is deferred. The closure outlives this call and
        // holds its own copy of the handle.
        app.defer([handle](fw::App& a) {
            update_editor(handle, a,
                          [](Editor& e, EditorContext&) { e.panels.right_tab = RightTab::Fixes; });
        });
    }
    // Fixes is in the list for any mode and kind, so after the check above the search succeeds and
    // the index is in range.
    const auto selected = static_cast<std::size_t>(std::ranges::find(tabs, shown) - tabs.begin());

    std::vector<std::string> labels;
    for (const RightTab tab : tabs) {
        labels.emplace_back(tab_label(tab));
    }
    // The list as built here decides what a click selects.
    ui::chrome::panel_tabs::PanelTabs strip{
        .labels = std::move(labels),
        .id = fw::ElementId("right-tabs"),
        .selected = selected,
        .on_select = std::make_shared<fw::Fn<void(std::size_t, fw::Window&, fw::App&)>>(
            [handle, tabs](std::size_t index, fw::Window&, fw::App& a) {
                // The index comes from the strip; it is checked against the captured copy of the
                // list before it is used.
                if (index >= tabs.size()) {
                    return;
                }
                // The tab is copied out of the list first, as the update may run after this
                // handler has returned.
                update_editor(handle, a, [tab = tabs[index]](Editor& e, EditorContext&) {
                    e.panels.right_tab = tab;
                });
            }),
        .a11y_name = std::string(panels::PanelTexts::current().right_panel),
    };

    // The page is chosen by `shown`, not by the stored tab, so strip and page agree even in the
    // frame before the correction runs.
    return side_panel({.id = "right-panel",
                       .tour_name = "panel",
                       .scroll_id = "right-scroll",
                       .width = RIGHT_PANEL_WIDTH,
                       .border = SidePanelFrame::Edge::Left},
                      std::move(strip).render(window, app),
                      fw::div().child(page(shown, editor, handle, window, app)), app);
}

fw::AnyElement side_panel(const SidePanelFrame& frame, fw::AnyElement tabs, fw::Div body,
                          fw::App& app) {
    const ui::palette::Palette& palette = ui::palette::current(app);
    fw::Div panel = fw::div()
                        .id(frame.id)
                        .focus_region()
                        .flex()
                        .flex_col()
                        .w(frame.width)
                        .h_full()
                        .flex_shrink_0()
                        .bg(palette.surface)
                        .border_color(palette.border);
    // The builder calls consume the element, so the result is assigned back.
    panel = frame.border == SidePanelFrame::Edge::Left ? std::move(panel).border_l(1)
                                                       : std::move(panel).border_r(1);
    // The zero minimum height lets the body shrink below its content, so it scrolls instead of
    // pushing the column past the window.
    return fw::into_any_element(ui::chrome::tour::anchor(
        frame.tour_name,
        std::move(panel)
            .child(fw::div()
                       .py(8)
                       .px(12)
                       .bg(palette.surface_sunken)
                       .border_b(1)
                       .border_color(palette.border)
                       .child(std::move(tabs)))
            .child(std::move(body).id(frame.scroll_id).flex_1().min_h(0).overflow_y_scroll())));
}

}  // namespace sound_app::editor::view::panels
