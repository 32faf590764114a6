/*
 * Opens the effect sheets and the favourite's name sheet in a window, always from deferred work,
 * because the request may come from inside an editor update. The effect openers share
 * open_when_idle and differ only in the function that computes the sheet's start from the editor.
 * What they carry across the delay are plain ids and indexes, which are looked up again when the
 * deferred work runs.
 */
#include "app/shell/window/effect_sheet_wiring.hpp"

#include <utility>

#include "app/editor/commands/favourites.hpp"
#include "app/editor/commands/rack.hpp"
#include "app/editor/sheets/effect_sheet.hpp"
#include "app/editor/sheets/name_sheet.hpp"
#include "app/shell/window/shell_services.hpp"
#include "app/ui/components/palette/appearance.hpp"

namespace shell::window {

namespace {

using sound_app::editor::Editor;
using sound_app::editor::EditorContext;
using sound_app::editor::EditorGlobal;
namespace sheets = sound_app::editor::sheets;

// After the update that asked has ended (an opener may run inside the
// editor's update), reads the sheet's start from the editor and opens it
// in the window; nothing when the editor, the window or the start is gone.
template <class Start>
void open_when_idle(fw::AnyWindowHandle window, fw::App& app, Start start) {
    // The start function is moved into the deferred call, so whatever it captures must be held by
    // value; a reference to the caller's locals would be dead by then.
    app.defer([window, start = std::move(start)](fw::App& a) {
        const auto editor = EditorGlobal::get(a);
        if (!editor) {
            return;
        }
        // The start is computed from a read of the editor that has ended before the window update
        // begins.
        std::optional<sheets::EffectSheetStart> begun =
            start(editor->read(a), ui::appearance::current_mode(a));
        if (!begun) {
            return;
        }
        (void)window.update(a, [&](fw::Window& w, fw::App& inner) {
            // The sheet gets a weak handle, so an open sheet does not keep the editor alive.
            sheets::open_effect_sheet(std::move(*begun), editor->downgrade(), w, inner);
        });
    });
}

}  // namespace

void open_file_effect_sheet(fw::AnyWindowHandle window, fw::App& app, dsp::EffectKind kind,
                            std::optional<std::size_t> rack_item) {
    // An empty rack_item is passed on as it is, for a sheet that edits no existing rack item.
    open_when_idle(window, app, [kind, rack_item](const Editor& e, settings::Mode mode) {
        return sheets::file_effect_start(e, kind, rack_item, mode);
    });
}

void open_rack_item_sheet(fw::AnyWindowHandle window, fw::App& app, std::size_t item) {
    open_when_idle(
        window, app,
        [item](const Editor& e, settings::Mode mode) -> std::optional<sheets::EffectSheetStart> {
            // The document and the index are checked here, after the delay, as the rack may have
            // become shorter since the request: item 2 of a rack that now holds two items gives no
            // sheet.
            const auto* document = e.active_document();
            if (document == nullptr || item >= document->rack.size()) {
                return std::nullopt;
            }
            // The kind comes from the item found now, so the caller need not know it.
            return sheets::file_effect_start(e, document->rack[item].fx, item, mode);
        });
}

void open_track_effect_sheet(fw::AnyWindowHandle window, fw::App& app, std::uint64_t track_id,
                             std::size_t slot) {
    // The track id and slot are resolved by track_effect_start at the time of opening.
    open_when_idle(window, app, [track_id, slot](const Editor& e, settings::Mode mode) {
        return sheets::track_effect_start(e, track_id, slot, mode);
    });
}

std::optional<fw::AnyWindowHandle> main_window_handle(fw::App& app) {
    if (const auto* main = app.try_global<MainWindow>()) {
        return main->handle;
    }
    return std::nullopt;
}

void name_rack_favourite(Editor& editor, EditorContext& cx) {
    const auto window = main_window_handle(cx.app());
    if (!window) {
        return;
    }
    // The offered name is computed now, while the editor is at hand, and copied into the deferred
    // call.
    cx.app().defer([window = *window, offered = sound_app::editor::commands::default_favourite_name(
                                          editor)](fw::App& a) {
        (void)window.update(a, [&](fw::Window& w, fw::App& inner) {
            sheets::open_name_sheet(
                sheets::NameSheetPurpose::favourite(), offered, w, inner,
                [](fw::Window&, fw::App& done_app, const sheets::NameSheetResult& result) {
                    // The name arrives long after this function has returned, so the editor is
                    // looked up afresh and not captured.
                    if (const auto e = EditorGlobal::get(done_app)) {
                        e->update(done_app, [&](Editor& ed, EditorContext& ecx) {
                            sound_app::editor::commands::save_rack_favourite(ed, ecx, result.name);
                        });
                    }
                });
        });
    });
}

}  // namespace shell::window
