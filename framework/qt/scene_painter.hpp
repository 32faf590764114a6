#pragma once

#include <QImage>
#include <QPainter>
#include <QRegion>
#include <cstdint>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "framework/view/scene.hpp"

namespace fw::qt {

class QtTextSystem;

enum class Repaint : std::uint8_t { Damaged, Full };

// Images kept between frames under a byte budget: an entry not used for 60
// frames goes, and past the budget the least recently used go first. An
// image larger than the budget is never kept.
class ImageCache {
public:
    struct Entry {
        QImage image;
        QPointF origin;  // shadows: where the image starts, from the box
        std::uint64_t used = 0;
    };
    explicit ImageCache(std::size_t budget) : budget_(budget) {}

    Entry* find(std::uint64_t key, std::uint64_t frame);
    // Keeps the image; it may push older ones out (or be refused: null).
    Entry* insert(std::uint64_t key, QImage image, QPointF origin, std::uint64_t frame);
    void sweep(std::uint64_t frame);
    std::size_t size() const { return entries_.size(); }
    std::size_t bytes() const { return bytes_; }
    std::size_t budget() const { return budget_; }

private:
    void drop_least_recent(std::size_t needed);

    std::unordered_map<std::uint64_t, Entry> entries_;
    std::size_t bytes_ = 0;
    std::size_t budget_;
};

// What the painter did, counted since it was made.
struct PaintStats {
    std::uint64_t drawn = 0;         // primitives drawn (each pass counts)
    std::uint64_t covered = 0;       // skipped under opaque primitives
    std::uint64_t partly_drawn = 0;  // drawn only where opaque primitives leave them
    std::uint64_t paths_direct = 0;  // large paths filled straight onto the target
    std::uint64_t paths_cached = 0;  // large paths drawn into a kept image
    std::uint64_t texts_copied = 0;  // text runs copied from their kept images
};

// Scroll layers' pixels to move before a frame is painted: those inside
// `area` go `by` further (whole pixels of the damage's scale), each staying
// inside its layer.
struct LayerMove {
    QRegion area;
    Point by;
};

// Replays a window's scenes with QPainter, frame after frame. It keeps what
// makes a frame cheap: the previous frame's primitives (to repaint only what
// changed), blurred shadows as nine-slice images, large paths (waveforms)
// and text runs that stay from one frame to the next as images, and tinted
// icons.
// Primitives outside the clip, or under an opaque box, are skipped.
class ScenePainter {
public:
    static constexpr std::size_t DEFAULT_PATH_BUDGET = 64u << 20;

    // Text is drawn from the system's glyph runs; without one, each run is
    // shaped again.
    explicit ScenePainter(QtTextSystem* texts = nullptr,
                          std::size_t path_budget = DEFAULT_PATH_BUDGET)
        : texts_(texts), paths_(path_budget) {}

    // What has to be painted of `scene`, in its coordinates: the primitives
    // that differ from the last scene given, where they are now and where
    // they were; the whole viewport for the first scene, after a resize, for
    // Repaint::Full, or when the change covers most of it. A scroll layer
    // whose offset alone changed, by whole pixels of the `scale` given,
    // counts on its pixels being moved (moves()): then only the strip the
    // move left and what is not in the layer but over or under it count.
    QRegion damage(const Scene& scene, Repaint mode, qreal scale = 1);
    // The moves the last damage() counted on, to be made on the last
    // frame's pixels before paint() (QBackingStore::scroll).
    const std::vector<LayerMove>& moves() const { return moves_; }
    // What damage() keeps of each primitive of a frame for the next one.
    struct Footprint {
        std::uint64_t key;
        QRect area;
        std::uint64_t layer;  // the outermost scroll layer it lies in, or 0
    };
    // A scroll layer as a frame had it.
    struct LayerState {
        std::uint64_t id;
        Bounds bounds;
        Point offset;
        bool outermost;
    };
    // Paints the scene inside `region` (cleared first), device pixels at
    // the painter's device scale; ends the frame of the caches.
    void paint(const Scene& scene, QPainter& painter, const QRegion& region);

    std::size_t cached_shadows() const { return shadows_.size(); }
    std::size_t cached_paths() const { return paths_.size(); }
    std::size_t cached_quads() const { return quads_.size(); }
    // The bytes of the images kept, all caches together.
    std::size_t cached_bytes() const {
        return shadows_.bytes() + paths_.bytes() + masks_.bytes() + quads_.bytes() +
               texts_cache_.bytes();
    }
    const ImageCache& path_cache() const { return paths_; }
    const ImageCache& text_cache() const { return texts_cache_; }
    const PaintStats& stats() const { return stats_; }

private:
    friend class Replay;

    QtTextSystem* texts_;
    std::vector<Footprint> last_;
    std::vector<Footprint> previous_;
    std::vector<LayerState> layers_;
    std::vector<LayerState> previous_layers_;
    std::vector<LayerMove> moves_;
    // Kept between frames for their capacity.
    std::vector<Point> shifts_;
    std::vector<std::uint64_t> clip_keys_;
    std::vector<std::uint64_t> outer_;
    std::vector<std::uint32_t> match_;
    // Kept between frames for their capacity.
    std::vector<std::pair<std::uint64_t, std::uint32_t>> sorted_;
    std::vector<std::uint32_t> taken_;
    QSize last_size_;
    ImageCache shadows_{16u << 20};
    ImageCache paths_;
    // Large paths painted in the last frames but not kept: one seen again
    // is kept, so a path shown in one frame only is filled once.
    std::unordered_map<std::uint64_t, std::uint64_t> paths_seen_;
    ImageCache masks_{16u << 20};
    ImageCache quads_{32u << 20};
    // Text runs as images, kept from their second frame on, as paths are.
    ImageCache texts_cache_{32u << 20};
    std::unordered_map<std::uint64_t, std::uint64_t> texts_seen_;
    // Runs whose image could not be kept (glyphs over pixels that are not
    // opaque), not tried again until the next sweep.
    std::unordered_set<std::uint64_t> texts_refused_;
    PaintStats stats_;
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
