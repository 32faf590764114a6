#pragma once
// The live selection of a document, kept by the document and by both ends of
// every undo step: frames, channels and spectrum area of a single file, track
// and clips of a session.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace sound_app::editor {

// One corner of an area drawn in the spectrum display: a frame and a
// frequency in Hz.
struct RegionPoint {
    std::uint64_t frame = 0;
    float hz = 0.0f;
    friend bool operator==(const RegionPoint&, const RegionPoint&) = default;
};

// An area painted in the spectrum display, as the outline of its points.
struct PaintedRegion {
    std::vector<RegionPoint> outline{};
    friend bool operator==(const PaintedRegion&, const PaintedRegion&) = default;
};

struct Band {
    float low = 0.0f;
    float high = 0.0f;
    friend bool operator==(const Band&, const Band&) = default;
};

struct Selection {
    std::optional<std::uint64_t> track{};
    std::vector<std::uint64_t> clips{};
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    std::shared_ptr<const PaintedRegion> region{};
    std::optional<Band> band{};
    // One bit per channel of a single file; 0 means every channel.
    std::uint8_t channels = 0;

    bool is_empty_range() const { return start == end; }

    // Field by field; regions compare by their outlines.
    friend bool operator==(const Selection& a, const Selection& b);
};

}  // namespace sound_app::editor
