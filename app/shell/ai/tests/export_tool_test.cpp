// The assistant's export: the proposal, the approved export through the
// user's save prompt, and the answers.
#include "app/shell/ai/export_tool.hpp"

#include <gtest/gtest.h>

#include "app/shell/ai/tests/fixture.hpp"
#include "base/tests/scratch_folder.hpp"
#include "sound/codecs/decode/decode_file.hpp"

namespace shell::ai {
namespace {

using Json = base::json::Value;
using testing::EditorWithDocuments;
namespace fs = std::filesystem;

// Proposes the call and approves it; the answer arrives once the prompt is
// answered and the export has ended.
Change propose(EditorWithDocuments& fx, Json args) {
    CallOutcome outcome = testing::call(fx.app, "export_audio", std::move(args));
    auto* change = std::get_if<Change>(&outcome);
    if (change == nullptr) {
        ADD_FAILURE() << "no proposal: " << testing::as_json(outcome).dump();
        return Change{};
    }
    return std::move(*change);
}

// Approves the change; its answer comes on the receiver.
fw::OneshotReceiver<assistant::ToolResult> approve(EditorWithDocuments& fx, Change change) {
    auto [sender, receiver] = fw::oneshot<assistant::ToolResult>();
    change.apply(PendingCall(std::move(sender)), fx.app);
    fx.app.run_until_parked();
    return std::move(receiver);
}

// The answer once given; a receiver left without one fails the test.
assistant::ToolResult answer_of(EditorWithDocuments& fx,
                                fw::OneshotReceiver<assistant::ToolResult> receiver) {
    auto result = fx.app.block_on(receiver.recv());
    if (!result) {
        ADD_FAILURE() << "no answer";
        return std::unexpected(assistant::ToolError{});
    }
    return std::move(*result);
}

TEST(ExportTool, AnApprovedExportWritesTheFileAtTheTargetAndAnswers) {
    EditorWithDocuments fx;
    base::testing_support::ScratchFolder scratch;
    fx.open(testing::voice_file(), "voice.wav");
    Change change = propose(fx, Json{{"format", "flac16"}, {"loudness", "podcast"}});
    EXPECT_EQ(change.preview.title, "Export as FLAC 16 bit");
    EXPECT_FALSE(change.preview.undoable);
    auto answer = approve(fx, std::move(change));
    auto& prompt = fx.app.prompts().expect_save_path();
    EXPECT_EQ(prompt.request().suggested_name, "voice.flac");
    prompt.choose(scratch.path() / "episode");
    fx.app.run_until_parked();
    const assistant::ToolResult result = answer_of(fx, std::move(answer));
    ASSERT_TRUE(result.has_value()) << result.error().message;
    // A steady level has almost no loudness under the ceiling's peak: the
    // answer says how far the ceiling let it go.
    EXPECT_TRUE(result->text.starts_with("Exported 1 file(s). Reached -")) << result->text;
    EXPECT_TRUE(result->text.ends_with(" LUFS: the -1.0 dBTP ceiling allows no louder."))
        << result->text;
    auto decoded =
        codec::decode_file(scratch.path() / "episode.flac", session::DecodeLimits::STANDARD);
    ASSERT_TRUE(decoded.has_value()) << decoded.error().fmt();
    EXPECT_EQ(decoded->buffer.frames(), fx.active().history.length_frames());
}

TEST(ExportTool, ADismissedPromptAnswersCancelledAndAFailureIsTold) {
    EditorWithDocuments fx;
    base::testing_support::ScratchFolder scratch;
    fx.open(testing::voice_file(), "voice.wav");
    auto dismissed = approve(fx, propose(fx, Json::object()));
    auto& prompt = fx.app.prompts().expect_save_path();
    EXPECT_EQ(prompt.request().suggested_name, "voice.wav");
    prompt.cancel();
    fx.app.run_until_parked();
    const assistant::ToolResult none = answer_of(fx, std::move(dismissed));
    ASSERT_FALSE(none.has_value());
    EXPECT_EQ(none.error().code, assistant::ToolErrorCode::Cancelled);
    EXPECT_EQ(none.error().message, CLOSED_UNFINISHED);

    // A folder where the file should go: the failure reaches the assistant.
    fs::create_directories(scratch.path() / "taken.wav");
    auto failing = approve(fx, propose(fx, Json::object()));
    fx.app.prompts().expect_save_path().choose(scratch.path() / "taken.wav");
    fx.app.run_until_parked();
    const assistant::ToolResult failed = answer_of(fx, std::move(failing));
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error().code, assistant::ToolErrorCode::Failed);
    EXPECT_TRUE(failed.error().message.starts_with("The export failed: "))
        << failed.error().message;
}

TEST(ExportTool, RefusalsComeAtOnce) {
    EditorWithDocuments fx;
    const auto nothing = testing::as_json(testing::call(fx.app, "export_audio", Json::object()));
    EXPECT_NE(nothing.dump().find("no_document"), std::string::npos) << nothing.dump();
    fx.open(testing::voice_file(), "voice.wav");
    for (const Json& args : {Json{{"format", "ogg"}}, Json{{"loudness", "loud"}}}) {
        const CallOutcome outcome = testing::call(fx.app, "export_audio", args);
        const auto* error = std::get_if<assistant::ToolError>(&outcome);
        ASSERT_NE(error, nullptr) << args.dump();
        EXPECT_EQ(error->code, assistant::ToolErrorCode::InvalidArguments) << args.dump();
    }
    const CallOutcome unknown = testing::call(fx.app, "export_audio", Json{{"format", "ogg"}});
    EXPECT_EQ(std::get<assistant::ToolError>(unknown).message, answer::NO_SUCH_FORMAT);
}

}  // namespace
}  // namespace shell::ai
