/*
 * Binds the application's actions to editor commands and opens the sheets that collect values for
 * those commands. Most sheets take the same path: starting values are read while the editor is at
 * hand, the opening is deferred to the main window, and the confirmed values go back through a
 * fresh editor update into a command. Effect sheets differ, since the command runs first and its
 * result picks the sheet. The listeners share one command context, made on first use and kept for
 * the life of the process. The listeners and the list of handled action types both come from the
 * same action table, so their order agrees.
 */
#include "app/shell/window/action_listeners.hpp"

#include <memory>
#include <utility>

#include "app/actions/actions.hpp"
#include "app/editor/commands/batch.hpp"
#include "app/editor/commands/engine_transport.hpp"
#include "app/editor/commands/fixes.hpp"
#include "app/editor/commands/generate.hpp"
#include "app/editor/commands/listeners.hpp"
#include "app/editor/commands/markers.hpp"
#include "app/editor/commands/new_documents.hpp"
#include "app/editor/commands/rack.hpp"
#include "app/editor/commands/sheet_results.hpp"
#include "app/editor/sheets/batch/batch_sheet.hpp"
#include "app/editor/sheets/clip_time_sheet.hpp"
#include "app/editor/sheets/convert_sheet.hpp"
#include "app/editor/sheets/export_sheet.hpp"
#include "app/editor/sheets/file_sheet_texts.hpp"
#include "app/editor/sheets/generate_sheet.hpp"
#include "app/editor/sheets/info_sheet.hpp"
#include "app/editor/sheets/name_sheet.hpp"
#include "app/editor/sheets/new_file_sheet.hpp"
#include "app/editor/sheets/new_session_sheet.hpp"
#include "app/editor/view/tools/tool_strip.hpp"
#include "app/preferences/persisted.hpp"
#include "app/shell/start/thumbnail.hpp"
#include "app/shell/window/effect_sheet_wiring.hpp"
#include "app/shell/window/shell_services.hpp"
#include "app/speech/transcription_editor.hpp"

namespace shell::window {

namespace {

using sound_app::editor::Editor;
using sound_app::editor::EditorContext;
namespace commands = sound_app::editor::commands;
namespace sheets = sound_app::editor::sheets;

// Runs `body` in the registered editor; nothing when there is none.
template <class F>
void in_editor(fw::App& app, F body) {
    // The body has run by the time this returns, so callers may capture locals by reference and
    // read results straight afterwards, as the batch sheet's favourites callback does.
    if (auto editor = sound_app::editor::EditorGlobal::get(app)) {
        editor->update(app, [&](Editor& e, EditorContext& cx) { body(e, cx); });
    }
}

// Opens a sheet in the main window once the update that asked has ended.
template <class Open>
void in_main_window(fw::App& app, Open open) {
    // The callable outlives the caller's frame, so it is moved in, and it must own what it uses:
    // an Editor or document reference captured here would belong to an update that is already
    // over.
    app.defer([open = std::move(open)](fw::App& a) mutable {
        // The window is looked up when the deferred call runs, not when the sheet was asked for.
        // With no main window at that point the request is dropped, and a failed window update is
        // ignored as well.
        if (const auto* main = a.try_global<MainWindow>()) {
            (void)main->handle.update(a, [&](fw::Window& w, fw::App& inner) { open(w, inner); });
        }
    });
}

void open_convert(Editor& editor, EditorContext& cx) {
    const auto start = commands::convert_start(editor);
    if (!start) {
        return;  // a session, or nothing open
    }
    const sheets::ConvertValues values{.rate = start->rate, .channels = start->channels};
    // Only the plain values are captured. The confirm callback finds the editor again through
    // in_editor instead of keeping the reference this function was given.
    in_main_window(cx.app(), [values](fw::Window& w, fw::App& a) {
        sheets::open_convert_sheet(
            values, w, a, [](fw::Window&, fw::App& inner, const sheets::ConvertValues& chosen) {
                in_editor(inner, [&](Editor& e, EditorContext& ecx) {
                    // Channels go before the rate here, the reverse of their order in
                    // ConvertValues.
                    commands::start_convert(e, ecx, chosen.channels, chosen.rate);
                });
            });
    });
}

// The info sheet's ways out to file reading, thumbnails and toasts, made anew for each opening and
// shared by pointer.
std::shared_ptr<sheets::InfoSheetHooks> info_hooks() {
    auto hooks = std::make_shared<sheets::InfoSheetHooks>();
    hooks->read_cover = [](const std::filesystem::path& path) {
        return commands::read_cover_file(path);
    };
    hooks->preview = [](const session::document::Picture& picture) {
        // Dereferences the picture's bytes without a check, so a picture passed to this hook must
        // have them.
        return shell::home::make_thumbnail(*picture.bytes);
    };
    hooks->cover_refused = [](fw::App& app) {
        // The text is fetched when a cover is refused, not when the sheet opens, and the toast
        // goes through the services of the editor registered at that time.
        in_editor(app, [](Editor& e, EditorContext&) {
            sound_app::editor::show_sticky_toast(
                *e.services.toasts, std::string(sheets::FileSheetTexts::current().cover_refused));
        });
    };
    return hooks;
}

void open_file_info(Editor& editor, EditorContext& cx) {
    auto start = commands::info_start(editor);
    if (!start) {
        return;
    }
    // The tags are flattened into the sheet's own fields here and nested again in the confirm
    // callback. A new tag has to be added in both places, or it is lost on the way through the
    // sheet.
    sheets::InfoSheetValues values{.title = start->tags.title,
                                   .artist = start->tags.artist,
                                   .album = start->tags.album,
                                   .comment = start->tags.comment,
                                   .cover = start->cover};
    in_main_window(cx.app(), [values = std::move(values)](fw::Window& w, fw::App& a) {
        sheets::open_info_sheet(
            values, info_hooks(), w, a,
            [](fw::Window&, fw::App& inner, const sheets::InfoSheetValues& chosen) {
                in_editor(inner, [&](Editor& e, EditorContext& ecx) {
                    commands::apply_info_sheet(e, ecx,
                                               {.tags = {.title = chosen.title,
                                                         .artist = chosen.artist,
                                                         .album = chosen.album,
                                                         .comment = chosen.comment},
                                                .cover = chosen.cover});
                });
            });
    });
}

// Turns the sheet's list positions into the command's enums, so the lists must stand in enum
// order. Each position is capped at the last accepted one: kind 7 becomes 3 and colour 5 becomes
// 2. An enum that grows needs its cap raised, or the new entry falls back to the old last one.
// Frequency, level, length and digits pass through as typed in.
commands::GenerateRequest request_of(const sheets::GenerateValues& values) {
    commands::GenerateRequest request;
    request.kind = static_cast<commands::GenerateKind>(std::min<std::size_t>(values.kind, 3));
    request.wave = static_cast<commands::Waveform>(std::min<std::size_t>(values.wave, 3));
    request.colour = static_cast<commands::NoiseColour>(std::min<std::size_t>(values.colour, 2));
    request.frequency_hz = values.frequency_hz;
    request.level_db = values.level_db;
    request.seconds = values.seconds;
    request.digits = values.digits;
    return request;
}

void open_generate(Editor& editor, EditorContext& cx) {
    const auto* document = editor.active_document();
    // An active document without an audio file is a session; generating needs a file, so both
    // cases end here before a sheet is opened.
    if (document == nullptr || document->history.audio_file() == nullptr) {
        return;  // a session, or nothing open
    }
    in_main_window(cx.app(), [](fw::Window& w, fw::App& a) {
        sheets::open_generate_sheet(
            w, a, [](fw::Window&, fw::App& inner, const sheets::GenerateValues& values) {
                in_editor(inner, [&](Editor& e, EditorContext& ecx) {
                    commands::finish_generate(e, ecx, request_of(values));
                });
            });
    });
}

// The clip time button: the first selected clip's sheet, its values back
// to the clip.
void open_clip_time(fw::App& app) {
    // The caller has only the app, so this enters the editor to read the clip and leaves the
    // opening to a deferred call.
    in_editor(app, [](Editor& editor, EditorContext& cx) {
        const auto start = commands::clip_time_start(editor);
        if (!start) {
            return;
        }
        // The clip's id travels through the sheet with the values, so the result goes to the clip
        // named there, without a second look at the selection.
        const sheets::ClipTimeValues values{.clip = start->clip,
                                            .stretch = start->stretch,
                                            .pitch_semitones = start->pitch_semitones};
        in_main_window(cx.app(), [values](fw::Window& w, fw::App& a) {
            sheets::open_clip_time_sheet(
                values, w, a,
                [](fw::Window&, fw::App& inner, const sheets::ClipTimeValues& chosen) {
                    in_editor(inner, [&](Editor& e, EditorContext& ecx) {
                        commands::apply_clip_time(e, ecx, chosen.clip, chosen.stretch,
                                                  chosen.pitch_semitones);
                    });
                });
        });
    });
}

// A track's or marker's name sheet, prefilled with its present name; the
// typed name renames it.
void open_name_sheet_for(fw::App& app, sound_app::editor::RenameTarget target,
                         std::uint64_t value) {
    in_editor(app, [target, value](Editor& editor, EditorContext& cx) {
        auto start = commands::current_name(editor, target, value);
        if (!start) {
            return;
        }
        // Every target other than Track takes the marker path, so a further kind of rename target
        // needs its own branch here.
        const auto purpose = target == sound_app::editor::RenameTarget::Track
                                 ? sheets::NameSheetPurpose::track(value)
                                 : sheets::NameSheetPurpose::marker(value);
        in_main_window(
            cx.app(), [purpose, target, start = std::move(*start)](fw::Window& w, fw::App& a) {
                sheets::open_name_sheet(
                    purpose, start, w, a,
                    [target](fw::Window&, fw::App& inner, const sheets::NameSheetResult& result) {
                        in_editor(inner, [&](Editor& e, EditorContext& ecx) {
                            // The id comes back inside the sheet's purpose while the target kind
                            // comes from the capture. Both were set from the same request, and
                            // together they name what is renamed.
                            commands::apply_name(e, ecx, target, result.purpose.value, result.name);
                        });
                    });
            });
    });
}

// The sheets built so far open from their actions; the others' actions
// reach the editor's table and open nothing yet.
struct Sheets final : commands::SheetOpener {
    void new_session(Editor&, EditorContext& cx) override {
        // No document is needed, so the editor argument goes unused. The preferences are read when
        // the sheet opens, inside the deferred call.
        in_main_window(cx.app(), [](fw::Window& w, fw::App& a) {
            sheets::open_new_session_sheet(
                settings::app_part(a), w, a,
                [](fw::Window&, fw::App& inner, const sheets::NewSessionValues& values) {
                    in_editor(inner, [&](Editor& e, EditorContext& ecx) {
                        commands::create_session(e, ecx, values.sample_rate, values.tracks);
                    });
                });
        });
    }
    void new_file(Editor&, EditorContext& cx) override {
        in_main_window(cx.app(), [](fw::Window& w, fw::App& a) {
            sheets::open_new_file_sheet(
                settings::app_part(a), w, a,
                [](fw::Window&, fw::App& inner, const sheets::NewFileValues& values) {
                    in_editor(inner, [&](Editor& e, EditorContext& ecx) {
                        // The sheet's stereo flag becomes the command's channel enum here; the
                        // rate goes through unchanged.
                        commands::create_file_with_defaults(e, ecx, values.sample_rate,
                                                            values.stereo
                                                                ? commands::FileChannels::Stereo
                                                                : commands::FileChannels::Mono);
                    });
                });
        });
    }
    void export_file(Editor& editor, EditorContext& cx) override {
        const sound_app::editor::OpenDocument* document = editor.active_document();
        if (document == nullptr) {
            return;
        }
        // The starting values are worked out now, while the document pointer is valid, and only
        // they go into the deferred call. Files and sessions both pass, as the check above asks
        // only for an active document.
        in_main_window(cx.app(), [start = sheets::export_start(*document)](fw::Window& w,
                                                                           fw::App& a) {
            sheets::open_export_sheet(
                start, w, a, [](fw::Window&, fw::App& inner, const sheets::ExportValues& values) {
                    in_editor(inner, [&](Editor& e, EditorContext& ecx) {
                        commands::export_active(e, ecx, sheets::export_choice(values));
                    });
                });
        });
    }
    void convert(Editor& editor, EditorContext& cx) override { open_convert(editor, cx); }
    void file_info(Editor& editor, EditorContext& cx) override { open_file_info(editor, cx); }
    void generate(Editor& editor, EditorContext& cx) override { open_generate(editor, cx); }
    void batch(Editor&, EditorContext& cx) override {
        in_main_window(cx.app(), [](fw::Window& w, fw::App& a) {
            sound_app::editor::sheets::batch::open_batch_sheet(
                settings::app_part(a), w, a,
                [](fw::App& inner) {
                    // Stays empty when no editor is registered. Otherwise the favourites are
                    // copied out, because the editor may only be used within its update.
                    std::vector<sound_app::editor::Favourite> list;
                    in_editor(inner, [&](Editor& e, EditorContext&) { list = e.favourites; });
                    return list;
                },
                [](fw::Window&, fw::App& inner,
                   const sound_app::editor::sheets::batch::BatchValues& values) {
                    in_editor(inner, [&](Editor& e, EditorContext& ecx) {
                        // The sheet's values arrive by const reference, so they are copied field
                        // by field into a job the command can own. The output folder isn't among
                        // them: the command that takes the job asks for it.
                        commands::BatchJob job;
                        job.inputs = values.files;
                        job.chain = values.chain;
                        job.loudness = values.loudness;
                        job.format = values.format;
                        job.name_template = values.name_template;
                        commands::choose_batch_folder(e, ecx, std::move(job));
                    });
                });
        });
    }
    // A file opens the kind's sheet; a session takes the effect on its
    // selected track at once and opens the sheet of the effect put there.
    void effect(Editor& editor, EditorContext& cx, std::uint8_t kind) override {
        // The action carries a bare number; one that names no effect kind ends here, before
        // anything in the document changes.
        const auto chosen = dsp::EffectKind::from_number(kind);
        if (!chosen) {
            return;
        }
        // Runs before the window lookup because it does the document's part of the work: in a
        // session the effect is on the track from this call on, whether or not a window is there
        // to show its sheet.
        const commands::EffectSheetTarget target = commands::open_effect(editor, cx, *chosen);
        const auto window = main_window_handle(cx.app());
        if (!window) {
            return;
        }
        // The result says which sheet fits: one for a file, or one for the track and rack position
        // just filled. A result that is neither opens nothing.
        if (const auto* file = std::get_if<commands::FileEffectSheet>(&target)) {
            open_file_effect_sheet(*window, cx.app(), file->kind, std::nullopt);
        } else if (const auto* track = std::get_if<commands::TrackEffectSheet>(&target)) {
            open_track_effect_sheet(*window, cx.app(), track->track_id, track->index);
        }
    }
};

// The document tools the editor core, the commands and the speech module
// have.
struct Tools final : commands::DocumentTools {
    void add_marker(Editor& editor, EditorContext& cx) override {
        commands::add_marker(editor, cx);
    }
    void import_markers(Editor& editor, EditorContext& cx) override {
        commands::on_import_markers(editor, cx);
    }
    void export_markers(Editor& editor, EditorContext& cx) override {
        commands::on_export_markers(editor, cx);
    }
    void capture_noise(Editor& editor, EditorContext& cx) override {
        commands::learn_noise(editor, cx);
    }
    void fix_recording(Editor& editor, EditorContext& cx) override {
        // The loudness preference is read on each run, so a changed setting counts from the next
        // fix; it is passed on as an index.
        editor.fix_recording(cx, static_cast<std::size_t>(settings::app_part(cx.app()).loudness));
    }
    void analyze(Editor& editor, EditorContext& cx) override { editor.on_analyze(cx); }
    void transcribe(Editor& editor, EditorContext& cx) override {
        ml::transcribe::on_transcribe(editor, cx);
    }
};

const std::shared_ptr<const commands::CommandContext>& window_commands() {
    // These objects hold no document state and are made before the context that is built from
    // them. Statics are destroyed in reverse order, so they also outlast the context variable.
    static Sheets sheets;
    static commands::EngineTransport transport;
    static Tools tools;
    static const auto CONTEXT = std::make_shared<const commands::CommandContext>(
        commands::CommandContext{sheets, transport, tools});
    return CONTEXT;
}

}  // namespace

fw::Div register_actions(fw::Div root, const fw::WeakEntity<Editor>& editor) {
    const auto& context = window_commands();
// Each row of the table becomes one statement that moves the element into listen and takes it
// back; a row for sound::ToggleSnap gives `root = commands::listen<sound::ToggleSnap>(...)`. Rows
// with a payload use the same expansion, as the payload is already part of the action's type. Both
// macros are undefined afterwards so that the table can be expanded differently further down.
#define ACTION(ns, Name) root = commands::listen<ns::Name>(std::move(root), editor, context);
#define ACTION_WITH(ns, Name, Payload, doc) ACTION(ns, Name)
#include "app/actions/actions.def"
#undef ACTION
#undef ACTION_WITH
    return root;
}

void install_sheet_openers(fw::App& app) {
    // The opener is handed a window but leaves it unused, since the sheet goes to the main window
    // in any case.
    app.set_global(sound_app::editor::view::tools::ClipTimeOpener{
        std::make_shared<fw::Fn<void(fw::Window&, fw::App&)>>(
            [](fw::Window&, fw::App& a) { open_clip_time(a); })});
    app.set_global(sound_app::editor::RenameOpener{
        std::make_shared<fw::Fn<void(fw::App&, sound_app::editor::RenameTarget, std::uint64_t)>>(
            [](fw::App& a, sound_app::editor::RenameTarget target, std::uint64_t value) {
                open_name_sheet_for(a, target, value);
            })});
}

std::vector<std::type_index> editor_action_types() {
    std::vector<std::type_index> types;
// The second expansion of the table keeps only actions that have a handler, so a row without one
// is left out of the result. No action is created: typeid on a type name needs no object.
#define ACTION(ns, Name)                                       \
    if (commands::find_handler(typeid(ns::Name)) != nullptr) { \
        types.emplace_back(typeid(ns::Name));                  \
    }
#define ACTION_WITH(ns, Name, Payload, doc) ACTION(ns, Name)
#include "app/actions/actions.def"
#undef ACTION
#undef ACTION_WITH
    return types;
}

}  // namespace shell::window
