#pragma once
// A learn panel in a harness window over a fresh data folder.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/i18n/language.hpp"
#include "app/services/app_info.hpp"
#include "app/shell/learn/panel.hpp"
#include "app/ui/testing/data_home.hpp"
#include "app/ui/testing/view_harness.hpp"

namespace shell::learn::testing {

using shell::learn::LearnPanel;
using shell::learn::Presentation;
using ui::testing::ViewHarness;
using ui::testing::ViewWindow;

// A data folder of the test's own, and the learned guides written there.
class DataFolder : public ui::testing::DataHome {
public:
    std::string learned_file() const {
        std::ifstream in(path() / services::app().id / "learned.json");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

// The texts of an element and everything inside it, joined.
inline std::string text_of(const fw::testing::ElementRef& element) {
    const std::vector<fw::testing::ElementRef> children = element.children();
    if (children.empty()) {
        std::string out;
        for (const std::string& line : element.lines()) {
            out += out.empty() ? line : " " + line;
        }
        return out.empty() ? element.text() : out;
    }
    std::string out;
    for (const fw::testing::ElementRef& child : children) {
        out += text_of(child);
    }
    return out;
}

// A host of the panel: the side column the main window gives the compact
// panel (16 px in, the panel's own search and scrolling), or the start
// screen's content that scrolls a large panel of a given width.
inline ViewWindow open_host(ViewHarness& harness, const fw::Entity<LearnPanel>& panel,
                            fw::Size size) {
    return harness.open(size, [panel](fw::Window&, fw::App& app) {
        const bool large = panel.read(app).large;
        fw::Div host = fw::div().id("host").size_full().p(16).flex_col();
        if (large) {
            return std::move(host).overflow_y_scroll().child(panel);
        }
        return std::move(host).child(panel);
    });
}

inline void set_width(fw::App& app, const fw::Entity<LearnPanel>& panel, float width) {
    panel.update(app, [&](LearnPanel& p, fw::Context<LearnPanel>& cx) {
        p.width = width;
        cx.notify();
    });
}

inline void set_search(fw::App& app, const fw::Entity<LearnPanel>& panel, std::string_view text) {
    panel.read(app).search.update(
        app, [&](fw::pack::TextInputState& s, auto& cx) { s.set_text(text, cx); });
}

inline void open_guide(fw::App& app, const fw::Entity<LearnPanel>& panel, std::string_view id) {
    panel.update(app, [&](LearnPanel& p, fw::Context<LearnPanel>& cx) { p.open_guide(id, cx); });
}

}  // namespace shell::learn::testing
