#pragma once

#include <QImage>
#include <QPainter>
#include <QRegion>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "framework/view/scene.hpp"

namespace fw::qt {

class QtTextSystem;

enum class Repaint : std::uint8_t { Damaged, Full };

// Replays a window's scenes with QPainter, frame after frame. It keeps what
// makes a frame cheap: the previous frame's primitives (to repaint only what
// changed), blurred shadows as nine-slice images, large paths (waveforms)
// as images, and tinted icons. Primitives outside the clip are skipped.
class ScenePainter {
public:
    // Text is drawn from the system's glyph runs; without one, each run is
    // shaped again.
    explicit ScenePainter(QtTextSystem* texts = nullptr) : texts_(texts) {}

    // What has to be painted of `scene`, in its coordinates: the primitives
    // that differ from the last scene given, where they are now and where
    // they were; the whole viewport for the first scene, after a resize, for
    // Repaint::Full, or when the change covers most of it.
    QRegion damage(const Scene& scene, Repaint mode);
    // Paints the scene inside `region` (cleared first), device pixels at
    // the painter's device scale; ends the frame of the caches.
    void paint(const Scene& scene, QPainter& painter, const QRegion& region);

    std::size_t cached_shadows() const { return shadows_.size(); }
    std::size_t cached_paths() const { return paths_.size(); }
    std::size_t cached_quads() const { return quads_.size(); }

private:
    friend class Replay;
    struct Cached {
        QImage image;
        QPointF origin;  // shadows: where the image starts, from the box
        std::uint64_t used = 0;
    };
    template <class Map>
    void evict(Map& map);

    QtTextSystem* texts_;
    struct Footprint {
        std::uint64_t key;
        QRect area;
    };
    std::vector<Footprint> last_;
    std::vector<Footprint> previous_;
    // Kept between frames for their capacity.
    std::vector<std::pair<std::uint64_t, std::uint32_t>> sorted_;
    std::vector<std::uint32_t> taken_;
    QSize last_size_;
    std::unordered_map<std::uint64_t, Cached> shadows_;
    std::unordered_map<std::uint64_t, Cached> paths_;
    std::unordered_map<std::uint64_t, Cached> masks_;
    std::unordered_map<std::uint64_t, Cached> quads_;
    // The footprints of the scene damage() saw, for paint() to cull by.
    bool footprints_ready_ = false;
    std::uint64_t frame_ = 0;
};

// The scene in full, without caches: one-off renders and tests.
void paint_scene(const Scene& scene, QPainter& painter);

// The scene on a transparent image of its viewport's size.
QImage render_scene(const Scene& scene);

// A Qt view of an image's pixels, valid while the image lives.
QImage qt_image(const Image& image);

}  // namespace fw::qt
