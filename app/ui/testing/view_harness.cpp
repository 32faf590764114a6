/*
 * Gives a test app the program's look and finds single nodes in a window's accessibility tree.
 * Both constructors end in install_look, so a harness starts out light. The headless services are
 * only put in when a window is opened, which leaves a test room to set others first.
 */
#include "app/ui/testing/view_harness.hpp"

#include <algorithm>
#include <functional>

#include "app/ui/components/palette/palette.hpp"
#include "framework/core/error.hpp"

namespace ui::testing {

std::string_view theme_name(Theme theme) {
    return theme == Theme::Dark ? "dark" : "light";
}

// app_ refers into owned_, so owned_ must stay declared before it in the class; with a borrowed
// app owned_ stays empty.
ViewHarness::ViewHarness() : owned_(std::in_place), app_(*owned_) {
    install_look();
}

ViewHarness::ViewHarness(TestApp& app) : app_(app) {
    install_look();
}

void ViewHarness::install_look() {
    if (auto installed = ui::theme::install_program_themes(app_); !installed) {
        FW_FATAL("the program's themes: " + installed.error());
    }
    set_theme(Theme::Light);
}

void ViewHarness::set_theme(Theme theme) {
    ui::appearance::set_appearance(
        theme == Theme::Dark ? settings::Appearance::Dark : settings::Appearance::Light, app_);
    app_.run_until_parked();
}

void ViewHarness::use_headless_services() {
    // Runs at each open: services set earlier, by the test or by a previous window, are kept.
    if (app_.try_global<fw::WindowServices>() != nullptr) {
        return;
    }
    // Kept for the process: a borrowed app may outlive the harness.
    static assets::Assets assets;
    fw::testing::TestViewServices& services = app_.default_global<fw::testing::TestViewServices>();
    app_.set_global(fw::WindowServices{&services.texts, &assets, &services.svg});
}

fw::AccessNode access_node(ViewWindow& window, const fw::ElementPath& path) {
    std::vector<fw::AccessNode> found;
    std::function<void(const std::vector<fw::AccessNode>&)> walk =
        [&](const std::vector<fw::AccessNode>& nodes) {
            // Paths are compared from their ends, so {"box"} also finds a node deeper in the tree.
            // The size test must come first, or std::equal would read past a shorter node path.
            for (const fw::AccessNode& node : nodes) {
                // The texts inside an element share its path with later
                // ordinals: the element is the first.
                if (node.ordinal == 0 && node.path.size() >= path.size() &&
                    std::equal(path.rbegin(), path.rend(), node.path.rbegin())) {
                    found.push_back(node);
                }
                walk(node.children);
            }
        };
    walk(window.a11y_tree());
    if (found.size() != 1) {
        FW_FATAL("access_node: " + std::to_string(found.size()) + " nodes end with " +
                 fw::path_text(path));
    }
    return found.front();
}

}  // namespace ui::testing
