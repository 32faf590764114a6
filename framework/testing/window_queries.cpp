/*
 * Lets a test inspect and drive a headless window. Queries such as find and scene draw until the
 * window is clean, then read its last frame: element records, matched by the tail of their id
 * path, and scene primitives, which name their record by index. ElementRef copies values out of
 * its record, while going on to its children needs the same frame still to be the last. Scripted
 * input draws before the event, so that it meets the current layout, and again after it, so that
 * the next step sees the outcome. Misuse, such as an ambiguous path given to find, is fatal.
 */
#include "framework/testing/window_queries.hpp"

#include "framework/testing/test_app.hpp"

#include <fmt/format.h>

namespace fw::testing {
namespace {

constexpr int REDRAW_LIMIT = 32;

// Climbs the parent links from the record up to the root. A record counts as within itself.
bool is_within(const WindowFrame& window, std::uint32_t record, std::uint32_t ancestor) {
    auto records = window.records();
    for (std::uint32_t at = record; at != ElementRecord::NONE; at = records[at].parent) {
        if (at == ancestor) {
            return true;
        }
    }
    return false;
}

// A path matches by its tail: {"list", "row"} finds an element whose path ends in those two ids,
// whatever comes before them. The size check keeps the backward comparison from running off a
// shorter path.
bool ends_with(const ElementPath& path, const ElementPath& tail) {
    return tail.size() <= path.size() && std::equal(tail.rbegin(), tail.rend(), path.rbegin());
}

std::string_view kind_name(ElementKind kind) {
    switch (kind) {
        case ElementKind::Div:
            return "div";
        case ElementKind::Text:
            return "text";
        case ElementKind::Image:
            return "img";
        case ElementKind::Svg:
            return "svg";
        case ElementKind::Canvas:
            return "canvas";
        case ElementKind::Anchored:
            return "anchored";
    }
    return "?";
}

std::string bounds_text(const Bounds& b) {
    return fmt::format("({} {} {}x{})", b.left(), b.top(), b.width(), b.height());
}

// Layout sums floats: a line as wide as its box may come out a hair wider.
constexpr float SPARE = 0.01f;

// An axis that is not checked counts as fitting. With the spare, a line ending at 60.005 fits a
// box ending at 60, and one ending at 65 does not.
bool inside(const Bounds& drawn, const Bounds& room, bool check_x, bool check_y) {
    const bool across =
        drawn.left() >= room.left() - SPARE && drawn.right() <= room.right() + SPARE;
    const bool down = drawn.top() >= room.top() - SPARE && drawn.bottom() <= room.bottom() + SPARE;
    return (!check_x || across) && (!check_y || down);
}

// The first box around the text, out to the first that clips or is placed
// out of the flow, that the drawn line leaves: what it runs out of.
std::optional<UnfitText> first_unfit(const WindowFrame& window, std::uint32_t text,
                                     const Bounds& drawn) {
    auto records = window.records();
    auto unfit = [&](const Bounds& room, std::string where) {
        // The line's text stays empty here; texts_not_fitting fills it in.
        return UnfitText{window.path_of(text), {}, drawn, room, std::move(where)};
    };
    // The search goes from the inside out, so the box reported is the nearest one that the line
    // leaves.
    if (!inside(drawn, records[text].bounds, true, true)) {
        return unfit(records[text].bounds, "its own box");
    }
    for (std::uint32_t at = records[text].parent; at != ElementRecord::NONE;
         at = records[at].parent) {
        const ElementRecord& box = records[at];
        // Painted on a layer of its own, where the anchor's boxes do not reach.
        if (box.kind == ElementKind::Anchored) {
            break;
        }
        // Without a style there is no telling whether the box clips or is out of the flow, so it
        // is passed over.
        if (box.style == nullptr) {
            continue;
        }
        const Style& style = *box.style;
        if (style.clips()) {
            // What scrolls is meant to be cut at the edges it scrolls past.
            const bool scrolls = style.rare_looks->scroll_layer.has_value();
            // A list with vertical overflow set to scroll is let off vertically but still reports
            // a row too wide for it. A scroll layer lets off both axes.
            const bool cut_x = style.overflow_x != Overflow::Scroll && !scrolls;
            const bool cut_y = style.overflow_y != Overflow::Scroll && !scrolls;
            if (!inside(drawn, box.bounds, cut_x, cut_y)) {
                return unfit(box.bounds, "clip " + path_text(window.path_of(at)));
            }
            // The clip is the last box asked: a line that passes it counts as fitting, and the
            // window's edge is not tested any more.
            return std::nullopt;
        }
        if (!inside(drawn, box.bounds, true, true)) {
            return unfit(box.bounds, "box " + path_text(window.path_of(at)));
        }
        // The boxes around an out-of-flow box do not hold it, so only the window's edge is left to
        // check.
        if (out_of_flow(style.position)) {
            break;
        }
    }
    const Bounds viewport{{0, 0}, window.scene().viewport};
    if (!inside(drawn, viewport, true, true)) {
        return unfit(viewport, "the window");
    }
    return std::nullopt;
}

}  // namespace

std::string describe(const UnfitText& unfit) {
    return fmt::format("text {} \"{}\" {} runs out of {} {}", path_text(unfit.path), unfit.line,
                       bounds_text(unfit.drawn), unfit.where, bounds_text(unfit.room));
}

// ---- ElementRef

ElementRef::ElementRef(const WindowFrame& window, std::uint32_t record)
    : window_(&window), frame_(window.frame_count()), record_(record) {
    // The values are copied here, so they stay readable after later frames.
    auto records = window.records();
    const ElementRecord& r = records[record];
    kind_ = r.kind;
    bounds_ = r.bounds;
    path_ = window.path_of(record);
    if (r.style != nullptr) {
        style_ = *r.style;
    }
    text_style_ = window.text_style_at(record);
    if (r.a11y != nullptr) {
        a11y_ = *r.a11y;
    }
    // Visible means painted, not empty, and overlapping its mask: an element half scrolled out of
    // a list still counts.
    const Bounds& mask = window.scene().masks.at(r.mask).bounds;
    visible_ = r.painted && !r.bounds.empty() && mask.intersects(r.bounds);
    // A record whose focus is 0 is never the focused one, whatever the window says.
    focused_ = r.focus != 0 && window.focused() && window.focused()->id() == r.focus;
    // Descendants come after their element in the records, so the scan can start at the element
    // itself. Their texts are joined in that order with a space: "Save" and "As" inside one button
    // read "Save As".
    for (std::uint32_t i = record; i < records.size(); ++i) {
        const ElementRecord& inner = records[i];
        if (inner.text == nullptr || !is_within(window, i, record)) {
            continue;
        }
        text_ += (text_.empty() ? "" : " ") + *inner.text;
        // The lines come from the first text that has any, while text_ gathers the text of all of
        // them.
        if (lines_.empty()) {
            for (const TextLine& line : inner.lines) {
                // A truncated line carries its shortened text with it; any other is the range from
                // start up to, but not including, end of the source text.
                lines_.push_back(line.is_truncated()
                                     ? line.truncated
                                     : inner.text->substr(line.start, line.end - line.start));
            }
        }
    }
}

std::vector<ElementRef> ElementRef::children() const {
    // record_ is an index into one frame's records; in a later frame the same index may belong to
    // another element.
    if (window_->frame_count() != frame_) {
        FW_FATAL("children() of an element found before the last frame: find it again");
    }
    std::vector<ElementRef> found;
    auto records = window_->records();
    // Only direct children are taken. A grandchild names its own parent and is found by asking
    // that child in turn.
    for (std::uint32_t i = record_ + 1; i < records.size(); ++i) {
        if (records[i].parent == record_) {
            found.push_back(ElementRef(*window_, i));
        }
    }
    return found;
}

// ---- SceneQuery

SceneQuery::SceneQuery(const WindowQueries& window) : queries_(&window), window_(&window.frame()) {}

std::vector<const Primitive*> SceneQuery::primitives_in(const ElementPath& path) const {
    std::vector<std::uint32_t> roots = queries_->matches(path);
    // Exactly one element has to match; with several, the primitives of unrelated elements would
    // be mixed in one result.
    if (roots.size() != 1) {
        FW_FATAL(fmt::format("{} elements match {}", roots.size(), path_text(path)));
    }
    std::vector<const Primitive*> found;
    for (const Primitive& primitive : window_->scene().primitives) {
        // Primitives of nested elements count as well, in the order of the scene.
        if (is_within(*window_, primitive.element, roots.front())) {
            found.push_back(&primitive);
        }
    }
    return found;
}

// Picks the primitives of one kind, still in scene order. The results are copies, whereas
// primitives_in returns pointers into the frame's scene.
template <class P>
std::vector<P> SceneQuery::all_in(const ElementPath& path) const {
    std::vector<P> found;
    for (const Primitive* primitive : primitives_in(path)) {
        if (const P* p = std::get_if<P>(&primitive->kind)) {
            found.push_back(*p);
        }
    }
    return found;
}

std::vector<Quad> SceneQuery::quads_in(std::initializer_list<ElementId> path) const {
    return all_in<Quad>(path);
}
std::vector<Shadow> SceneQuery::shadows_in(std::initializer_list<ElementId> path) const {
    return all_in<Shadow>(path);
}
std::vector<PathPrimitive> SceneQuery::paths_in(std::initializer_list<ElementId> path) const {
    return all_in<PathPrimitive>(path);
}
std::vector<ImagePrimitive> SceneQuery::images_in(std::initializer_list<ElementId> path) const {
    return all_in<ImagePrimitive>(path);
}
std::vector<MaskPrimitive> SceneQuery::icons_in(std::initializer_list<ElementId> path) const {
    return all_in<MaskPrimitive>(path);
}
std::vector<GlyphRun> SceneQuery::text_in(std::initializer_list<ElementId> path) const {
    return all_in<GlyphRun>(path);
}

Bounds SceneQuery::mask_of(const Primitive& primitive) const {
    return window_->scene().masks.at(primitive.mask).bounds;
}

// ---- services

void use_test_view_services(App& app) {
    // Services that are already set are kept, so a test can install its own before it opens a
    // window, and a second window changes nothing. Otherwise WindowServices is given pointers into
    // the TestViewServices global, which has to stay in place while they are in use.
    if (app.try_global<WindowServices>() == nullptr) {
        TestViewServices& services = app.default_global<TestViewServices>();
        app.set_global(WindowServices{&services.texts, &services.assets, &services.svg});
    }
}

// ---- WindowQueries

WindowQueries::WindowQueries(TestApp& app, AnyWindowHandle handle) : app_(&app), handle_(handle) {
    use_test_view_services(app);
}

Window& WindowQueries::window() const {
    Window* window = app_->find_window(handle_.id());
    if (window == nullptr) {
        FW_FATAL("the window is closed");
    }
    return *window;
}

const WindowFrame& WindowQueries::frame() const {
    // Goes through window(), so asking for a frame is fatal on a closed window as well as before
    // the first draw.
    const WindowFrame* frame = find_frame(window());
    if (frame == nullptr) {
        FW_FATAL("the window has not drawn yet");
    }
    return *frame;
}

TestViewServices& WindowQueries::services() const {
    return app_->global<TestViewServices>();
}
TextSystem& WindowQueries::text_system() const {
    return *app_->global<WindowServices>().text_system;
}
MemoryAssets& WindowQueries::assets() const {
    return services().assets;
}
SolidSvgRenderer& WindowQueries::svg_renderer() const {
    return services().svg;
}

void WindowQueries::draw() {
    app_->run_until_parked();
    // An empty update fails once the window has closed, which answers the question without the
    // fatal end of window(). The loop therefore has to ask this before it calls window().
    auto still_open = [&] {
        return static_cast<bool>(handle_.update(*app_, [](Window&, App&) {}));
    };
    // A window that the input closed (its close button) has nothing to draw.
    for (int frame = 0; still_open() && window().is_dirty(); ++frame) {
        // Reached when the window is dirty again after 32 draws. One that comes to rest with its
        // 32nd draw passes, as the loop's condition is read first.
        if (frame == REDRAW_LIMIT) {
            FW_FATAL("the window keeps asking to be drawn again");
        }
        window().draw();
        // Work that the draw set off may make the window dirty again, so it runs before the
        // condition is read once more.
        app_->run_until_parked();
    }
}

std::vector<std::uint32_t> WindowQueries::matches(const ElementPath& path) const {
    std::vector<std::uint32_t> found;
    auto records = frame().records();
    for (std::uint32_t i = 0; i < records.size(); ++i) {
        // The last id is compared first, so the whole path is looked up only for records that can
        // match.
        if (records[i].id != nullptr && *records[i].id == path.back() &&
            ends_with(frame().path_of(i), path)) {
            found.push_back(i);
        }
    }
    return found;
}

ElementRef WindowQueries::find_path(const ElementPath& path) {
    draw();
    std::vector<std::uint32_t> found = matches(path);
    if (found.size() == 1) {
        return ElementRef(frame(), found.front());
    }
    // With no match the message lists every id in the frame, to show what could have been meant;
    // with several it lists just the paths that matched.
    std::string candidates;
    auto records = frame().records();
    for (std::uint32_t i = 0; i < records.size(); ++i) {
        if (records[i].id != nullptr &&
            (found.empty() || std::find(found.begin(), found.end(), i) != found.end())) {
            candidates += "\n  " + path_text(frame().path_of(i));
        }
    }
    FW_FATAL(fmt::format("{} elements match {}; {}:{}", found.size(), path_text(path),
                         found.empty() ? "the ids are" : "they are", candidates));
}

ElementRef WindowQueries::find(const ElementId& id) {
    return find_path({id});
}

ElementRef WindowQueries::find(std::initializer_list<ElementId> path) {
    return find_path(path);
}

std::optional<ElementRef> WindowQueries::try_find(std::initializer_list<ElementId> path) {
    draw();
    std::vector<std::uint32_t> found = matches(path);
    // Several matches give nothing, just as none does. A test that has to tell the two apart can
    // use find_all.
    return found.size() == 1 ? std::optional(ElementRef(frame(), found.front())) : std::nullopt;
}

std::vector<ElementRef> WindowQueries::find_all(std::initializer_list<ElementId> path) {
    draw();
    std::vector<ElementRef> found;
    for (std::uint32_t i : matches(path)) {
        found.push_back(ElementRef(frame(), i));
    }
    return found;
}

SceneQuery WindowQueries::scene() {
    // SceneQuery takes the last frame as it stands and does not draw, so the window is brought up
    // to date first.
    draw();
    return SceneQuery(*this);
}

std::vector<AccessNode> WindowQueries::a11y_tree() {
    draw();
    return frame().access_tree();
}

std::vector<UnfitText> WindowQueries::texts_not_fitting() {
    draw();
    std::vector<UnfitText> found;
    auto records = frame().records();
    // A wrapped text has a glyph run for each line, so a line is judged and reported by itself.
    // Texts that end in an ellipsis are cut on purpose and are skipped.
    for (const Primitive& primitive : frame().scene().primitives) {
        const auto* run = std::get_if<GlyphRun>(&primitive.kind);
        const ElementRecord& record = records[primitive.element];
        // A text's record always has its style.
        if (run == nullptr || record.kind != ElementKind::Text ||
            record.text_style->overflow == TextOverflow::Ellipsis) {
            continue;
        }
        // Shaped again to learn the ascent and descent. The run's origin lies on the baseline, so
        // its glyphs begin one ascent above it.
        const ShapedLine& shaped = text_system().shape_line(run->text, run->font, run->size);
        const Bounds glyphs{{run->origin.x, run->origin.y - shaped.ascent},
                            {run->width, shaped.ascent + shaped.descent}};
        // A line set tighter than its font's ascent and descent spills none
        // of its ink: it is as tall as its line box then.
        const float line_height = record.text_style->line_height_px();
        // The line box is centred on the glyphs: with an ascent of 8, a descent of 2 and a line
        // height of 8, it starts 1 px below their top and ends 1 px above their bottom.
        const Bounds line_box{{run->origin.x, glyphs.top() + (glyphs.height() - line_height) / 2},
                              {run->width, line_height}};
        // The lower of the two boxes is judged. Glyphs 10 px high in a line of 12.5 px count with
        // their 10, so the empty space between lines is never reported.
        const Bounds drawn = glyphs.height() <= line_height ? glyphs : line_box;
        if (std::optional<UnfitText> unfit = first_unfit(frame(), primitive.element, drawn)) {
            unfit->line = run->text;
            found.push_back(std::move(*unfit));
        }
    }
    return found;
}

std::string WindowQueries::dump() const {
    std::string out;
    // Shows the last frame without drawing a new one, so changes made since then are missing from
    // it.
    auto records = frame().records();
    std::vector<int> depth(records.size(), 0);
    for (std::uint32_t i = 0; i < records.size(); ++i) {
        const ElementRecord& r = records[i];
        // Parents come before their children in the records, so the parent's depth is already
        // known here.
        depth[i] = r.parent == ElementRecord::NONE ? 0 : depth[r.parent] + 1;
        // The empty string padded to twice the depth makes the indent: four spaces at depth 2.
        out += fmt::format("{:{}}{}", "", depth[i] * 2, kind_name(r.kind));
        if (r.id != nullptr) {
            out += " #" + r.id->text();
        }
        out += fmt::format(" ({} {} {}x{})", r.bounds.left(), r.bounds.top(), r.bounds.width(),
                           r.bounds.height());
        if (r.text != nullptr) {
            out += " \"" + *r.text + "\"";
        }
        if (!r.painted) {
            out += " unpainted";
        }
        out += "\n";
    }
    return out;
}

// ---- scripted input

void WindowQueries::input(const InputEvent& event) {
    // Without this the event would be judged by a layout that the app has already changed.
    draw();
    dispatch_input(*app_, handle_.id(), event);
    // The event may have closed the window; draw() then does nothing instead of failing.
    draw();
}

void WindowQueries::mouse_down(Point at, MouseButton button, Modifiers mods) {
    input(MouseDownEvent{button, at, mods});
}

void WindowQueries::mouse_up(Point at, MouseButton button, Modifiers mods) {
    input(MouseUpEvent{button, at, mods});
}

void WindowQueries::mouse_move(Point to, std::optional<MouseButton> pressed, Modifiers mods) {
    input(MouseMoveEvent{to, pressed, mods});
}

void WindowQueries::click(Point at, MouseButton button, Modifiers mods) {
    mouse_down(at, button, mods);
    mouse_up(at, button, mods);
}

void WindowQueries::double_click(Point at) {
    // The events carry no click count, so it is left to the window to take two clicks at one point
    // as a double click.
    click(at);
    click(at);
}

void WindowQueries::drag(Point from, Point to, int steps) {
    mouse_down(from);
    // Steps are equal shares of the way: from x 0 to 100 in 4 steps the pointer moves to 25, 50,
    // 75 and 100, so it is on the target before the release. With 0 steps there is a press and a
    // release but no move.
    for (int i = 1; i <= steps; ++i) {
        float f = static_cast<float>(i) / static_cast<float>(steps);
        mouse_move({from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f}, MouseButton::Left);
    }
    mouse_up(to);
}

void WindowQueries::scroll(Point at, Point delta, bool in_lines) {
    input(ScrollWheelEvent{at, delta, in_lines, {}});
}

void WindowQueries::drag_paths_over(Point at, std::vector<std::filesystem::path> paths) {
    input(FileDragMoveEvent{at, std::move(paths)});
}

void WindowQueries::drop_paths(Point at, std::vector<std::filesystem::path> paths) {
    // The files pass over the point before they are dropped, so whatever reacts to the hover has
    // done so by then. The list is copied here because the drop still needs it.
    drag_paths_over(at, paths);
    input(FileDropEvent{at, std::move(paths)});
}

void WindowQueries::key(std::string_view text) {
    auto parsed = Keystroke::parse(text);
    if (!parsed) {
        FW_FATAL("WindowQueries::key: " + parsed.error());
    }
    Keystroke typed = *parsed;
    // The character that the key types is filled in here. Shift with "a" gives "A", but shift with
    // "1" still gives "1", and a longer name such as "enter" is given none.
    if (typed.key == "space") {
        typed.key_char = " ";
    } else if (typed.key.size() == 1) {
        char c = typed.key[0];
        if (typed.mods.shift && c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
        typed.key_char = std::string(1, c);
    }
    key(typed);
}

void WindowQueries::key(const Keystroke& typed) {
    // Sent as given: a caller of this overload sets key_char itself, as only the text overload
    // works it out.
    input(KeyDownEvent{typed, false});
    input(KeyUpEvent{typed});
}

void WindowQueries::type_text(std::string text) {
    // Sends the text as one event, with no key presses, so key handlers are not what is tested
    // here.
    input(TextInputEvent{std::move(text)});
}

void WindowQueries::preedit_text(std::string text) {
    input(TextPreeditEvent{std::move(text)});
}

void WindowQueries::pinch(Point at, float delta) {
    input(PinchEvent{at, delta, {}});
}

void WindowQueries::dispatch(const Action& action) {
    // Framed by draws as input() is. On a closed window the update fails, its result is dropped
    // and the action goes nowhere.
    draw();
    (void)handle_.update(*app_, [&](Window& w, App&) { dispatch_action(w, action); });
    draw();
}

std::optional<FocusHandle> WindowQueries::focused() {
    draw();
    return frame().focused();
}

std::optional<Cursor> WindowQueries::cursor() {
    draw();
    return frame().cursor();
}

}  // namespace fw::testing
