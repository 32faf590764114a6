#pragma once

#include <optional>
#include <string>
#include <vector>

#include "framework/core/self_move_safe.hpp"
#include "framework/pack/text_edit.hpp"
#include "framework/view/elements.hpp"

namespace fw::pack {

// Emitted by a TextInputState whenever its text changes by editing.
struct TextInputChange {
    std::string text;
};

// The state of one single-line text input: its text and selection, its
// focus, and what the last frame drew (for placing the caret from the
// pointer). A view keeps it as an entity.
class TextInputState {
public:
    explicit TextInputState(FocusHandle focus) : focus_(std::move(focus)) {}
    static Entity<TextInputState> create(App& app);

    const std::string& text() const { return edit_.text(); }
    // Replaces the text; the caret goes after it, nothing selected.
    void set_text(std::string_view text, Context<TextInputState>& cx);
    const FocusHandle& focus_handle() const { return focus_; }
    const TextEdit& edit() const { return edit_; }

    // ---- for the element
    // Runs an editing step; notifies, and emits a change when the text changed.
    template <class F>
    void change(Context<TextInputState>& cx, F&& f) {
        std::string before = edit_.text();
        std::string shown = edit_.display_text();
        Selection selection = edit_.selection();
        f(edit_);
        if (edit_.text() != before) {
            cx.emit(TextInputChange{edit_.text()});
        }
        if (edit_.text() != before || edit_.display_text() != shown ||
            edit_.selection() != selection) {
            cx.notify();
        }
    }
    // What was drawn: the shown text's character boundaries in window
    // coordinates, from the shaping it was painted with.
    struct Drawn {
        std::vector<ShapedLine::Boundary> boundaries;  // x in window coordinates
        float left = 0;
        float right = 0;
    };
    const Drawn& drawn() const { return drawn_; }
    void set_drawn(Drawn drawn) { drawn_ = std::move(drawn); }
    // The byte of the shown text whose boundary is nearest to x.
    std::size_t byte_at(float x) const;
    float scroll_x = 0;      // how far the text is moved left to show the caret
    bool selecting = false;  // a left drag is extending the selection

private:
    FocusHandle focus_;
    TextEdit edit_;
    Drawn drawn_;
};

// The single-line text input, drawn from its state: a bordered box (or a
// frameless one), the text or the placeholder, the selection, the caret,
// and the input method's composition underlined. Keys without Ctrl, Alt or
// Super that make text stop here, so bare-letter bindings never fire while
// typing; the editing keys stop too.
namespace detail {

struct TextInputFields {
    ElementId id_;
    Entity<TextInputState> state_;
    std::string placeholder_{};
    std::string a11y_name_{};
    bool frameless_ = false;
    std::optional<float> width_{};
};

}  // namespace detail

class TextInput : private SelfMoveSafe<detail::TextInputFields> {
public:
    TextInput(ElementId id, Entity<TextInputState> state)
        : SelfMoveSafe({.id_ = std::move(id), .state_ = std::move(state)}) {}

    TextInput&& placeholder(std::string text) && {
        placeholder_ = std::move(text);
        return std::move(*this);
    }
    // What assistive technology calls it (an input has no label of its
    // own); by default the placeholder.
    TextInput&& a11y_name(std::string name) && {
        a11y_name_ = std::move(name);
        return std::move(*this);
    }
    TextInput&& frameless() && {
        frameless_ = true;
        return std::move(*this);
    }
    TextInput&& width(float w) && {
        width_ = w;
        return std::move(*this);
    }

    AnyElement render(Window& window, App& app) &&;
};

inline TextInput text_input(ElementId id, Entity<TextInputState> state) {
    return TextInput(std::move(id), std::move(state));
}

}  // namespace fw::pack
