#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "framework/view/color.hpp"
#include "framework/view/geometry.hpp"
#include "framework/view/image.hpp"
#include "framework/view/style.hpp"
#include "framework/view/text_system.hpp"

namespace fw {

// A path in window coordinates: move, line, cubic and close verbs.
class Path {
public:
    enum class Verb : std::uint8_t { MoveTo, LineTo, CubicTo, Close };

    Path& move_to(Point p);
    Path& line_to(Point p);
    Path& cubic_to(Point c1, Point c2, Point to);
    Path& close();
    // Points joined by straight segments from the first.
    static Path polyline(std::span<const Point> points);

    Path translated(Point by) const;
    const std::vector<Verb>& verbs() const { return verbs_; }
    const std::vector<Point>& points() const { return points_; }  // 1 per move or line, 3 per cubic
    bool empty() const { return verbs_.empty(); }
    friend bool operator==(const Path&, const Path&) = default;

private:
    std::vector<Verb> verbs_;
    std::vector<Point> points_;
};

// A box: background, borders (one colour, inside the bounds) and radii.
struct Quad {
    Bounds bounds;
    Corners radii;
    std::optional<Hsla> background;
    Edges<float> border_widths;
    Hsla border_color = transparent_black();
    BorderStyle border_style = BorderStyle::Solid;

    static Quad filled(const Bounds& bounds, Hsla color, const Corners& radii = {}) {
        Quad quad;
        quad.bounds = bounds;
        quad.radii = radii;
        quad.background = color;
        return quad;
    }
};

// One shadow of a box; it shows only outside the box.
struct Shadow {
    Bounds box;
    Corners radii;
    BoxShadow shadow;
};

enum class PathMode : std::uint8_t { FillEvenOdd, Stroke };  // strokes have round caps and joins

struct PathPrimitive {
    Path path;
    Hsla color;
    PathMode mode = PathMode::FillEvenOdd;
    float stroke_width = 0;
};

// How an image drawn at another size than its own is resampled. Nearest
// takes each pixel from the one it lands in, several times cheaper: for
// pictures shown a frame or two while their exact ones are made.
enum class ImageFilter : std::uint8_t { Smooth, Nearest };

// Pixels scaled into the bounds, clipped to the radii.
struct ImagePrimitive {
    Bounds bounds;
    Corners radii;
    Image image;
    float opacity = 1;
    ImageFilter filter = ImageFilter::Smooth;
};

// An alpha mask tinted with one colour: how icons paint.
struct MaskPrimitive {
    Bounds bounds;
    Image mask;
    Hsla color;
};

// A shaped run of one line of text; `origin` is the start of its baseline.
struct GlyphRun {
    Point origin;
    std::string text;
    Font font;
    float size = 0;
    Hsla color;
    float width = 0;
};

// A content mask: the rectangle in force (already intersected with the
// masks outside it) and the rounded clip this mask adds. A scroll layer's
// mask (`layer` not 0, the same from frame to frame) says that what lies
// under it is painted moved by `layer_offset`: a back end may move the
// pixels it painted when only the offset changed.
struct ContentMask {
    Bounds bounds;
    Bounds own;
    Corners radii;
    std::uint32_t parent = 0;
    std::uint64_t layer = 0;
    Point layer_offset;
};

using PrimitiveKind =
    std::variant<Quad, Shadow, PathPrimitive, ImagePrimitive, MaskPrimitive, GlyphRun>;

struct Primitive {
    PrimitiveKind kind;
    std::uint32_t element = 0;  // the frame's element record that painted it
    std::uint32_t mask = 0;     // index into Scene::masks; 0 is the whole window
};

// What a frame painted, in paint order; the back end replays it.
struct Scene {
    Size viewport;
    std::vector<Primitive> primitives;
    std::vector<ContentMask> masks;  // [0] is the window

    void clear(Size size);
};

// The painting interface of a frame. Primitives land in the scene in call
// order; each alpha is multiplied by the element opacity in force.
class Canvas {
public:
    explicit Canvas(Scene& scene) : scene_(scene) {}

    void quad(Quad quad);
    // The first shadow ends on top.
    void shadows(const Bounds& box, const Corners& radii, std::span<const BoxShadow> shadows);
    void fill_path(Path path, Hsla color);
    void stroke_path(Path path, float width, Hsla color);
    void image(const Bounds& bounds, Image image, const Corners& radii = {});
    void image(const Bounds& bounds, Image image, ImageFilter filter);
    void svg_mask(const Bounds& bounds, Image mask, Hsla color);
    void glyphs(GlyphRun run);

    // Masks intersect with the one in force.
    void push_mask(const Bounds& bounds, const Corners& radii = {});
    // A square mask whose content scrolls: `layer` names it from frame to
    // frame, `offset` is how far its content is moved (negative as it
    // scrolls down or right).
    void push_scroll_layer(const Bounds& bounds, std::uint64_t layer, Point offset);
    void pop_mask();
    const Bounds& mask_bounds() const { return scene_.masks[mask_stack_.back()].bounds; }
    std::uint32_t mask_index() const { return mask_stack_.back(); }

    float element_opacity() const { return opacity_stack_.back(); }
    void push_opacity(float factor) { opacity_stack_.push_back(opacity_stack_.back() * factor); }
    void pop_opacity() { opacity_stack_.pop_back(); }

    // The frame's element record that the next primitives belong to.
    void set_element(std::uint32_t record) { element_ = record; }
    std::uint32_t element() const { return element_; }

    void begin_frame(Size viewport);
    // Paints on a clean mask and opacity, as deferred elements do; returns
    // what end_layer restores.
    struct Layer {
        std::vector<std::uint32_t> masks;
        std::vector<float> opacities;
    };
    Layer begin_layer();
    void end_layer(Layer saved);

private:
    template <class Kind>
    void push(Kind kind);
    Hsla faded(Hsla color) const { return color.opacity(element_opacity()); }

    Scene& scene_;
    std::vector<std::uint32_t> mask_stack_{0};
    std::vector<float> opacity_stack_{1};
    std::uint32_t element_ = 0;
};

}  // namespace fw
