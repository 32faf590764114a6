/*
 * Checks the approval dialog that asks the user about a proposed change, from opening to its
 * decision. Each dialog test builds a preview, opens the dialog over a plain window through the
 * Dialog fixture, answers by click, key or an outside finish, and reads the decision from the
 * channel that open returned. The harness runs tasks only when told to, so a test has to pump and
 * redraw before it looks at the result. The last test checks the text tables, which need no
 * window.
 */
#include "app/shell/ai/approval.hpp"

#include <gtest/gtest.h>

#include "app/i18n/language.hpp"
#include "app/shell/ai/texts.hpp"
#include "app/shell/ai/toolbox.hpp"
#include "app/ui/components/i18n/families.hpp"
#include "app/ui/testing/view_harness.hpp"

namespace shell::ai::approval {
namespace {

using ui::testing::ViewHarness;
using ui::testing::ViewWindow;

// Numbered entries let a test tell from the drawn text where the dialog stopped: with 20 points,
// "point 8" present and "point 9" absent means a cap of eight.
ChangePreview preview_of(std::size_t points, std::size_t lines) {
    ChangePreview preview{.title = "Delete 0:01.000 to 0:02.000 and close the gap",
                          .document = "voice.wav",
                          .points = {},
                          .lines = {},
                          .undoable = true};
    for (std::size_t i = 0; i < points; ++i) {
        preview.points.push_back("point " + std::to_string(i + 1));
    }
    for (std::size_t i = 0; i < lines; ++i) {
        preview.lines.push_back("line " + std::to_string(i + 1));
    }
    return preview;
}

// Keeps the window, the open record and the decision channel together for one dialog, so that a
// test can answer it and then ask what came out.
struct Dialog {
    explicit Dialog(const ChangePreview& preview, bool offer_session = true) {
        auto opened =
            open(harness.app(), fw::AnyWindowHandle(window.id()), preview, "Claude", offer_session);
        EXPECT_TRUE(opened);
        record.emplace(std::move(opened->record));
        decisions.emplace(std::move(opened->decisions));
        // Opening may leave work queued; running it and then drawing gives find and dump a
        // finished frame to search.
        harness.app().run_until_parked();
        window.draw();
    }

    // Takes the next decision without blocking the test: the task waits on the channel, the app
    // runs until nothing can proceed, and an empty result means that no decision had been sent.
    // The variable out is declared before the task that writes to it, so it outlives that task.
    std::optional<Decision> decision() {
        std::optional<Decision> out;
        auto task = harness.app().spawn(
            [&](fw::AsyncApp) -> fw::Task<> { out = co_await decisions->recv(); });
        harness.app().run_until_parked();
        return out;
    }

    bool open_now() { return shows_open_dialog(harness.app(), window.id()); }

    // Clicks the middle of the element, then runs the queued work and redraws, so the next lookup
    // sees the state after the click.
    void click(const char* id) {
        window.click(window.find(id).point(0.5f, 0.5f));
        harness.app().run_until_parked();
        window.draw();
    }

    // Must stay above window, whose initializer calls harness.open; members are built in the order
    // of declaration.
    ViewHarness harness;
    ViewWindow window =
        harness.open({900, 700}, [](fw::Window&, fw::App&) { return fw::div().size_full(); });
    std::optional<OpenApproval> record;
    std::optional<fw::Receiver<Decision>> decisions;
};

TEST(Approval, CutTextKeepsTwoHundredCharacters) {
    EXPECT_EQ(cut_text(std::string(200, 'a')), std::string(200, 'a'));
    EXPECT_EQ(cut_text(std::string(201, 'a')), std::string(200, 'a') + "…");
    // Characters, not bytes: 201 two-byte letters keep 200.
    std::string wide;
    for (int i = 0; i < 201; ++i) {
        wide += "é";
    }
    // In UTF-8 each of these letters takes two bytes, so the 200 kept letters are the first 400
    // bytes. A cut by bytes would stop after 100 letters.
    EXPECT_EQ(cut_text(wide), wide.substr(0, 400) + "…");
}

TEST(Approval, ShowsTwelveLinesAndCountsTheRest) {
    struct Case {
        std::size_t lines;
        std::optional<std::string> more;
    };
    // Twelve lines fit exactly and need no remainder; 13 leave 13 - 12 = 1 and 112 leave 112 - 12
    // = 100.
    for (const Case& c :
         {Case{12, std::nullopt}, Case{13, "and 1 more"}, Case{112, "and 100 more"}}) {
        Dialog d(preview_of(20, c.lines));
        ASSERT_TRUE(d.window.try_find({"ai-approval-preview"}));
        const std::string shown = d.window.dump();
        EXPECT_NE(shown.find("line 12"), std::string::npos);
        EXPECT_EQ(shown.find("line 13"), std::string::npos) << c.lines;
        if (c.more) {
            EXPECT_NE(shown.find(*c.more), std::string::npos) << c.lines;
        } else {
            EXPECT_EQ(shown.find(" more"), std::string::npos);
        }
        EXPECT_NE(shown.find("point 8"), std::string::npos);
        // Points have their own limit of eight, and the 20 given here pass it in every case,
        // whatever the number of lines.
        EXPECT_EQ(shown.find("point 9"), std::string::npos);
    }
}

TEST(Approval, FirstAnswerDecidesAndClosesTheDialog) {
    Dialog d(preview_of(0, 0));
    ASSERT_TRUE(d.open_now());
    // With neither points nor lines the preview area is left out altogether, not drawn empty.
    EXPECT_FALSE(d.window.try_find({"ai-approval-preview"}));
    d.click("ai-allow-once");
    EXPECT_FALSE(d.open_now());
    finish(*d.record, Decision::Deny, d.harness.app());  // too late: changes nothing
    // The channel is read after both answers, so this shows that the click's decision was kept and
    // the later Deny did not replace it.
    EXPECT_EQ(d.decision(), Decision::AllowOnce);
}

TEST(Approval, FinishedFromOutsideAndEscapeDenies) {
    {
        Dialog d(preview_of(0, 0));
        // The record lets code outside the dialog end it, here with a timeout. The dialog closes
        // and the given decision arrives on the same channel as a click's would.
        finish(*d.record, Decision::TimedOut, d.harness.app());
        EXPECT_FALSE(d.open_now());
        EXPECT_EQ(d.decision(), Decision::TimedOut);
    }
    {
        Dialog d(preview_of(0, 0));
        d.window.key("escape");
        EXPECT_FALSE(d.open_now());
        EXPECT_EQ(d.decision(), Decision::Deny);
    }
}

TEST(Approval, ExportsOfferNoSessionAllowance) {
    Dialog d(preview_of(0, 0), false);
    EXPECT_FALSE(d.window.try_find({"ai-allow-session"}));
    EXPECT_TRUE(d.window.try_find({"ai-allow-once"}));
    EXPECT_TRUE(d.window.try_find({"ai-deny"}));
}

TEST(AiTexts, PlaceholdersMatchInEveryLanguage) {
    const auto english = ai::ai_texts(i18n::Language::English);
    // Starts at 1 because English is the reference that the other languages are compared with. A
    // translation that drops or alters a placeholder gives a non-empty list of faults.
    for (std::size_t l = 1; l < i18n::LANGUAGE_COUNT; ++l) {
        const auto other = ai::ai_texts(static_cast<i18n::Language>(l));
        EXPECT_EQ(ui::texts::placeholder_faults("ai", english, other), std::vector<std::string>{})
            << l;
    }
    const ai::AiTexts& german = ai::AiTexts::of(i18n::Language::German);
    EXPECT_EQ(german.deny, "Nicht erlauben");
    EXPECT_EQ(german.allow_session, "Für diese Sitzung erlauben");
    EXPECT_EQ(german.allow_once, "Einmal erlauben");
    EXPECT_EQ(ai::AiTexts::of(i18n::Language::English).deny, "Don\u2019t Allow");
}

}  // namespace
}  // namespace shell::ai::approval
