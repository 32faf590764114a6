// The status bar's parts for each kind of document and selection, what runs
// on the document, and the missing-files chip.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "app/editor/texts/app_texts.hpp"
#include "app/editor/view/layout/layout_texts.hpp"
#include "app/editor/view/layout/status_bar.hpp"
#include "app/editor/view/layout/tests/layout_fixture.hpp"
#include "app/i18n/text.hpp"
#include "app/ui/components/i18n/families.hpp"
#include "app/ui/components/time/time_text.hpp"

namespace sound_app::editor::view::layout {
namespace {

using testing::LayoutFixture;
using ui::testing::ViewWindow;

void select(LayoutFixture& f, std::uint64_t start, std::uint64_t end,
            std::vector<std::uint64_t> clips = {}) {
    f.update([&](Editor& e, EditorContext& cx) {
        cx.notify();
        e.active_document()->selection.start = start;
        e.active_document()->selection.end = end;
        e.active_document()->selection.clips = clips;
    });
}

TEST(StatusBar, ASingleFileShowsTheCursorOrTheRangeAsTimes) {
    LayoutFixture f;
    f.open_file("a", 48000 * 4000);
    ViewWindow window = f.open();
    struct Case {
        std::uint64_t start;
        std::uint64_t end;
        std::vector<std::string> want;  // start, end, length; a cursor has only start
    };
    const Case cases[] = {
        {48000, 48000, {"Cursor 0:01.000"}},
        {96000, 48000, {"Cursor 0:02.000"}},  // start past end: a cursor at the start
        {24000, 72000, {"Start 0:00.500", "End 0:01.500", "Length 0:01.000"}},
        {48000 * 5, 48000 * 3605, {"Start 0:05.000", "End 1:00:05.000", "Length 1:00:00.000"}},
    };
    for (const Case& c : cases) {
        select(f, c.start, c.end);
        window.draw();
        // Each time is a row of its caption and its value.
        std::vector<std::string> shown;
        for (const auto& child : window.find("status-bar").children()) {
            shown.push_back(child.text());
        }
        shown.resize(c.want.size());
        EXPECT_EQ(shown, c.want) << c.start << ".." << c.end;
        EXPECT_EQ(window.try_find({"status-hint"}).has_value(), c.want.size() == 1);
        EXPECT_EQ(window.try_find({"sel-end"}).has_value(), c.want.size() == 3);
    }
}

TEST(StatusBar, ASessionShowsTheFirstSelectedClipOrTheHint) {
    LayoutFixture f;
    session::Session session = editor::testing::session_of({{{48000, 96000}}, {{0, 24000}}});
    f.open_session(session);
    const std::uint64_t first_clip = (*(*session.tracks)[0]->clips)[0]->id;
    const std::uint64_t second_clip = (*(*session.tracks)[1]->clips)[0]->id;
    ViewWindow window = f.open();
    EXPECT_EQ(window.find("status-hint").text(), LayoutTexts::current().session_hint);
    select(f, 0, 0, {first_clip, second_clip});
    window.draw();
    EXPECT_EQ(window.find("status-clip").text(), "clip: 0:01.000 - 0:03.000");
    select(f, 0, 0, {second_clip});
    window.draw();
    EXPECT_EQ(window.find("status-clip").text(), "clip: 0:00.000 - 0:00.500");
    select(f, 0, 0, {9999});  // an id no track holds
    window.draw();
    EXPECT_FALSE(window.try_find({"status-clip"}));
    EXPECT_TRUE(window.try_find({"status-hint"}));
}

TEST(StatusBar, AClipEndPastTheLargestFrameSaturates) {
    session::Session session = editor::testing::session_of({{{0, 10}}});
    auto& track = session::Track::make_mut(session.tracks_mut()[0]);
    auto& clip = track.clips_mut()[0].make_mut();
    clip.start = std::numeric_limits<std::uint64_t>::max() - 5;
    clip.name = "far";
    Selection selection;
    selection.clips = {clip.id};
    EXPECT_EQ(selected_clip_text(session, selection),
              "far: " + time_text::with_milliseconds(clip.start, 48000) + " - " +
                  time_text::with_milliseconds(std::numeric_limits<std::uint64_t>::max(), 48000));
    EXPECT_EQ(selected_clip_text(session, Selection{}), std::nullopt);
}

TEST(StatusBar, WhatRunsOnTheDocumentAndTheMissingFiles) {
    LayoutFixture f;
    f.open_file("a");
    ViewWindow window = f.open();
    EXPECT_FALSE(window.try_find({"status-busy"}));
    EXPECT_FALSE(window.try_find({"status-listening"}));
    EXPECT_FALSE(window.try_find({"missing-chip"}));
    f.update([](Editor& e, EditorContext& cx) {
        cx.notify();
        OpenDocument& document = *e.active_document();
        document.jobs.busy_label = "Normalize";
        e.transcription.model_id = "small";
        e.transcription.document_id = document.id;
        e.transcription.percent = 50;
        document.caches.failed_media = {7};
    });
    window.draw();
    EXPECT_EQ(window.find("status-busy").text(),
              i18n::text::fill(app_texts::AppTexts::current().working_on, {{"step", "Normalize"}}));
    EXPECT_EQ(window.find("status-listening").text(), "Listening 50%");
    EXPECT_EQ(window.find("missing-chip").text(), "1 files missing, click to find");
    // A transcription of another document shows nothing here.
    f.update([](Editor& e, EditorContext& cx) {
        e.transcription.document_id += 1;
        cx.notify();
    });
    window.draw();
    EXPECT_FALSE(window.try_find({"status-listening"}));
}

// A session whose one media file could not be found, shown.
ViewWindow open_with_a_missing_file(LayoutFixture& f) {
    f.open_session(editor::testing::session_of({{{0, 48000}}}));
    f.update([](Editor& e, EditorContext&) {
        e.active_document()->caches.failed_media = {
            e.active_document()->history.session()->media->front()->id};
    });
    return f.open();
}

TEST(StatusBar, TheMissingChipLooksForTheFiles) {
    LayoutFixture f;
    ViewWindow window = open_with_a_missing_file(f);
    // Nothing found beside the project: it asks where the first file is.
    EXPECT_EQ(f.app.prompts().pending(), 0u);
    window.click(window.find("missing-chip").point(0.5f, 0.5f));
    // The search beside the project runs in the background.
    while (f.app.queued_background_jobs() > 0) {
        f.app.run_background();
    }
    f.app.run_until_parked();
    EXPECT_EQ(f.app.prompts().pending(), 1u);
    f.app.prompts().expect_open_paths().cancel();
}

// From the keyboard as from the pointer: Tab reaches the chip, a button
// named by what it says, and Enter or Space looks for the files.
TEST(StatusBar, TheMissingChipIsAButtonThatEnterOrSpacePresses) {
    for (const char* key : {"enter", "space"}) {
        SCOPED_TRACE(key);
        LayoutFixture f;
        ViewWindow window = open_with_a_missing_file(f);
        const fw::AccessNode chip = ui::testing::access_node(window, {"missing-chip"});
        EXPECT_EQ(chip.a11y.role, fw::Role::Button);
        EXPECT_EQ(chip.a11y.name, "1 files missing, click to find");
        for (int i = 0; i < 80 && !ui::testing::access_node(window, {"missing-chip"}).focused;
             ++i) {
            window.key("tab");
        }
        ASSERT_TRUE(ui::testing::access_node(window, {"missing-chip"}).focused)
            << "Tab never reaches the chip";
        window.key(key);
        while (f.app.queued_background_jobs() > 0) {
            f.app.run_background();
        }
        f.app.run_until_parked();
        EXPECT_EQ(f.app.prompts().pending(), 1u);
        f.app.prompts().expect_open_paths().cancel();
    }
}

TEST(LayoutTexts, EveryLanguageCarriesTheEnglishPlaceholders) {
    const auto named = [](i18n::Language language) {
        const LayoutTexts& texts = LayoutTexts::of(language);
        return std::vector<ui::texts::NamedText>{
#define I18N_TEXT(field, ...) {#field, texts.field},
#include "app/editor/view/layout/layout_texts.def"
#undef I18N_TEXT
        };
    };
    for (std::size_t l = 1; l < i18n::LANGUAGE_COUNT; ++l) {
        const auto language = static_cast<i18n::Language>(l);
        EXPECT_EQ(ui::texts::placeholder_faults("LayoutTexts", named(i18n::Language::English),
                                                named(language)),
                  std::vector<std::string>{})
            << i18n::language_code(language);
    }
    i18n::language::store(static_cast<std::uint8_t>(i18n::Language::French));
    EXPECT_EQ(LayoutTexts::current().zoom_all, "Tout afficher");
    i18n::language::store(0);
}

}  // namespace
}  // namespace sound_app::editor::view::layout
