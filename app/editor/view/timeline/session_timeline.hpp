#pragma once
// The session timeline: a ruler with tick labels, marker flags and the
// playhead chip; one lane per track with its clips (body, waveform tiles,
// fades and their handles, selection outline, label), the region of a take
// being recorded with its live outline, the open automation strips; a drop
// zone below the lanes; and the track header column over the left edge.
// The geometry is computed while rendering into one drawing list that a
// canvas paints; clip tiles come from the editor views' tile cache.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "app/editor/core/editor.hpp"
#include "app/editor/view/canvas/canvas_colours.hpp"
#include "app/editor/view/canvas/canvas_items.hpp"
#include "app/editor/view/timeline/timeline_geometry.hpp"
#include "app/editor/view/waveform/sound_marks.hpp"
#include "app/editor/view/waveform/tile_cache.hpp"
#include "framework/view/elements.hpp"

namespace sound_app::editor::view::timeline {

// A take being recorded onto a track of the session.
struct LiveTake {
    std::uint64_t track_id = 0;
    std::uint64_t start = 0;
    std::span<const float> peaks;
};

// The decoded audio and the peak summary of one media entry, and its
// sample rate (0: the session's); the audio whose tiles were last drawn
// with its summary, which clips show while the summary is made.
struct MediaView {
    const audio::AudioBuffer* audio = nullptr;
    const peaks::Cache* summary = nullptr;
    std::uint32_t sample_rate = 0;
    std::optional<std::uint64_t> held_serial;
};

// Media views by media id, in id order: a frame looks one up per clip in
// view, and makes them anew each time.
class MediaViews {
public:
    using Entry = std::pair<std::uint64_t, MediaView>;
    // The view of `id`, made empty if there is none.
    MediaView& operator[](std::uint64_t id);
    const MediaView* find(std::uint64_t id) const;
    // Room for `count` views: a frame knows how many it makes.
    void reserve(std::size_t count) { entries_.reserve(count); }
    std::vector<Entry>::const_iterator begin() const { return entries_.begin(); }
    std::vector<Entry>::const_iterator end() const { return entries_.end(); }

private:
    std::vector<Entry> entries_;
};

// What one frame of the timeline shows.
struct TimelineInput {
    float width = session_view::UNMEASURED_WIDTH;
    float height = session_view::UNMEASURED_HEIGHT;
    const session::Session* session = nullptr;
    Selection selection;
    double scroll = 0;
    double zoom = 256;
    float lane_scroll = 0;
    const ExpandedLanes* lanes = nullptr;
    std::uint64_t playhead = 0;
    std::span<const std::uint64_t> missing_media;
    // The media of the clips in view (the others are not looked at).
    MediaViews media;
    std::optional<LiveTake> take;
    canvas::CanvasColours colours;
    // Device pixels per pixel: tiles are rasterised at the device's
    // resolution.
    float scale = 1;
    // The width of a 12 px text in the theme's style; with it, tick labels
    // that the playhead chip would cover are left out.
    std::function<float(std::string_view)> text_width;
    // The room the picture's items get at once, as many as the last one's:
    // a frame's thousand items are then not moved as their list grows.
    std::size_t items_expected = 0;
};

// A text laid over the canvas.
struct TimelineLabel {
    enum class Kind : std::uint8_t { Clip, MissingClip, Recording, Automation, Tick };
    Kind kind = Kind::Clip;
    float left = 0;
    float top = 0;
    float max_width = 0;
    std::string text;
};
struct SessionMarkerFlag {
    std::size_t index = 0;
    float left = 0;
    std::string name;
    // The widest the name may be: up to the next flag to the right, so that
    // markers close together cut their names rather than cover each other.
    float name_width = waveform::MARKER_NAME_WIDTH;
};

struct TimelinePicture {
    std::vector<canvas::CanvasItem> items;
    std::vector<TimelineLabel> labels;
    std::vector<SessionMarkerFlag> flags;
    std::optional<waveform::PlayheadChip> chip;
    // The drop zone's top, when there is room below the lanes.
    std::optional<float> drop_zone_top;
    bool any_clip = false;
    // The number of lanes drawn and of clip tiles drawn.
    std::size_t lanes_drawn = 0;
    std::size_t tiles_drawn = 0;
    // The items after the canvas's fill up to here, and the labels up to
    // here, belong to the lanes: they scroll with them.
    std::size_t lane_items_end = 0;
    std::size_t lane_labels_end = 0;
};

// The media of the clips that a frame of `input` shows, sorted, each once.
std::vector<std::uint64_t> media_in_view(const TimelineInput& input);
// The entries of the media `shown` (sorted ids, each once) in `media`, in
// its order; each id once.
std::vector<const session::MediaRef*> entries_of(
    const std::vector<session::Shared<session::MediaRef>>& media,
    const std::vector<std::uint64_t>& shown);
// The height of the lanes of all tracks.
float lanes_height(const session::Session& session, const ExpandedLanes& lanes);
// The vertical scroll held so that the last lane and the extra room can
// come up to the ruler, no further.
float held_lane_scroll(float scroll, float lanes, float height);
// The zoom of the first showing: the content and a twentieth, at least ten
// seconds, in 96 % of the lane width.
double first_fit_zoom(std::uint64_t content_end, std::uint32_t rate, float lane_width);
// The playhead chip's text: m:ss.t, or h:mm:ss.t from an hour on.
std::string playhead_text(std::uint64_t frame, std::uint32_t rate);
// Drops the lanes whose track or target no longer exists.
void prune_lanes(ExpandedLanes& lanes, const session::Session& session);

TimelinePicture timeline_picture(const TimelineInput& input, waveform::TileCache& cache);

// The view's element for the editor's active session (a plain empty
// element otherwise); fits a new session once measured.
fw::AnyElement session_timeline(const fw::Entity<Editor>& editor, fw::Window& window, fw::App& app);

// The track header column over the timeline's left edge.
struct HeaderInput {
    const session::Session* session = nullptr;
    std::optional<std::uint64_t> selected_track;
    ExpandedLanes lanes;
    const std::map<std::uint64_t, float>* levels = nullptr;
    float lane_scroll = 0;
    float height = 0;
    bool advanced = false;
};
fw::AnyElement track_headers(const HeaderInput& input, const fw::WeakEntity<Editor>& editor,
                             fw::Window& window, fw::App& app);
// The level meter's filled share for a linear peak.
float meter_fraction(float level);

}  // namespace sound_app::editor::view::timeline
