/*
 * Turns an assistant's tool call into an answer, a refusal, a proposed change or a background
 * task. `dispatch` finds the editor, takes a `Snapshot`, looks up the tool and checks its
 * arguments, then `run_tool` picks the handler by name. Handlers don't edit the document: an edit
 * is returned as a `Change`, a preview paired with the action that applies it later. The snapshot
 * points into live editor state and is valid only during `dispatch`, so whatever runs later gets
 * copies, shared buffers or the `EditTarget`.
 */
#include "app/shell/ai/dispatch.hpp"

#include <fmt/format.h>
#include <algorithm>
#include <utility>
#include <variant>

#include "app/editor/core/file_edits.hpp"
#include "app/i18n/text.hpp"
#include "app/shell/ai/edits.hpp"
#include "app/shell/ai/export_tool.hpp"
#include "app/shell/ai/jobs.hpp"
#include "app/shell/ai/texts.hpp"
#include "app/shell/ai/tool_rules.hpp"
#include "base/utf8.hpp"

namespace shell::ai {

namespace {

using sound_app::editor::Editor;
using sound_app::editor::OpenDocument;
using Json = base::json::Value;

// The most effects one track may hold: with 31 another can be proposed, with 32 the call is
// refused.
constexpr std::size_t MAX_INSERTS = 32;
constexpr std::size_t MAX_MARKER_NAME = 200;
constexpr std::uint32_t DAY_SECONDS = 86'400;

CallOutcome invalid(std::string_view message) {
    return refuse(assistant::ToolErrorCode::InvalidArguments, std::string(message));
}

// What one call reads of the editor, taken once at its start.
struct Snapshot {
    // A reference into the editor entity, and `document` points into its document list. Neither
    // may be captured by an apply action or a background job, which run after the editor may have
    // changed.
    const Editor& editor;
    const OpenDocument* document = nullptr;  // the one in view
    // The part of the snapshot meant to outlive the call: it names the document by id and holds
    // the editor weakly.
    EditTarget target;

    // From here to `selection()` the accessors need a document, so handlers test `document` first;
    // `name()` does its own test. Handlers also treat file and session as alternatives: where
    // `session()` is null, `file()` is dereferenced.
    const session::document::File* file() const { return document->history.audio_file(); }
    const session::Session* session() const { return document->history.session(); }
    std::uint32_t rate() const { return document->history.sample_rate(); }
    std::uint64_t length() const { return document->history.length_frames(); }
    FrameRange selection() const { return {document->selection.start, document->selection.end}; }
    // An unnamed document is treated like no document, so a preview carries either a real name or
    // none, not an empty one.
    std::optional<std::string> name() const {
        if (document == nullptr || document->display_name.empty()) {
            return std::nullopt;
        }
        return document->display_name;
    }
};

// The switch names each kind and has no default, so a compiler that checks enum switches can warn
// when a kind is added. "other" also covers a value outside the enum.
const char* kind_text(session::TrackKind kind) {
    switch (kind) {
        case session::TrackKind::Dialogue:
            return "dialogue";
        case session::TrackKind::Music:
            return "music";
        case session::TrackKind::Effects:
            return "effects";
        case session::TrackKind::Ambience:
            return "ambience";
        case session::TrackKind::Other:
            break;
    }
    return "other";
}

// Counts over all tracks without a cap, so `app_status` can report more clips than `clip_rows`
// lists.
std::size_t clip_count(const session::Session& session) {
    std::size_t count = 0;
    for (const auto& track : *session.tracks) {
        count += track->clips->size();
    }
    return count;
}

std::string counted(std::size_t n, std::string_view what) {
    return fmt::format("{} {}.", n, what);
}

assistant::ToolOutput output(std::string text, Json data) {
    return assistant::ToolOutput{
        .text = std::move(text), .data = std::move(data), .image = std::nullopt};
}

// Gives JSON null without a document. "kind" tells the reader which fields to expect: tracks,
// clips and missing files for a session, channels and selection for a file. The playhead is added
// for both.
Json current_of(const Snapshot& s) {
    if (s.document == nullptr) {
        return nullptr;
    }
    const std::uint32_t rate = s.rate();
    Json current = Json::object();
    current["name"] = s.document->display_name;
    if (const session::Session* session = s.session()) {
        current["kind"] = "session";
        // A session has no audio length of its own here; its length is the end frame worked out
        // from its tracks.
        current["seconds"] = time_value(session::Session::end_frame(session->tracks), rate);
        current["sample_rate"] = rate;
        current["tracks"] = session->tracks->size();
        current["clips"] = clip_count(*session);
        current["markers"] = session->markers->size();
        // Counts entries in the failed media list, not clips. `clip_rows` marks the clips
        // themselves, and several of them may use the same medium.
        current["missing_files"] = s.document->caches.failed_media.size();
    } else {
        const session::document::File& file = *s.file();
        current["kind"] = "file";
        current["seconds"] = time_value(sound_app::editor::audio_edits::File::frames(file), rate);
        current["sample_rate"] = rate;
        current["channels"] = file.audio->channel_count();
        current["markers"] = file.markers->size();
        current["selection"] = {{"start", time_value(s.document->selection.start, rate)},
                                {"end", time_value(s.document->selection.end, rate)}};
    }
    current["playhead"] = time_value(s.editor.player.playhead, rate);
    return current;
}

// Works with nothing open: the list is then empty and "current" is null, so an assistant can ask
// this before anything else.
CallOutcome app_status(const Snapshot& s) {
    Json documents = Json::array();
    for (const OpenDocument& document : s.editor.documents) {
        documents.push_back({{"name", document.display_name},
                             {"kind", document.history.is_session() ? "session" : "file"},
                             {"unsaved", !document.history.is_at_saved_step()}});
    }
    Json data = Json::object();
    data["documents"] = std::move(documents);
    data["current"] = current_of(s);
    return output(counted(s.editor.documents.size(), "documents open"), std::move(data));
}

// Serves both `list_tracks` and `list_clips`; `clips` selects the rows, the field name and the
// word in the summary. A missing document and a document that isn't a session get different
// refusals.
CallOutcome list_session_rows(const Snapshot& s, bool clips) {
    if (s.document == nullptr) {
        return refuse(assistant::ToolErrorCode::NoDocument, std::string(refusal::NOTHING_OPEN));
    }
    const session::Session* session = s.session();
    if (session == nullptr) {
        return invalid(refusal::NOT_A_SESSION);
    }
    Json rows = clips ? clip_rows(*session, s.document->caches.failed_media) : track_rows(*session);
    // The size is taken before `rows` is moved into the answer, since a moved-from value can't be
    // relied on to keep its rows. The marker and effect lists do the same.
    const std::size_t n = rows.size();
    Json data = Json::object();
    data[clips ? "clips" : "tracks"] = std::move(rows);
    return output(counted(n, clips ? "clips" : "tracks"), std::move(data));
}

CallOutcome list_markers(const Snapshot& s) {
    if (s.document == nullptr) {
        return refuse(assistant::ToolErrorCode::NoDocument, std::string(refusal::NOTHING_OPEN));
    }
    // The document is known to exist here, and without a session it is a file, so the second
    // branch may dereference `file()`.
    const auto& markers = s.session() != nullptr ? *s.session()->markers : *s.file()->markers;
    Json rows = marker_rows(markers, s.rate());
    const std::size_t n = rows.size();
    return output(counted(n, "markers"), Json{{"markers", std::move(rows)}});
}

CallOutcome list_effects() {
    Json rows = effect_rows();
    const std::size_t n = rows.size();
    return output(counted(n, "effects"), Json{{"effects", std::move(rows)}});
}

// Pairs the text the user will see with the action to run if allowed. Nothing is applied here. The
// document name is copied now, so the preview doesn't depend on the editor later.
CallOutcome change(const Snapshot& s, std::string title, bool undoable, ApplyAction apply) {
    ChangePreview preview{.title = std::move(title),
                          .document = s.name(),
                          .points = {},
                          .lines = {},
                          .undoable = undoable};
    return Change{std::move(preview), std::move(apply)};
}

CallOutcome select_range(const Snapshot& s, const assistant::Args& args) {
    if (s.document == nullptr) {
        return refuse(assistant::ToolErrorCode::NoDocument, std::string(refusal::NOTHING_OPEN));
    }
    if (s.file() == nullptr) {
        return invalid(refusal::NOT_A_FILE);
    }
    // "start" and "end" are read without a test, so the tool's record must require both. Each is
    // converted on its own, and the first that fails gives the answer.
    auto first = seconds_to_frame(*args.number("start"), s.rate(), s.length());
    if (!first) {
        return first.error();
    }
    auto second = seconds_to_frame(*args.number("end"), s.rate(), s.length());
    if (!second) {
        return second.error();
    }
    // The ordered pair is only for the title; the edit gets the ends as they were given. With
    // start 5 and end 2 the title runs from 2 to 5, while `select_range_edit` receives 5 first and
    // 2 second.
    const auto low = std::min(*first, *second);
    const auto high = std::max(*first, *second);
    return change(s,
                  i18n::text::fill(ai::AiTexts::current().select_title,
                                   {{"start", format_position(low, s.rate())},
                                    {"end", format_position(high, s.rate())}}),
                  false, select_range_edit(s.target, *first, *second));
}

CallOutcome cut_range(const Snapshot& s, const assistant::Args& args) {
    if (s.document == nullptr) {
        return refuse(assistant::ToolErrorCode::NoDocument, std::string(refusal::NOTHING_OPEN));
    }
    if (s.file() == nullptr) {
        return invalid(refusal::NOT_A_FILE);
    }
    // Passes an empty value where the other range tools pass the selection, so what the user
    // happens to have selected doesn't decide what is cut.
    auto range = resolve_range(args.number("start"), args.number("end"), {}, s.rate(), s.length());
    if (!range) {
        return range.error();
    }
    const std::string mode = args.text("mode").value_or("delete");
    const ai::AiTexts& t = ai::AiTexts::current();
    struct ModeRow {
        std::string_view name;
        CutMode mode;
        std::string_view title;
        std::string_view label;
    };
    // One row ties together the name the assistant sends, the edit mode, the dialog's title and
    // the label handed to the edit. A new mode needs a row here. The label is copied to a string
    // below, because the action runs after this table is gone.
    const std::array<ModeRow, 3> modes{{
        {"delete", CutMode::Delete, t.delete_title, t.delete_label},
        {"trim", CutMode::Trim, t.trim_title, t.trim_label},
        {"silence", CutMode::Silence, t.silence_title, t.silence_label},
    }};
    // A name that matches no row is refused and doesn't fall back to "delete"; that default is
    // only for a call that leaves the mode out.
    const auto row = std::ranges::find(modes, mode, &ModeRow::name);
    if (row == modes.end()) {
        return invalid(refusal::MODES);
    }
    return change(s,
                  i18n::text::fill(row->title, {{"start", format_position(range->start, s.rate())},
                                                {"end", format_position(range->end, s.rate())}}),
                  true, cut_range_edit(s.target, row->mode, std::string(row->label), *range));
}

CallOutcome add_marker(const Snapshot& s, const assistant::Args& args) {
    if (s.document == nullptr) {
        return refuse(assistant::ToolErrorCode::NoDocument, std::string(refusal::NOTHING_OPEN));
    }
    // Trimming comes before cutting, so surrounding spaces don't use up the 200 characters. "
    // Intro " becomes "Intro", and a name of spaces alone becomes empty and is refused below.
    std::string name(
        base::utf8::first_chars(base::utf8::trim(*args.text("name")), MAX_MARKER_NAME));
    if (name.empty()) {
        return invalid(refusal::MARKER_NAME);
    }
    const std::uint32_t rate = s.rate();
    // A marker may lie past the end of the audio, up to 24 hours or the document's length,
    // whichever is greater. The product is made in 64 bits: at 96,000 Hz a day is 8,294,400,000
    // frames, more than 32 bits can hold.
    const std::uint64_t limit =
        std::max(static_cast<std::uint64_t>(rate) * DAY_SECONDS, s.length());
    // Without "at" the marker goes to the playhead as it stood when the call began, not to where
    // it is when the user answers.
    std::uint64_t at = s.editor.player.playhead;
    if (const auto seconds = args.number("at")) {
        auto frame = seconds_to_frame(*seconds, rate, limit);
        if (!frame) {
            return frame.error();
        }
        at = *frame;
    }
    std::uint64_t length = 0;
    if (const auto seconds = args.number("length")) {
        auto frame = seconds_to_frame(*seconds, rate, limit);
        if (!frame) {
            return frame.error();
        }
        length = *frame;
    }
    // The title is made before `name` is moved into the edit below; the other way round it could
    // show an empty name.
    std::string shown = i18n::text::fill(ai::AiTexts::current().marker_title,
                                         {{"at", format_position(at, rate)}, {"name", name}});
    return change(s, std::move(shown), true,
                  add_marker_edit(s.target, std::move(name), at, length));
}

CallOutcome apply_effect(const Snapshot& s, const assistant::Args& args) {
    if (s.document == nullptr) {
        return refuse(assistant::ToolErrorCode::NoDocument, std::string(refusal::NOTHING_OPEN));
    }
    // Kept in a local because the view passed to `resolve_effect` points into it.
    const std::optional<std::string> preset = args.text("preset");
    auto request = resolve_effect(*args.text("effect"), args.short_number("amount"),
                                  preset ? std::optional<std::string_view>(*preset) : std::nullopt);
    if (!request) {
        return request.error();
    }
    const std::string label(request->kind.title()());
    // From here the two kinds of document part: a file gets the effect applied to a range, by
    // default from the selection, and a session gets it as an insert on a named track.
    const session::Session* session = s.session();
    if (session == nullptr) {
        auto range = resolve_range(args.number("start"), args.number("end"), s.selection(),
                                   s.rate(), s.length());
        if (!range) {
            return range.error();
        }
        std::string shown = i18n::text::fill(ai::AiTexts::current().effect_range_title,
                                             {{"start", format_position(range->start, s.rate())},
                                              {"end", format_position(range->end, s.rate())},
                                              {"effect", label}});
        return change(s, std::move(shown), true,
                      effect_on_range_edit(s.target, std::move(*request), *range, label));
    }
    const std::optional<std::uint64_t> track_id = args.integer("track");
    if (!track_id) {
        return invalid(refusal::NAME_TRACK);
    }
    // Tracks are found by id, the one `track_rows` reports, and not by their position in the list.
    const auto track = std::ranges::find_if(
        *session->tracks, [&](const auto& candidate) { return candidate->id == *track_id; });
    if (track == session->tracks->end()) {
        return refuse(assistant::ToolErrorCode::NotFound, std::string(refusal::NO_TRACK));
    }
    // Not each effect can become a live insert. An empty result means this one can't, and the call
    // is refused before a change is proposed.
    std::optional<session::Effect> effect = request->kind.effect_from_params(request->values);
    if (!effect) {
        return invalid(refusal::NOT_LIVE);
    }
    std::string shown = i18n::text::fill(ai::AiTexts::current().effect_track_title,
                                         {{"effect", label}, {"track", (*track)->name}});
    if ((*track)->inserts.size() >= MAX_INSERTS) {
        return invalid(i18n::text::fill(refusal::TRACK_FULL, {{"n", std::to_string(MAX_INSERTS)}}));
    }
    return change(s, std::move(shown), true,
                  effect_on_track_edit(s.target, *track_id, std::move(*effect), label));
}

// Measures the session's mix in the background, then proposes the master's
// move by what it lacks; the delta is kept even if the session changes
// before the answer.
fw::Task<CallOutcome> propose_master_match(fw::App& app, session::Session session,
                                           std::shared_ptr<session::GuardedMediaCache> media,
                                           ChangePreview preview, LoudnessTarget target,
                                           EditTarget edit) {
    // The job owns its copy of the session and a share of the media cache, so the background
    // thread needs nothing from the editor. The parameters are taken by value for the same reason:
    // the coroutine is suspended while its caller returns.
    fw::Task<std::expected<double, assistant::ToolError>> job =
        app.background().spawn([session = std::move(session), media = std::move(media)] {
            return measure_mix(session, *media);
        });
    const std::expected<double, assistant::ToolError> measured = co_await job;
    if (!measured) {
        co_return measured.error();
    }
    // The move is target minus measured: for a target of -16 and a mix measured at -20.5 the delta
    // is 4.5, so the master goes up; a louder mix gives a negative delta.
    const auto delta = static_cast<float>(target.loudness - *measured);
    co_return Change{std::move(preview), master_loudness_edit(std::move(edit), target, delta)};
}

// A file gets its proposal at once. A session has to be measured first, so it returns a task and
// the proposal follows when the measuring is done.
Dispatched match_loudness(const Snapshot& s, const assistant::Args& args, fw::App& app) {
    if (s.document == nullptr) {
        return refuse(assistant::ToolErrorCode::NoDocument, std::string(refusal::NOTHING_OPEN));
    }
    const auto target = parse_target(*args.text("target"));
    if (!target) {
        // Wrapped by hand: the error first has to become a `CallOutcome` and then a `Dispatched`,
        // and the language applies only one such user-defined conversion by itself.
        return CallOutcome(target.error());
    }
    std::string shown = i18n::text::fill(ai::AiTexts::current().match_title,
                                         {{"target", target_label(target->index)}});
    if (const session::Session* session = s.session()) {
        ChangePreview preview{.title = std::move(shown),
                              .document = s.name(),
                              .points = {},
                              .lines = {},
                              .undoable = true};
        return propose_master_match(app, *session, s.document->caches.render_state,
                                    std::move(preview), *target, s.target);
    }
    // The values are positional: loudness first, then ceiling. Swapping them would still compile,
    // as both are floats.
    EffectRequest effect{
        dsp::EffectKind::MatchLoudness,
        {static_cast<float>(target->loudness), static_cast<float>(target->ceiling)}};
    // `normalize_params` changes an `EffectParams` in place, so the values are copied into one,
    // normalized and moved back before the edit takes them.
    dsp::EffectParams params{effect.kind, effect.values};
    dsp::EffectKind::normalize_params(params);
    effect.values = std::move(params.values);
    return change(s, std::move(shown), true, match_loudness_edit(s.target, std::move(effect)));
}

Dispatched get_loudness(const Snapshot& s, const assistant::Args& args, fw::App& app) {
    if (s.document == nullptr) {
        return refuse(assistant::ToolErrorCode::NoDocument, std::string(refusal::NOTHING_OPEN));
    }
    if (s.session() != nullptr) {
        // A session is measured only as a whole. A range is refused, not ignored, so the assistant
        // can't take the loudness of the whole mix for that of a part.
        if (args.number("start") || args.number("end")) {
            return invalid(refusal::SESSION_WHOLE);
        }
        return answer_later(app, [session = *s.session(), media = s.document->caches.render_state] {
            return mix_loudness(session, *media);
        });
    }
    auto range = resolve_range(args.number("start"), args.number("end"), s.selection(), s.rate(),
                               s.length());
    if (!range) {
        return CallOutcome(range.error());
    }
    // The shared buffer is captured in place of the snapshot, so the samples stay alive for the
    // job whatever happens to the document meanwhile.
    SharedAudioBuffer audio = s.file()->audio->shared_buffer();
    return answer_later(
        app, [audio = std::move(audio), range = *range] { return range_loudness(*audio, range); });
}

Dispatched get_peaks(const Snapshot& s, const assistant::Args& args, fw::App& app) {
    if (s.document == nullptr) {
        return refuse(assistant::ToolErrorCode::NoDocument, std::string(refusal::NOTHING_OPEN));
    }
    if (s.file() == nullptr) {
        return invalid(refusal::NOT_A_FILE);
    }
    auto range = resolve_range(args.number("start"), args.number("end"), s.selection(), s.rate(),
                               s.length());
    if (!range) {
        return CallOutcome(range.error());
    }
    // 100 points when none are asked for. The limits are tested on the 64-bit value, before the
    // cast below: 4,294,967,297 would otherwise shrink to 1 and pass for a valid count.
    const std::uint64_t points = args.integer("points").value_or(100);
    if (points < 1 || points > MAX_PEAK_POINTS) {
        return invalid(refusal::POINTS);
    }
    SharedAudioBuffer audio = s.file()->audio->shared_buffer();
    return answer_later(
        app, [audio = std::move(audio), range = *range, points = static_cast<std::uint32_t>(points),
              rate = s.rate()] { return peak_levels(*audio, range, points, rate); });
}

// Proposes the export of the document in view; the user picks the file once
// it is allowed.
CallOutcome export_audio(const Snapshot& s, const assistant::Args& args) {
    if (s.document == nullptr) {
        return refuse(assistant::ToolErrorCode::NoDocument, std::string(refusal::NOTHING_OPEN));
    }
    const auto preset = export_preset(args.text("format"));
    if (!preset) {
        return preset.error();
    }
    sound_app::editor::commands::ExportChoice choice;
    choice.format = preset->format;
    // Loudness is optional; without it `choice.loudness` keeps its default. A name that can't be
    // parsed is refused and not dropped.
    if (const auto name = args.text("loudness")) {
        const auto target = parse_target(*name);
        if (!target) {
            return target.error();
        }
        choice.loudness = session::LoudnessTarget{target->loudness, target->ceiling};
    }
    std::string shown = i18n::text::fill(ai::AiTexts::current().export_title,
                                         {{"format", preset->format.label("bit")}});
    return change(s, std::move(shown), false, export_edit(s.target, std::move(choice)));
}

// Matches on the tool's name, so a tool added to the catalogue also needs a branch here. Only
// `app_status` and `list_effects` are served without an open document; the other handlers test for
// one themselves.
Dispatched run_tool(const Snapshot& s, const assistant::Tool& tool, const assistant::Args& args,
                    fw::App& app) {
    const std::string_view name = tool.name;
    if (name == "app_status") {
        return app_status(s);
    }
    if (name == "list_effects") {
        return list_effects();
    }
    if (name == "list_tracks" || name == "list_clips") {
        return list_session_rows(s, name == "list_clips");
    }
    if (name == "list_markers") {
        return list_markers(s);
    }
    if (name == "select_range") {
        return select_range(s, args);
    }
    if (name == "cut_range") {
        return cut_range(s, args);
    }
    if (name == "add_marker") {
        return add_marker(s, args);
    }
    if (name == "apply_effect") {
        return apply_effect(s, args);
    }
    if (name == "match_loudness") {
        return match_loudness(s, args, app);
    }
    if (name == "get_loudness") {
        return get_loudness(s, args, app);
    }
    if (name == "get_peaks") {
        return get_peaks(s, args, app);
    }
    if (name == "export_audio") {
        return export_audio(s, args);
    }
    // Reached by a tool that the catalogue knows but no branch handles. A missing document is
    // reported first, then that the tool isn't available here.
    if (s.document == nullptr) {
        return refuse(assistant::ToolErrorCode::NoDocument, std::string(refusal::NOTHING_OPEN));
    }
    return refuse(assistant::ToolErrorCode::Failed, std::string(refusal::NOT_HERE));
}

}  // namespace

std::expected<EditorEntity, assistant::ToolError> find_editor(fw::App& app) {
    if (auto editor = sound_app::editor::EditorGlobal::get(app)) {
        return std::move(*editor);
    }
    return std::unexpected(
        assistant::ToolError{assistant::ToolErrorCode::Failed, std::string(refusal::NO_WINDOW)});
}

// The editor is looked up before the tool and its arguments, so without one even an unknown tool
// gets the "no window" refusal. What this returns may be a finished outcome or a task still
// running.
Dispatched dispatch(ToolCall call, fw::App& app) {
    auto editor = find_editor(app);
    if (!editor) {
        return CallOutcome(editor.error());
    }
    const Editor& state = editor->read(app);
    Snapshot snapshot{.editor = state, .document = nullptr, .target = {}};
    // The active index is checked against the list, so an index past its end counts as no document
    // and isn't used to read one.
    if (state.active && *state.active < state.documents.size()) {
        snapshot.document = &state.documents[*state.active];
        // The target keeps the document's id and not its index, because documents can be opened or
        // closed before the user answers. The weak handle lets the editor go away in the meantime.
        snapshot.target = {true, snapshot.document->id, editor->downgrade()};
    } else {
        snapshot.target = {false, 0, editor->downgrade()};
    }
    // The tool is looked up again by name, and a call without a tool takes the same path as an
    // unknown name.
    const assistant::Tool* tool =
        call.tool == nullptr ? nullptr : assistant::find_tool(call.tool->name);
    if (tool == nullptr) {
        return CallOutcome(
            refuse(assistant::ToolErrorCode::UnknownTool, std::string(refusal::NO_SUCH_TOOL)));
    }
    const Json& given = call.args;
    // A call may come without arguments. Null is read as an empty object, so tools that need none
    // work and the others are judged by their missing fields.
    auto args = assistant::read_args(*tool->record, given.is_null() ? Json::object() : given);
    if (!args) {
        return CallOutcome(args.error());
    }
    return run_tool(snapshot, *tool, *args, app);
}

Json track_rows(const session::Session& session) {
    Json rows = Json::array();
    for (const auto& track : *session.tracks) {
        if (rows.size() == LIST_LIMIT) {
            break;
        }
        Json effects = Json::array();
        for (const session::Insert& insert : track->inserts) {
            // The effect's variant index is translated to a kind through the table. An index
            // beyond the table is left out, so "effects" can be shorter than the track's list of
            // inserts.
            const std::size_t index = insert.effect.index();
            if (index < dsp::EffectKind::KIND_OF_VARIANT.size()) {
                effects.push_back(dsp::EffectKind(dsp::EffectKind::KIND_OF_VARIANT[index]).id());
            }
        }
        Json row = Json::object();
        row["id"] = track->id;
        row["name"] = track->name;
        row["kind"] = kind_text(track->kind);
        row["volume_db"] = number_value(track->strip.volume_db);
        row["pan"] = number_value(track->strip.pan);
        row["mute"] = track->strip.mute;
        row["solo"] = track->strip.solo;
        row["clips"] = track->clips->size();
        row["effects"] = std::move(effects);
        // Null means the track has no ducking at all, which a reader can tell apart from ducking
        // by 0 dB.
        row["lowered_under_speech_db"] =
            track->ducking ? number_value(track->ducking->amount_db) : Json(nullptr);
        rows.push_back(std::move(row));
    }
    return rows;
}

Json clip_rows(const session::Session& session, const std::vector<std::uint64_t>& missing_media) {
    const std::uint32_t rate = session.sample_rate;
    Json rows = Json::array();
    for (const auto& track : *session.tracks) {
        for (const auto& clip : *track->clips) {
            // The limit counts rows across all tracks, not per track, so it returns out of both
            // loops. Clips of later tracks are then absent even though `track_rows` still counts
            // them.
            if (rows.size() == LIST_LIMIT) {
                return rows;
            }
            Json row = Json::object();
            row["id"] = clip->id;
            // The id of the owning track, matching "id" in `track_rows`, lets a reader join the
            // two lists.
            row["track"] = track->id;
            row["name"] = clip->name;
            row["start"] = time_value(clip->start, rate);
            row["length"] = time_value(clip->length, rate);
            row["gain_db"] = number_value(clip->gain_db);
            row["fade_in"] = time_value(clip->fade_in.length, rate);
            row["fade_out"] = time_value(clip->fade_out.length, rate);
            // A clip is marked by its medium's id, so all clips that use one failed medium are
            // marked together.
            row["file_missing"] =
                std::ranges::find(missing_media, clip->media) != missing_media.end();
            rows.push_back(std::move(row));
        }
    }
    return rows;
}

// Takes the markers and the rate separately, so one function serves both files and sessions.
Json marker_rows(const std::vector<session::Shared<session::Marker>>& markers, std::uint32_t rate) {
    Json rows = Json::array();
    for (const auto& marker : markers) {
        if (rows.size() == LIST_LIMIT) {
            break;
        }
        Json row = Json::object();
        row["name"] = marker->name;
        row["start"] = time_value(marker->start, rate);
        row["length"] = time_value(marker->length, rate);
        rows.push_back(std::move(row));
    }
    return rows;
}

Json effect_rows() {
    Json rows = Json::array();
    // The counter has 8 bits, so `COUNT` must stay at 255 or below; above that the counter would
    // wrap to 0 and the loop would not end. Numbers below `COUNT` are taken to name a kind, which
    // is why the result is dereferenced untested.
    for (std::uint8_t number = 0; number < dsp::EffectKind::COUNT; ++number) {
        const dsp::EffectKind kind = *dsp::EffectKind::from_number(number);
        Json settings = Json::array();
        for (const dsp::ParamSpec& spec : kind.param_specs()) {
            Json setting = Json::object();
            setting["name"] = std::string(spec.label());
            setting["min"] = number_value(spec.min);
            setting["max"] = number_value(spec.max);
            setting["default"] = number_value(spec.default_value);
            settings.push_back(std::move(setting));
        }
        Json row = Json::object();
        row["id"] = kind.id();
        row["name"] = std::string(kind.title()());
        row["what_it_does"] = std::string(kind.description()());
        row["live_on_tracks"] = kind.is_live();
        // Listed by hand: a new effect that alters the length has to be added here, or it will be
        // reported as keeping it.
        row["changes_length"] = kind == dsp::EffectKind::Stretch || kind == dsp::EffectKind::Speed;
        row["settings"] = std::move(settings);
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace shell::ai
