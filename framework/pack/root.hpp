#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "framework/view/elements.hpp"

namespace fw::pack {

using ElementBuilder = Fn<AnyElement(Window&, App&)>;

enum class CloseButton : std::uint8_t { Shown, Hidden };

// How long a closing dialog fades before it is gone (not at all with the
// system's reduced motion).
inline constexpr Duration DIALOG_FADE = std::chrono::milliseconds(120);

// The pack's root of a window: it draws the window's own root view and,
// above it, the stacks of modal sheets and dialogs. Open windows through
// pack::open_window (or pack::with_root) so that they have one.
class Root {
public:
    explicit Root(ElementBuilder content) : content_(std::move(content)) {}

    // The root of the window; a window without one is a programming error.
    static Entity<Root> of(Window& window);

    AnyElement render(Window& window, Context<Root>& cx);

    std::size_t sheet_count() const { return sheets_.size(); }
    // Sheets and dialogs that are not closing.
    bool has_open_modal() const;

    // ---- the stacks, through the functions below
    struct Sheet {
        ElementBuilder content;
        float width;
        FocusHandle focus;
        std::optional<FocusHandle> restore;
    };
    struct Dialog {
        std::uint64_t serial;
        ElementBuilder build;  // runs each frame
        float width;
        Fn<void(Window&, App&)> on_close;
        CloseButton close_button;
        FocusHandle focus;
        std::optional<FocusHandle> restore;
        std::optional<Instant> closing_since;
    };
    std::vector<Sheet>& sheets() { return sheets_; }
    std::vector<Dialog>& dialogs() { return dialogs_; }
    std::uint64_t next_serial() { return ++serial_; }

private:
    AnyElement sheet_layer(Window& window, App& app, std::size_t index);
    AnyElement dialog_layer(Window& window, App& app, Dialog& dialog);

    ElementBuilder content_;
    std::vector<Sheet> sheets_;
    std::vector<Dialog> dialogs_;
    std::uint64_t serial_ = 0;
};

namespace detail {
// Which window has which root: an App global.
struct Roots {
    std::unordered_map<WindowId, WeakEntity<Root>> by_window;
};
void register_root(App& app, WindowId window, const Entity<Root>& root);
}  // namespace detail

// A window builder that wraps the root view `build` gives in a Root.
template <class F>
auto with_root(F build) {
    return [build = std::move(build)](Window& window, App& app) mutable {
        auto view = std::invoke(build, window, app);
        Entity<Root> root = app.new_entity<Root>([&](Context<Root>&) {
            return Root([view](Window&, App&) { return into_any_element(view); });
        });
        detail::register_root(app, window.id(), root);
        return root;
    };
}

template <class F>
Result<WindowHandle<Root>> open_window(App& app, WindowOptions options, F build) {
    return fw::open_window(app, std::move(options), with_root(std::move(build)));
}

// Shows `view` as a modal sheet of `width` over the window, on top of the
// others; remembers the focus and moves it into the sheet. The root holds
// the only strong handle to the view: closing releases it.
template <class V>
void open_sheet(Window& window, App& app, Entity<V> view, float width);
void open_sheet_element(Window& window, App& app, ElementBuilder content, float width);
// Closes the topmost sheet, gives the focus back to where it was when the
// sheet opened and draws the window again.
void close_sheet(Window& window, App& app);

// Adds a dialog whose content `build` makes each frame. Escape and the
// close button run `on_close`, then close it.
std::uint64_t add_dialog(Window& window, App& app, ElementBuilder build, float width,
                         Fn<void(Window&, App&)> on_close = {},
                         CloseButton close_button = CloseButton::Shown);
// Starts closing the topmost open dialog: it fades for 120 ms, no longer
// counted as open, and the focus goes back.
void close_dialog(Window& window, App& app);
// Whether a sheet or a dialog that is not closing is open.
bool has_open_modal(Window& window, App& app);

template <class V>
void open_sheet(Window& window, App& app, Entity<V> view, float width) {
    open_sheet_element(
        window, app, [view](Window&, App&) { return into_any_element(view); }, width);
}

}  // namespace fw::pack
