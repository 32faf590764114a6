// The start screen drawn by the Qt back end, offscreen, light and dark at
// scale 1 and 2, kept under build/.../renders/shell_start/ for people to
// look at: with no recent files, with 20 (some projects with pictures), and
// in German. A few pixels of each render are checked. Two runs give the
// same bytes: the files lie in a folder of one fixed name, which the
// search's hits show, and were written at fixed times, whose dates the
// cards show.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include "app/i18n/language.hpp"
#include "app/preferences/persisted.hpp"
#include "app/services/app_info.hpp"
#include "app/shell/start/look.hpp"
#include "app/shell/start/start_screen.hpp"
#include "app/shell/start/tests/fake_host.hpp"
#include "app/shell/start/tests/pictures.hpp"
#include "app/ui/testing/data_home.hpp"
#include "app/ui/testing/renders/renders.hpp"
#include "app/ui/testing/renders/tests/every_language.hpp"
#include "sound/project/tests/raw_zip.hpp"

namespace shell::home {
namespace {

namespace fs = std::filesystem;
using ui::testing::ViewHarness;
using ui::testing::renders::Renders;

class StartScreenRenders : public ::testing::Test {
protected:
    void SetUp() override {
        services::set_app(services::APP_INFO);
        ::setenv("TZ", "UTC", 1);
        ::tzset();
        Renders::use_qt_services(harness_);
        set_welcomed(true);
    }
    void TearDown() override {
        i18n::language::store(0);
        if (folder_lock_ >= 0) {
            fs::remove_all(FOLDER);
            ::close(folder_lock_);  // the next test's turn
        }
    }

    // The folder of the recent files, this test's alone: the tests of
    // every build on the machine share its one name, so each waits for its
    // turn and finds it empty.
    fs::path folder() {
        if (folder_lock_ < 0) {
            folder_lock_ =
                ::open((FOLDER.string() + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
            EXPECT_GE(folder_lock_, 0) << "no lock beside " << FOLDER;
            EXPECT_EQ(::flock(folder_lock_, LOCK_EX), 0);
            fs::remove_all(FOLDER);  // what a test that crashed left
            fs::create_directories(FOLDER);
        }
        return FOLDER;
    }

    // A project file whose thumbnail is a gradient in the hue given.
    fs::path project(const std::string& name, std::uint8_t red, std::uint8_t blue) {
        std::vector<std::uint8_t> pixels;
        for (int y = 0; y < 150; ++y) {
            for (int x = 0; x < 240; ++x) {
                pixels.insert(pixels.end(), {red, static_cast<std::uint8_t>(x), blue, 255});
            }
        }
        const auto png = testing::png_of(240, 150, pixels);
        using project::testing::RawEntry;
        const auto bytes =
            project::testing::RawZip(
                {RawEntry::stored("mimetype", "application/x-suite-sound+zip"),
                 RawEntry::deflated(
                     "thumbnail.png",
                     std::string(reinterpret_cast<const char*>(png.data()), png.size()))})
                .build();
        return write(name, bytes);
    }
    fs::path write(const std::string& name, const std::vector<std::byte>& bytes) {
        const fs::path folder = this->folder() / "Recordings";
        fs::create_directories(folder);
        const auto path = folder / name;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    void twenty_recent_files() {
        const std::vector<std::string> names = {
            "Interview with Ana.zsound",
            "Morning show.zsound",
            "voice take 3.wav",
            "Ringtone.m4a",
            "Lecture.flac",
            "birds.mp3",
            "mix.final.flac",
            ".hidden",
            "Episode 12.zsound",
        };
        for (int i = 0; i < 20; ++i) {
            const std::string name = i < static_cast<int>(names.size())
                                         ? names[static_cast<std::size_t>(i)]
                                         : "Take " + std::to_string(i) + ".wav";
            const fs::path path = name.ends_with(".zsound")
                                      ? project(name, static_cast<std::uint8_t>(40 * i),
                                                static_cast<std::uint8_t>(200 - 20 * i))
                                      : write(name, std::vector<std::byte>(16));
            fs::last_write_time(path, WRITTEN - std::chrono::hours(20 * i));
            host_->editor->recent.push_back(path);
        }
    }

    // The screen in each variant, with `query` typed into its search field.
    void shoot_all(std::string_view state, std::string_view query = {},
                   std::function<void(ui::testing::ViewWindow&)> before = nullptr) {
        auto screen = view::StartScreen::create(harness_.app(), host_);
        auto window = harness_.open({1280, 1180}, [screen](fw::Window&, fw::App&) {
            return fw::div().size_full().child(screen);
        });
        if (before) {
            before(window);
        }
        if (!query.empty()) {
            window.click(window.find({"start-search"}).point(0.5, 0.5));
            window.type_text(std::string(query));
        }
        for (const ui::testing::renders::RenderVariant& variant :
             ui::testing::renders::RENDER_VARIANTS) {
            SCOPED_TRACE(std::string(state) + "-" + variant.name());
            harness_.set_theme(variant.theme);
            window.set_scale_factor(variant.scale);
            window.draw();
            const auto shot = renders_.shoot(harness_, window, "start-screen", state, variant);
            const Look look = current_look(harness_.app());
            if (window.try_find({"tour", "coach"})) {
                // The coach card beside the task cards, the rest dimmed.
                const fw::Bounds coach = window.find({"tour", "coach"}).bounds();
                EXPECT_GT(shot.ink(coach, look.surface), 0);
                EXPECT_FALSE(shot.shows({6, 700}, look.sidebar));
                continue;
            }
            if (window.try_find({"welcome"})) {
                // The scrim over the side bar; the sheet's own surface.
                EXPECT_FALSE(shot.shows({6, 700}, look.sidebar));
                EXPECT_TRUE(
                    shot.shows(window.find({"welcome-sheet"}).bounds().origin + fw::Point{4, 40},
                               look.surface));
                continue;
            }
            // The side bar, the page behind the content and a task card.
            EXPECT_TRUE(shot.shows({6, 700}, look.sidebar, look.background));
            EXPECT_TRUE(shot.shows({1270, 20}, look.background));
            if (window.try_find({"sample-piano"})) {
                // The card's picture: not the placeholder's plain fill.
                EXPECT_GT(shot.ink(window.find({"sample-piano"}).bounds(), look.surface), 0);
                EXPECT_FALSE(
                    shot.shows(window.find({"sample-piano"}).bounds().origin + fw::Point{40, 40},
                               look.subtle));
            } else if (window.try_find({"preset-template-podcast"})) {
                EXPECT_GT(
                    shot.ink(window.find({"preset-template-podcast"}).bounds(), look.background),
                    0);
            } else if (window.try_find({"task-noise"})) {
                EXPECT_GT(shot.ink(window.find({"task-noise"}).bounds(), look.surface), 0);
            } else if (!query.empty()) {
                EXPECT_GT(
                    shot.ink(window.find({fw::ElementId("hit", 0)}).bounds(), look.background), 0);
            }
        }
        ui::testing::renders::in_every_language(harness_, window, renders_, "start-screen", state);
    }

    void set_welcomed(bool welcomed) {
        Preferences preferences;
        preferences.shell.welcomed = welcomed;
        harness_.app().set_global(settings::PreferencesGlobal{settings::persisted(preferences)});
    }

    // What the preferences save goes into the test's own homes.
    ui::testing::DataHome home_;
    ViewHarness harness_;
    Renders renders_{"shell_start"};
    std::shared_ptr<testing::FakeHost> host_ = std::make_shared<testing::FakeHost>();
    int folder_lock_ = -1;

    static inline const fs::path FOLDER = fs::temp_directory_path() / "vantro-start-renders";
    // 30 June 2025, 09:05 UTC: the cards' dates stay what they are
    // on any later day.
    static inline const fs::file_time_type WRITTEN =
        fs::file_time_type::clock::from_sys(std::chrono::sys_time<fs::file_time_type::duration>(
            std::chrono::sys_days{std::chrono::year{2025} / std::chrono::June / 30} +
            std::chrono::hours(9) + std::chrono::minutes(5)));
};

TEST_F(StartScreenRenders, NoRecentFiles) {
    shoot_all("empty");
}

TEST_F(StartScreenRenders, TwentyRecentFiles) {
    twenty_recent_files();
    shoot_all("recent-20");
}

TEST_F(StartScreenRenders, SearchResults) {
    twenty_recent_files();
    shoot_all("search", "re");
}

TEST_F(StartScreenRenders, TheWelcomeSheet) {
    set_welcomed(false);
    shoot_all("welcome");
}

TEST_F(StartScreenRenders, TheTourAfterTheWelcome) {
    set_welcomed(false);
    shoot_all("tour", {}, [this](ui::testing::ViewWindow& window) {
        window.click(window.find({"welcome-start"}).point(0.5, 0.5));
        window.draw();
        harness_.app().advance_clock(std::chrono::seconds(1));  // past the card's entry
        ASSERT_TRUE(window.try_find({"tour", "coach"}));
    });
}

TEST_F(StartScreenRenders, EachOtherTab) {
    host_->guides = true;
    for (const char* tab : {"Templates", "Samples", "Learn"}) {
        shoot_all(fmt::format("tab-{}", tab), {}, [tab](ui::testing::ViewWindow& window) {
            window.click(window.find({fmt::format("nav-{}", tab)}).point(0.5, 0.5));
        });
    }
}

TEST_F(StartScreenRenders, InGerman) {
    i18n::language::store(static_cast<std::uint8_t>(i18n::Language::German));
    twenty_recent_files();
    shoot_all("german");
}

// The welcome sheet's appearance choices come from the shell's texts.
TEST_F(StartScreenRenders, TheWelcomeSheetInGerman) {
    i18n::language::store(static_cast<std::uint8_t>(i18n::Language::German));
    set_welcomed(false);
    shoot_all("welcome-german");
}

}  // namespace
}  // namespace shell::home
