#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "app/actions/actions.hpp"
#include "app/editor/commands/tests/command_fixture.hpp"
#include "base/testing/captured_log/captured_log.hpp"

namespace sound_app::editor::commands {
namespace {

using testing::CommandFixture;
using testing::counting;
using testing::Log;
using testing::range;

// The program's actions as the registry knows them, which gives each
// row's name the type it was registered with.
fw::ActionRegistry& program_actions() {
    static fw::ActionRegistry actions = [] {
        fw::ActionRegistry registry;
        shell::register_actions(registry);
        return registry;
    }();
    return actions;
}

// The action of a row, as a key or menu item hands it over.
fw::BoxedAction action_of(const ActionHandler& row) {
    auto built = program_actions().build(row.action, {});
    EXPECT_TRUE(built.has_value()) << row.action;
    return *built;
}

TEST(ActionTable, AnswersFiftyNineActionsOnceEach) {
    std::set<std::string_view> names;
    for (const ActionHandler& row : action_handlers()) {
        EXPECT_TRUE(names.insert(row.action).second) << row.action;
        EXPECT_NE(row.run, nullptr) << row.action;
        EXPECT_EQ(find_handler(row.type), &row);
        EXPECT_TRUE(row.action.starts_with("sound::") || row.action == "shell::CloseDocument")
            << row.action;
        // The row's name is the one its type is registered under.
        const fw::ActionRecord* record = program_actions().find(row.action);
        ASSERT_NE(record, nullptr) << row.action;
        EXPECT_EQ(record->type, row.type) << row.action;
    }
    EXPECT_EQ(names.size(), 59u);
    EXPECT_EQ(find_handler(typeid(shell::Quit)), nullptr);
}

// What each action asks of the collaborators with a document open; the
// others work on the editor itself.
struct Delegated {
    fw::BoxedAction action;
    const char* asked;
};
const Delegated DELEGATED[] = {
    {sound::NewSession{}, "new session sheet"},
    {sound::PlayPause{}, "play pause"},
    {sound::Stop{}, "transport stop"},
    {sound::Record{}, "record"},
    {sound::ToggleLoop{}, "loop"},
    {sound::TogglePunch{}, "punch"},
    {sound::ToggleMetronome{}, "metronome"},
    {sound::AddMarker{}, "add marker"},
    {sound::ImportMarkers{}, "import markers"},
    {sound::ExportMarkers{}, "export markers"},
    {sound::CaptureNoise{}, "capture noise"},
    {sound::FixRecording{}, "fix recording"},
    {sound::Analyze{}, "analyze"},
    {sound::NewFile{}, "new file sheet"},
    {sound::Export{}, "export sheet"},
    {sound::Convert{}, "convert sheet"},
    {sound::FileInfo{}, "file info sheet"},
    {sound::Generate{}, "generate sheet"},
    {sound::Batch{}, "batch sheet"},
    {sound::Transcribe{}, "transcribe"},
};

TEST(ActionTable, DelegatedActionsReachTheirCollaborator) {
    for (const Delegated& row : DELEGATED) {
        CommandFixture fixture;
        fixture.open_file(counting(1, 10));
        ASSERT_TRUE(fixture.act(*row.action)) << row.action->name();
        EXPECT_EQ(*fixture.log, (Log{row.asked})) << row.action->name();
    }
}

TEST(ActionTable, OpenEffectCarriesItsEffectKind) {
    CommandFixture fixture;
    fixture.open_file(counting(1, 10));
    fixture.act(sound::OpenEffect{7});
    EXPECT_EQ(*fixture.log, (Log{"effect sheet 7"}));
}

// Actions that need no document: they may act on the start screen.
const std::set<std::string_view> WITHOUT_DOCUMENT = {
    // The sheets and tools decide themselves; the fakes only note the call.
    "sound::NewSession", "sound::NewFile", "sound::Export", "sound::Convert", "sound::FileInfo",
    "sound::Generate", "sound::Batch", "sound::OpenEffect", "sound::PlayPause", "sound::Stop",
    "sound::Record", "sound::ToggleLoop", "sound::TogglePunch", "sound::ToggleMetronome",
    "sound::AddMarker", "sound::ImportMarkers", "sound::ExportMarkers", "sound::CaptureNoise",
    "sound::FixRecording", "sound::Analyze", "sound::Transcribe",
    // Editor-wide: the start screen, the switches, the clipboard notice,
    // opening files and the demo.
    "sound::ShowStart", "sound::ToggleSpectrum", "sound::TogglePanels", "sound::ToggleMode",
    "sound::ToggleSnap", "sound::ToggleRipple", "sound::Paste", "sound::MixPaste", "sound::Open",
    "sound::OpenDemo", "sound::InsertAudio", "sound::MixView", "sound::GoStart", "sound::GoEnd",
    "sound::Back", "sound::Forward"};

TEST(ActionTable, OnTheStartScreenDocumentActionsDoNothing) {
    for (const ActionHandler& row : action_handlers()) {
        if (WITHOUT_DOCUMENT.contains(row.action)) {
            continue;
        }
        CommandFixture fixture;
        fixture.log->clear();
        ASSERT_TRUE(fixture.act(*action_of(row))) << row.action;
        EXPECT_TRUE(fixture.log->empty()) << row.action << ": " << fixture.log->front();
        EXPECT_TRUE(fixture.read().documents.empty()) << row.action;
    }
}

TEST(ActionTable, EveryRunIsLoggedAtDebugLevel) {
    base::testing_support::start_capturing_log();
    CommandFixture fixture;
    (void)base::testing_support::take_captured_log();
    fixture.act(sound::TogglePanels{});
    const auto records = base::testing_support::take_captured_log();
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records[0], (base::testing_support::CapturedRecord{base::log::Level::Debug,
                                                                 "sound_app::editor::commands",
                                                                 "command sound::TogglePanels"}));
}

TEST(ActionTable, NewSessionWorksWithoutADocument) {
    CommandFixture fixture;
    fixture.act(sound::NewSession{});
    EXPECT_EQ(*fixture.log, (Log{"new session sheet"}));
}

TEST(ActionTable, AnActionForAReleasedEditorDoesNothing) {
    CommandFixture fixture;
    const fw::WeakEntity<Editor> weak = fixture.editor->downgrade();
    fixture.editor.reset();
    fixture.app.run_until_parked();
    EXPECT_FALSE(run_action(weak, fixture.app, sound::Undo{}, fixture.context));
    EXPECT_TRUE(fixture.log->empty() || fixture.log->back() != "new session sheet");
}

// Asked for from inside the editor's own update (a start-screen task that
// opens a sheet), the action runs once that update is over, on what it was
// asked with: the action it was asked by is gone by then.
TEST(ActionTable, AnActionAskedInsideTheEditorsUpdateRunsAfterIt) {
    CommandFixture fixture;
    std::size_t asked_inside = 0;
    fixture.update([&](Editor&, EditorContext&) {
        {
            const auto asked = std::make_unique<sound::OpenEffect>(7);
            EXPECT_TRUE(fixture.act(*asked));
        }
        asked_inside = fixture.log->size();
    });
    EXPECT_EQ(asked_inside, 0u);
    EXPECT_EQ(*fixture.log, (Log{"effect sheet 7"}));
}

// A document that has a file of its own: Save writes it back, Save As asks
// where to save all the same.
TEST(ActionTable, SaveAsAsksForANewPathEvenWhenTheDocumentHasOne) {
    struct Case {
        fw::BoxedAction action;
        std::size_t prompts;
        bool saved;
    };
    for (const Case& c : {Case{sound::Save{}, 0, true}, Case{sound::SaveAs{}, 1, false}}) {
        SCOPED_TRACE(std::string(c.action->name()));
        CommandFixture fixture;
        fixture.open_file(counting(1, 10));
        const std::filesystem::path own = fixture.path() / "take.wav";
        fixture.update([&](Editor& editor, EditorContext&) {
            OpenDocument& document = *editor.active_document();
            document.path = own;
            document.source_format =
                SourceFormat::of_audio(codec::ExportFormat::wav(codec::PcmFormat::I16));
        });
        fixture.select(range(1, 3));
        fixture.act(sound::Delete{});
        fixture.log->clear();
        fixture.act(*c.action);
        fixture.app.run_until_parked();
        EXPECT_EQ(fixture.app.prompts().pending(), c.prompts);
        EXPECT_EQ(std::filesystem::exists(own), c.saved);
        if (c.prompts > 0) {
            fixture.app.prompts().expect_save_path().cancel();
            fixture.app.run_until_parked();
        }
    }
}

TEST(ActionTable, CloseAsksAboutUnsavedChangesFirst) {
    CommandFixture fixture;
    fixture.open_file(counting(1, 10));
    fixture.select(range(1, 3));
    fixture.act(sound::Delete{});
    fixture.log->clear();
    fixture.act(shell::CloseDocument{});
    fixture.app.run_until_parked();
    ASSERT_FALSE(fixture.prompter->asked.empty());
    EXPECT_EQ(fixture.read().documents.size(), 1u);
    fixture.prompter->answer(1);  // Don't save
    fixture.app.run_until_parked();
    EXPECT_TRUE(fixture.read().documents.empty());
}

}  // namespace
}  // namespace sound_app::editor::commands
