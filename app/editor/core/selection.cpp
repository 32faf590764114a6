#include "app/editor/core/selection.hpp"

namespace sound_app::editor {

namespace {

bool same_region(const std::shared_ptr<const PaintedRegion>& a,
                 const std::shared_ptr<const PaintedRegion>& b) {
    if (a == nullptr || b == nullptr) {
        return a == b;
    }
    return a == b || *a == *b;
}

}  // namespace

bool operator==(const Selection& a, const Selection& b) {
    return a.start == b.start && a.end == b.end && a.channels == b.channels && a.band == b.band &&
           same_region(a.region, b.region) && a.clips == b.clips && a.track == b.track;
}

}  // namespace sound_app::editor
