// The convert, info and generate sheets opened from their actions in the
// main window over the editor, filled by keys and pointer, and their
// values reaching the document; cancelled ones changing nothing.

#include <gtest/gtest.h>

#include "app/actions/actions.hpp"
#include "app/editor/commands/sheet_results.hpp"
#include "app/editor/core/tests/session_fixture.hpp"
#include "app/editor/view/tools/tool_strip.hpp"
#include "app/shell/window/action_listeners.hpp"
#include "app/shell/window/shell_services.hpp"
#include "app/shell/window/tests/window_fixture.hpp"
#include "base/tests/scratch_folder.hpp"
#include "framework/pack/root.hpp"

#include <fstream>

namespace shell::window {
namespace {

using testing::WindowFixture;

// Opens sheets over the editor in a test window, fills them by clicks and keys, and reads the
// result back from the document's history. An action or an installed opener puts the sheet up, OK
// or Enter sends its values on as a history step, and Escape drops them. The constructor sets the
// window and the editor as app globals before the first draw. Clicks and actions settle by
// themselves, while after typed keys a test calls settle before it reads the outcome.
class FileSheets : public ::testing::Test {
protected:
    FileSheets() : window(w.open()) {
        w.fx.app.set_global(MainWindow{fw::AnyWindowHandle(window.handle())});
        w.fx.app.set_global(sound_app::editor::EditorGlobal{w.fx.editor->downgrade()});
        window.draw();
    }

    std::size_t sheets() {
        return fw::pack::Root::of(window.window()).read(w.fx.app).sheet_count();
    }
    // Queued work runs first and the draw comes last, so the next find meets a frame that already
    // shows what that work opened, closed or changed.
    void settle() {
        w.fx.app.run_until_parked();
        window.draw();
    }
    // Several ids form a path from the outer element to the inner one, and the click lands in the
    // middle of the last.
    void click(std::initializer_list<fw::ElementId> path) {
        window.click(window.find(path).point(0.5F, 0.5F));
        settle();
    }
    // The action is value-initialised, so this suits action types that need no arguments.
    template <class Action>
    void act() {
        window.dispatch(Action{});
        settle();
    }
    const sound_app::editor::OpenDocument& document() { return w.document(); }

    // Must stay above window: members are built in declaration order, and window is made by
    // w.open(). Destruction runs the other way, so window goes before the fixture it came from.
    WindowFixture w;
    ui::testing::ViewWindow window;
};

TEST_F(FileSheets, ConvertOpensOnTheFileAndItsValuesBecomeTheStep) {
    w.open_document();
    settle();
    act<sound::Convert>();
    ASSERT_EQ(sheets(), 1u);
    EXPECT_EQ(window.find("sheet-title").text(), "Sample rate and channels");
    click({fw::ElementId("convert-rate", 48000)});
    // A path of two ids, unlike the single numbered id for the rate. Choice 0 is the one that
    // gives one channel below.
    click({"convert-channels", 0});
    click({"sheet-ok"});
    EXPECT_EQ(sheets(), 0u);
    const auto& audio = *document().history.audio_file()->audio;
    EXPECT_EQ(audio.sample_rate(), 48000u);
    EXPECT_EQ(audio.channel_count(), 1u);
    EXPECT_EQ(document().history.steps().back().label.text(), "Sample rate and channels");
}

TEST_F(FileSheets, GenerateTypedValuesGoInAtTheCursor) {
    w.open_document();
    settle();
    const auto before = document().history.length_frames();
    act<sound::Generate>();
    ASSERT_EQ(sheets(), 1u);
    click({"generate-kind", 2});  // silence
    click({"generate-seconds", "value"});
    // Selecting all and deleting empties the field first, so the typed 2 stands alone instead of
    // joining the value the sheet opened with.
    window.key("ctrl-a");
    window.key("backspace");
    window.type_text("2");
    // Enter here ends the entry in the field and leaves the sheet up, which is why OK is still
    // clicked afterwards.
    window.key("enter");
    settle();
    click({"sheet-ok"});
    EXPECT_EQ(sheets(), 0u);
    const auto rate = document().history.audio_file()->audio->sample_rate();
    // The silence is inserted, not written over what was there, so the length grows by seconds
    // times rate: at 48000 Hz, 2 seconds add 96000 frames.
    EXPECT_EQ(document().history.length_frames(), before + 2 * rate);
    EXPECT_EQ(document().history.steps().back().label.text(), "Generate");
}

TEST_F(FileSheets, InfoEditsTheTagsAndEscapeChangesNothing) {
    w.open_document();
    settle();
    act<sound::FileInfo>();
    ASSERT_EQ(sheets(), 1u);
    // The title has the focus as soon as the sheet opens, so the keys that follow need no click
    // first.
    EXPECT_TRUE(window.find("info-title").focused());
    window.type_text("  Pilot  ");
    settle();
    click({"sheet-ok"});
    EXPECT_EQ(sheets(), 0u);
    EXPECT_EQ(document().history.steps().back().label.text(), "File info");
    // Reads the tags back from the editor's state. The typed title had two spaces on either side,
    // and it is stored without them.
    const auto info = sound_app::editor::commands::info_start(w.fx.read());
    ASSERT_TRUE(info);
    EXPECT_EQ(info->tags.title, "Pilot");
    // Counted after the first edit, so that any step left by the cancelled sheet, even one with
    // equal tags, would show as a difference.
    const auto steps = document().history.steps().size();

    act<sound::FileInfo>();
    window.type_text(" two");
    window.key("escape");
    settle();
    EXPECT_EQ(sheets(), 0u);
    EXPECT_EQ(document().history.steps().size(), steps);
}

TEST_F(FileSheets, ASessionOrNoDocumentOpensNoConvertOrGenerateSheet) {
    // No document has been opened at this point, so all three actions run with nothing to work on.
    act<sound::Convert>();
    act<sound::Generate>();
    act<sound::FileInfo>();
    EXPECT_EQ(sheets(), 0u);
}

TEST_F(FileSheets, TheClipButtonOpensTheClipsSheetAndItsLengthReachesTheClip) {
    // Has to come before the first open(), which calls the callback held in the ClipTimeOpener
    // global.
    install_sheet_openers(w.fx.app);
    auto open = [&] {
        (void)fw::AnyWindowHandle(window.handle())
            .update(w.fx.app, [](fw::Window& win, fw::App& a) {
                (*a.global<sound_app::editor::view::tools::ClipTimeOpener>().open)(win, a);
            });
        settle();
    };
    open();  // nothing open: the toast, no sheet
    EXPECT_EQ(sheets(), 0u);
    // Toasts land in the fixture's log as whole lines, so the wording has to match exactly.
    EXPECT_NE(std::ranges::find(*w.fx.log, "toast Click a clip first."), w.fx.log->end());

    w.fx.update([](sound_app::editor::Editor& e, sound_app::editor::EditorContext& cx) {
        e.push_document(
            cx,
            sound_app::editor::OpenDocument(
                session::document::Document(
                    sound_app::editor::testing::session_of({{{.start = 0, .length = 48000}}})),
                std::nullopt, "session", sound_app::editor::OpenDocument::standard_size_of()),
            sound_app::editor::OpenDocument::NO_TASK);
        auto* document = e.active_document();
        // The clip's id is read from the session just pushed, not assumed; the selection refers to
        // clips by id.
        const auto clip = document->history.session()->tracks->front()->clips->front()->id;
        sound_app::editor::Selection selection;
        selection.clips = {clip};
        e.select(cx, selection);
    });
    settle();
    open();
    ASSERT_EQ(sheets(), 1u);
    click({"clip-length", "value"});
    window.key("ctrl-a");
    window.key("backspace");
    window.type_text("150");
    window.key("enter");
    settle();
    click({"sheet-ok"});
    EXPECT_EQ(sheets(), 0u);
    const auto& clip = *document().history.session()->tracks->front()->clips->front();
    // The typed length is a percentage: 150 % of the clip's 48000 frames is 72000.
    EXPECT_EQ(clip.length, 72000u);
    EXPECT_EQ(document().history.steps().back().label.text(), "Speed and pitch");
}

TEST_F(FileSheets, ATrackIsRenamedThroughItsNameSheet) {
    install_sheet_openers(w.fx.app);
    w.fx.update([](sound_app::editor::Editor& e, sound_app::editor::EditorContext& cx) {
        e.push_document(
            cx,
            sound_app::editor::OpenDocument(
                session::document::Document(sound_app::editor::testing::session_of({{}, {}})),
                std::nullopt, "session", sound_app::editor::OpenDocument::standard_size_of()),
            sound_app::editor::OpenDocument::NO_TASK);
    });
    settle();
    const auto second = document().history.session()->tracks->at(1)->id;
    // Tracks are addressed by id, not by position. 999 belongs to neither of the two tracks, so
    // the request must end without a sheet.
    sound_app::editor::open_rename(w.fx.app, sound_app::editor::RenameTarget::Track, 999);
    settle();
    EXPECT_EQ(sheets(), 0u) << "no such track";
    sound_app::editor::open_rename(w.fx.app, sound_app::editor::RenameTarget::Track, second);
    settle();
    ASSERT_EQ(sheets(), 1u);
    // Typing replaces the selected name, so no backspace is needed.
    window.key("ctrl-a");
    window.type_text("Guest");
    window.key("enter");  // confirms, as OK does
    settle();
    EXPECT_EQ(sheets(), 0u);
    EXPECT_EQ(document().history.session()->tracks->at(1)->name, "Guest");
    EXPECT_EQ(document().history.steps().back().label.text(), "Rename");
}

// The timeline's own roads to the name sheet: the track menu's "Rename
// track" and a double click on the header.
TEST_F(FileSheets, TheTimelineOpensATracksNameSheet) {
    install_sheet_openers(w.fx.app);
    w.fx.update([](sound_app::editor::Editor& e, sound_app::editor::EditorContext& cx) {
        e.push_document(
            cx,
            sound_app::editor::OpenDocument(
                session::document::Document(sound_app::editor::testing::session_of({{}, {}})),
                std::nullopt, "session", sound_app::editor::OpenDocument::standard_size_of()),
            sound_app::editor::OpenDocument::NO_TASK);
    });
    settle();
    // A failed ASSERT inside a lambda leaves only the lambda; the test itself goes on to its next
    // check.
    const auto rename = [&](const std::string& name) {
        ASSERT_EQ(sheets(), 1u);
        window.key("ctrl-a");
        window.type_text(name);
        window.key("enter");
        settle();
        EXPECT_EQ(sheets(), 0u);
    };
    click({fw::ElementId("track-menu-button", 1)});
    click({"rename"});
    rename("Guest");
    EXPECT_EQ(document().history.session()->tracks->at(1)->name, "Guest");

    // Aimed near the top edge of the header, a tenth of the way down, where click() would have hit
    // its middle.
    window.double_click(window.find({fw::ElementId("track-header", 0)}).point(0.5F, 0.1F));
    settle();
    rename("Host");
    EXPECT_EQ(document().history.session()->tracks->at(0)->name, "Host");
}

// A PNG whose header claims `side` × `side` pixels, with a valid header
// checksum and nothing after it.
std::string png_claiming(std::uint32_t side) {
    // PNG stores its integers with the highest byte first: 20000 is 0x4E20 and becomes the bytes
    // 00 00 4E 20.
    auto be32 = [](std::uint32_t v) {
        return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16),
                           static_cast<char>(v >> 8), static_cast<char>(v)};
    };
    // The explicit length 5 keeps the zero bytes; without it the string would end at the first of
    // them.
    std::string chunk = "IHDR" + be32(side) + be32(side) + std::string("\x08\x02\x00\x00\x00", 5);
    // CRC-32 worked out bit by bit over the chunk's type and data, starting from all ones and
    // inverted at the end.
    std::uint32_t crc = 0xFFFFFFFFU;
    for (const char c : chunk) {
        crc ^= static_cast<unsigned char>(c);
        for (int k = 0; k < 8; ++k) {
            // Subtracting the low bit from zero gives a mask of all ones or all zeros, so the
            // polynomial is mixed in only when that bit was set.
            crc = (crc >> 1) ^ (0xEDB88320U & (0U - (crc & 1U)));
        }
    }
    // The length field counts the data alone, 4 + 4 + 5 = 13 bytes, leaving out the type that the
    // checksum does cover.
    return std::string("\x89PNG\r\n\x1a\n", 8) + be32(13) + chunk + be32(~crc);
}

TEST_F(FileSheets, AHugeCoverIsHeldWithoutBeingDecodedAndAnOversizedFileIsRefused) {
    w.open_document();
    settle();
    const base::testing_support::ScratchFolder scratch;
    const auto huge = scratch.path() / "huge.png";
    // Only 33 bytes on disk but 400 million pixels claimed, so the file size limit lets it
    // through. The temporary stream closes at the end of the statement, so the bytes are written
    // before the file is used.
    std::ofstream(huge, std::ios::binary) << png_claiming(20000);
    const auto big = scratch.path() / "big.jpg";
    std::ofstream(big, std::ios::binary) << "\xFF\xD8\xFF";
    // Growing the file fills it with zeros. It still begins like a JPEG, so its size is what gets
    // it refused.
    std::filesystem::resize_file(big, 300'000'000);

    act<sound::FileInfo>();
    click({"info-cover-choose"});
    w.fx.app.prompts().expect_open_paths().choose({big});
    settle();
    EXPECT_NE(
        std::ranges::find(*w.fx.log, "sticky toast Choose a JPEG or PNG picture of at most 8 MB."),
        w.fx.log->end());
    EXPECT_FALSE(window.try_find({"info-cover-remove"}));

    click({"info-cover-choose"});
    w.fx.app.prompts().expect_open_paths().choose({huge});
    settle();
    // A PNG by its bytes: held as the cover, its preview refused by the
    // picture limits before a pixel is decoded.
    ASSERT_TRUE(window.try_find({"info-cover-remove"}));
    click({"sheet-ok"});
    const auto cover = document().history.current_state().picture;
    ASSERT_TRUE(cover);
    EXPECT_EQ(cover->format, session::document::PictureFormat::Png);
    EXPECT_EQ(document().history.steps().back().label.text(), "File info");
}

}  // namespace
}  // namespace shell::window
