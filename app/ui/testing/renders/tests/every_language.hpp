#pragma once
// A view in each of the interface's languages: no text of it cut or
// running out of its box, and renders of the longest languages kept for
// people to look at.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

#include "app/i18n/language.hpp"
#include "app/ui/testing/renders/renders.hpp"

namespace ui::testing::renders {

// The languages whose renders are written: their words run longest.
inline bool is_long_language(i18n::Language language) {
    return language == i18n::Language::German || language == i18n::Language::Hungarian;
}

// What a render in one language is written as: "<view>-<state>-hu-light@1".
inline constexpr std::array<RenderVariant, 2> LANGUAGE_VARIANTS{{
    {Theme::Light, 1},
    {Theme::Dark, 2},
}};

// Whether the label at `path` is painted whole: not cut with "…".
inline ::testing::AssertionResult label_whole(ViewWindow& window,
                                              std::initializer_list<fw::ElementId> path) {
    const fw::testing::ElementRef label = window.find(path);
    for (const std::string& line : label.lines()) {
        if (line.ends_with("…") && label.text().find(line) == std::string::npos) {
            return ::testing::AssertionFailure()
                   << "\"" << label.text() << "\" reads \"" << line << "\"";
        }
    }
    return ::testing::AssertionSuccess();
}

// For each language in turn: stores it, runs `show` (which brings the view
// to the state to look at; it may be empty), draws every view anew at
// scale 1 and expects that no text fits badly, then runs `check`; for the
// long languages writes the light render at scale 1 and the dark one at
// scale 2. Ends in English, light, at scale 1.
inline void in_every_language(ViewHarness& harness, ViewWindow& window, const Renders& renders,
                              std::string_view view, std::string_view state,
                              const std::function<void()>& show = {},
                              const std::function<void()>& check = {}) {
    for (std::uint8_t l = 0; l < i18n::LANGUAGE_COUNT; ++l) {
        const auto language = static_cast<i18n::Language>(l);
        const std::string code(i18n::language_code(language));
        SCOPED_TRACE(std::string(view) + "-" + std::string(state) + "-" + code);
        i18n::language::store(l);
        harness.set_theme(Theme::Light);
        window.set_scale_factor(1);
        if (show) {
            show();
        }
        harness.app().refresh_windows();
        window.draw();
        window.draw();  // with the sizes the first frame measured
        for (const fw::testing::UnfitText& unfit : window.texts_not_fitting()) {
            ADD_FAILURE() << describe(unfit);
        }
        if (check) {
            check();
        }
        if (is_long_language(language)) {
            for (const RenderVariant& variant : LANGUAGE_VARIANTS) {
                renders.shoot(harness, window, view, std::string(state) + "-" + code, variant);
            }
        }
    }
    i18n::language::store(0);
    harness.set_theme(Theme::Light);
    window.set_scale_factor(1);
    harness.app().refresh_windows();
    window.draw();
}

}  // namespace ui::testing::renders
