#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "framework/testing/fixed_text_system.hpp"
#include "framework/testing/test_assets.hpp"
#include "framework/view/elements.hpp"
#include "framework/view/window_frame.hpp"

namespace fw::testing {

class TestApp;
class WindowQueries;

// What the harness's windows draw with: fixed-width text, assets the test
// adds, solid-square icons. An App global.
struct TestViewServices {
    FixedTextSystem texts;
    MemoryAssets assets;
    SolidSvgRenderer svg;
};

// Makes the test services the app's WindowServices unless it has some.
void use_test_view_services(App& app);

// What a test learns of one element of the frame it was found in. The
// values are copied then; children() needs that frame still to be the last.
class ElementRef {
public:
    Bounds bounds() const { return bounds_; }
    // The point at fractions of the bounds: (0.5, 0.5) is the centre.
    Point point(float fx, float fy) const { return bounds_.at(fx, fy); }
    const ElementPath& path() const { return path_; }
    ElementKind kind() const { return kind_; }
    // The descendants' texts, as given, in order, joined by spaces.
    const std::string& text() const { return text_; }
    // The lines of the first text inside, as painted (cut ones with "…").
    const std::vector<std::string>& lines() const { return lines_; }
    // The element's own style this frame, and the text style in force there.
    const Style& style() const { return style_; }
    const TextStyle& text_style() const { return text_style_; }
    // Painted, not hidden, and not wholly clipped away.
    bool visible() const { return visible_; }
    const std::optional<A11y>& a11y() const { return a11y_; }
    // It tracks the focus that the window holds.
    bool focused() const { return focused_; }
    std::vector<ElementRef> children() const;

private:
    friend class WindowQueries;
    ElementRef(const WindowFrame& frame, std::uint32_t record);

    const WindowFrame* window_;
    std::uint64_t frame_;
    std::uint32_t record_;
    ElementKind kind_;
    Bounds bounds_;
    ElementPath path_;
    std::string text_;
    std::vector<std::string> lines_;
    Style style_;
    TextStyle text_style_;
    bool visible_ = false;
    bool focused_ = false;
    std::optional<A11y> a11y_;
};

// A line of text that does not fit: drawn beyond its own box or a box
// that holds it, cut by a clip or by the window's edge. Texts set to cut
// themselves with "…" are never listed: that is how they fit.
struct UnfitText {
    ElementPath path;   // of the text element
    std::string line;   // as painted
    Bounds drawn;       // its advance by its ascent and descent
    Bounds room;        // the box or clip it leaves
    std::string where;  // "its own box", "box <path>", "clip <path>", "the window"
};

// "text a/b \"Abbrechen\" (10 4 80x14) runs out of box a (10 4 60x20)".
std::string describe(const UnfitText& unfit);

// The last frame's primitives, in paint order, limited to an element and
// what is inside it.
class SceneQuery {
public:
    std::vector<Quad> quads_in(std::initializer_list<ElementId> path) const;
    std::vector<Shadow> shadows_in(std::initializer_list<ElementId> path) const;
    std::vector<PathPrimitive> paths_in(std::initializer_list<ElementId> path) const;
    std::vector<ImagePrimitive> images_in(std::initializer_list<ElementId> path) const;
    std::vector<MaskPrimitive> icons_in(std::initializer_list<ElementId> path) const;
    std::vector<GlyphRun> text_in(std::initializer_list<ElementId> path) const;
    // The rectangle the primitive was clipped to.
    Bounds mask_of(const Primitive& primitive) const;
    const Scene& scene() const { return window_->scene(); }
    // Every primitive painted by the element or inside it.
    std::vector<const Primitive*> primitives_in(const ElementPath& path) const;

private:
    friend class WindowQueries;
    explicit SceneQuery(const WindowQueries& window);
    template <class P>
    std::vector<P> all_in(const ElementPath& path) const;

    const WindowQueries* queries_;
    const WindowFrame* window_;
};

// A test's view of a window's last frame. Every query first runs the app
// until parked and draws the window while it is dirty.
class WindowQueries {
public:
    WindowQueries(TestApp& app, AnyWindowHandle handle);

    Window& window() const;
    const WindowFrame& frame() const;
    TextSystem& text_system() const;
    MemoryAssets& assets() const;
    SolidSvgRenderer& svg_renderer() const;

    // Runs until parked and draws while dirty.
    void draw();
    Point point(float x, float y) const { return {x, y}; }

    // Matches the tail of id paths: find("ok"), find({"sheet", "ok"}),
    // find(ElementId{"marker-flag", 2}). No match, or several, is fatal and
    // lists the candidates.
    ElementRef find(const ElementId& id);
    ElementRef find(std::initializer_list<ElementId> path);
    std::optional<ElementRef> try_find(std::initializer_list<ElementId> path);
    // Every element whose id path ends so.
    std::vector<ElementRef> find_all(std::initializer_list<ElementId> path);
    SceneQuery scene();
    std::vector<AccessNode> a11y_tree();
    // The lines of the last frame's text elements that do not fit, in paint
    // order. What holds a text is each box around it out to the first that
    // clips it (a cut along an axis it scrolls is no fault) or that is
    // placed out of the flow (absolute, anchored).
    std::vector<UnfitText> texts_not_fitting();
    // One line per element, indented by depth: kind, id, bounds, text.
    std::string dump() const;

    // Records whose id path ends with `path`, in the last frame.
    std::vector<std::uint32_t> matches(const ElementPath& path) const;

    // ---- scripted input: each call draws the window if it is dirty,
    // dispatches, runs until parked and draws again.
    void mouse_down(Point at, MouseButton button = MouseButton::Left, Modifiers mods = {});
    void mouse_up(Point at, MouseButton button = MouseButton::Left, Modifiers mods = {});
    // With the button held, as a drag moves.
    void mouse_move(Point to, std::optional<MouseButton> pressed = std::nullopt,
                    Modifiers mods = {});
    // Moves the pointer there with no button held.
    void hover(Point at) { mouse_move(at); }
    void click(Point at, MouseButton button = MouseButton::Left, Modifiers mods = {});
    void double_click(Point at);
    // Presses at `from`, moves to `to` in `steps` and releases there.
    void drag(Point from, Point to, int steps = 4);
    void scroll(Point at, Point delta, bool in_lines = false);
    // Local files dragged over the window to `at` (drag_over), then dropped.
    void drag_paths_over(Point at, std::vector<std::filesystem::path> paths);
    void drop_paths(Point at, std::vector<std::filesystem::path> paths);
    // A keystroke in the binding grammar ("ctrl-shift-z", "space", "tab"),
    // typed as a US layout would (letters and digits produce themselves).
    void key(std::string_view keystroke);
    // A keystroke as a layout types it (KeyboardLayout::press: German, AltGr).
    void key(const Keystroke& typed);
    void pinch(Point at, float delta);
    // Text as an input method commits it, into the focused element.
    void type_text(std::string text);
    // An input method's composition so far, shown in the focused element;
    // empty text ends it.
    void preedit_text(std::string text);
    // Dispatches the action from the focus, as a menu does.
    void dispatch(const Action& action);
    void input(const InputEvent& event);

    // The focus as the last frame left it; the cursor over the pointer.
    std::optional<FocusHandle> focused();
    std::optional<Cursor> cursor();

private:
    ElementRef find_path(const ElementPath& path);
    TestViewServices& services() const;

    TestApp* app_;
    AnyWindowHandle handle_;
};

}  // namespace fw::testing
