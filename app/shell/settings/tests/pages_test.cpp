// The settings window and its pages on the headless platform, driven
// through the framework's input path.
#include <gtest/gtest.h>

#include <chrono>

#include "app/actions/actions.hpp"
#include "app/i18n/language.hpp"
#include "app/shell/settings/about.hpp"
#include "app/shell/settings/models_page.hpp"
#include "app/shell/settings/tests/fixture.hpp"
#include "framework/pack/theme.hpp"

namespace shell::settings::testing {
namespace {

using namespace std::chrono_literals;

// Gives the last part of each child's element path, in list order. These are ids, which stay the
// same in every language, unlike the labels.
std::vector<std::string> page_list(ui::testing::ViewWindow& window) {
    std::vector<std::string> ids;
    for (const fw::testing::ElementRef& item : window.find("settings-pages").children()) {
        ids.push_back(item.path().back().text());
    }
    return ids;
}

// Covers both halves of the window's lifetime: opening again reuses the window with its page,
// while closing it forgets the page.
TEST_F(SettingsTest, OneWindowThatKeepsItsPageUntilClosed) {
    ui::testing::ViewWindow window = open_settings();
    EXPECT_EQ(window.surface().options.minimum_size, MINIMUM_SIZE);
    EXPECT_EQ(window.surface().options.app_id, "zz.zelm.sound");
    EXPECT_EQ(window.find("settings-title").text(), "General");
    click(window, "settings-Editing");
    EXPECT_EQ(window.find("settings-title").text(), "Editing");
    // SetUp has already opened a window of the harness, so the count is compared with itself
    // instead of with a fixed number.
    const std::size_t windows = app().windows().size();
    ui::testing::ViewWindow again = open_settings();
    EXPECT_EQ(app().windows().size(), windows);
    EXPECT_EQ(again.find("settings-title").text(), "Editing");

    // Closing goes through the dispatched action, the same one a document window would get.
    again.dispatch(shell::CloseDocument{});
    EXPECT_FALSE(again.is_open());
    ui::testing::ViewWindow fresh = open_settings();
    EXPECT_EQ(fresh.find("settings-title").text(), "General");
}

TEST_F(SettingsTest, OpenPageSwitchesTheOpenWindowOrOpensOnIt) {
    install_ai();
    // No settings window exists yet, so this call has to create one on the given page;
    // open_settings must then bring it forward without going back to General.
    open_page(Page::application("Audio"), app());
    ui::testing::ViewWindow window = open_settings();
    EXPECT_EQ(window.find("settings-title").text(), "Audio");
    // Now the window is open, and the same call has to switch it in place.
    open_page(Page::ai_connect(), app());
    window.draw();
    EXPECT_EQ(window.find("settings-title").text(), "AI Connect");
    // An application page the list does not hold: no item lit, no title.
    open_page(Page::application("Nowhere"), app());
    // The name is accepted although sound_pages does not offer it, and the page simply comes up
    // with an empty title.
    window.draw();
    EXPECT_EQ(window.find("settings-title").text(), "");
}

TEST_F(SettingsTest, PageListHoldsAiConnectAndModelsOnlyWhenAvailable) {
    {
        ui::testing::ViewWindow window = open_settings();
        EXPECT_EQ(page_list(window), (std::vector<std::string>{
                                         "settings-General", "settings-Appearance",
                                         "settings-Audio", "settings-Editing", "settings-About"}));
        // Closes the first window, so that the second one is built with the session and the models
        // already in place.
        window.dispatch(shell::CloseDocument{});
    }
    install_ai();
    // The Models page needs a model that is both in the list and offered; the two ids must match.
    model_list.model = {{.id = "speech-base", .name = "base", .version = "1"}};
    offer_models({"speech-base"});
    ui::testing::ViewWindow window = open_settings();
    // The two optional pages come after the application's own pages, and About stays last.
    EXPECT_EQ(page_list(window),
              (std::vector<std::string>{"settings-General", "settings-Appearance", "settings-Audio",
                                        "settings-Editing", "settings-AiConnect", "settings-Models",
                                        "settings-About"}));
}

// Checks one width on each side of the switch: at 600 the list is an icon strip 52 wide, at 700 it
// is 200 wide with labels. The exact turning point is not fixed here.
TEST_F(SettingsTest, NarrowWindowShowsIconsOnly) {
    ui::testing::ViewWindow window = open_settings({600, 500});
    EXPECT_EQ(window.find("settings-pages").bounds().size.width, 52);
    // The label is not merely clipped; the element is not built at all.
    EXPECT_FALSE(window.try_find({"settings-General", "label"}));
    window.resize({700, 500});
    window.draw();
    EXPECT_EQ(window.find("settings-pages").bounds().size.width, 200);
    EXPECT_EQ(window.find({"settings-General", "label"}).text(), "General");
}

TEST_F(SettingsTest, GermanRetitlesTheWindowAndEveryPage) {
    ui::testing::ViewWindow window = open_settings();
    // Item 0 is the system's language, so languages are shifted by one place: item 2 stores
    // language 1.
    choose(window, "language", 2);  // "Deutsch"
    EXPECT_EQ(shell().language, 1);
    // The window's own title and the title drawn inside it are separate, and both have to follow
    // the language.
    EXPECT_EQ(window.window().title(), "Einstellungen");
    EXPECT_EQ(window.find("settings-window-title").text(), "Einstellungen");
    EXPECT_EQ(window.find({"settings-Editing", "label"}).text(), "Bearbeiten");
    EXPECT_EQ(window.find("settings-title").text(), "Allgemein");
    EXPECT_EQ(window.find("language").text(), "Deutsch");
    // The first item follows the system again.
    choose(window, "language", 0);
    // Following the system is a stored value of its own, not the number of whichever language is
    // in effect.
    EXPECT_EQ(shell().language, ::settings::FOLLOW_SYSTEM);
}

// Unlike the tempo dropdown, this one adds no item for a stored value outside its list.
TEST_F(SettingsTest, RecentLimitOutsideTheChoicesShowsNoLabel) {
    ::settings::change_shell(app(), [](::settings::ShellPreferences& s) { s.recent_limit = 7; });
    ui::testing::ViewWindow window = open_settings();
    // With 7 stored, selected_label finds no match and returns an empty string.
    EXPECT_EQ(window.find("recent-limit").text(), "");
    choose(window, "recent-limit", 1);
    // The limits are numbers of documents, not places in the list: item 1 stores 5, and item 0 is
    // the choice that keeps none.
    EXPECT_EQ(shell().recent_limit, 5u);
    EXPECT_EQ(window.find("recent-limit").text(), "5");
    choose(window, "recent-limit", 0);
    EXPECT_EQ(window.find("recent-limit").text(), "Don’t keep");
}

TEST_F(SettingsTest, ClearIsEnabledOnlyWithRecentDocuments) {
    ui::testing::ViewWindow window = open_settings();
    // The button is there but disabled, so the click must not reach the hook.
    click(window, "clear-recent-list");
    EXPECT_EQ(clears, 0);
    has_recent = true;
    // Setting the fixture's flag tells the window nothing, so it has to be refreshed before
    // has_recent_documents is asked again.
    window.window().refresh();
    window.draw();
    click(window, "clear-recent-list");
    EXPECT_EQ(clears, 1);
    // Clearing empties the list but leaves the limit as it was, here the default of 10.
    EXPECT_EQ(shell().recent_limit, 10u);
}

// Uses the rows that the fixture turns on with its guided hook.
TEST_F(SettingsTest, GuidedRowsChangeModeGuidesAndWelcome) {
    ::settings::change_shell(app(), [](::settings::ShellPreferences& s) { s.welcomed = true; });
    ui::testing::ViewWindow window = open_settings();
    // The second part of the id is the option's number; 1 is the advanced mode.
    window.click(window.find({"setting-mode", fw::ElementId(std::uint64_t{1})}).point(0.5F, 0.5F));
    EXPECT_EQ(shell().mode, ::settings::Mode::Advanced);
    click(window, "show-guides");
    // Guides are on by default, so a single click turns them off.
    EXPECT_FALSE(shell().show_guides);
    click(window, "replay-tour");
    // The flag was set to true before the window opened, so false can only come from the click.
    EXPECT_FALSE(shell().welcomed);
}

TEST_F(SettingsTest, ColourSchemeSwitchesTheThemeAtOnce) {
    ui::testing::ViewWindow window = open_settings();
    click(window, "settings-Appearance");
    click(window, "appearance-Dark");
    EXPECT_EQ(shell().appearance, ::settings::Appearance::Dark);
    // Looks at the theme as well as the preference, which covers the set_appearance effect that
    // SetUp installs.
    EXPECT_TRUE(fw::pack::Theme::of(app()).is_dark());
    click(window, "appearance-Light");
    EXPECT_FALSE(fw::pack::Theme::of(app()).is_dark());
    click(window, "reduce-motion");
    EXPECT_TRUE(shell().reduce_motion);
}

TEST_F(SettingsTest, OutputChoiceStoresTheDeviceIdHashAndReleasesThePlayer) {
    ui::testing::ViewWindow window = open_settings();
    click(window, "settings-Audio");
    // Nothing is stored yet, so the entry without an id matches, labelled with the text the page
    // passed to the fake list.
    EXPECT_EQ(window.find("output").text(), "As the system chooses");
    choose(window, "output", 2);
    // The preference keeps the hash of the id, not the id or the label.
    EXPECT_EQ(::settings::app_part(app()).output,
              audio::host::device_id_hash("pulse:alsa_output.usb"));
    EXPECT_EQ(window.find("output").text(), "USB headset");
    choose(window, "output", 2);  // the same one again
    // Two choices give two releases: the callback does not depend on whether the device changed.
    EXPECT_EQ(fake_devices.releases, 2);
    // The list changes under an open menu: the item keeps its own device.
    click(window, "output");
    // Removes the built-in speakers while the menu is open. Item 1 of the open menu is still the
    // speakers; looking index 1 up in the shortened list would give the headset instead.
    fake_devices.outputs.erase(fake_devices.outputs.begin() + 1);
    window.click(window.find({"menu", fw::ElementId("menu-item", 1)}).point(0.5F, 0.5F));
    EXPECT_EQ(::settings::app_part(app()).output,
              audio::host::device_id_hash("pulse:alsa_output.builtin"));
    choose(window, "output", 0);
    // The system's entry has no id, so choosing it clears the stored hash.
    EXPECT_EQ(::settings::app_part(app()).output, std::nullopt);
}

TEST_F(SettingsTest, AudioAndEditingRowsChangeTheirPreferences) {
    ui::testing::ViewWindow window = open_settings({760, 900});
    click(window, "settings-Audio");
    // Items count from 0, so 5 is the sixth entry of NEW_FILE_RATES, 44100.
    choose(window, "rate", 5);
    EXPECT_EQ(::settings::app_part(app()).sample_rate, 44100u);
    EXPECT_EQ(window.find("rate").text(), "44.1 kHz");
    // The item's place equals the preset's number, which ties the order of the menu to the
    // enumeration.
    choose(window, "loudness", 2);
    EXPECT_EQ(::settings::app_part(app()).loudness, LoudnessPreset::Broadcast);
    // The beats start at 2, so item 1 means 3.
    choose(window, "beats", 1);
    EXPECT_EQ(::settings::app_part(app()).beats_per_bar, 3);
    choose(window, "count-in", 2);
    EXPECT_EQ(::settings::app_part(app()).count_in, 2);
    click(window, "monitor");
    // Monitoring and backups start off and snapping starts on, which is why one click turns the
    // first two on and the last one off.
    EXPECT_TRUE(::settings::app_part(app()).monitor);
    click(window, "settings-Editing");
    click(window, "backup");
    EXPECT_TRUE(::settings::app_part(app()).backup_on_save);
    click(window, "snap");
    EXPECT_FALSE(::settings::app_part(app()).snap);
    click(window, "settings-General");
    click(window, "advanced");
    // This row sits on the General page but comes from the sound editor's hook; the change shows
    // up in the shell part of the same preferences.
    EXPECT_EQ(::settings::app_part(app()).shell.mode, ::settings::Mode::Advanced);
}

// A stored value that no item holds still shows what is in effect: an
// unplugged device the system's choice, a tempo of its own an item of its
// own, a long count-in the longest offered.
struct StoredOutsideCase {
    // Becomes the last part of the test's name, so it may hold only letters, digits and
    // underscores and must be unique in the table.
    const char* what;
    // A plain function pointer handed straight to change_app, so the entries in the table cannot
    // capture anything.
    void (*store)(Preferences&);
    // The page's key, which the test joins to the settings- prefix to get the id of its list
    // entry.
    const char* page;
    const char* dropdown;
    // How many items the menu must have, the checked one included.
    std::size_t items;
    // Counted from 0, so it must be smaller than items.
    std::size_t checked;
    // Expected both on the button and on the checked item.
    const char* label;
};

// The tempo case counts 17 listed tempos plus one for 95, which makes 18 items with the last, 17,
// checked. The missing device falls back to item 0 of 3, and 3 bars are shown as the last of 3
// items.
const StoredOutsideCase STORED_OUTSIDE_CASES[] = {
    {"unplugged_output",
     [](Preferences& p) { p.output = audio::host::device_id_hash("pulse:alsa_output.gone"); },
     "Audio", "output", 3, 0, "As the system chooses"},
    {"tempo_not_listed", [](Preferences& p) { p.tempo = 95; }, "Audio", "tempo", 18, 17, "95"},
    {"count_in_of_3_bars", [](Preferences& p) { p.count_in = 3; }, "Audio", "count-in", 3, 2,
     "2 bars"},
};

// Adds the parameter to the usual fixture, so each case runs with its own SetUp and its own
// window.
class StoredOutside : public SettingsTest,
                      public ::testing::WithParamInterface<StoredOutsideCase> {};

TEST_P(StoredOutside, TheButtonAndTheMenuShowWhatIsInEffect) {
    const StoredOutsideCase& c = GetParam();
    ::settings::change_app(app(), c.store);
    // Taken after the value is stored and before the window opens, as the reference for the last
    // check.
    const Preferences stored = ::settings::app_part(app());
    ui::testing::ViewWindow window = open_settings({760, 900});
    click(window, fw::ElementId("settings-" + std::string(c.page)));
    EXPECT_EQ(window.find(c.dropdown).text(), c.label);
    click(window, c.dropdown);
    for (std::size_t i = 0; i < c.items; ++i) {
        const auto item = window.find({"menu", fw::ElementId("menu-item", i)});
        // An assertion that stops the test, because the next line reads through this result.
        ASSERT_TRUE(item.a11y());
        // An item may leave its checked state unset, which counts as not checked. Testing every
        // item also shows that exactly one is checked.
        EXPECT_EQ(item.a11y()->checked.value_or(false), i == c.checked) << i;
    }
    // Together with the loop above this pins the number of items: all below the count exist and
    // the next one does not.
    EXPECT_FALSE(window.try_find({"menu", fw::ElementId("menu-item", c.items)}));
    EXPECT_EQ(window.find({"menu", fw::ElementId("menu-item", c.checked)}).text(), c.label);
    // The fallbacks are for display only. Opening the page and its menu must leave the missing
    // device's hash, the 95 or the 3 bars in place.
    EXPECT_EQ(::settings::app_part(app()), stored) << "showing changes nothing";
}

// The generator names each test after its case instead of a running number.
INSTANTIATE_TEST_SUITE_P(SettingsTest, StoredOutside, ::testing::ValuesIn(STORED_OUTSIDE_CASES),
                         [](const auto& info) { return std::string(info.param.what); });

// ---- AI Connect

struct StatusCase {
    AiConnectState state;
    std::string_view status;
};

// Calls status_text directly, so no page or session is needed.
TEST_F(SettingsTest, AiConnectStatusRowFollowsTheSession) {
    // A failed start is reported while the session is off. In the last case the repeated client is
    // named once, at the place where it first appears.
    const StatusCase cases[] = {
        {{.on = false}, "Off"},
        {{.on = false, .start_failed = true},
         "AI Connect could not start. Try again, or restart Vantro."},
        {{.on = true}, "Waiting for an assistant"},
        {{.on = true, .clients = {"Claude", "Codex", "Claude"}}, "Connected: Claude, Codex"},
    };
    for (const StatusCase& c : cases) {
        EXPECT_EQ(status_text(c.state), c.status);
    }
}

TEST_F(SettingsTest, AiConnectPageHandsItsClicksToTheSession) {
    install_ai();
    ui::testing::ViewWindow window = open_settings({760, 1000});
    click(window, "settings-AiConnect");
    // The button exists only while the session is allowed without asking.
    EXPECT_FALSE(window.try_find({"ai-ask-again"}));
    click(window, "ai-connect-session");
    EXPECT_EQ(ai->asked, std::vector<std::string>{"on"});
    // Changed behind the page's back, so the window needs a refresh by hand; the fake's own
    // methods ask for one themselves.
    ai->now.allowed_for_session = true;
    window.window().refresh();
    window.draw();
    click(window, "ai-ask-again");
    // The click made the fake clear the permission, and the button goes with it.
    EXPECT_FALSE(window.try_find({"ai-ask-again"}));
    // Claude is not set up: Set Up; Codex is set up elsewhere: Remove, Update.
    click(window, "ai-setup-claude-true");
    // The end of the id is the set_up flag given to run_setup: false removes, true sets up or
    // updates.
    click(window, "ai-setup-codex-false");
    click(window, "ai-setup-codex-true");
    click(window, "ai-copy-settings");
    // Compares the whole record, so an extra, missing or misordered request fails as well.
    EXPECT_EQ(ai->asked, (std::vector<std::string>{"on", "ask", "claude set up", "codex remove",
                                                   "codex set up", "copy"}));
    // copy_settings leaves a notice in the session's state, and the page has to show it.
    EXPECT_NE(window.find("settings-body").text().find("Copied"), std::string::npos);
}

TEST_F(SettingsTest, AiConnectFromATemporaryPlaceOffersRemoveOnly) {
    ai->temporary = true;
    install_ai();
    ui::testing::ViewWindow window = open_settings();
    click(window, "settings-AiConnect");
    // Neither assistant may be set up from here, but the fake reports the second one as set up
    // elsewhere, so its removal is still offered.
    EXPECT_FALSE(window.try_find({"ai-setup-claude-true"}));
    EXPECT_FALSE(window.try_find({"ai-setup-codex-true"}));
    EXPECT_TRUE(window.try_find({"ai-setup-codex-false"}));
    EXPECT_NE(window.find("settings-body").text().find("running from a temporary place"),
              std::string::npos);
}

TEST_F(SettingsTest, AssistantStatusesAreReadAtMostEveryThreeSeconds) {
    install_ai();
    ui::testing::ViewWindow window = open_settings();
    click(window, "settings-AiConnect");
    const int after_open = ai->reads;
    // Opening may draw more than once, so only a minimum is asked for, and the later checks count
    // from this number.
    EXPECT_GE(after_open, 1);
    window.window().refresh();
    window.draw();
    // The test's clock has not moved, so this drawing must use the kept statuses.
    EXPECT_EQ(ai->reads, after_open);
    app().advance_clock(3s);
    window.window().refresh();
    window.draw();
    // Exactly three seconds are already enough for a new reading.
    EXPECT_EQ(ai->reads, after_open + 1);
    // A finished set-up clears the kept list: read again at once.
    click(window, "ai-setup-claude-true");
    // run_setup drops the kept statuses and refreshes the windows, so this reading comes without
    // moving the clock.
    EXPECT_EQ(ai->reads, after_open + 2);
}

// ---- models

::ml::Model model(std::string id, std::uint64_t size,
                  std::string project = "https://github.com/a/b", std::string licence = "MIT") {
    ::ml::Model made{.id = id, .name = id, .version = "1"};
    // The id doubles as the name, and project and licence have defaults, so a test gives only what
    // matters to it.
    made.project = std::move(project);
    made.weights_licence = std::move(licence);
    // Files made by write_model_file agree with this entry in size only, not in checksum, so
    // whether a model counts as downloaded rests on the size in these tests.
    made.file = {{.name = "model.bin", .size = size, .sha256 = std::string(64, 'a')}};
    return made;
}

TEST_F(SettingsTest, ModelRowsShowTheirStateInOrder) {
    // Later lines use the positions: 0 is downloading, 1 and 2 are on disk, and 3 is meant for
    // another platform.
    model_list.model = {model("speech-base", 1'500'000), model("speech-small", 10),
                        model("runtime", 4), model("speech-best", 4)};
    model_list.model[1].needs = "runtime";
    model_list.model[3].file.front().platform = "windows-x86_64";  // not usable here
    // The runtime is not offered, yet the test finds its row: speech-small needs it.
    offer_models({"speech-base", "speech-small", "speech-best"});
    // The sizes written have to equal those declared above, 10 and 4, or the models would not
    // count as downloaded.
    write_model_file(model_list.model[1], 10);
    write_model_file(model_list.model[2], 4);
    // 0.416 is 41.6 percent, which is shown as 42.
    ml::models::Models::global(app()).downloads["speech-base"] = 0.416F;
    ui::testing::ViewWindow window = open_settings();
    click(window, "settings-Models");
    EXPECT_NE(window.find("settings-body").text().find("Downloading 42%"), std::string::npos);
    EXPECT_TRUE(window.try_find({"model-cancel-speech-base"}));
    EXPECT_TRUE(window.try_find({"model-delete-speech-small"}));
    EXPECT_NE(window.find("settings-body").text().find("Not available on this computer"),
              std::string::npos);
    // A model that cannot run here still has a row with its state, but no button to download it.
    EXPECT_FALSE(window.try_find({"model-download-speech-best"}));
    // The runtime that the downloaded small model needs cannot be deleted.
    click(window, "model-delete-runtime");
    // The file on disk is checked, not only the button, since the click must have no effect at
    // all.
    EXPECT_TRUE(fs::exists(
        model_list.model[2].file_path(models_folder(), model_list.model[2].file.front())));
    // The order matters: only when the model that needs the runtime is gone does the second click
    // delete it.
    click(window, "model-delete-speech-small");
    click(window, "model-delete-runtime");
    EXPECT_TRUE(window.try_find({"model-download-runtime"}));

    // With no download running the row falls back to what is on disk, which is nothing; 1,500,000
    // bytes are shown as 2 MB.
    ml::models::Models::global(app()).downloads.clear();
    window.window().refresh();
    window.draw();
    EXPECT_NE(window.find("settings-body").text().find("Not downloaded, 2 MB"), std::string::npos);
}

TEST_F(SettingsTest, ATruncatedModelFileShowsNotDownloaded) {
    model_list.model = {model("speech-base", 100)};
    offer_models({"speech-base"});
    // One byte short of the declared 100, as after an interrupted download, so the row offers the
    // download again.
    write_model_file(model_list.model[0], 99);
    ui::testing::ViewWindow window = open_settings();
    click(window, "settings-Models");
    EXPECT_TRUE(window.try_find({"model-download-speech-base"}));
}

TEST(ModelStatus, ProgressRoundsToTheNearestEven) {
    // No fixture here, so the test sets the language itself before comparing English texts.
    i18n::language::store(0);
    using settings::ModelState;
    // 12.5 lies exactly between two whole numbers and goes to the even one, 12; rounding halves up
    // would give 13.
    EXPECT_EQ(settings::status_text(ModelState::Downloading, 0.125F, 0), "Downloading 12%");
    // 99.9 percent rounds to 100 although the state is still downloading.
    EXPECT_EQ(settings::status_text(ModelState::Downloading, 0.999F, 0), "Downloading 100%");
    EXPECT_EQ(settings::status_text(ModelState::Downloaded, 0, 1'500'000), "Downloaded, 2 MB");
}

TEST(ProjectLabel, LeavesOutTheHostingSites) {
    // For the two known hosts only the owner and the project remain; any other address is shown
    // whole.
    EXPECT_EQ(settings::project_label("https://github.com/ggml-org/whisper.cpp"),
              "ggml-org/whisper.cpp");
    EXPECT_EQ(settings::project_label("https://huggingface.co/openai/whisper"), "openai/whisper");
    EXPECT_EQ(settings::project_label("https://example.org/model"), "https://example.org/model");
}

TEST_F(SettingsTest, AboutPageThanksEachProjectOnce) {
    // The first two models share a project but not a licence, and the third stands alone.
    model_list.model = {model("speech-base", 1, "https://github.com/a/b", "MIT"),
                        model("speech-small", 1, "https://github.com/a/b", "CC-BY-4.0"),
                        model("other", 1, "https://example.org/x", "MIT")};
    offer_models({"speech-base", "speech-small", "other"});
    ui::testing::ViewWindow window = open_settings();
    click(window, "settings-About");
    const std::string body = window.find("settings-body").text();
    // One line for the shared project, with both licences in the order of the models.
    EXPECT_NE(body.find("a/b, MIT, CC-BY-4.0 licence"), std::string::npos);
    EXPECT_NE(body.find("https://example.org/x, MIT licence"), std::string::npos);
    EXPECT_TRUE(window.try_find({"ack-speech-base"}));
    // The entry takes its id from the first model of the project, so the second model has none.
    EXPECT_FALSE(window.try_find({"ack-speech-small"}));
    click(window, "ack-speech-base");
    click(window, "write-support");
    // The test platform records addresses instead of opening them, in the order of the clicks.
    EXPECT_EQ(app().test_platform().services().opened_urls,
              (std::vector<std::string>{"https://github.com/a/b",
                                        "mailto:" + std::string(SUPPORT_ADDRESS)}));
}

TEST_F(SettingsTest, OpenLogsCreatesTheFolderFirst) {
    ui::testing::ViewWindow window = open_settings();
    click(window, "settings-About");
    click(window, "open-logs");
    const fs::path logs = *services::logs_dir();
    // The click itself has to make the folder, because a file manager cannot open one that is
    // missing.
    EXPECT_TRUE(fs::is_directory(logs));
    EXPECT_EQ(app().test_platform().services().opened_folders, std::vector<fs::path>{logs});
}

TEST_F(SettingsTest, AboutDialogShowsNameAndVersionInEveryLanguage) {
    // The dialog is opened over a plain window, so it does not depend on the settings window.
    ui::testing::ViewWindow window =
        harness.open({800, 600}, [](fw::Window&, fw::App&) { return fw::div().size_full(); });
    settings::open_about_dialog(window.window(), app());
    for (std::uint8_t language = 0; language < i18n::LANGUAGE_COUNT; ++language) {
        // Storing a language redraws nothing, hence the refresh below while the dialog stays open.
        // TearDown puts language 0 back for the tests that follow.
        i18n::language::store(language);
        window.window().refresh();
        window.draw();
        EXPECT_EQ(window.find({"about-dialog", "about-name"}).text(), "Vantro");
        const std::string version = window.find({"about-dialog", "about-version"}).text();
        // Only the end is compared, as the word before the number may differ between languages;
        // the leading space keeps a longer number such as 11.2.1 from passing.
        EXPECT_TRUE(version.ends_with(" 1.2.1")) << version;
    }
}

}  // namespace
}  // namespace shell::settings::testing

namespace shell::settings::testing {
namespace {

TEST(AssistantStatuses, ReadFromTheAssistantsFilesOrNone) {
    // The process id keeps test programs running side by side out of each other's folder.
    const fs::path folder =
        fs::temp_directory_path() / ("vantro-assistants-" + std::to_string(::getpid()));
    // Clears what an earlier run with the same id may have left; a folder that does not exist is
    // no error.
    fs::remove_all(folder);
    fs::create_directories(folder / "Claude");
    // The second assistant's folder is never created, which stands for an assistant without any
    // settings.
    const assistant::registration::AssistantFolders folders{folder, folder / "codex"};
    // The name and the command must equal those in the JSON below for the entry to count as set up
    // here.
    const assistant::registration::ServerEntry entry{"zelm-sound", "/opt/vantro/vantro"};
    std::ofstream(folder / "Claude" / "claude_desktop_config.json")
        << R"({"mcpServers": {"zelm-sound": {"command": "/opt/vantro/vantro", "args": ["--mcp"]}}})";
    const std::vector<assistant::registration::Status> statuses =
        read_assistant_statuses(folders, entry);
    // Stops the test before the two elements are read. A missing settings file still yields a
    // status, so the size is 2.
    ASSERT_EQ(statuses.size(), 2u);
    EXPECT_TRUE(std::holds_alternative<assistant::registration::SetUpHere>(statuses[0]));
    EXPECT_FALSE(std::holds_alternative<assistant::registration::SetUpHere>(statuses[1]));
    // Without the folders or without the entry to look for, the result is empty, not a list of
    // unknown statuses.
    EXPECT_TRUE(read_assistant_statuses(std::nullopt, entry).empty());
    EXPECT_TRUE(read_assistant_statuses(folders, std::nullopt).empty());
    fs::remove_all(folder);
}

}  // namespace
}  // namespace shell::settings::testing
