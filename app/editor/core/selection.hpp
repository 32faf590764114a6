#pragma once
// The live selection of a document, kept by the document and by both ends of
// every undo step: frames, channels and spectrum area of a single file, track
// and clips of a session.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace sound_app::editor {

// The spectrum display's frequency axis: logarithmic, the Nyquist frequency
// at height 0 (the top) and the floor, min(Nyquist / 4, 40 Hz), at height 1
// (the bottom). Band drags, drawn areas and the spectral fix all convert
// through it, so a drawn shape covers the frequencies that were under the
// pointer.
class SpectrumAxis {
public:
    explicit SpectrumAxis(std::uint32_t sample_rate);

    // The frequency at `height`, held to the axis (0..1); not a number stays
    // not a number.
    double frequency_at(double height) const;
    // The height of `hz` (taken as at least 1 Hz), not held: below the floor
    // it is above 1.
    double height_of(double hz) const;

private:
    double log_nyquist_ = 0.0;
    double log_span_ = 0.0;
};

// One point of an area drawn in the spectrum: a frame and a height on the
// spectrum's axis (0 top .. 1 bottom).
struct RegionPoint {
    std::uint64_t frame = 0;
    float height = 0.0f;
    friend bool operator==(const RegionPoint&, const RegionPoint&) = default;
};

// The brush of a painted stroke: how far it reaches on each side of its
// centre line, in frames and as a fraction of the spectrum's height.
struct StrokeMargins {
    double frames = 0.0;
    float height = 0.0f;
    friend bool operator==(const StrokeMargins&, const StrokeMargins&) = default;
};

// An area drawn in the spectrum: the corners of a closed outline, or the
// centre line of a stroke painted with a brush.
struct PointList {
    static constexpr std::size_t MAX_POINTS = 5000;

    std::vector<RegionPoint> points{};
    // Present for a stroke; an outline has none.
    std::optional<StrokeMargins> stroke{};

    // Appends a point unless the list already holds MAX_POINTS.
    void push_capped(std::uint64_t frame, float height);
    // The stroke's margins made usable (a margin that is negative or not
    // finite counts 0); zero for an outline.
    StrokeMargins margins() const;

    friend bool operator==(const PointList&, const PointList&) = default;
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
    std::shared_ptr<const PointList> region{};
    std::optional<Band> band{};
    // One bit per channel of a single file; 0 means every channel.
    std::uint8_t channels = 0;

    bool is_empty_range() const { return start == end; }

    // Sets the frames and the band to the bounds of the drawn region (a
    // stroke's margins included) on the axis of `sample_rate`; heights that
    // are not a number are skipped. Without a region, or with no points,
    // nothing changes; without a usable height the band stays as it was.
    void fit_to_region(std::uint32_t sample_rate);

    // Field by field; regions compare by their contents.
    friend bool operator==(const Selection& a, const Selection& b);
};

}  // namespace sound_app::editor
