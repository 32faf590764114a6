/*
 * Checks the start screen's content against fixed expectations: the tasks, presets and samples on
 * offer, the guides and set-ups of single tasks, the file names accepted, the translated texts and
 * the date labels of recent files. Tests of the offered content ask a `FakeHost` for it and
 * compare ids, texts or the log its editor keeps. Texts follow a stored current language that
 * `LanguageScope` switches until the end of a test, so English values are read before a scope is
 * made. The date test passes its language in directly and instead sets the process's time zone,
 * which it puts back at the end.
 */
#include <gtest/gtest.h>

#include "app/shell/start/date_label.hpp"
#include "app/shell/start/tests/fake_host.hpp"
#include "app/shell/start/texts.hpp"
#include "app/shell/start/thumbnail.hpp"
#include "app/ui/testing/view_harness.hpp"

namespace shell::home {
namespace {

using testing::FakeHost;

// Switches the current language for the rest of the enclosing block. The destructor stores 0 and
// not the language found at the start, so scopes do not nest: after an inner one ends, the outer
// one's language is gone.
class LanguageScope {
public:
    explicit LanguageScope(i18n::Language language) {
        i18n::language::store(static_cast<std::uint8_t>(language));
    }
    ~LanguageScope() { i18n::language::store(0); }
};

// Checks the ids and their order first, because the calls below pick tasks and presets by
// position. The log is then read twice: empty inside the update, filled once the update has
// returned.
TEST(SoundContent, NineTasksInTheEditorsOrderWhoseActionsRunDeferred) {
    ui::testing::ViewHarness harness;
    FakeHost host;
    const auto tasks = host.content.tasks();
    std::vector<std::string> ids;
    for (const auto& task : tasks) {
        ids.push_back(task.id);
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"clean-podcast", "voiceover", "interview", "ringtone",
                                             "noise", "loudness", "music-under-speech", "batch",
                                             "tone"}));
    // The actions take a window and an app, so an otherwise empty window is opened to call them
    // in.
    auto window = harness.open({100, 100}, [](fw::Window&, fw::App&) { return fw::div(); });
    window.update([&](auto&, fw::Window& w, auto& cx) {
        // Run after the list was reordered: each entry keeps its own task.
        tasks[5].action(w, cx.app());
        // Task 5 was asked for before task 0, so the expected log shows the deferred work running
        // in the order of the calls, not of the list.
        tasks[0].action(w, cx.app());
        host.content.new_presets()[0].action(w, cx.app());
        host.content.new_presets()[1].action(w, cx.app());
        host.content.new_presets()[2].action(w, cx.app());
        (*host.content.custom_new())(w, cx.app());
        host.content.templates()[0].action(w, cx.app());
        // With no paths the editor is still called, and the fake logs the bare word "open" with no
        // file names after it.
        host.content.open_paths({}, w, cx.app());
        EXPECT_TRUE(host.editor->log.empty()) << "nothing runs inside the event";
    });
    EXPECT_EQ(host.editor->log,
              (std::vector<std::string>{"task 5", "task 0", "file 48000 mono", "file 44100 stereo",
                                        "new session sheet", "new file sheet", "template session",
                                        "open"}));
}

// Ids, keywords and icons must be equal across languages, while each title has to differ. A new
// task whose German title equals its English one would fail here.
TEST(SoundContent, AnswersInTheCurrentLanguageWithTheSameIds) {
    FakeHost host;
    const auto english = host.content.tasks();
    LanguageScope german(i18n::Language::German);
    const auto translated = host.content.tasks();
    // Stops the test on a different count, since the loop indexes both lists with the same `i`.
    ASSERT_EQ(translated.size(), english.size());
    for (std::size_t i = 0; i < english.size(); ++i) {
        EXPECT_EQ(translated[i].id, english[i].id);
        EXPECT_EQ(translated[i].keywords, english[i].keywords);
        EXPECT_EQ(translated[i].icon, english[i].icon);
        EXPECT_NE(translated[i].title, english[i].title);
    }
    EXPECT_EQ(host.content.craft(), "Audiobearbeitung");
    EXPECT_EQ(host.content.new_presets()[1].summary, "Stereo, 44,1 kHz");
}

// Besides ids and texts, this decodes every picture, so a broken or wrongly sized one fails with
// the sample's id in the message.
TEST(SoundContent, SixSamplesWithTheirPicturesInEveryLanguage) {
    FakeHost host;
    const auto english = host.content.samples();
    std::vector<std::string> ids;
    for (const auto& sample : english) {
        ids.push_back(sample.id);
        EXPECT_FALSE(sample.contain_picture);
        // Each picture is a JPEG that the card's own decoder takes.
        const auto picture = make_thumbnail(sample.picture);
        // An assertion that ends the test, because the next lines dereference the picture.
        ASSERT_TRUE(picture.has_value()) << sample.id;
        EXPECT_EQ(picture->width(), 480u);
        EXPECT_EQ(picture->height(), 300u);
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"two-voices", "podcast", "voiceover", "lecture",
                                             "piano", "birds"}));
    EXPECT_EQ(english[1].length_label, "Session, 3 tracks");
    LanguageScope slovak(i18n::Language::Slovak);
    const auto translated = host.content.samples();
    ASSERT_EQ(translated.size(), english.size());
    for (std::size_t i = 0; i < english.size(); ++i) {
        EXPECT_EQ(translated[i].id, english[i].id);
        // Compares the addresses, not the bytes: both lists must point at the same picture data,
        // which equal copies would not satisfy.
        EXPECT_EQ(translated[i].picture.data(), english[i].picture.data()) << "never copied";
        EXPECT_NE(translated[i].summary, english[i].summary);
    }
}

// `task` is the position in the order checked by the first test, so 3 is the ringtone and 6 is
// music under speech. The table holds six of the nine tasks. Reordering the tasks means changing
// these numbers too.
TEST(SoundContent, EachTaskHasItsGuideAndSetUp) {
    struct Case {
        std::uint8_t task;
        std::string id;
        std::vector<std::string> actions;
        TaskSetup setup;
    };
    const std::vector<Case> cases = {
        {0, "sound-clean-podcast", {"open", "fix", "listen", "export"}, TaskSetup::AskForFile},
        {1, "sound-voiceover", {"record", "trim", "loudness", "export"}, TaskSetup::EmptyRecording},
        {3, "sound-ringtone", {"open", "select", "crop", "fade", "export"}, TaskSetup::AskForFile},
        {6,
         "sound-music-under-speech",
         {"voice", "music", "duck", "export"},
         TaskSetup::MusicSession},
        {7, "sound-batch", {"files", "start"}, TaskSetup::BatchSheet},
        {8, "sound-tone", {"generate", "export"}, TaskSetup::ToneFile},
    };
    // The steps' actions are compared as one list, so a missing, extra or swapped step fails.
    // Their labels need only be non-empty here, as they change with the language.
    for (const Case& c : cases) {
        const auto guide = task_guide(c.task);
        EXPECT_EQ(*guide.id, c.id);
        std::vector<std::string> actions;
        for (const auto& step : guide.steps) {
            actions.push_back(step.action);
            EXPECT_FALSE(step.label.empty());
        }
        EXPECT_EQ(actions, c.actions) << c.id;
        EXPECT_EQ(task_setup(c.task), c.setup) << c.id;
    }
    EXPECT_EQ(task_guide(6).title, "Mix music under speech");
    EXPECT_EQ(task_guide(1).steps[0].label, "Press Record and speak");
    LanguageScope french(i18n::Language::French);
    // The same call as above gives the French label, so the guide's text is looked up when
    // `task_guide` is called.
    EXPECT_EQ(task_guide(1).steps[0].label, "Appuyez sur Enregistrer et parlez");
}

// The files named here are not created; the answer has to come from the path's text. The last
// extension counts, in either case: "mix.final.flac" opens, "a.wav.txt" does not. A name that is
// nothing but ".wav" has no extension, and a path with a trailing slash has no file name.
TEST(SoundContent, OpensTheFilesItsExtensionsName) {
    FakeHost host;
    struct Case {
        std::string path;
        bool opens;
    };
    // The literal with the invalid byte is split after `\xff` because a hex escape takes in every
    // hex digit that follows, and the "a" of "av" is one.
    for (const Case& c : std::vector<Case>{{"Take.WAV", true},
                                           {"/music/x.ZSOUND", true},
                                           {"mix.final.flac", true},
                                           {"notes.txt", false},
                                           {".wav", false},
                                           {"wav", false},
                                           {"a.wav.txt", false},
                                           {"ends.", false},
                                           {"..", false},
                                           {"/music/folder.wav/", false},
                                           {"bad.w\xff"
                                            "av",
                                            false}}) {
        EXPECT_EQ(host.content.can_open(c.path), c.opens) << c.path;
    }
}

TEST(Texts, EveryLanguageKeepsTheEnglishPlaceholders) {
    // Starts at 1 to leave out language 0. Comparing with an empty list, rather than testing for
    // emptiness, makes a failure print the entries found.
    for (std::size_t l = 1; l < i18n::LANGUAGE_COUNT; ++l) {
        const auto language = static_cast<i18n::Language>(l);
        EXPECT_EQ(ui::texts::placeholder_faults("HomeTexts",
                                                home::HomeTexts::named(i18n::Language::English),
                                                home::HomeTexts::named(language)),
                  std::vector<std::string>{});
        EXPECT_EQ(ui::texts::placeholder_faults("ProductTexts",
                                                home::ProductTexts::named(i18n::Language::English),
                                                home::ProductTexts::named(language)),
                  std::vector<std::string>{});
    }
}

// Nanoseconds of a local civil time in the fixed zone of the test.
std::int64_t local_ns(int year, int month, int day, int hour, int minute) {
    std::tm civil{};
    // `std::tm` counts years from 1900 and months from 0, so December 2026 is stored as 126 and
    // 11.
    civil.tm_year = year - 1900;
    civil.tm_mon = month - 1;
    civil.tm_mday = day;
    civil.tm_hour = hour;
    civil.tm_min = minute;
    // A negative value lets `mktime` decide whether summer time applies. With the 0 left by the
    // initialiser, the July case would be read as winter time and come out an hour off.
    civil.tm_isdst = -1;
    // `mktime` reads the zone in force, so this must be called after `tzset`. The product is
    // formed in 64 bits: late 2026 is about 1.8e18 ns, below the limit of about 9.2e18.
    return std::int64_t{std::mktime(&civil)} * 1'000'000'000;
}

TEST(RecentDateLabel, FollowsLocalCalendarDays) {
    // Central European time with its summer time, written out so that no
    // time zone database is needed.
    const std::string saved = std::getenv("TZ") != nullptr ? std::getenv("TZ") : "";
    ::setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    ::tzset();
    // Ten minutes past midnight, so that five minutes ago is still today while twenty minutes ago
    // is already yesterday.
    const std::int64_t now = local_ns(2026, 12, 27, 0, 10);
    struct Case {
        std::int64_t modified;
        i18n::Language language;
        std::string want;
    };
    // The year shows when it differs from that of `now`, as for 2023. A time on the following day,
    // 28 December, gets a plain date, neither "Today" nor "Yesterday".
    const std::vector<Case> cases = {
        {local_ns(2026, 12, 27, 0, 5), i18n::Language::English, "Today, 00:05"},
        {local_ns(2026, 12, 26, 23, 50), i18n::Language::English, "Yesterday, 23:50"},
        {local_ns(2026, 3, 3, 9, 5), i18n::Language::English, "3 Mar"},
        {local_ns(2023, 3, 3, 9, 5), i18n::Language::English, "3 Mar 2023"},
        {local_ns(2026, 12, 28, 9, 5), i18n::Language::English, "28 Dec"},
        {local_ns(2026, 7, 1, 12, 0), i18n::Language::English, "1 Jul"},  // summer time
        {local_ns(2026, 12, 27, 0, 5), i18n::Language::German, "Heute, 00:05"},
        {local_ns(2026, 3, 3, 9, 5), i18n::Language::German, "3. März"},
        {local_ns(2023, 3, 3, 9, 5), i18n::Language::Hungarian, "2023. márc. 3."},
    };
    // Expectations rather than assertions: a failing case lets the test go on to the lines that
    // restore the time zone for the tests after it.
    for (const Case& c : cases) {
        EXPECT_EQ(recent_date_label(c.modified, now, home::HomeTexts::of(c.language)), c.want);
    }
    // Across midnight by the zone's calendar, not by 24-hour spans: 23:50
    // is yesterday twenty minutes later.
    EXPECT_EQ(recent_date_label(local_ns(2026, 12, 26, 23, 50), local_ns(2026, 12, 27, 0, 10),
                                home::HomeTexts::of(i18n::Language::English)),
              "Yesterday, 23:50");
    if (saved.empty()) {
        ::unsetenv("TZ");
    } else {
        ::setenv("TZ", saved.c_str(), 1);
    }
    ::tzset();
}

}  // namespace
}  // namespace shell::home
