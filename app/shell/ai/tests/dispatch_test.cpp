#include "app/shell/ai/dispatch.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "app/shell/ai/tests/fixture.hpp"
#include "framework/testing/test_app.hpp"

namespace ai {
namespace {

using testing::as_json;
using testing::call;
using Json = base::json::Value;

std::filesystem::path golden_path(const std::string& name) {
    return std::filesystem::path(AI_TEST_DATA) / name;
}

// Compares with the golden file; VANTRO_UPDATE_GOLDENS=1 writes it instead.
void expect_golden(const std::string& name, const Json& actual) {
    const std::string text = actual.dump(2) + "\n";
    if (std::getenv("VANTRO_UPDATE_GOLDENS") != nullptr) {
        std::ofstream(golden_path(name)) << text;
        return;
    }
    std::ifstream in(golden_path(name));
    ASSERT_TRUE(in) << "no golden file " << name;
    std::stringstream expected;
    expected << in.rdbuf();
    EXPECT_EQ(text, expected.str()) << name;
}

const std::array<std::string_view, 5> READ_TOOLS{"app_status", "list_tracks", "list_clips",
                                                 "list_markers", "list_effects"};

Json read_answers(fw::App& app) {
    Json answers = Json::object();
    for (const std::string_view tool : READ_TOOLS) {
        answers[std::string(tool)] = as_json(call(app, tool, nullptr));
    }
    return answers;
}

TEST(Dispatch, WithoutAWindowEveryCallIsRefusedFirst) {
    fw::testing::TestApp app;
    for (const std::string_view tool : {"app_status", "no_such_tool", "cut_range"}) {
        const Json answer = as_json(call(app, tool, Json::object()));
        EXPECT_EQ(answer["message"], "The app's window is not open.") << tool;
        EXPECT_EQ(answer["error"], "failed");
    }
}

TEST(Dispatch, ReadToolsOverTwoDocuments) {
    testing::EditorWithDocuments fx;
    expect_golden("reads_nothing_open.json", read_answers(fx.app));
    fx.open(testing::voice_file(), "voice.wav");
    fx.update([](testing::Editor& editor, testing::EditorContext& cx) {
        sound_app::editor::Selection selection;
        selection.start = 4'800;
        selection.end = 9'600;
        editor.select(cx, selection);
        editor.set_playhead(cx, 12'000);
    });
    expect_golden("reads_file.json", read_answers(fx.app));
    fx.open(testing::two_track_session(), "episode");
    expect_golden("reads_session.json", read_answers(fx.app));
}

// The golden table holds the calls and their answers, in the order the
// dispatcher checks.
TEST(Dispatch, RefusalsAndProposalsInOrder) {
    std::ifstream in(golden_path("calls.json"));
    ASSERT_TRUE(in);
    Json table = Json::parse(in);
    for (Json& row : table) {
        testing::EditorWithDocuments fx;
        const std::string document = row["document"];
        if (document == "file") {
            fx.open(testing::voice_file(), "voice.wav");
        } else if (document == "session") {
            fx.open(testing::two_track_session(), "episode");
        }
        const Json answer = as_json(call(fx.app, row["tool"].get<std::string>(), row["args"]));
        if (std::getenv("VANTRO_UPDATE_GOLDENS") != nullptr) {
            row["answer"] = answer;
        } else {
            EXPECT_EQ(answer, row["answer"]) << row.dump();
        }
    }
    if (std::getenv("VANTRO_UPDATE_GOLDENS") != nullptr) {
        std::ofstream(golden_path("calls.json")) << table.dump(2) << "\n";
    }
}

TEST(Dispatch, ReadingChangesNothing) {
    testing::EditorWithDocuments fx;
    fx.open(testing::voice_file(), "voice.wav");
    const auto before = fx.active().history.steps().size();
    (void)call(fx.app, "cut_range", Json{{"start", 0.5}, {"end", 1.0}});
    (void)call(fx.app, "add_marker", Json{{"name", "x"}});
    EXPECT_EQ(fx.active().history.steps().size(), before);
    EXPECT_EQ(fx.active().history.audio_file()->markers->size(), 2u);
}

}  // namespace
}  // namespace ai
