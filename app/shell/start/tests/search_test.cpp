/*
 * Checks how a search query over tasks, presets, templates and recent files turns into a ranked
 * list of hits. The fixture holds a small list for each source and hands all four to collect_hits.
 * A helper flattens the hits to strings, so one comparison covers order, kind and score, while the
 * later tests read the fields those strings leave out.
 */
#include "app/shell/start/search.hpp"

#include <gtest/gtest.h>

namespace shell::home::search {
namespace {

namespace fs = std::filesystem;

// The action stays null, so building hits from these entries must not depend on running one.
TaskEntry entry(std::string id, std::string title, std::string summary = "",
                std::string keywords = "") {
    return {.id = id,
            .title = std::move(title),
            .summary = std::move(summary),
            .keywords = std::move(keywords),
            .action = nullptr,
            .icon = "icons/mic.svg"};
}

// Each hit as "kind:title:score".
std::vector<std::string> listed(const std::vector<SearchHit>& hits) {
    std::vector<std::string> lines;
    for (const SearchHit& hit : hits) {
        lines.push_back(std::to_string(static_cast<int>(hit.kind)) + ":" + hit.title + ":" +
                        std::to_string(hit.score));
    }
    return lines;
}

class Search : public ::testing::Test {
protected:
    // Reads the lists at the time of the call, so a test may replace one of them first.
    std::vector<SearchHit> hits(std::string_view query) {
        return collect_hits(query, tasks, presets, templates, files);
    }
    std::vector<TaskEntry> tasks = {entry("a", "Voice recording", "Speak", "microphone"),
                                    entry("b", "Cut an interview", "Trim recordings"),
                                    entry("c", "Record a voiceover", "Straight in")};
    std::vector<TaskEntry> presets = {entry("p", "Voice recording", "48 kHz", "mono speech")};
    std::vector<TaskEntry> templates = {entry("t", "Voice recording", "Podcast session")};
    std::vector<fs::path> files = {"/home/me/Audio/notes.txt", "/home/me/voice rec.wav"};
};

TEST_F(Search, ScoresAndGroupsAsTheMatcherRanks) {
    struct Case {
        std::string query;
        std::vector<std::string> expected;
    };
    // A score is not the sum of what each word scores alone: "voice" gives "Record a voiceover" 3
    // and "rec" gives it 5, yet "voice rec" gives 6, not 8. A match found only in the summary,
    // keywords or folder gives 1.
    const std::vector<Case> cases = {
        // Within a group best first, equal scores in list order; presets
        // before templates; every task before any file whatever its score.
        {"rec",
         {"0:Record a voiceover:5", "0:Voice recording:3", "0:Cut an interview:1",
          "1:Voice recording:3", "1:Voice recording:3", "2:voice rec.wav:3"}},
        {"voice rec",
         {"0:Voice recording:8", "0:Record a voiceover:6", "1:Voice recording:8",
          "1:Voice recording:8", "2:voice rec.wav:8"}},
        {"  voice  ",
         {"0:Voice recording:5", "0:Record a voiceover:3", "1:Voice recording:5",
          "1:Voice recording:5", "2:voice rec.wav:5"}},
        {"mono", {"1:Voice recording:1"}},
        {"audio", {"2:notes.txt:1"}},
        {"zebra", {}},
        {"   ", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(listed(hits(c.query)), c.expected) << "query \"" << c.query << "\"";
    }
}

TEST_F(Search, ItemsKeepTheirSourcePlaceAndFilesTheirFolder) {
    const std::vector<SearchHit> found = hits("audio");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].kind, HitKind::File);
    EXPECT_EQ(found[0].index, 0u);
    EXPECT_EQ(found[0].subtitle, "/home/me/Audio");
    EXPECT_EQ(found[0].path, fs::path("/home/me/Audio/notes.txt"));

    const std::vector<SearchHit> templated = hits("podcast");
    ASSERT_EQ(templated.size(), 1u);
    EXPECT_EQ(templated[0].kind, HitKind::Template);
    EXPECT_EQ(templated[0].index, 1u) << "templates follow the presets in one list";
    EXPECT_EQ(templated[0].subtitle, "Podcast session");
}

TEST_F(Search, APathWithoutANameOrFolderStillMatchesByTheOther) {
    files = {"/", "solo.wav"};
    EXPECT_EQ(listed(hits("solo")), std::vector<std::string>{"2:solo.wav:5"});
    // The path ends in a slash, so its file name is empty and only the folder "/home" can match.
    // The title is read after the temporary path list is gone, so a hit has to own its text.
    const auto root = collect_hits("home", {}, {}, {}, std::vector<fs::path>{"/home/"});
    ASSERT_EQ(root.size(), 1u);
    EXPECT_EQ(root[0].title, "");
}

}  // namespace
}  // namespace shell::home::search
