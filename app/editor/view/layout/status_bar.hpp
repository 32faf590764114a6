#pragma once
// The status bar under the transport bar: the active document's selection
// as times (or the selected clip of a session, or a usage hint), then what
// runs on the document and a chip that offers to find missing media files.

#include <string>

#include "app/editor/core/editor.hpp"
#include "app/ui/components/palette/palette.hpp"
#include "framework/view/elements.hpp"

namespace sound_app::editor::view::layout {

// A caption (cut with its tooltip when it does not fit) and a value in the
// monospace font that never shrinks.
fw::AnyElement mono_value_label(const ui::palette::Palette& palette, std::string caption,
                                std::string value, fw::ElementId id);

// The text of a session's status: the first selected clip's name and span,
// none when no clip is selected or the first selected id is in no track.
std::optional<std::string> selected_clip_text(const session::Session& session,
                                              const Selection& selection);

// The bar for `document`, the editor's active one; the chip's click runs
// on `handle`'s editor, and does nothing once it is gone.
fw::AnyElement status_bar(const Editor& editor, const OpenDocument& document,
                          fw::WeakEntity<Editor> handle, fw::Window& window, fw::App& app);

}  // namespace sound_app::editor::view::layout
