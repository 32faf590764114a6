/*
 * Draws a session's tracks as a timeline and keeps up the view state that the drawing depends on.
 * On a render, session_timeline lets keep_view_state settle zoom, scroll and open lanes,
 * picture_of gathers the media of the clips in view, timeline_picture turns them into plain items
 * and labels, and the element functions wrap those with their handlers. The picture records where
 * its lane part ends, because the lanes scroll in layers of their own while the ruler stays put.
 * Waveform tiles and fades are kept in a cache across renders, so a key has to name whatever
 * shapes its image.
 */
#include "app/editor/view/timeline/session_timeline.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "app/editor/core/cache_jobs.hpp"
#include "app/editor/core/open_document.hpp"
#include "app/editor/view/peaks/tile_image.hpp"
#include "app/editor/view/ruler/ruler.hpp"
#include "app/editor/view/timeline/automation_targets.hpp"
#include "app/editor/view/timeline/timeline_pointer.hpp"
#include "app/editor/view/waveform/waveform_pointer.hpp"
#include "app/editor/view/waveform/waveform_view.hpp"
#include "app/preferences/persisted.hpp"
#include "app/ui/components/elements/focus.hpp"
#include "app/ui/components/palette/appearance.hpp"
#include "app/ui/components/palette/palette.hpp"
#include "framework/view/window_frame.hpp"

namespace sound_app::editor::view::timeline {

namespace {

using namespace session_view;

// Bounds the ruler's loop, however many steps the visible width would hold.
constexpr std::size_t MOST_TICKS = 400;
// A clip this narrow or narrower on screen gets no fade handles.
constexpr float HANDLE_MIN_WIDTH = 30;
constexpr float HANDLE_SIZE = 8;
// Without a fade, half a handle lies past its clip's edge.
constexpr float HANDLE_REACH = HANDLE_SIZE / 2;
// The label prints one decimal, so a smaller gain would read as 0.0 dB.
constexpr float GAIN_SHOWN_DB = 0.05f;
// Tiles of clips are keyed apart from the documents' own.
constexpr std::uint64_t MEDIA_OWNER = std::uint64_t{1} << 63;
constexpr std::uint64_t FADE_OWNER = std::uint64_t{1} << 62;
// The body runs from y + 8 to y + 92 and its top bar ends at y + 11, which leaves 81 pixels for
// the fade.
constexpr float FADE_HEIGHT = 81;

// A clip whose end would pass the largest 64-bit value ends there, rather than wrapping round to a
// frame before its start. The test subtracts because the sum itself could overflow.
std::uint64_t saturating_end(const session::Clip& clip) {
    return clip.length > std::numeric_limits<std::uint64_t>::max() - clip.start
               ? std::numeric_limits<std::uint64_t>::max()
               : clip.start + clip.length;
}

struct Frames {
    double scroll;
    double zoom;
    // Maps a session frame to an x on the canvas. The subtraction is done in double, since a float
    // holds whole numbers exactly only up to 2^24, under six minutes at 48000 Hz. With scroll
    // 48000 and zoom 480, frame 96000 lies 100 pixels past the headers.
    float x(double frame) const {
        return static_cast<float>((frame - scroll) / zoom + HEADER_WIDTH);
    }
};

std::uint32_t device(float pixels, float scale) {
    // The cast drops the fraction. Negative lengths become 0 first, because converting a negative
    // float to an unsigned integer is undefined.
    return static_cast<std::uint32_t>(std::max(pixels * scale, 0.0f));
}

// The triangle of a fade `length` device pixels long over `columns` ×
// `rows`, its right angle at the left edge (a fade-in) or the right edge,
// its edge pixels covered by their share.
fw::Image fade_image(std::uint32_t columns, std::uint32_t rows, float length, bool fade_in,
                     fw::Hsla colour) {
    const fw::Rgba rgba = colour.to_rgba();
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(columns) * rows * 4);
    for (std::uint32_t r = 0; r < rows; ++r) {
        // The shaded run shrinks evenly from row to row, measured at the row's middle. For a
        // length of 10 over 4 rows the first row reaches 10 * (1 - 0.5 / 4) = 8.75: eight full
        // pixels and a ninth covered by 0.75.
        const float reach =
            length * (1 - (static_cast<float>(r) + 0.5f) / static_cast<float>(rows));
        for (std::uint32_t c = 0; c < columns; ++c) {
            const std::uint32_t from_edge = fade_in ? c : columns - 1 - c;
            const float cover = std::clamp(reach - static_cast<float>(from_edge), 0.0f, 1.0f);
            const float a = rgba.a * cover;
            std::uint8_t* pixel = &bytes[(static_cast<std::size_t>(r) * columns + c) * 4];
            // The premultiplied format takes blue first and wants each colour already multiplied
            // by its alpha, hence `a` in all three products.
            pixel[0] =
                static_cast<std::uint8_t>(std::lround(std::clamp(rgba.b, 0.0f, 1.0f) * a * 255));
            pixel[1] =
                static_cast<std::uint8_t>(std::lround(std::clamp(rgba.g, 0.0f, 1.0f) * a * 255));
            pixel[2] =
                static_cast<std::uint8_t>(std::lround(std::clamp(rgba.r, 0.0f, 1.0f) * a * 255));
            pixel[3] = static_cast<std::uint8_t>(std::lround(a * 255));
        }
    }
    return fw::Image::from_pixels(columns, rows, fw::PixelFormat::Bgra8Premultiplied,
                                  std::move(bytes));
}

// An opaque colour with `top` laid over it, as the pixels show the two: a
// clip's body and tiles made opaque this way are copied, not blended.
fw::Hsla laid_over(fw::Hsla top, fw::Hsla under) {
    const fw::Rgba t = top.to_rgba();
    const fw::Rgba u = under.to_rgba();
    // Takes the top's share of each channel and fills the rest from `under`. The alpha of `under`
    // is not looked at and the result is made opaque, so `under` has to be opaque itself;
    // timeline_picture sets a lane's ground only in that case.
    const auto mix = [&](float a, float b) { return a * t.a + b * (1 - t.a); };
    return fw::Hsla::from_rgba({mix(t.r, u.r), mix(t.g, u.g), mix(t.b, u.b), 1});
}

// The device pixel columns a clip's body paints, its shaded edges too: two
// clips that share none look the same in either order.
struct Span {
    float first;
    float end;
    static Span of(float left, float right, float scale) {
        // Rounding outwards counts partly covered columns: 10.3 to 20.2 at scale 2 gives 20 to 41.
        // The end is exclusive, so a clip whose first column is 41 does not meet this one.
        return {std::floor(left * scale), std::ceil(right * scale)};
    }
    bool meets(const Span& other) const { return first < other.end && other.first < end; }
};

// Moves a coordinate to the nearest whole device pixel: at scale 2, 10.3 becomes 10.5.
float on_device_grid(float x, float scale) {
    return std::round(x * scale) / scale;
}

// What a lane's clips paint in its colour, worked out once per lane: the
// conversions to RGB, made per clip, added up over a frame's hundreds.
struct ClipColours {
    fw::Hsla line;
    std::uint32_t line_packed;
    // The body of a clip alone in its columns (over the lane's ground, when
    // that is opaque) and of one over another; their tiles' ground, packed
    // (none when the body shows through).
    fw::Hsla body_alone;
    std::uint32_t ground_alone;
    fw::Hsla body_over;
    std::uint32_t ground_over;

    static ClipColours of(fw::Hsla line, const std::optional<fw::Hsla>& lane_ground) {
        // Without a lane ground both bodies stay translucent and both packed grounds come out as
        // 0.
        const fw::Hsla over = line.opacity(0.18f);
        const fw::Hsla alone = lane_ground ? laid_over(over, *lane_ground) : over;
        return {line, waveform::packed(line), alone, ground_of(alone), over, ground_of(over)};
    }
    static std::uint32_t ground_of(fw::Hsla body) {
        return body.a >= 1 ? waveform::packed(body) : 0;
    }
};

// Collects the picture of one frame. It holds references to the input, the cache and the picture,
// so it must not outlive the call that made them. lane_ground and lane_clips belong to the lane
// being drawn and are reset before each one, while known_fades carries over from lane to lane.
struct Painter {
    const TimelineInput& in;
    waveform::TileCache& cache;
    TimelinePicture& picture;
    Frames at;
    float lane_width;
    // The lane's opaque colour under its clips (none when the canvas is not
    // opaque), and what the clips drawn in it so far painted: a clip over
    // another shows it through, so only a clip alone is made opaque.
    std::optional<fw::Hsla> lane_ground;
    std::vector<Span> lane_clips;
    // The fades' shade, one colour for the whole picture.
    fw::Hsla fade_shade;
    std::uint32_t fade_shade_packed;
    // The last fade in and out: a picture's clips mostly fade alike, and
    // one lookup a frame keeps their image in the cache.
    struct KnownFade {
        waveform::TileKey key;
        fw::Image image;
    };
    // Index 0 holds the last fade-in, index 1 the last fade-out.
    std::array<std::optional<KnownFade>, 2> known_fades;

    // A fade's shade: the triangle from the clip's top bar down to its
    // bottom at the clip's edge, rasterised once for its length and kept in
    // the tile cache, so that a scroll copies it instead of filling a path.
    void fade(float edge, float length, float y, bool fade_in, float clip_left, float clip_right) {
        const std::uint32_t columns =
            std::max<std::uint32_t>(static_cast<std::uint32_t>(std::ceil(length * in.scale)), 1);
        const std::uint32_t rows = std::max<std::uint32_t>(device(FADE_HEIGHT, in.scale), 1);
        // The exact length is in the key beside the column count: at scale 1, lengths of 10.2 and
        // 10.7 both take 11 columns but slope differently. `generation` tells a fade-in from a
        // fade-out, whose triangles are mirrored.
        const waveform::TileKey key{.owner = FADE_OWNER,
                                    .audio_serial = 0,
                                    .generation = fade_in ? 0u : 1u,
                                    .channel = 0,
                                    .tile = columns,
                                    .zoom = length,
                                    .height = rows,
                                    .colour = fade_shade_packed,
                                    .gain = 1.0f};
        std::optional<KnownFade>& known = known_fades[fade_in ? 0 : 1];
        if (!known || known->key != key) {
            std::optional<fw::Image> image = cache.find(key);
            if (!image) {
                image = fade_image(columns, rows, length * in.scale, fade_in, fade_shade);
                (void)cache.insert(key, *image);
            }
            known = KnownFade{key, *std::move(image)};
        }
        const fw::Image& image = known->image;
        // The width comes from the whole columns and not from `length`, so that one image pixel
        // falls on one device pixel. A fade-out is placed backwards from the clip's right edge.
        const float width = static_cast<float>(columns) / in.scale;
        const float left =
            fade_in ? on_device_grid(edge, in.scale) : on_device_grid(edge, in.scale) - width;
        const float top = on_device_grid(y + 11, in.scale);
        // The second rectangle cuts the image to the visible part of the clip, as a long fade can
        // reach under the headers or past the right side.
        picture.items.emplace_back(canvas::ImageItem{
            image,
            {{left, top}, {width, static_cast<float>(rows) / in.scale}},
            {{clip_left, top}, {std::max(clip_right - clip_left, 0.0f), FADE_HEIGHT}}});
    }

    void quad(float x, float y, float w, float h, fw::Hsla colour, float radius = 0) {
        picture.items.emplace_back(canvas::QuadItem{{{x, y}, {w, h}}, colour, radius});
    }

    // Draws a clip's waveform as a row of tiles counted from the clip's start, so that tile k
    // shows the same audio wherever the clip is moved. A tile comes from the cache, is rasterised
    // now, or is left out while the media's summary is missing.
    void tiles(const session::Clip& clip, float xs, float xe, float y, std::uint32_t packed_colour,
               const MediaView& media, std::uint32_t ground) {
        const double r =
            media.sample_rate == 0
                ? 1.0
                : static_cast<double>(media.sample_rate) /
                      static_cast<double>(std::max<std::uint32_t>(in.session->sample_rate, 1));
        // Media frames per pixel: the session's frames per pixel, scaled by the two sample rates
        // and divided by the stretch. Media at 44100 in a 48000 session, stretched by 2 at zoom
        // 512, gives 0.91875 / 2 * 512 = 235.2. The lower limit keeps a stretch of 0 from dividing
        // by zero.
        const double q = r / std::max(clip.stretch, 0.01) * in.zoom;
        const double sp = static_cast<double>(clip.start) / in.zoom;
        const double ep = static_cast<double>(saturating_end(clip)) / in.zoom;
        const double vp = in.scroll / in.zoom;
        // Restricts the work to tiles that touch the visible lane: a clip starting 2.5 tiles left
        // of the view begins at tile 2. Both bounds are kept from going negative before the cast
        // to an unsigned number.
        const auto k0 = static_cast<std::uint64_t>(
            std::max(std::floor((std::max(vp, sp) - sp) / TILE_WIDTH), 0.0));
        const double k_end = std::ceil((std::min(vp + lane_width, ep) - sp) / TILE_WIDTH);
        const std::uint64_t k1 = k_end > 0 ? static_cast<std::uint64_t>(k_end) : 0;
        // At -144 dB and below the clip counts as silent; otherwise -6 dB, for example, gives a
        // factor of about 0.5.
        const float gain = clip.gain_db <= -144 ? 0.0f : std::pow(10.0f, clip.gain_db / 20);
        const std::uint32_t columns = std::max<std::uint32_t>(device(TILE_WIDTH, in.scale), 1);
        const std::uint32_t rows = std::max<std::uint32_t>(device(TILE_HEIGHT, in.scale), 2);
        // Media frames per device column. Dividing by the whole column count makes the tile span q
        // * TILE_WIDTH frames even where that count was cut down to an integer.
        const double per_column = q * TILE_WIDTH / columns;
        const float clip_left = std::max(xs, HEADER_WIDTH);
        const float clip_right = std::min(xe, in.width);
        if (clip_right <= clip_left) {
            return;
        }
        for (std::uint64_t k = k0; k < k1; ++k) {
            // Whatever changes the pixels has to be in this key, or an outdated tile would be
            // shown. Stretch, sample rates and zoom enter through per_column, the clip's offset
            // into its media through `generation`, and changed audio through its serial.
            const waveform::TileKey key{.owner = MEDIA_OWNER | clip.media,
                                        .audio_serial = media.audio->serial(),
                                        .generation = clip.offset,
                                        .channel = 0,
                                        .tile = k,
                                        .zoom = per_column,
                                        .height = rows,
                                        .colour = packed_colour,
                                        .gain = gain,
                                        .ground = ground};
            std::optional<fw::Image> image = cache.find(key);
            if (!image && q >= 256 && media.summary == nullptr) {
                // Long columns wait for the summary rather than scanning
                // samples on this thread; meanwhile the clip keeps the
                // image it had, if the cache still holds it.
                if (media.held_serial) {
                    waveform::TileKey held = key;
                    held.audio_serial = *media.held_serial;
                    // An image found under the held serial is drawn but not stored under the new
                    // key, so the new audio's tile is still made once its summary arrives.
                    image = cache.find(held);
                }
                // With nothing held either, the tile is left out and the clip's plain body shows
                // in its place.
                if (!image) {
                    continue;
                }
            }
            if (!image) {
                // Tile k begins k * TILE_WIDTH pixels into the clip, at q media frames each,
                // counted from where the clip starts in its media.
                const double start =
                    static_cast<double>(k) * TILE_WIDTH * q + static_cast<double>(clip.offset);
                // Below 256 media frames a pixel the samples themselves are read, even when a
                // summary exists.
                const auto found = peaks::columns(*media.audio, q >= 256 ? media.summary : nullptr,
                                                  0, start, per_column, columns);
                image = peaks::tile_image(found, rows, packed_colour, 0, gain, ground);
                (void)cache.insert(key, *image);
            }
            // On whole device pixels, so that the painter copies the tile
            // rather than resampling it.
            const float x = on_device_grid(xs + static_cast<float>(k) * TILE_WIDTH, in.scale);
            picture.items.emplace_back(canvas::ImageItem{
                *image,
                {{x, on_device_grid(y + 26, in.scale)}, {TILE_WIDTH, TILE_HEIGHT}},
                {{clip_left, y + 26}, {clip_right - clip_left, TILE_HEIGHT}}});
            ++picture.tiles_drawn;
        }
    }

    // Adds a clip's items from back to front: body and top bar, waveform tiles, fades, handles,
    // then the selection outline. A clip wholly outside the visible width returns early and leaves
    // no span in lane_clips either, as it paints nothing.
    void clip(const session::Clip& clip, float y, const ClipColours& track_colours) {
        const float xs = at.x(static_cast<double>(clip.start));
        const float xe = at.x(static_cast<double>(saturating_end(clip)));
        if (xe < HEADER_WIDTH || xs > in.width) {
            return;
        }
        const float w = std::max(xe - xs, 0.0f);
        const bool missing =
            std::ranges::find(in.missing_media, clip.media) != in.missing_media.end();
        const ClipColours colours =
            missing ? ClipColours::of(in.colours.muted_text, lane_ground) : track_colours;
        const fw::Hsla c = colours.line;
        const Span span = Span::of(xs, xe, in.scale);
        // This test has to come before the clip's own span is added, or the clip would meet
        // itself. The span added is wider by half a handle on each side, because handles paint
        // there too. Only clips drawn earlier count: the later one stays translucent and shows
        // them through.
        const bool alone =
            std::ranges::none_of(lane_clips, [&](const Span& s) { return s.meets(span); });
        lane_clips.push_back(Span::of(xs - HANDLE_REACH, xe + HANDLE_REACH, in.scale));
        const fw::Hsla body = alone ? colours.body_alone : colours.body_over;
        quad(xs, y + 8, w, 84, body, 8);
        quad(xs, y + 8, w, 3, c);
        if (const MediaView* media = in.media.find(clip.media);
            !missing && media != nullptr && media->audio != nullptr) {
            // Tiles lie inside the body: over an opaque one, they are opaque
            // too. Their square ends fill the body's shaded edge column and
            // the last four rows of its rounded lower corners, by under a
            // pixel.
            tiles(clip, xs, xe, y, colours.line_packed, *media,
                  alone ? colours.ground_alone : colours.ground_over);
        }
        // Fade lengths are in session frames: 24000 frames at zoom 480 make 50 pixels. A fade of
        // one pixel or less is not drawn.
        const auto fi = static_cast<float>(static_cast<double>(clip.fade_in.length) / in.zoom);
        const auto fo = static_cast<float>(static_cast<double>(clip.fade_out.length) / in.zoom);
        const float visible_left = std::max(xs, HEADER_WIDTH);
        const float visible_right = std::min(xe, in.width);
        if (fi > 1) {
            fade(xs, fi, y, true, visible_left, visible_right);
        }
        if (fo > 1) {
            fade(xe, fo, y, false, visible_left, visible_right);
        }
        if (xe - xs > HANDLE_MIN_WIDTH) {
            // Each handle is centred on the inner end of its fade, so with no fade it sits on the
            // clip's edge.
            quad(xs + fi - HANDLE_REACH, y + 10, HANDLE_SIZE, HANDLE_SIZE, c, 2);
            quad(xe - fo - HANDLE_REACH, y + 10, HANDLE_SIZE, HANDLE_SIZE, c, 2);
        }
        if (std::ranges::find(in.selection.clips, clip.id) != in.selection.clips.end()) {
            picture.items.emplace_back(canvas::OutlineItem{
                {{xs - 1, y + 7}, {std::max(w + 2, 0.0f), 86}}, in.colours.selection, 8});
        }
        // The label stops at the headers' edge when its clip starts further left, so the name
        // stays readable while part of the clip is in view. Its width leaves 8 pixels free on
        // either side.
        const float left = std::max(xs, HEADER_WIDTH);
        std::string text = clip.name;
        if (missing) {
            text += " (" + std::string(TimelineTexts::current().file_missing) + ")";
        } else if (std::abs(clip.gain_db) > GAIN_SHOWN_DB) {
            char gain[32];
            std::snprintf(gain, sizeof gain, "  %.1f dB", static_cast<double>(clip.gain_db));
            text += gain;
        }
        picture.labels.push_back(
            {missing ? TimelineLabel::Kind::MissingClip : TimelineLabel::Kind::Clip, left + 8,
             y + 12, std::max(xe - left - 16, 0.0f), std::move(text)});
    }

    // Draws the recording from its start to the playhead; in.take has to be set. A playhead before
    // the start gives an empty span, which would still be painted two pixels wide.
    void take(float y) {
        const LiveTake& live = *in.take;
        const std::uint64_t s0 = live.start;
        const std::uint64_t e0 = std::max(s0, in.playhead);
        const float xs = at.x(static_cast<double>(s0));
        const float xe = at.x(static_cast<double>(e0));
        if (!(xe > HEADER_WIDTH && xs < in.width)) {
            return;
        }
        const fw::Hsla red = in.colours.recording;
        quad(xs, y + 8, std::max(xe - xs, 2.0f), 84, red.opacity(0.18f), 8);
        quad(xs, y + 8, std::max(xe - xs, 2.0f), 3, red);
        const std::size_t n = live.peaks.size();
        if (n > 0 && xs < xe) {
            const auto span = static_cast<std::size_t>(std::floor(xe - xs));
            // At most one point a pixel and no more points than there are peaks, but at least one,
            // so that the divisions by m below hold.
            const std::size_t m = span == 0 ? 1 : std::min(span, n);
            const float cw = (xe - xs) / static_cast<float>(m);
            std::vector<float> half(m);
            for (std::size_t i = 0; i < m; ++i) {
                // Splits n peaks into m runs without gaps: ten peaks over four points give peaks 0
                // to 1, 2 to 4, 5 to 6 and 7 to 9.
                const std::size_t from = n * i / m;
                const std::size_t to = std::min(std::max(n * (i + 1) / m, from + 1), n);
                float v = 0;
                bool any = false;
                for (std::size_t j = from; j < to; ++j) {
                    // Entries that are not a number are skipped, and `any` tells a run that held
                    // no usable peak from one whose peak is 0.
                    if (!std::isnan(live.peaks[j])) {
                        v = any ? std::max(v, live.peaks[j]) : live.peaks[j];
                        any = true;
                    }
                }
                // The height follows decibels from -60 to 0 over 31 pixels: a peak of 0.1 is -20
                // dB and gives 40 / 60 * 31, about 20.7. Silence and runs without a peak get 0.62,
                // the same minimum of 2 percent of 31, and so avoid the logarithm of zero.
                half[i] =
                    !any || v <= 0
                        ? 0.62f
                        : std::max(std::clamp((20 * std::log10(v) + 60) / 60, 0.0f, 1.0f), 0.02f) *
                              31;
            }
            const float centre = y + 57;
            // The outline runs right along the upper edge, through the tip at xe, and back along
            // the lower edge, which makes 2 * m + 1 points.
            std::vector<fw::Point> points;
            points.reserve(2 * m + 1);
            for (std::size_t i = 0; i < m; ++i) {
                points.push_back({xs + static_cast<float>(i) * cw, centre - half[i]});
            }
            points.push_back({xe, centre});
            for (std::size_t i = m; i-- > 0;) {
                points.push_back({xs + static_cast<float>(i) * cw, centre + half[i]});
            }
            picture.items.emplace_back(canvas::PolygonItem{std::move(points), red});
        }
        picture.labels.push_back({TimelineLabel::Kind::Recording, std::max(xs, HEADER_WIDTH) + 8,
                                  y + 12, 0, std::string(TimelineTexts::current().recording)});
    }

    // Draws the open automation strip under a track's lane. Without automation points it shows a
    // flat line at the value the control is set to now, or at 0 when the target's insert or
    // parameter cannot be found.
    void strip(const session::Track& track, const session::automation::Target& target, float y,
               fw::Hsla colour) {
        const float ys = y + LANE_HEIGHT;
        quad(HEADER_WIDTH, ys, lane_width, STRIP_HEIGHT, in.colours.lane_inset);
        const session::automation::ValueRange range =
            session::automation::value_range(track.inserts, target);
        float fallback = 0;
        switch (target.kind) {
            case session::automation::TargetKind::Volume:
                fallback = track.strip.volume_db;
                break;
            case session::automation::TargetKind::Pan:
                fallback = track.strip.pan;
                break;
            case session::automation::TargetKind::EffectParameter:
                if (const auto index = session::automation::find_insert(track.inserts, target)) {
                    fallback = static_cast<float>(
                        track.inserts[*index].effect.param(target.parameter).value_or(0));
                }
                break;
        }
        const auto y_of = [&](float v) {
            // The maximum lies at the top: in a range of 0 to 100, a value of 25 has a share of
            // 0.25 and sits three quarters of the way down. The tiny lower limit avoids dividing
            // by zero when the range is empty.
            const float share = std::clamp(
                (v - range.min) / std::max(range.max - range.min, 0.000001f), 0.0f, 1.0f);
            return ys + AUTOMATION_GAP + (1 - share) * AUTOMATION_SPAN;
        };
        const session::Automation* lane = session::automation::lane(track, target);
        std::vector<fw::Point> line;
        if (lane != nullptr && !lane->points.empty()) {
            // The first point's value is held back to the headers' edge and the last point's value
            // on to the right side.
            line.push_back({HEADER_WIDTH, y_of(lane->points.front().value)});
            for (const session::AutoPoint& point : lane->points) {
                line.push_back({at.x(static_cast<double>(point.at)), y_of(point.value)});
            }
            line.push_back({in.width, y_of(lane->points.back().value)});
        } else {
            line = {{HEADER_WIDTH, y_of(fallback)}, {in.width, y_of(fallback)}};
        }
        picture.items.emplace_back(canvas::StrokeItem{line, colour, 2});
        if (lane != nullptr) {
            for (const session::AutoPoint& point : lane->points) {
                quad(at.x(static_cast<double>(point.at)) - 4, y_of(point.value) - 4, 8, 8, colour,
                     4);
            }
        }
        picture.labels.push_back({TimelineLabel::Kind::Automation, 240, ys + 4, 0,
                                  automation_targets::parameter_label(track.inserts, target)});
    }

    // A tick label beside the playhead chip is hidden under it otherwise.
    bool clear_of_chip(float left, std::string_view text) const {
        // Without a chip, or without a way to measure text, each label counts as clear.
        if (!picture.chip || !in.text_width) {
            return true;
        }
        // The chip is taken with 4 pixels of padding on both sides, and a label keeps 4 more away.
        // A chip at 300 whose text is 40 wide covers 296 to 344, so a label has to start at 348 or
        // later, or end by 292.
        const float chip_left = picture.chip->left - 4;
        const float chip_right = picture.chip->left + 4 + in.text_width(picture.chip->text);
        return left >= chip_right + 4 || left + in.text_width(text) <= chip_left - 4;
    }

    void ruler() {
        const canvas::CanvasColours& c = in.colours;
        quad(0, 0, in.width, RULER_HEIGHT, c.bar);
        quad(0, 43, in.width, 1, c.border);
        const std::uint32_t rate = std::max<std::uint32_t>(in.session->sample_rate, 1);
        // The step between ticks in seconds, chosen from how many pixels a second takes at this
        // zoom.
        const double g = ruler::pick_step(ruler::pixels_per_second(rate, in.zoom));
        const double r = rate;
        // Ticks are numbered from time 0 and their times multiplied out, so rounding does not add
        // up and a tick keeps its time as the view scrolls. At 48000 Hz with a step of 0.5, a
        // scroll of 120000 starts at tick 5, which is 2.5 seconds.
        const auto j0 = static_cast<std::uint64_t>(std::max(std::floor(in.scroll / r / g), 0.0));
        const double last = std::ceil((lane_width * in.zoom + in.scroll) / r / g);
        const std::uint64_t j1 =
            std::min(last < 0 ? 0 : static_cast<std::uint64_t>(last), j0 + MOST_TICKS);
        for (std::uint64_t j = j0; j <= j1; ++j) {
            const double t = static_cast<double>(j) * g;
            const float x = at.x(t * r);
            if (x >= HEADER_WIDTH - 60 && x < in.width) {
                quad(x, 36, 1, 8, c.strong_border);
                std::string text = ruler::tick_label(t, g);
                // A tick just left of the headers' edge still gets its line but no label.
                if (x >= HEADER_WIDTH && clear_of_chip(x + 4, text)) {
                    picture.labels.push_back(
                        {TimelineLabel::Kind::Tick, x + 4, 24, 0, std::move(text)});
                }
            }
        }
    }
};

}  // namespace

// Keeps the entries sorted by id, which the binary search in find depends on. An id already
// present gives back its entry instead of a second one.
MediaView& MediaViews::operator[](std::uint64_t id) {
    // The media come in id order, mostly: then each goes at the end.
    if (entries_.empty() || entries_.back().first < id) {
        return entries_.emplace_back(id, MediaView{}).second;
    }
    const auto at = std::ranges::lower_bound(entries_, id, {}, &Entry::first);
    if (at != entries_.end() && at->first == id) {
        return at->second;
    }
    return entries_.insert(at, {id, MediaView{}})->second;
}

// Returns null for media that was not gathered; Painter::clip then draws the clip without a
// waveform.
const MediaView* MediaViews::find(std::uint64_t id) const {
    const auto at = std::ranges::lower_bound(entries_, id, {}, &Entry::first);
    return at != entries_.end() && at->first == id ? &at->second : nullptr;
}

// Lanes and clips are tested just as timeline_picture and Painter::clip test them; a narrower test
// here would leave a visible clip without its waveform. The result is sorted and without repeats,
// as entries_of needs it.
std::vector<std::uint64_t> media_in_view(const TimelineInput& in) {
    static const ExpandedLanes NONE;
    const ExpandedLanes& lanes = in.lanes != nullptr ? *in.lanes : NONE;
    const Frames at{in.scroll, in.zoom};
    std::vector<std::uint64_t> media;
    float y = RULER_HEIGHT - in.lane_scroll;
    for (const auto& track : *in.session->tracks) {
        const float top = y;
        y += lane_height(*track, lanes);
        if (!(y >= RULER_HEIGHT && top <= in.height)) {
            continue;
        }
        for (const auto& clip : *track->clips) {
            const float xs = at.x(static_cast<double>(clip->start));
            const float xe = at.x(static_cast<double>(saturating_end(*clip)));
            if (xe >= HEADER_WIDTH && xs <= in.width) {
                media.push_back(clip->media);
            }
        }
    }
    std::ranges::sort(media);
    media.erase(std::ranges::unique(media).begin(), media.end());
    return media;
}

float lanes_height(const session::Session& session, const ExpandedLanes& lanes) {
    float total = 0;
    for (const auto& track : *session.tracks) {
        total += lane_height(*track, lanes);
    }
    return total;
}

// Limits the scroll to the height of the lanes plus EXTRA_SCROLL, less what the view shows under
// the ruler. Lanes of 1000 with 400 pixels to show them can scroll by 600 plus the extra; when
// everything fits, the result is 0.
float held_lane_scroll(float scroll, float lanes, float height) {
    return std::max(
        0.0f, std::min(scroll, std::max(lanes + EXTRA_SCROLL - (height - RULER_HEIGHT), 0.0f)));
}

// Frames per pixel that put the content and a twentieth more into 96 percent of the lane, with at
// least ten seconds shown. Content of 4800000 frames at 48000 Hz in 1000 pixels gives 5040000 /
// 960 = 5250; an empty session gives 480000 / 960 = 500.
double first_fit_zoom(std::uint64_t content_end, std::uint32_t rate, float lane_width) {
    const double c = std::max(static_cast<double>(content_end + content_end / 20),
                              10.0 * static_cast<double>(rate));
    return std::max(std::max(c, 1.0) / (0.96 * static_cast<double>(lane_width)), CLOSEST_ZOOM);
}

// Works in tenths of a second, cut off and not rounded. Frame 3000000 at 48000 Hz is 625 tenths
// and reads 1:02.5. From 36000 tenths on the hour is added: 36615 reads 1:01:01.5.
std::string playhead_text(std::uint64_t frame, std::uint32_t rate) {
    const std::uint64_t d = frame * 10 / std::max<std::uint32_t>(rate, 1);
    char text[48];
    if (d < 36000) {
        std::snprintf(
            text, sizeof text, "%llu:%02llu.%llu", static_cast<unsigned long long>(d / 600),
            static_cast<unsigned long long>(d / 10 % 60), static_cast<unsigned long long>(d % 10));
    } else {
        std::snprintf(text, sizeof text, "%llu:%02llu:%02llu.%llu",
                      static_cast<unsigned long long>(d / 36000),
                      static_cast<unsigned long long>(d / 600 % 60),
                      static_cast<unsigned long long>(d / 10 % 60),
                      static_cast<unsigned long long>(d % 10));
    }
    return text;
}

// Closes lanes whose track is gone or whose target is no longer offered. The whole target is
// compared, so removing an insert also closes a lane whose occurrence no longer exists.
void prune_lanes(ExpandedLanes& lanes, const session::Session& session) {
    std::erase_if(lanes, [&](const auto& entry) {
        const auto index = session::find_track(session.tracks, entry.first);
        if (!index) {
            return true;
        }
        const auto targets = automation_targets::targets_of((*session.tracks)[*index]->inserts);
        return std::ranges::find(targets, entry.second) == targets.end();
    });
}

namespace {

// Shortens marker names so that a flag ends before the next one begins. Pointers are sorted, not
// the flags, which keeps the flags in the order of the session's markers.
void fit_flag_names(std::vector<SessionMarkerFlag>& flags) {
    // Gap kept between a flag and the next one.
    constexpr float GAP = 2;
    std::vector<SessionMarkerFlag*> by_left;
    by_left.reserve(flags.size());
    for (SessionMarkerFlag& flag : flags) {
        by_left.push_back(&flag);
    }
    // Markers at one place: the later in the list is drawn on top and
    // keeps its name.
    std::ranges::stable_sort(by_left, {}, &SessionMarkerFlag::left);
    for (std::size_t i = 0; i + 1 < by_left.size(); ++i) {
        const float room =
            by_left[i + 1]->left - by_left[i]->left - GAP - 2 * waveform::MARKER_FLAG_PADDING;
        // Flags at the same place have negative room, so the name of the earlier one gets width 0.
        // The rightmost flag is not visited and keeps the width it came with.
        by_left[i]->name_width = std::clamp(room, 0.0f, waveform::MARKER_NAME_WIDTH);
    }
}

}  // namespace

// Builds the items in painting order, which paint_timeline relies on: the canvas fill alone as the
// first item, then what scrolls with the lanes, then the ruler, the markers and the playhead.
// Apart from the tile cache, it changes nothing outside the picture it returns.
TimelinePicture timeline_picture(const TimelineInput& in, waveform::TileCache& cache) {
    TimelinePicture picture;
    picture.items.reserve(in.items_expected);
    const float lane_width = std::max(in.width - HEADER_WIDTH, MIN_LANE_WIDTH);
    const fw::Hsla fade_shade = in.colours.fade_shade.opacity(0.55f);
    Painter paint{.in = in,
                  .cache = cache,
                  .picture = picture,
                  .at = {in.scroll, in.zoom},
                  .lane_width = lane_width,
                  .lane_ground = std::nullopt,
                  .lane_clips = {},
                  .fade_shade = fade_shade,
                  .fade_shade_packed = waveform::packed(fade_shade),
                  .known_fades = {}};
    const canvas::CanvasColours& c = in.colours;
    const session::Session& session = *in.session;
    static const ExpandedLanes NONE;
    const ExpandedLanes& lanes = in.lanes != nullptr ? *in.lanes : NONE;
    paint.quad(0, 0, in.width, in.height, c.canvas);
    float y = RULER_HEIGHT - in.lane_scroll;
    for (const auto& shared : *session.tracks) {
        const session::Track& track = *shared;
        const float h = lane_height(track, lanes);
        const float top = y;
        // Lanes out of view still move y on, or the lanes after them would be drawn too high.
        y += h;
        // Noted before the visibility test, because the wording of the drop zone depends on clips
        // in lanes that are scrolled away too.
        picture.any_clip = picture.any_clip || !track.clips->empty();
        if (!(top + h >= RULER_HEIGHT && top <= in.height)) {
            continue;
        }
        ++picture.lanes_drawn;
        const fw::Hsla colour = ruler::track_colour(session.tracks, track.id, track.kind);
        // An unselected lane shows the canvas filled above.
        const bool selected = in.selection.track == track.id;
        if (selected) {
            paint.quad(HEADER_WIDTH, top, lane_width, LANE_HEIGHT, c.selected_row.opacity(0.35f));
        }
        // Clips are compared within their own lane only. Spans left over from the lane before
        // would make clips here seem to overlap.
        paint.lane_clips.clear();
        paint.lane_ground.reset();
        if (c.canvas.a >= 1) {
            paint.lane_ground =
                selected ? laid_over(c.selected_row.opacity(0.35f), c.canvas) : c.canvas;
        }
        paint.quad(HEADER_WIDTH, top + h - 1, lane_width, 1, c.border);
        const ClipColours clip_colours = ClipColours::of(colour, paint.lane_ground);
        for (const auto& clip : *track.clips) {
            paint.clip(*clip, top, clip_colours);
        }
        // The take comes after the track's clips, so the part being recorded covers what was there
        // before.
        if (in.take && in.take->track_id == track.id) {
            paint.take(top);
        }
        if (const auto open = lanes.find(track.id); open != lanes.end()) {
            paint.strip(track, open->second, top, colour);
        }
    }
    // These two marks divide what scrolls from what stays fixed, so items and labels that belong
    // to a lane have to be added before this point.
    picture.lane_items_end = picture.items.size();
    picture.lane_labels_end = picture.labels.size();
    // Here y is the bottom of the last lane, and the drop zone is offered only if that lies above
    // the canvas's lower edge.
    if (y < in.height) {
        picture.drop_zone_top = y + 10;
    }
    const float xp = paint.at.x(static_cast<double>(in.playhead));
    const bool playhead_shown = xp >= HEADER_WIDTH && xp < in.width;
    if (playhead_shown) {
        // The chip has to be set before ruler() runs, which reads it to leave out tick labels that
        // would lie under it.
        picture.chip =
            waveform::PlayheadChip{xp + 3, playhead_text(in.playhead, session.sample_rate)};
    }
    paint.ruler();
    const fw::Hsla orange = in.colours.marker;
    for (std::size_t i = 0; i < session.markers->size(); ++i) {
        const session::Marker& marker = *(*session.markers)[i];
        const float x = paint.at.x(static_cast<double>(marker.start));
        if (x >= HEADER_WIDTH && x < in.width) {
            paint.quad(x, RULER_HEIGHT, 1, std::max(in.height - RULER_HEIGHT, 0.0f), orange);
            // The index is the marker's place in the session's list and not among the flags, since
            // markers out of view are skipped. The press handler later receives that index.
            picture.flags.push_back({i, x, marker.name});
        }
    }
    fit_flag_names(picture.flags);
    if (playhead_shown) {
        // Added last, so that the playhead lies over the ruler and the marker lines.
        paint.quad(xp - 0.5f, 32, 2, std::max(in.height - 32, 0.0f), c.primary);
    }
    return picture;
}

namespace {

constexpr ui::text_style::Preset SMALL{12, 16, 400};
constexpr ui::text_style::Preset SMALL_STRONG{12, 16, 600};

// The scroll layers of the lanes' canvas and of their labels: a vertical
// scroll moves their pixels.
constexpr std::uint64_t LANES_LAYER = 0x74'6c'2d'6c'61'6e'65'73;   // "tl-lanes"
constexpr std::uint64_t LABELS_LAYER = 0x74'6c'2d'6c'61'62'65'6c;  // "tl-label"

// The part of the canvas right of the headers and under the ruler, with sizes held at 0 when the
// canvas is smaller than either.
fw::Bounds lanes_area(fw::Bounds canvas) {
    return {{canvas.left() + HEADER_WIDTH, canvas.top() + RULER_HEIGHT},
            {std::max(canvas.width() - HEADER_WIDTH, 0.0f),
             std::max(canvas.height() - RULER_HEIGHT, 0.0f)}};
}

// The canvas's fill, the lanes in their scroll layer, then the ruler and
// what lies over the lanes.
void paint_timeline(std::span<const canvas::CanvasItem> items, std::size_t lanes_end,
                    float lane_scroll, fw::Bounds bounds, fw::Window& window) {
    // The first item is the fill that timeline_picture adds. For an empty list `fill` is 0 and the
    // clamp yields 0 as well, so all three parts come out empty.
    const std::size_t fill = std::min<std::size_t>(1, items.size());
    const std::size_t end = std::clamp(lanes_end, fill, items.size());
    canvas::paint_items(items.first(fill), bounds, window);
    fw::Canvas& canvas = fw::canvas_of(window);
    // The layer's area masks the lanes' items, which may reach under the ruler or the headers. The
    // pop has to come before the remaining items, because the ruler lies outside that area.
    canvas.push_scroll_layer(lanes_area(bounds), LANES_LAYER, {0, -lane_scroll});
    canvas::paint_items(items.subspan(fill, end - fill), bounds, window);
    canvas.pop_mask();
    canvas::paint_items(items.subspan(end), bounds, window);
}

// The wheel and the pinch anchor their zoom past the track headers.
void on_wheel(Editor& editor, EditorContext& cx, const fw::ScrollWheelEvent& event) {
    waveform::on_scroll_wheel(editor, cx, event, session_view::HEADER_WIDTH);
}

void on_pinch(Editor& editor, EditorContext& cx, const fw::PinchEvent& event) {
    waveform::on_zoom_gesture(editor, cx, event, session_view::HEADER_WIDTH);
}

// Moves the text out of the label, so a label can be turned into an element once. max_width is
// applied to clip labels alone; the other kinds leave it at 0.
fw::AnyElement label_element(TimelineLabel& label, const ui::palette::Palette& palette) {
    fw::Div text = fw::div().absolute().left(label.left).top(label.top).whitespace_nowrap();
    switch (label.kind) {
        case TimelineLabel::Kind::Clip:
        case TimelineLabel::Kind::MissingClip:
            text = std::move(text)
                       .max_w(label.max_width)
                       .overflow_hidden()
                       .truncate()
                       .text_color(label.kind == TimelineLabel::Kind::Clip ? palette.text
                                                                           : palette.warning);
            return fw::into_any_element(
                ui::text_style::apply(std::move(text).child(std::move(label.text)), SMALL_STRONG));
        case TimelineLabel::Kind::Recording:
            return fw::into_any_element(ui::text_style::apply(
                std::move(text).text_color(palette.text).child(std::move(label.text)),
                SMALL_STRONG));
        case TimelineLabel::Kind::Automation:
            return fw::into_any_element(ui::text_style::apply(
                std::move(text).text_color(palette.text_muted).child(std::move(label.text)),
                SMALL));
        case TimelineLabel::Kind::Tick:
            break;
    }
    return fw::into_any_element(ui::text_style::apply(
        std::move(text).text_color(palette.text_subtle).child(std::move(label.text)), SMALL));
}

fw::AnyElement drop_zone(float top, bool any_clip, const ui::palette::Palette& palette) {
    const TimelineTexts& texts = TimelineTexts::current();
    return fw::into_any_element(ui::text_style::apply(
        fw::div()
            .id("drop-zone")
            .absolute()
            .top(top)
            .left(16)
            .right(16)
            .h(44)
            .rounded(8)
            .border(1)
            .border_dashed()
            .border_color(palette.border_strong)
            .flex()
            .flex_row()
            .items_center()
            .justify_center()
            .gap(8)
            .text_color(palette.text_muted)
            .child(fw::svg("icons/plus.svg").size(16).text_color(palette.text_muted))
            .child(std::string(any_clip ? texts.drop_more : texts.drop_empty)),
        SMALL));
}

// The fitted flag, the lane width, the held vertical scroll and the pruned
// lanes: the view state the render keeps up.
void keep_view_state(const fw::Entity<Editor>& entity, fw::App& app, float width, float height) {
    const bool measured = canvas::canvas_bounds(app).known;
    (void)entity.update(app, [&](Editor& e, EditorContext&) {
        OpenDocument& document = *e.active_document();
        const session::Session& session = *document.history.session();
        DocumentView& view = document.view;
        const float lane_width = std::max(width - HEADER_WIDTH, MIN_LANE_WIDTH);
        view.view_width = lane_width;
        // The first fit waits for a measured canvas. It happens once, so fitting to the
        // placeholder width would leave the view at the wrong zoom.
        if (measured && !view.fitted) {
            view.fitted = true;
            view.frames_per_pixel = first_fit_zoom(session::Session::end_frame(session.tracks),
                                                   session.sample_rate, lane_width);
            view.scroll = 0;
        }
        // Pruning comes first, because an open strip adds to the height of the lanes that limits
        // the scroll.
        prune_lanes(view.expanded_lanes, session);
        view.lane_scroll =
            held_lane_scroll(view.lane_scroll, lanes_height(session, view.expanded_lanes), height);
    });
}

// The take being recorded onto a track of this document, once its start
// frame is known.
std::optional<LiveTake> live_take(const Editor& editor, std::uint32_t document_id) {
    const std::optional<LiveTrackTake> take = editor.services.playback->track_take();
    // A take that is recording into another document is not shown in this one.
    if (!take || take->document_id != document_id) {
        return std::nullopt;
    }
    return LiveTake{take->track_id, take->start, editor.meters.record_peaks};
}

// A document's media among the owners of the views' converted peaks and
// last sources.
std::uint64_t media_owner(const OpenDocument& document, std::uint64_t media) {
    constexpr std::uint64_t MEDIA_BITS = 40;
    // The document's id sits above bit 40 and the media's id below it: document 3 with media 5
    // gives the owner bit, 3 << 40 and 5. The mask keeps a large media id from running into the
    // document's bits.
    return MEDIA_OWNER | std::uint64_t{document.id} << MEDIA_BITS |
           (media & ((std::uint64_t{1} << MEDIA_BITS) - 1));
}

// The media's peaks in the columns' form, converted once per peaks and
// kept with the views' other converted peaks; none while they are made.
const peaks::Cache* media_summary(waveform::TileCacheGlobal& store, const OpenDocument& document,
                                  std::uint64_t media) {
    const auto made = document.caches.media_peaks.find(media);
    // No entry and an empty entry both mean that the peaks are not ready yet.
    if (made == document.caches.media_peaks.end() || !made->second) {
        return nullptr;
    }
    // The pointer leads into store.peaks, so it must not be kept past the next trim.
    // session_timeline trims before it asks for summaries.
    return &store.peaks.get(media_owner(document, media), made->second,
                            [&] { return waveform::summary_levels(*made->second); });
}

fw::Cursor cursor_of(const std::optional<Gesture>& drag) {
    if (!drag) {
        return fw::Cursor::Arrow;
    }
    switch (drag->kind) {
        case GestureKind::MoveClip:
            return fw::Cursor::Grabbing;
        case GestureKind::TrimClipStart:
        case GestureKind::TrimClipEnd:
        case GestureKind::ClipFadeIn:
        case GestureKind::ClipFadeOut:
            return fw::Cursor::ResizeLeftRight;
        default:
            return fw::Cursor::Arrow;
    }
}

}  // namespace

// Ids are drawn in turn, so the entries are mostly in id order: while they
// are, one walk over both lists finds them, rather than a search of `shown`
// for each of thousands of entries; past an entry out of order, each is
// searched. The walk ends once every id shown is found. An id a damaged
// file repeats is taken from its first entry.
std::vector<const session::MediaRef*> entries_of(
    const std::vector<session::Shared<session::MediaRef>>& media,
    const std::vector<std::uint64_t>& shown) {
    // `shown` has to be sorted and free of repeats. With 3 and 7 shown and media 1, 3, 5, 7, 9,
    // the walk matches 3 and 7 and ends before 9. The result follows the order of `media`, and its
    // pointers last as long as those entries do.
    std::vector<const session::MediaRef*> entries;
    entries.reserve(shown.size());
    std::vector<bool> taken(shown.size(), false);
    auto wanted = shown.begin();
    bool in_order = true;
    std::uint64_t last_id = 0;
    for (auto entry = media.begin(); entry != media.end() && entries.size() < shown.size();
         ++entry) {
        const std::uint64_t id = (*entry)->id;
        // Once false this stays false, because the walk does not go back. With ids 3, 9, 7 the
        // entry 9 has already moved `wanted` past 7, and only the search still finds it.
        in_order = in_order && (entry == media.begin() || last_id < id);
        last_id = id;
        auto at = shown.end();
        if (in_order) {
            while (wanted != shown.end() && *wanted < id) {
                ++wanted;
            }
            at = wanted;
        } else {
            at = std::ranges::lower_bound(shown, id);
        }
        if (at == shown.end() || *at != id) {
            continue;
        }
        const auto index = static_cast<std::size_t>(at - shown.begin());
        // A repeated id counted twice would fill `entries` early and end the loop before the
        // remaining ids were found.
        if (!taken[index]) {
            taken[index] = true;
            entries.push_back(&**entry);
        }
    }
    return entries;
}

namespace {

// The picture of the frame, from the media of the clips in view (whose
// audio cannot change while their tiles are made) and the take being
// recorded. Remembers each media's summary drawn: what a clip of the media
// keeps showing once its audio changes, until the new summary is made.
TimelinePicture picture_of(TimelineInput& input, const Editor& editor, const OpenDocument& document,
                           waveform::TileCacheGlobal& store) {
    // The lock is held until the picture is done, because the media views carry plain pointers to
    // audio owned by the render cache.
    std::lock_guard lock(document.caches.render_state->lock);
    // Only the media in view: a long session has thousands.
    const std::vector<const session::MediaRef*> shown =
        entries_of(*input.session->media, media_in_view(input));
    input.media.reserve(shown.size());
    for (const session::MediaRef* media : shown) {
        // Media whose audio is not in the cache gets no view, and its clips are drawn as bodies
        // without a waveform.
        if (const session::SharedBuffer* found =
                document.caches.render_state->cache.find(media->id);
            found != nullptr && *found) {
            const auto last = store.last_complete.find(media_owner(document, media->id));
            input.media[media->id] = {
                found->get(), media_summary(store, document, media->id), media->sample_rate,
                last != store.last_complete.end() ? std::optional(last->second.audio_serial)
                                                  : std::nullopt};
        }
    }
    input.take = live_take(editor, document.id);
    TimelinePicture picture = timeline_picture(input, store.cache);
    // The next render reserves room for this many items before it starts.
    store.timeline_items = picture.items.size();
    for (const auto& [id, media] : input.media) {
        // Only audio drawn with its summary is noted. While new audio waits for a summary, the
        // serial noted remains that of the earlier audio, whose tiles the cache may still hold.
        if (media.summary != nullptr) {
            store.last_complete[media_owner(document, id)] = {media.audio->serial(), 0, 0};
        }
    }
    return picture;
}

// The canvas with its items, the lanes' part in their scroll layer, taking
// the presses, the wheel and the pinch.
fw::Div mix_canvas(const fw::WeakEntity<Editor>& handle, TimelinePicture& picture,
                   float lane_scroll, fw::Cursor cursor) {
    // The paint callback runs after this function has returned, so it shares ownership of the
    // items. Moving them out leaves the picture's other fields, such as lane_items_end, as they
    // were.
    auto items = std::make_shared<std::vector<canvas::CanvasItem>>(std::move(picture.items));
    return fw::div()
        .id("mix")
        .relative()
        .size_full()
        .overflow_hidden()
        .cursor(cursor)
        .on_mouse_down(fw::MouseButton::Left,
                       waveform::forwarding<fw::MouseDownEvent>(handle, on_timeline_press))
        .on_scroll_wheel(waveform::forwarding<fw::ScrollWheelEvent>(handle, on_wheel))
        .on_pinch(waveform::forwarding<fw::PinchEvent>(handle, on_pinch))
        .child(fw::canvas([](fw::Bounds bounds, fw::Window& w,
                             fw::App& a) { canvas::record_canvas_bounds(bounds, w, a); },
                          [handle, items, lanes_end = picture.lane_items_end, lane_scroll](
                              fw::Bounds bounds, fw::Window& w, fw::App&) {
                              paint_timeline(*items, lanes_end, lane_scroll, bounds, w);
                              canvas::carry_drags(handle, w, timeline_drag_point);
                          })
                   .size_full());
}

// The labels over the canvas: the lanes' ones and the drop zone scroll with
// the lanes, placed from the lanes' corner; the ruler's do not.
fw::Div with_labels(fw::Div mix, TimelinePicture& picture, float lane_scroll,
                    const ui::palette::Palette& palette) {
    fw::Div lane_labels = fw::div()
                              .absolute()
                              .left(HEADER_WIDTH)
                              .top(RULER_HEIGHT)
                              .right(0)
                              .bottom(0)
                              .overflow_hidden()
                              .scroll_layer(LABELS_LAYER, {0, -lane_scroll});
    // Lane labels were placed on the whole canvas, while their layer starts past the headers and
    // under the ruler. Taking both sizes off puts them at the same spot inside the layer.
    for (std::size_t i = 0; i < picture.labels.size(); ++i) {
        TimelineLabel& label = picture.labels[i];
        if (i < picture.lane_labels_end) {
            label.left -= HEADER_WIDTH;
            label.top -= RULER_HEIGHT;
            lane_labels = std::move(lane_labels).child(label_element(label, palette));
        }
    }
    if (picture.drop_zone_top) {
        lane_labels =
            std::move(lane_labels)
                .child(drop_zone(*picture.drop_zone_top - RULER_HEIGHT, picture.any_clip, palette));
    }
    mix = std::move(mix).child(std::move(lane_labels));
    // The ruler's labels keep their canvas positions, since they are children of the canvas
    // element itself.
    for (std::size_t i = picture.lane_labels_end; i < picture.labels.size(); ++i) {
        mix = std::move(mix).child(label_element(picture.labels[i], palette));
    }
    return mix;
}

// The marker flags and the playhead chip over the ruler.
fw::Div with_marks(fw::Div mix, TimelinePicture& picture, const fw::WeakEntity<Editor>& handle,
                   const ui::palette::Palette& palette) {
    for (const SessionMarkerFlag& flag : picture.flags) {
        mix = std::move(mix).child(waveform::marker_flag(
            {.id = fw::ElementId("session-marker", flag.index),
             .left = flag.left,
             .top = 4,
             .name_width = flag.name_width},
            flag.name, waveform::marker_press(handle, flag.index, on_timeline_marker_press),
            palette));
    }
    if (picture.chip) {
        mix = std::move(mix).child(waveform::playhead_chip("session-playhead-chip",
                                                           std::move(*picture.chip), 26, palette));
    }
    return mix;
}

}  // namespace

fw::AnyElement session_timeline(const fw::Entity<Editor>& entity, fw::Window& window,
                                fw::App& app) {
    fw::frame_of(window).note_rendered_view(entity.id());
    {
        // This pointer lives in a scope of its own because keep_view_state then changes the
        // editor; the document is read again after that.
        const OpenDocument* document = entity.read(app).active_document();
        if (document == nullptr || !document->history.is_session()) {
            return fw::into_any_element(fw::div());
        }
    }
    const canvas::CanvasBounds canvas = canvas::canvas_bounds(app);
    // Until the canvas has recorded its bounds in a paint, placeholder sizes stand in for them.
    const float width = canvas.known ? canvas.width : UNMEASURED_WIDTH;
    const float height = canvas.known ? canvas.height : UNMEASURED_HEIGHT;
    keep_view_state(entity, app, width, height);

    const Editor& editor = entity.read(app);
    const OpenDocument& document = *editor.active_document();
    // A shared copy: the handlers may replace the document's state while
    // the picture is built from it.
    const session::Session session = *document.history.session();
    waveform::TileCacheGlobal& store = app.default_global<waveform::TileCacheGlobal>();
    store.released.clear();
    store.peaks.trim();  // before this render holds any

    const fw::TextStyle label_style = waveform::label_measure_style(window);
    // `media` and `take` start out empty here and are filled by picture_of. The input also points
    // to the local session and to the document's lanes, so it is meant for this render alone.
    TimelineInput input{.width = width,
                        .height = height,
                        .session = &session,
                        .selection = document.selection,
                        .scroll = document.view.scroll,
                        .zoom = document.view.frames_per_pixel,
                        .lane_scroll = document.view.lane_scroll,
                        .lanes = &document.view.expanded_lanes,
                        .playhead = editor.player.playhead,
                        .missing_media = document.caches.failed_media,
                        .media = {},
                        .take = std::nullopt,
                        .colours = canvas::canvas_colours(app),
                        .scale = window.scale_factor(),
                        .text_width =
                            [&](std::string_view text) {
                                return fw::text_system(window).line_width(text, label_style);
                            },
                        .items_expected = store.timeline_items};
    TimelinePicture picture = picture_of(input, editor, document, store);

    const fw::WeakEntity<Editor> handle = entity.downgrade();
    const float lane_scroll = document.view.lane_scroll;
    const ui::palette::Palette& palette = ui::palette::current(app);
    // The three calls use the picture up in turn: mix_canvas takes its items, with_labels the
    // texts of its labels, and with_marks the chip.
    fw::Div mix = mix_canvas(handle, picture, lane_scroll, cursor_of(editor.drag));
    mix = with_labels(std::move(mix), picture, lane_scroll, palette);
    mix = with_marks(std::move(mix), picture, handle, palette);
    const HeaderInput headers{
        .session = &session,
        .selected_track = document.selection.track,
        .lanes = document.view.expanded_lanes,
        .levels = &editor.meters.track_levels,
        .lane_scroll = lane_scroll,
        .height = height,
        .advanced = ui::appearance::current_mode(app) == settings::Mode::Advanced};
    // The headers are added after the canvas and its labels, over the left margin of HEADER_WIDTH
    // that the lanes keep free.
    mix = std::move(mix).child(track_headers(headers, handle, window, app));
    return fw::into_any_element(std::move(mix));
}

}  // namespace sound_app::editor::view::timeline
