// The right-hand panel and its pages over the real editor core (its
// services faked), through the framework's input path.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "app/editor/texts/app_texts.hpp"
#include "app/editor/view/panels/analysis_page.hpp"
#include "app/editor/view/panels/left_panel.hpp"
#include "app/editor/view/panels/loudness.hpp"
#include "app/editor/view/panels/right_panel.hpp"
#include "app/editor/view/panels/tests/panel_fixture.hpp"
#include "app/editor/view/panels/texts.hpp"
#include "app/ui/components/i18n/families.hpp"

namespace sound_app::editor::view::panels {
namespace {

using settings::Mode;

// Fixes, Effects and Markers come in this order in all the cases. Simple mode stops there;
// Advanced adds one page, Mixer for a session and Analysis for a file or for no document. The
// vectors are compared in order, so moving a tab fails the test too.
TEST(RightTabs, OfferedPagesFollowModeAndDocument) {
    using enum RightTab;
    struct Case {
        Mode mode;
        DocumentKind kind;
        std::vector<RightTab> tabs;
    };
    const Case cases[] = {
        {Mode::Simple, DocumentKind::None, {Fixes, Effects, Markers}},
        {Mode::Simple, DocumentKind::Session, {Fixes, Effects, Markers}},
        {Mode::Advanced, DocumentKind::Session, {Fixes, Effects, Markers, Mixer}},
        {Mode::Advanced, DocumentKind::File, {Fixes, Effects, Markers, Analysis}},
        {Mode::Advanced, DocumentKind::None, {Fixes, Effects, Markers, Analysis}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(right_tabs(c.mode, c.kind), c.tabs);
    }
}

TEST(LoudnessStatus, JudgesLoudnessAndPeaksAgainstTheTarget) {
    // The expected texts are English, and the language is shared by the tests in the process, so
    // it is set here and not assumed.
    i18n::language::store(0);
    struct Case {
        std::optional<double> lufs;
        double peak;
        std::size_t target;
        LoudnessStatus status;
    };
    // The target is an index into the presets; 1 is the one at -16 LUFS. There -13.66 lies 2.34
    // above and reads 2.3 dB too loud, while -15.0 is close enough to pass. Without a measured
    // loudness the answer is "Too quiet to measure", whatever the target. At exactly -16.0 a peak
    // of -0.5 is enough to fail, so both conditions have to hold. The ceiling belongs to the
    // target: -1.9 passes for target 3, but the lower -2.0 fails for target 4.
    const Case cases[] = {
        {std::nullopt, -3.0, 1, {"Too quiet to measure", false}},
        {-15.0, -0.9, 1, {"Ready", true}},  // 1 dB off, peak at the ceiling
        {-13.66, -3.0, 1, {"2.3 dB too loud", false}},
        {-18.34, -3.0, 1, {"2.3 dB too quiet", false}},
        {-16.0, -0.5, 1, {"Peaks too high", false}},
        {-19.0, -2.0, 4, {"Peaks too high", false}},  // the audiobook's ceiling is -2.9
        {-24.0, -1.9, 3, {"Ready", true}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(loudness_status(c.lufs, c.peak, c.target), c.status)
            << c.lufs.value_or(0) << " " << c.peak;
    }
}

// The toolbar's one-click repair and the Fixes page's card are one control
// to the user: one name in every language.
TEST(PanelTexts, TheRepairIsNamedAsTheToolbarNamesIt) {
    for (std::size_t l = 0; l < i18n::LANGUAGE_COUNT; ++l) {
        const auto language = static_cast<i18n::Language>(l);
        // The two names are kept in two separate tables, so a new wording in one has to be made in
        // the other as well, in the same language.
        EXPECT_EQ(panels::PanelTexts::of(language).fix_recording,
                  app_texts::AppTexts::of(language).fix_recording)
            << i18n::language_code(language);
    }
}

TEST(MarkerTime, MinutesUntilAnHourAndRangesJoined) {
    struct Case {
        std::uint64_t start;
        std::uint64_t length;
        std::uint32_t rate;
        const char* shown;
    };
    // Milliseconds are cut, not rounded: 59:59.99998 reads 59:59.999, where rounding would carry
    // into the next hour. A length of 0 gives a single time; otherwise the end is start plus
    // length, here 600000 / 48000 = 12.5 seconds. In the last case that sum would pass the largest
    // 64-bit value, so the end stops there: it reads 5 seconds after the start, not 100, and does
    // not wrap round to a time near zero.
    const Case cases[] = {
        {0, 0, 48000, "0:00.000"},
        {3600 * 48000ull, 0, 48000, "1:00:00.000"},
        {3599 * 48000ull + 47999, 0, 48000, "59:59.999"},
        {480000, 120000, 48000, "0:10.000 - 0:12.500"},
        {~0ull - 5, 100, 1, "5124095576030431:00:10.000 - 5124095576030431:00:15.000"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(marker_time(c.start, c.length, c.rate), c.shown);
    }
}

TEST(AnalysisRows, SilenceShowsNoNumberForWhatCannotBeMeasured) {
    dsp::LoudnessStats silence;  // what the meters give a silent file
    // The offset is a list with one value per channel, so this is a mono file. Zero is a real
    // result for it, which is why its row reads 0.000 % and not a dash.
    silence.dc_offset = {0.0f};
    std::vector<std::string> values;
    for (const StatRow& row : analysis_rows(silence)) {
        values.push_back(row.value);
    }
    EXPECT_EQ(values, (std::vector<std::string>{"-", "-", "-", "-", "-", "0.000 %", "0.000 %"}));
    // A true peak that could not be measured must not count as a high one.
    EXPECT_FALSE(peaks_warning(silence));

    dsp::LoudnessStats loud{.integrated_lufs = -14.04,
                            .loudness_range_lu = 5.55,
                            .dc_offset = {0.001f, -0.0025f},
                            .peak_db = -0.5f,
                            .true_peak_dbtp = -0.95f,
                            .rms_db = -18.26f,
                            .clipped_percent = 0.125f};
    values.clear();
    for (const StatRow& row : analysis_rows(loud)) {
        values.push_back(row.value);
    }
    // The offset row takes the channel furthest from zero, whatever its sign: -0.0025 becomes
    // 0.250 %. The clipped share is a percentage already and is not multiplied. The 5.55 and
    // -0.95f above are stored slightly closer to zero than written, so to one decimal they read
    // 5.5 and -0.9.
    EXPECT_EQ(values, (std::vector<std::string>{"-14.0 LUFS", "5.5 LU", "-0.9 dBTP", "-0.5 dB",
                                                "-18.3 dB", "0.250 %", "0.125 %"}));
    EXPECT_TRUE(peaks_warning(loud));
    // The limit itself is still allowed: -0.95 warns and exactly -1.0 does not.
    loud.true_peak_dbtp = -1.0f;
    EXPECT_FALSE(peaks_warning(loud));
}

TEST(SpectrumOutline, LogAxisEndsAtNyquistAndShortSpectraStillDraw) {
    const fw::Bounds bounds{{10, 20}, {100, 120}};
    // A spectrum rising by bin: the last column reads the last bin.
    std::vector<float> rising(2049);
    // Bin 0 is at -100 dB and bin 2048 at 0 dB, the levels drawn at the bottom and the top of the
    // bounds. A point's height therefore tells which bin its column has read.
    for (std::size_t i = 0; i < rising.size(); ++i) {
        rising[i] = -100.0f + 100.0f * static_cast<float>(i) / 2048.0f;
    }
    for (const std::uint32_t rate : {8000u, 44100u}) {
        const auto points = spectrum_outline(bounds, rising, rate);
        // One point for each of the 100 pixel columns plus the two bottom corners that close the
        // shape. Column n is therefore points[n + 1], and the ASSERT protects the indexing below.
        ASSERT_EQ(points.size(), 102u);
        EXPECT_EQ(points.front(), (fw::Point{10, 140}));
        EXPECT_EQ(points.back(), (fw::Point{110, 140}));
        // Column 99 is just below the axis end, so nearly the top.
        EXPECT_LT(points[100].y, 20.0f + 120.0f * 0.1f) << rate;
        // Column 0 is 20 Hz: a low bin, near the bottom.
        const double bin20 = 2048.0 * 20.0 / (rate / 2.0);
        // The bin is rounded down. At 8000 Hz, 20 Hz falls on 10.24 and reads bin 10, so y is
        // about 139.41; at 44100 Hz it falls on 1.86 and reads bin 1, about 139.94.
        EXPECT_NEAR(points[1].y, 20.0 + 120.0 * (1.0 - std::floor(bin20) / 2048.0), 0.01);
    }
    // Two levels: every column reads bin 0, below the last bin.
    const std::vector<float> two{0.0f, -100.0f};
    // The two bins stand for 0 Hz and 24000 Hz. Even the last column lies below 24000 Hz, so it
    // rounds down to bin 0, whose 0 dB is drawn at the top edge, y = 20. Blending neighbouring
    // bins would pull the later columns down.
    const auto points = spectrum_outline(bounds, two, 48000);
    EXPECT_EQ(points[1].y, 20.0f);
    EXPECT_EQ(points[100].y, 20.0f);
    // With no bins at all the outline still has its points, lying on the bottom edge at y = 140,
    // and no bin is read.
    EXPECT_TRUE(spectrum_outline(bounds, {}, 48000)[1].y == 140.0f);
}

// The window starts with no document, which in Advanced mode offers Analysis. Opening a session
// puts Mixer in that fourth place and does not add a fifth tab.
TEST_F(RightPanelTest, SimpleModeShowsThreeTabsAdvancedAddsTheFourthByDocument) {
    ViewWindow window = open_panel();
    EXPECT_EQ(tab_labels(window), (std::vector<std::string>{"Fixes", "Effects", "Markers"}));
    ui::appearance::set_mode(Mode::Advanced, core.app);
    window.draw();
    EXPECT_EQ(tab_labels(window),
              (std::vector<std::string>{"Fixes", "Effects", "Markers", "Analysis"}));
    open(session_document(), "episode");
    window.draw();
    EXPECT_EQ(tab_labels(window),
              (std::vector<std::string>{"Fixes", "Effects", "Markers", "Mixer"}));
    ui::appearance::set_mode(Mode::Simple, core.app);
}

TEST_F(RightPanelTest, MixerNotOfferedAnyMoreLandsOnFixes) {
    ui::appearance::set_mode(Mode::Advanced, core.app);
    open(session_document(), "episode");
    ViewWindow window = open_panel();
    window.click(window.find("right-tabs").children().back().point(0.5f, 0.5f));
    // Makes sure the click on the last tab really chose the Mixer, since the fall back to Fixes
    // below would mean nothing otherwise.
    ASSERT_EQ(core.read().panels.right_tab, RightTab::Mixer);
    EXPECT_TRUE(window.try_find({"mixer-page"}));
    open_file(48000, 0.0f);
    window.draw();
    // The tab stored in the editor has changed, not just the page on screen, so going back to a
    // session would not bring the Mixer back by itself.
    EXPECT_EQ(core.read().panels.right_tab, RightTab::Fixes);
    EXPECT_FALSE(window.try_find({"mixer-page"}));
    ui::appearance::set_mode(Mode::Simple, core.app);
}

TEST_F(RightPanelTest, MeasuringSilenceShowsTheUnmeasurableStateThroughTheEditor) {
    ui::appearance::set_mode(Mode::Advanced, core.app);
    open_file(48000, 0.0f);
    set_tab(RightTab::Analysis);
    ViewWindow window = open_panel();
    // Opening the Analysis page shows no numbers by itself; they come after the click on its
    // button.
    EXPECT_FALSE(window.try_find({"stat-lufs"}));
    window.click(window.find("analyze").point(0.5f, 0.5f));
    window.draw();
    // A loudness that cannot be measured still keeps its row, with a dash for the number, so a
    // finished measurement can be told from one that has not been made.
    EXPECT_EQ(window.find("stat-lufs").text(), "Loudness -");
    EXPECT_EQ(window.find("stat-lra").text(), "Loudness range -");
    EXPECT_EQ(window.find("stat-tp").text(), "True peak -");
    EXPECT_FALSE(window.try_find({"peaks-warning"}));
    // The Fixes page of the same silence: too quiet, "-" and no true-peak line.
    set_tab(RightTab::Fixes);
    window.draw();
    EXPECT_EQ(window.find("loudness-status").text(), "Too quiet to measure");
    EXPECT_EQ(window.find("loudness-number").text(), "-");
    EXPECT_FALSE(window.try_find({"true-peak-line"}));
    ui::appearance::set_mode(Mode::Simple, core.app);
}

TEST_F(RightPanelTest, FixesPageMeasuresTheWholeFileByItselfAndPicksATarget) {
    open_file(48000 * 3, 0.25f);
    ViewWindow window = open_panel();
    window.draw();
    const OpenDocument& document = *core.read().active_document();
    // No button has been pressed: showing the Fixes page with a file open is enough to get it
    // measured. The end of 144000 frames says that the whole file was taken, not a part of it.
    ASSERT_NE(document.jobs.analysis, nullptr);
    EXPECT_EQ(document.jobs.analysis->end, 48000u * 3);
    EXPECT_TRUE(window.try_find({"true-peak-line"}));
    EXPECT_EQ(window.find("noise-status").text(), "No noise learned yet.");
    core.update([](Editor& editor, EditorContext& cx) {
        // A profile is put straight into the document's jobs, so the test needs no run of the
        // learning itself. The page shows its seconds field.
        dsp::NoiseProfile profile;
        profile.seconds = 1.5f;
        editor.active_document()->jobs.noise_profile =
            std::make_shared<const dsp::NoiseProfile>(std::move(profile));
        cx.notify();
    });
    window.draw();
    EXPECT_EQ(window.find("noise-status").text(), "Noise learned from 1.5 s.");
    EXPECT_EQ(window.find("loudness-target-label").text(), "Podcast (Apple, Spotify): -16 LUFS");

    window.click(window.find("loudness-target-button").point(0.5f, 0.5f));
    window.click(window.find("target-2").point(0.5f, 0.5f));
    // The choice is stored in the app's settings and not in the document, which is why the fixture
    // has a data folder of its own. Entry 2 of the menu is Broadcast, and picking it also closes
    // the menu.
    EXPECT_EQ(settings::app_part(core.app).loudness, LoudnessPreset::Broadcast);
    EXPECT_EQ(window.find("loudness-target-label").text(), "Radio and TV (EBU): -23 LUFS");
    EXPECT_FALSE(window.try_find({"target-2"}));
}

// What a click runs is the panels' commands' (pages_test, and the main
// window's flows through the real commands).
TEST_F(RightPanelTest, MarkersListTheirTimes) {
    open(testing::file_with_markers(testing::steady_audio(1, 48000 * 20, 0.0f), {0, 480000},
                                    120000));
    set_tab(RightTab::Markers);
    ViewWindow window = open_panel();
    // Both markers are 120000 frames long, which is 2.5 seconds at 48000 Hz, so the second runs
    // from 10 to 12.5 seconds.
    EXPECT_EQ(window.find(fw::ElementId("marker", 1)).text(), "m 0:10.000 - 0:12.500");
    EXPECT_EQ(window.find(fw::ElementId("marker", 0)).text(), "m 0:00.000 - 0:02.500");
    EXPECT_TRUE(window.try_find({"markers-page"}));
}

TEST_F(RightPanelTest, NoMarkersShowsTheHint) {
    open_file(48000, 0.0f);
    set_tab(RightTab::Markers);
    ViewWindow window = open_panel();
    // Without markers there is no row at all, not an empty one; the hint stands in the page
    // instead and is looked for within the page's whole text.
    EXPECT_FALSE(window.try_find({fw::ElementId("marker", 0)}));
    EXPECT_NE(window.find("markers-page")
                  .text()
                  .find("No markers yet. Press M during playback or at the cursor."),
              std::string::npos);
}

TEST_F(RightPanelTest, AMixerFaderSendsTheLiveVolumeCommand) {
    ui::appearance::set_mode(Mode::Advanced, core.app);
    open(session_document(), "episode");
    set_tab(RightTab::Mixer);
    ViewWindow window = open_panel();
    // Emptied just before the drag, so that an entry found afterwards comes from the fader and not
    // from opening the document or the window.
    core.log->clear();
    const auto slider = window.find({fw::ElementId("mixer-volume", 0)});
    // Drag the fader down by a few steps.
    window.click(slider.point(0.2f, 0.7f));
    // The playing graph takes the new level as a live change from the
    // generation before the step to the one after it.
    EXPECT_NE(std::ranges::find(*core.log, "live volume 1 -30.000000 from 1 to 2"),
              core.log->end());
    // The new level has to arrive in two places: in the playing graph, checked through the log,
    // and in the document's session, checked here. With just the first, the change would be heard
    // but not be part of the document.
    const session::Session& session = *core.read().active_document()->history.session();
    EXPECT_LT((*session.tracks).front()->strip.volume_db, 0.0f);
    ui::appearance::set_mode(Mode::Simple, core.app);
}

TEST(LengthAndRate, WholeSecondsAndKilohertz) {
    struct Case {
        std::uint64_t frames;
        std::uint32_t rate;
        const char* shown;
    };
    // 187 seconds read 3:07, and the hours appear from 3600 seconds on, with 3599 still reading
    // 59:59. The rate has a decimal just where it needs one: 44.1 kHz, but 48 kHz and not 48.0.
    const Case cases[] = {
        {187 * 44100ull, 44100, "3:07, 44.1 kHz"},
        {3600 * 48000ull, 48000, "1:00:00, 48 kHz"},
        {3599 * 48000ull, 48000, "59:59, 48 kHz"},
        {0, 48000, "0:00, 48 kHz"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(length_and_rate(c.frames, c.rate), c.shown);
    }
}

// Adds what the list of recent files depends on: documents that have a path, unlike those of open,
// and a recent list of a chosen length.
class LeftPanelTest : public RightPanelTest {
protected:
    ViewWindow open_left() {
        return harness.open({300, 900}, [editor = *core.editor](fw::Window& w, fw::App& a) {
            fw::frame_of(w).note_rendered_view(editor.id());
            return fw::div().size_full().flex().flex_row().child(
                left_panel(editor.read(a), editor.downgrade(), w, a));
        });
    }
    void open_at(const std::string& path) {
        core.update([&](Editor& editor, EditorContext& cx) {
            // The path is what the recent list is compared with, and its last part becomes the
            // name in the row. The audio is 187 seconds at 48000 Hz, so these rows read 3:07, 48
            // kHz.
            editor.push_document(
                cx,
                OpenDocument(testing::file_with_markers(testing::steady_audio(1, 187 * 48000), {}),
                             path, std::filesystem::path(path).filename().string(),
                             OpenDocument::standard_size_of()),
                OpenDocument::NO_TASK);
        });
    }
    void set_recent(std::size_t count) {
        // Replaces the list with take0.wav up to take(count - 1).wav. There is no notify, so a
        // window that is already open should not be relied on to show the change; the tests read
        // the list directly or open their window later.
        core.update([&](Editor& editor, EditorContext&) {
            editor.recent_files.paths.clear();
            for (std::size_t i = 0; i < count; ++i) {
                editor.recent_files.paths.push_back("/music/take" + std::to_string(i) + ".wav");
            }
        });
    }
};

TEST_F(LeftPanelTest, RecentPassesOverOpenDocumentsAndShowsEightAtMost) {
    set_recent(12);
    // Twelve files with none of them open: the list stops after the first eight, take0 to take7,
    // in the order of the recent files.
    EXPECT_EQ(recent_not_open(core.read()).size(), 8u);
    EXPECT_EQ(recent_not_open(core.read()).back(), "/music/take7.wav");
    set_recent(10);
    open_at("/music/take1.wav");
    // The doubled slash is deliberate: as text this differs from the recent entry, but as a path
    // it is equal, so take4 has to be passed over too.
    open_at("/music//take4.wav");
    std::vector<std::filesystem::path> shown = recent_not_open(core.read());
    // Open files are passed over before the limit is applied. Of ten files, 1 and 4 are open,
    // which leaves 0, 2, 3, 5, 6, 7, 8 and 9. Taking eight first and then dropping the open ones
    // would leave six.
    ASSERT_EQ(shown.size(), 8u);
    EXPECT_EQ(shown.front(), "/music/take0.wav");
    EXPECT_EQ(shown[1], "/music/take2.wav");
    EXPECT_EQ(shown.back(), "/music/take9.wav");
    core.update([](Editor& editor, EditorContext&) {
        editor.recent_files.paths = {"/music/take1.wav", "/music/take4.wav"};
    });
    // When all the recent files are open the list is empty, and the page then leaves out the
    // "Recently used" heading as well.
    EXPECT_TRUE(recent_not_open(core.read()).empty());
    ViewWindow window = open_left();
    EXPECT_NE(window.find("files-page").text().find("Open now"), std::string::npos);
    EXPECT_EQ(window.find("files-page").text().find("Recently used"), std::string::npos);
}

TEST_F(LeftPanelTest, DocumentRowsShowTheirLineAndAClickActivates) {
    ViewWindow window = open_left();
    EXPECT_EQ(window.find("add-files").text(), "Add files or folders");
    open_at("/music/a.wav");
    open_at("/music/b.wav");
    window.draw();
    EXPECT_EQ(window.find(fw::ElementId("open-doc", 0)).text(), "a.wav 3:07, 48 kHz");
    // Opening makes the newest document the active one, here index 1, so the click on row 0 has
    // something to change.
    ASSERT_EQ(core.read().active, 1u);
    window.click(window.find(fw::ElementId("open-doc", 0)).point(0.5f, 0.5f));
    EXPECT_EQ(core.read().active, 0u);
    // With a session active the same page speaks of the session: it lists the session's files, and
    // the button changes from adding files to inserting audio.
    open(session_document(), "episode");
    window.draw();
    EXPECT_NE(window.find("files-page")
                  .text()
                  .find("In this session No files yet. Drag audio files onto a track."),
              std::string::npos);
    EXPECT_EQ(window.find("add-files").text(), "Insert audio…");
}

TEST(PanelTexts, PlaceholdersAgreeInEveryLanguage) {
    const auto english = panels::panel_texts(i18n::Language::English);
    // Starts at 1 because 0 is English, the language the others are compared with.
    for (std::size_t l = 1; l < i18n::LANGUAGE_COUNT; ++l) {
        const auto other = panels::panel_texts(static_cast<i18n::Language>(l));
        // Comparing with an empty list, and not just asking whether there are faults, makes a
        // failing test print the faults it found.
        EXPECT_EQ(ui::texts::placeholder_faults("panels", english, other),
                  std::vector<std::string>{});
    }
}

}  // namespace
}  // namespace sound_app::editor::view::panels
