/*
 * Runs a command the way the app does, through run_action, and leaves its effects where a test can
 * read them: in the document's history and selection, in the clipboard, and in one log shared by
 * the editor's fakes and the three collaborators here. A test opens a document, sets a selection
 * or playhead, calls act and then looks at the result. Opening a document clears the log, so what
 * is found there afterwards comes from the steps that follow. Log entries are compared as whole
 * strings, so changing a text here means changing the tests that expect it.
 */
#pragma once
// An editor with faked services (the editor core's test fakes) and faked
// collaborators of the commands, which note what they were asked in the
// same log; documents of a single file or a session to run commands on.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "app/actions/actions.hpp"
#include "app/editor/commands/handlers.hpp"
#include "app/editor/core/tests/fixtures.hpp"
#include "app/editor/core/tests/session_fixture.hpp"
#include "app/ui/testing/data_home.hpp"

namespace sound_app::editor::commands::testing {

using editor::testing::Log;

// Opens nothing and leaves the editor alone; the log entry is the only sign that a command asked
// for a sheet.
class FakeSheets final : public SheetOpener {
public:
    explicit FakeSheets(std::shared_ptr<Log> log) : log_(std::move(log)) {}
    void new_session(Editor&, EditorContext&) override { note("new session sheet"); }
    void new_file(Editor&, EditorContext&) override { note("new file sheet"); }
    void export_file(Editor&, EditorContext&) override { note("export sheet"); }
    void convert(Editor&, EditorContext&) override { note("convert sheet"); }
    void file_info(Editor&, EditorContext&) override { note("file info sheet"); }
    void generate(Editor&, EditorContext&) override { note("generate sheet"); }
    void batch(Editor&, EditorContext&) override { note("batch sheet"); }
    void effect(Editor&, EditorContext&, std::uint8_t kind) override {
        // std::to_string takes the 8-bit kind as an integer, so kind 3 is logged as "effect sheet
        // 3" and not as a character.
        note("effect sheet " + std::to_string(kind));
    }

private:
    void note(std::string text) { log_->push_back(std::move(text)); }
    std::shared_ptr<Log> log_;
};

// Only stop_preview changes the editor; the other calls just leave their entry, so a test can't
// expect play pause or record to move the player's state.
class FakeTransport final : public Transport {
public:
    explicit FakeTransport(std::shared_ptr<Log> log) : log_(std::move(log)) {}
    void play_pause(Editor&, EditorContext&) override { log_->push_back("play pause"); }
    void stop(Editor&, EditorContext&) override { log_->push_back("transport stop"); }
    void record(Editor&, EditorContext&) override { log_->push_back("record"); }
    void toggle_loop(Editor&, EditorContext&) override { log_->push_back("loop"); }
    void toggle_punch(Editor&, EditorContext&) override { log_->push_back("punch"); }
    void toggle_metronome(Editor&, EditorContext&) override { log_->push_back("metronome"); }
    void stop_preview(Editor& editor, EditorContext&) override {
        // The flag has to be cleared as well as logged. Cancel handles a running preview before
        // anything else, so with the flag still set a second Cancel would stop the preview again
        // and never reach the guide or the selection.
        editor.player.preview_playing = false;
        log_->push_back("stop preview");
    }

private:
    std::shared_ptr<Log> log_;
};

// Records calls only. No marker is added and nothing is analyzed, so the document stays as it was
// after these commands.
class FakeTools final : public DocumentTools {
public:
    explicit FakeTools(std::shared_ptr<Log> log) : log_(std::move(log)) {}
    void add_marker(Editor&, EditorContext&) override { log_->push_back("add marker"); }
    void import_markers(Editor&, EditorContext&) override { log_->push_back("import markers"); }
    void export_markers(Editor&, EditorContext&) override { log_->push_back("export markers"); }
    void capture_noise(Editor&, EditorContext&) override { log_->push_back("capture noise"); }
    void fix_recording(Editor&, EditorContext&) override { log_->push_back("fix recording"); }
    void analyze(Editor&, EditorContext&) override { log_->push_back("analyze"); }
    void transcribe(Editor&, EditorContext&) override { log_->push_back("transcribe"); }

private:
    std::shared_ptr<Log> log_;
};

using Samples = std::vector<std::vector<float>>;

// Channel c holds c * 1000 + i at frame i.
inline Samples counting(std::size_t channels, std::size_t frames) {
    Samples result(channels, std::vector<float>(frames));
    for (std::size_t c = 0; c < channels; ++c) {
        for (std::size_t i = 0; i < frames; ++i) {
            // The value tells where a sample came from: 1004 is frame 4 of channel 1. That is
            // unambiguous up to 1000 frames per channel; longer files still hold exact whole
            // numbers, as a float does up to 16,777,216.
            result[c][i] = static_cast<float>(c * 1000 + i);
        }
    }
    return result;
}

// The end is exclusive, so range(2, 5) covers frames 2, 3 and 4, and equal ends make a bare
// cursor. The channels, the band and the clips keep their defaults.
inline Selection range(std::uint64_t start, std::uint64_t end) {
    Selection selection;
    selection.start = start;
    selection.end = end;
    return selection;
}

// The test's own homes come first, so that what a command saves (the
// preferences) lands there until the editor is gone.
struct CommandFixture : ui::testing::DataHome, editor::testing::EditorFixture {
    // The log comes from the EditorFixture base, which is built before the members, so it exists
    // when the three fakes take their share of it.
    CommandFixture() : sheets(log), transport(log), tools(log), context{sheets, transport, tools} {}

    // Opens a single file of `samples` at `rate` with point markers at
    // `markers`, and makes it active.
    void open_file(Samples samples, std::uint32_t rate = 48000,
                   const std::vector<std::uint64_t>& markers = {}) {
        update([&](Editor& editor, EditorContext& cx) {
            // The result is used unchecked, so the rate and the samples must be ones that create
            // accepts, such as channels of equal length.
            auto audio = *session::document::AudioData::create(rate, std::move(samples));
            editor.push_document(
                cx,
                OpenDocument(editor::testing::file_with_markers(audio, markers), std::nullopt,
                             "file", OpenDocument::standard_size_of()),
                OpenDocument::NO_TASK);
        });
        // Drops whatever opening the document logged, so that tests may compare the log exactly or
        // expect it to be empty.
        log->clear();
    }
    // Like open_file, but for a session: afterwards the history holds no audio file, so samples()
    // can't be used.
    void open_session(session::Session session) {
        update([&](Editor& editor, EditorContext& cx) {
            editor.push_document(
                cx,
                OpenDocument(session::document::Document(std::move(session)), std::nullopt,
                             "session", OpenDocument::standard_size_of()),
                OpenDocument::NO_TASK);
        });
        log->clear();
    }

    // Runs the handler of `action` as a key or menu item would.
    bool act(const fw::Action& action) {
        return run_action(editor->downgrade(), app, action, context);
    }
    void select(Selection selection) {
        // Goes through the editor's own select, while set_playhead writes the player's field
        // directly.
        update([&](Editor& editor, EditorContext& cx) { editor.select(cx, std::move(selection)); });
    }
    void set_playhead(std::uint64_t frame) {
        update([&](Editor& editor, EditorContext&) { editor.player.playhead = frame; });
    }

    // A document must be open, since the pointer is followed without a check.
    const OpenDocument& document() const { return *read().active_document(); }
    const history::History& history() const { return document().history; }
    // For file documents only. Read it again after each command, because an edit makes another
    // state current.
    const Samples& samples() const { return history().audio_file()->audio->buffer().channels(); }
    // The opened state counts as a step: a fresh document has 1, and one edit makes it 2.
    std::size_t steps() const { return history().steps().size(); }
    bool toasted(std::string_view text) const {
        // A sticky toast does not match, because its entry starts with another word.
        return std::ranges::find(*log, "toast " + std::string(text)) != log->end();
    }

    // The fakes are declared before the context, so they are built before it and outlive it.
    FakeSheets sheets;
    FakeTransport transport;
    FakeTools tools;
    CommandContext context;
};

}  // namespace sound_app::editor::commands::testing
