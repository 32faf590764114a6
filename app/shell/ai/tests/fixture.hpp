#pragma once
// An editor core with faked services, registered as the main window's
// editor, and two small documents: a stereo file with markers and a
// session of two tracks.

#include <memory>
#include <string>
#include <utility>

#include "app/editor/core/tests/fake_services.hpp"
#include "app/editor/core/tests/fixtures.hpp"
#include "app/editor/core/tests/session_fixture.hpp"
#include "app/shell/ai/dispatch.hpp"

namespace shell::ai::testing {

using sound_app::editor::Editor;
using sound_app::editor::EditorContext;
using sound_app::editor::EditorGlobal;
using sound_app::editor::OpenDocument;

// 2 s of stereo at 48 kHz, markers at 0.5 s and 1 s.
inline session::document::Document voice_file() {
    auto audio = sound_app::editor::testing::steady_audio(2, 96'000, 0.25f);
    auto file = sound_app::editor::testing::file_with_markers(audio, {24'000, 48'000}, 4'800);
    return file;
}

// Two tracks: "T1" with clips at 0 and 1 s, "T2" with one at 0.5 s.
inline session::document::Document two_track_session() {
    session::Session session = sound_app::editor::testing::session_of(
        {{{0, 48'000, 0}, {48'000, 24'000, 0}}, {{24'000, 96'000, 0}}});
    auto& music = session::Track::make_mut(session.tracks_mut()[1]);
    music.kind = session::TrackKind::Music;
    music.strip.volume_db = -6.5f;
    music.ducking = session::Ducking{.amount_db = 12.0f};
    session.markers = session::into_shared(std::vector<session::Marker>{
        {.name = "Intro", .start = 0, .length = 0, .note = ""},
        {.name = "Talk", .start = 72'000, .length = 24'000, .note = ""}});
    return session::document::Document(std::move(session));
}

struct EditorWithDocuments : sound_app::editor::testing::EditorFixture {
    EditorWithDocuments() { app.set_global(EditorGlobal{editor->downgrade()}); }

    // Opens the document and shows it; gives its id.
    std::uint32_t open(session::document::Document state, std::string name) {
        return update([&](Editor& e, EditorContext& cx) {
            e.push_document(cx,
                            OpenDocument(std::move(state), std::nullopt, std::move(name),
                                         OpenDocument::standard_size_of()),
                            OpenDocument::NO_TASK);
            return e.active_document()->id;
        });
    }

    const OpenDocument& active() { return *read().active_document(); }
};

// The outcome given at once; fails the test for a later task.
inline CallOutcome now(Dispatched dispatched) {
    if (auto* outcome = std::get_if<CallOutcome>(&dispatched)) {
        return std::move(*outcome);
    }
    ADD_FAILURE() << "the call gave a later task";
    return assistant::ToolError{};
}

// The outcome, awaiting a later task on the test app.
inline CallOutcome eventually(fw::testing::TestApp& app, Dispatched dispatched) {
    if (auto* outcome = std::get_if<CallOutcome>(&dispatched)) {
        return std::move(*outcome);
    }
    return app.block_on(std::move(std::get<fw::Task<CallOutcome>>(dispatched)));
}

inline CallOutcome call(fw::App& app, std::string_view tool, base::json::Value args) {
    const assistant::Tool* row = assistant::find_tool(tool);
    static const assistant::Tool UNKNOWN{"no_such_tool", "", "", assistant::ToolKind::Read,
                                         &assistant::records::NO_ARGS};
    return now(dispatch(ToolCall{std::move(args), "Claude", row != nullptr ? row : &UNKNOWN}, app));
}

// An outcome as JSON, for golden files and messages.
inline base::json::Value as_json(const CallOutcome& outcome) {
    base::json::Value out = base::json::Value::object();
    if (const auto* output = std::get_if<assistant::ToolOutput>(&outcome)) {
        out["text"] = output->text;
        out["data"] = output->data.value_or(nullptr);
    } else if (const auto* error = std::get_if<assistant::ToolError>(&outcome)) {
        out["error"] = assistant::TOOL_ERROR_CODE_NAMES.at(static_cast<std::size_t>(error->code));
        out["message"] = error->message;
    } else if (const auto* change = std::get_if<Change>(&outcome)) {
        out["change"] = change->preview.title;
        out["document"] = change->preview.document.value_or("");
        out["undoable"] = change->preview.undoable;
    } else {
        out["continue"] = true;
    }
    return out;
}

}  // namespace shell::ai::testing
