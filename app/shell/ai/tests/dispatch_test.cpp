/*
 * Checks how a tool call becomes an answer: a refusal, a read result, a proposed change or a task
 * that answers later. The tests open documents in a test editor, send calls through the dispatcher
 * and compare the JSON form of the outcome, partly against golden files and partly against values
 * worked out here. Measurements come back as tasks, so they go through measured, which waits for
 * the outcome. The final test confirms that a call which proposes an edit leaves the document
 * untouched.
 */
#include "app/shell/ai/dispatch.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "app/shell/ai/tests/fixture.hpp"
#include "framework/testing/test_app.hpp"

namespace shell::ai {
namespace {

using testing::as_json;
using testing::call;
using Json = base::json::Value;

// AI_TEST_DATA is a macro that has to be defined when this is compiled; it names the folder of the
// golden files.
std::filesystem::path golden_path(const std::string& name) {
    return std::filesystem::path(AI_TEST_DATA) / name;
}

// Compares with the golden file; VANTRO_UPDATE_GOLDENS=1 writes it instead.
void expect_golden(const std::string& name, const Json& actual) {
    // The comparison is on text, so indentation, key order and the final newline count as well as
    // the values.
    const std::string text = actual.dump(2) + "\n";
    // Only the variable's presence is tested: any value, even 0, switches to writing.
    if (std::getenv("VANTRO_UPDATE_GOLDENS") != nullptr) {
        std::ofstream(golden_path(name)) << text;
        return;
    }
    std::ifstream in(golden_path(name));
    // ASSERT leaves this function only. The calling test goes on to its next golden file, so one
    // run can report several missing ones.
    ASSERT_TRUE(in) << "no golden file " << name;
    std::stringstream expected;
    expected << in.rdbuf();
    EXPECT_EQ(text, expected.str()) << name;
}

const std::array<std::string_view, 5> READ_TOOLS{"app_status", "list_tracks", "list_clips",
                                                 "list_markers", "list_effects"};

// Calls each read tool with null arguments and gathers the answers under the tool names, so that
// one golden file covers them all for one state of the editor.
Json read_answers(fw::App& app) {
    Json answers = Json::object();
    for (const std::string_view tool : READ_TOOLS) {
        answers[std::string(tool)] = as_json(call(app, tool, nullptr));
    }
    return answers;
}

TEST(Dispatch, WithoutAWindowEveryCallIsRefusedFirst) {
    fw::testing::TestApp app;
    // The list mixes a read tool, an unknown name and an edit. All three get the same message,
    // which shows that the window is checked before the name or the arguments.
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
        // At 48 kHz the selection runs from 0.1 s to 0.2 s and the playhead stands at 0.25 s, so
        // the three positions can be told apart in the golden file.
        selection.start = 4'800;
        selection.end = 9'600;
        editor.select(cx, selection);
        editor.set_playhead(cx, 12'000);
    });
    expect_golden("reads_file.json", read_answers(fx.app));
    // The first document stays open, so these answers cover two open documents with the session in
    // view.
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
        // Every row gets a fresh editor, so no row depends on an earlier one. A document value
        // other than "file" or "session" opens nothing, which is how a row can test calls without
        // a document.
        testing::EditorWithDocuments fx;
        const std::string document = row["document"];
        if (document == "file") {
            fx.open(testing::voice_file(), "voice.wav");
        } else if (document == "session") {
            fx.open(testing::two_track_session(), "episode");
        }
        const Json answer = as_json(call(fx.app, row["tool"].get<std::string>(), row["args"]));
        if (std::getenv("VANTRO_UPDATE_GOLDENS") != nullptr) {
            // In update mode the answer goes back into its row, and the whole table is written
            // once after the loop, keeping the calls themselves.
            row["answer"] = answer;
        } else {
            EXPECT_EQ(answer, row["answer"]) << row.dump();
        }
    }
    if (std::getenv("VANTRO_UPDATE_GOLDENS") != nullptr) {
        std::ofstream(golden_path("calls.json")) << table.dump(2) << "\n";
    }
}

// Dispatches with the tool looked up by name and runs the app until the outcome is there, so that
// tests can treat a measurement like an immediate answer.
CallOutcome measured(testing::EditorWithDocuments& fx, std::string_view tool, Json args) {
    return testing::eventually(
        fx.app, dispatch(ToolCall{std::move(args), "Claude", assistant::find_tool(tool)}, fx.app));
}

TEST(Dispatch, PeaksAndLoudnessAnswerLater) {
    testing::EditorWithDocuments fx;
    fx.open(testing::voice_file(), "voice.wav");
    const Dispatched later =
        dispatch(ToolCall{Json::object(), "Claude", assistant::find_tool("get_peaks")}, fx.app);
    // Looks at the dispatch result before waiting: a measurement must hand back a task and not an
    // outcome computed during the call.
    EXPECT_TRUE(std::holds_alternative<fw::Task<CallOutcome>>(later));

    // Four points over 0.5 s to 1.0 s are 0.125 s apart, so the second one, index 1, lies at 0.5 +
    // 0.125 = 0.625 s.
    const Json peaks =
        as_json(measured(fx, "get_peaks", Json{{"start", 0.5}, {"end", 1.0}, {"points", 4u}}));
    ASSERT_EQ(peaks.value("text", ""), "Levels read.") << peaks.dump();
    EXPECT_EQ(peaks["data"]["channels"].size(), 2u);
    // The file's steady level is 0.25, and 20 * log10(0.25) = -12.0412 dB. The channel's peak
    // keeps its decimals, while the envelope below is rounded to a tenth, hence -12.0.
    EXPECT_NEAR(peaks["data"]["channels"][0]["peak_db"].get<double>(), -12.0412, 1e-3);
    EXPECT_EQ(peaks["data"]["envelope"].size(), 4u);
    EXPECT_EQ(peaks["data"]["envelope"][1]["at"], 0.625);
    EXPECT_EQ(peaks["data"]["envelope"][1]["peak_db"].get<double>(), static_cast<double>(-12.0f));

    const Json loudness = as_json(measured(fx, "get_loudness", Json::object()));
    ASSERT_EQ(loudness.value("text", ""), "Measured.") << loudness.dump();
    const Json& data = loudness["data"];
    EXPECT_EQ(data.begin().key(), "integrated_lufs");
    EXPECT_EQ(data["dc_offset"].size(), 2u);
    EXPECT_FALSE(data["true_peak_too_high_for_streaming"].get<bool>());
}

TEST(Dispatch, PeaksOfAnEmptyRangeAndOfFourHundredPoints) {
    testing::EditorWithDocuments fx;
    // 100 frames at 1 kHz, frame k at the level (k + 1) / 100.
    std::vector<float> ramp(100);
    for (std::size_t k = 0; k < ramp.size(); ++k) {
        ramp[k] = static_cast<float>(k + 1) / 100.0f;
    }
    fx.open(session::document::Document(session::document::File{
                *session::document::AudioData::create(1000, audio::AudioBuffer::Channels{ramp}),
                session::into_shared(std::vector<session::Marker>{})}),
            "ramp.wav");
    // With 400 points for 100 frames, four neighbouring points share a frame, so point i reads
    // frame i / 4. For i = 7 that is frame 1 at 0.001 s with level 0.02: 200 * log10(0.02) is
    // about -339.8, rounds to -340 and gives -34.0 dB.
    const Json many = as_json(measured(fx, "get_peaks", Json{{"points", 400u}}));
    const Json& envelope = many["data"]["envelope"];
    ASSERT_EQ(envelope.size(), 400u);
    for (std::size_t i = 0; i < 400; ++i) {
        EXPECT_EQ(envelope[i]["at"], static_cast<double>(i / 4) / 1000.0) << i;
        // The expected value is narrowed to float and widened again because the comparison is
        // exact; a tenth held as a double throughout would differ in its last digits.
        EXPECT_EQ(envelope[i]["peak_db"],
                  static_cast<double>(static_cast<float>(
                      std::round(200.0 * std::log10(static_cast<double>(ramp[i / 4]))) / 10.0)))
            << i;
    }

    fx.open(session::document::Document(
                session::document::File{sound_app::editor::testing::steady_audio(2, 0),
                                        session::into_shared(std::vector<session::Marker>{})}),
            "empty.wav");
    const Json empty = as_json(measured(fx, "get_peaks", Json{{"points", 3u}}));
    for (const Json& channel : empty["data"]["channels"]) {
        // Silence has no finite level in decibels, and JSON has no infinity, so an empty file
        // answers with the floor of -160.
        EXPECT_EQ(channel["peak_db"], -160.0);
        EXPECT_EQ(channel["rms_db"], -160.0);
    }
    for (const Json& point : empty["data"]["envelope"]) {
        EXPECT_EQ(point["peak_db"], -160.0);
    }
}

TEST(Dispatch, ReadingChangesNothing) {
    testing::EditorWithDocuments fx;
    fx.open(testing::voice_file(), "voice.wav");
    // Both calls below end as proposals that nobody applies, so the step count and the two markers
    // that the file came with must stay the same.
    const auto before = fx.active().history.steps().size();
    (void)call(fx.app, "cut_range", Json{{"start", 0.5}, {"end", 1.0}});
    (void)call(fx.app, "add_marker", Json{{"name", "x"}});
    EXPECT_EQ(fx.active().history.steps().size(), before);
    EXPECT_EQ(fx.active().history.audio_file()->markers->size(), 2u);
}

}  // namespace
}  // namespace shell::ai
