/*
 * Checks the built-in guides as data: their order, grouping, sections, pictures and coach marks,
 * and the same texts in the other languages. The tests build the catalogue afresh and compare it
 * with fixed lists or with the English version. The chosen language is state shared by the whole
 * process, so the fixture puts it back after each test. Many checks find a guide by its index, so
 * a guide added or moved means updating those numbers as well as the lists.
 */
#include "app/shell/learn/catalogue.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "app/i18n/language.hpp"
#include "app/services/app_info.hpp"
#include "app/shell/learn/markup.hpp"
#include "app/shell/learn/texts.hpp"
#include "base/testing/tool_output/tool_output.hpp"

namespace shell::learn {
namespace {

// The editor elements a coach mark may point at.
const std::set<std::string_view> TARGETS = {"editor", "transport", "panel", "browser", "export"};
// The sample ids a guide may name for its practice file. A guide that names another one fails the
// first test below.
const std::set<std::string_view> SAMPLES = {"two-voices", "podcast", "voiceover",
                                            "lecture",    "piano",   "birds"};

// The app info is set before a test reads a text. Language 0 is the English one that the tests
// compare against, so a test that switches to another can leave the reset to TearDown.
class Catalogue : public ::testing::Test {
protected:
    void SetUp() override { services::set_app(services::APP_INFO); }
    void TearDown() override { i18n::language::store(0); }
};

TEST_F(Catalogue, ThirteenGuidesInOrderWithTheirGroupsAndSections) {
    const std::vector<Guide> guides = catalogue();
    ASSERT_EQ(guides.size(), 13u);
    const std::vector<std::string> ids = {"open",    "play",    "edit",    "export", "fix",
                                          "noise",   "clicks",  "loud",    "record", "session",
                                          "markers", "effects", "ringtone"};
    // An empty string stands for a guide without a group. The first four have none, and the other
    // nine fall into runs of 4, 3 and 2.
    const std::vector<std::string> groups = {"",
                                             "",
                                             "",
                                             "",
                                             "Clean up",
                                             "Clean up",
                                             "Clean up",
                                             "Clean up",
                                             "Record and mix",
                                             "Record and mix",
                                             "Record and mix",
                                             "Effects and music",
                                             "Effects and music"};
    for (std::size_t i = 0; i < guides.size(); ++i) {
        const Guide& guide = guides[i];
        SCOPED_TRACE(*guide.id);
        EXPECT_EQ(*guide.id, ids[i]);
        // The short id list and the full catalogue must agree index by index.
        EXPECT_EQ(catalogue_ids()[i], ids[i]);
        // The first star opens the optional, the second the shared text inside it.
        EXPECT_EQ(guide.group ? **guide.group : "", groups[i]);
        ASSERT_EQ(guide.sections.size(), 3u);
        EXPECT_EQ(guide.sections[0].kind, Section::Kind::Text);
        EXPECT_EQ(guide.sections[1].kind, Section::Kind::Steps);
        EXPECT_EQ(guide.sections[2].kind, Section::Kind::Note);
        EXPECT_EQ(guide.sections[0].texts.size(), 1u);
        EXPECT_GE(guide.sections[1].texts.size(), 4u);
        EXPECT_LE(guide.sections[1].texts.size(), 5u);
        EXPECT_EQ(guide.sections[2].texts.size(), 1u);
        for (const Section& section : guide.sections) {
            for (const SharedText& text : section.texts) {
                EXPECT_FALSE(text->empty());
                // Every bracket and key cap is closed: nothing of the markup
                // is left in the display text.
                const std::string shown = parse_markup(*text).text;
                EXPECT_EQ(shown.find("{key:"), std::string::npos) << *text;
                EXPECT_EQ(shown.find('['), std::string::npos) << *text;
                EXPECT_EQ(shown.find("{app}"), std::string::npos) << *text;
            }
        }
        EXPECT_FALSE(guide.keywords->empty());
        // Fatal on failure, because the lines below read through the pointer.
        ASSERT_NE(guide.show_me, nullptr);
        EXPECT_TRUE(TARGETS.contains(guide.show_me->target)) << guide.show_me->target;
        EXPECT_NE(guide.show_me->coach_title, nullptr);
        EXPECT_NE(guide.show_me->coach_body, nullptr);
        if (guide.show_me->sample) {
            EXPECT_TRUE(SAMPLES.contains(*guide.show_me->sample)) << *guide.show_me->sample;
        } else {
            // A guide may go without a sample only if it is "record"; any other one must name a
            // practice file.
            EXPECT_EQ(*guide.id, "record");
        }
    }
    // Indexes 2 and 12 are "edit" and "ringtone": they have the same coach body under different
    // titles.
    EXPECT_EQ(guides[2].show_me->coach_body, guides[12].show_me->coach_body);
    EXPECT_NE(guides[2].show_me->coach_title, guides[12].show_me->coach_title);
    // Indexes 4, 10 and 11 are "fix", "markers" and "effects", whose coach marks each need a
    // certain tab prepared.
    EXPECT_EQ(guides[4].show_me->prepare, Prepare::FixesTab);
    EXPECT_EQ(guides[10].show_me->prepare, Prepare::MarkersTab);
    EXPECT_EQ(guides[11].show_me->prepare, Prepare::EffectsTab);
}

TEST_F(Catalogue, ALanguageChangesTheTextsOnly) {
    // Built before the switch and compared after it, so a catalogue has to keep the texts of the
    // language it was built in.
    const std::vector<Guide> english = catalogue();
    i18n::language::store(1);
    const std::vector<Guide> german = catalogue();
    ASSERT_EQ(german.size(), english.size());
    for (std::size_t i = 0; i < english.size(); ++i) {
        SCOPED_TRACE(*english[i].id);
        EXPECT_EQ(*german[i].id, *english[i].id);
        EXPECT_EQ(*german[i].keywords, *english[i].keywords);
        // Comparing addresses rather than bytes shows that both catalogues look at the same
        // picture data and hold no copy each.
        EXPECT_EQ(german[i].picture.data(), english[i].picture.data());
        EXPECT_EQ(german[i].show_me->target, english[i].show_me->target);
        EXPECT_EQ(german[i].show_me->sample, english[i].show_me->sample);
        EXPECT_NE(*german[i].title, *english[i].title);
        EXPECT_NE(*german[i].summary, *english[i].summary);
        EXPECT_EQ(german[i].group.has_value(), english[i].group.has_value());
    }
    // The loop only compares whether a group exists. This checks that its name is translated too,
    // on "fix", the first guide that has one.
    EXPECT_EQ(**german[4].group, "Aufräumen");
}

TEST_F(Catalogue, EveryPictureIsA640By400Jpeg) {
    // The process id keeps test processes that run at the same time from writing to one another's
    // picture.
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("guide-picture-" + std::to_string(::getpid()));
    for (const Guide& guide : catalogue()) {
        SCOPED_TRACE(*guide.id);
        ASSERT_GT(guide.picture.size(), 4u);
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before ffprobe opens the file. Each guide overwrites the picture of the one before.
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(guide.picture.data()),
                   static_cast<std::streamsize>(guide.picture.size()));
        // ffprobe reports a JPEG still as codec "mjpeg". With p=0 the line has no section name in
        // front, which leaves codec, width and height.
        EXPECT_EQ(
            base::testing_support::command_output(
                "ffprobe -v error -show_entries stream=codec_name,width,height -of csv=p=0 '" +
                file.string() + "'"),
            "mjpeg,640,400\n");
    }
    std::filesystem::remove(file);
}

TEST_F(Catalogue, DisplayOrderPutsGuidesWithoutAGroupFirst) {
    std::vector<Guide> guides = catalogue();
    // After the rotation the order is clicks, loud, record, session, markers, effects, ringtone,
    // open, play, edit, export, fix, noise. The group "Clean up" is now split, with two guides at
    // the front and two at the end.
    std::ranges::rotate(guides, guides.begin() + 6);  // "clicks" … first
    std::vector<std::string> ids;
    for (const Guide& guide : order_by_group(std::move(guides))) {
        ids.push_back(*guide.id);
    }
    // The four guides without a group move to the front. The groups follow in the order they first
    // appear, and guides keep their relative order inside a group: "clicks" and "loud" come before
    // "fix" and "noise" here, the reverse of the catalogue.
    EXPECT_EQ(ids, (std::vector<std::string>{"open", "play", "edit", "export", "clicks", "loud",
                                             "fix", "noise", "record", "session", "markers",
                                             "effects", "ringtone"}));
    std::vector<std::string> natural;
    for (const Guide& guide : order_by_group(catalogue())) {
        natural.push_back(*guide.id);
    }
    // The catalogue is already in display order, so ordering it must change nothing.
    EXPECT_TRUE(std::ranges::equal(natural, catalogue_ids()));
}

TEST(LearnTexts, EveryLanguageKeepsThePlaceholdersAndKeyCaps) {
    // The language is passed as an argument, so this test leaves the stored one alone and needs no
    // fixture.
    const std::vector<ui::texts::NamedText> english = learn::learn_texts(i18n::Language{0});
    for (std::size_t l = 1; l < i18n::LANGUAGE_COUNT; ++l) {
        const std::vector<ui::texts::NamedText> other =
            learn::learn_texts(static_cast<i18n::Language>(l));
        // Comparing with an empty list, instead of asking whether the result is empty, makes a
        // failure print the faults themselves.
        EXPECT_EQ(ui::texts::placeholder_faults("learn", english, other),
                  std::vector<std::string>{})
            << "language " << l;
    }
}

// A translation names as many controls as the English text, so every
// control a step mentions is marked in every language.
TEST_F(Catalogue, EveryLanguageMarksAsManyControlsAsEnglish) {
    // Counts the spans whose kind is Reference; the last argument projects each span to its kind
    // before the comparison.
    const auto references = [](std::string_view text) {
        return std::ranges::count(parse_markup(text).spans, SpanKind::Reference, &Span::kind);
    };
    const std::vector<ui::texts::NamedText> english = learn::learn_texts(i18n::Language{0});
    for (std::size_t l = 1; l < i18n::LANGUAGE_COUNT; ++l) {
        const std::vector<ui::texts::NamedText> other =
            learn::learn_texts(static_cast<i18n::Language>(l));
        // Texts are paired by position below, so a different number of them has to stop the test
        // before the loop indexes both lists.
        ASSERT_EQ(other.size(), english.size());
        for (std::size_t i = 0; i < english.size(); ++i) {
            EXPECT_EQ(references(other[i].text), references(english[i].text))
                << english[i].field << " in language " << l;
        }
    }
}

}  // namespace
}  // namespace shell::learn
