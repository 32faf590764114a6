// The timeline's picture over small sessions, its view state, and the
// track header column through the harness.
#include "app/editor/view/timeline/session_timeline.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "app/editor/core/tests/fake_services.hpp"
#include "app/editor/view/ruler/ruler.hpp"
#include "app/editor/view/timeline/tests/timeline_fixture.hpp"
#include "app/editor/view/waveform/waveform_view.hpp"
#include "app/ui/testing/view_harness.hpp"

namespace sound_app::editor::view::timeline {
namespace {

using editor::testing::EditorFixture;

// Builds small sessions, turns them into timeline pictures without a window, and checks the items,
// labels and flags that come out; later tests drive the header column and a marker's flag through
// a real view harness. input_of and one_clip prepare the input, and the count and look helpers
// recognise items by kind, size and corner radius, as the picture does not name them. The input
// points at the session, which must therefore outlive it. Zoom is in frames a pixel and time zero
// lies at x 232, so at the default zoom frame 48000 is at 232 + 480 = 712. A tile cache passed to
// several pictures carries images from one to the next, which some tests rely on.
TimelineInput input_of(const session::Session& session, double zoom = 100) {
    TimelineInput input;
    input.width = 1200;
    input.height = 600;
    input.session = &session;
    input.zoom = zoom;
    return input;
}

// Handles are told from other quads by a corner radius of 2 and a width of 8. If the drawing of
// handles changes, these numbers must change with it, or the count falls to zero.
std::size_t count_handles(const TimelinePicture& picture) {
    return static_cast<std::size_t>(
        std::ranges::count_if(picture.items, [](const canvas::CanvasItem& item) {
            const auto* quad = std::get_if<canvas::QuadItem>(&item);
            return quad != nullptr && quad->radius == 2 && quad->bounds.size.width == 8;
        }));
}

// Counts waveform tiles and fade triangles alike, so a test that means one of them must use a clip
// that lacks the other.
std::size_t count_images(const TimelinePicture& picture) {
    return static_cast<std::size_t>(
        std::ranges::count_if(picture.items, [](const canvas::CanvasItem& item) {
            return std::holds_alternative<canvas::ImageItem>(item);
        }));
}

std::size_t count_polygons(const TimelinePicture& picture) {
    return static_cast<std::size_t>(
        std::ranges::count_if(picture.items, [](const canvas::CanvasItem& item) {
            return std::holds_alternative<canvas::PolygonItem>(item);
        }));
}

// A 48000 Hz session with one track and one clip that starts at frame 0 and refers to media id 99.
// No audio comes with it: a test that wants a waveform adds an entry for 99 to the input's media.
session::Session one_clip(std::uint64_t length, std::uint64_t fade_in = 0, float gain = 0) {
    session::Session session(48000);
    session.add_track("T", session::TrackKind::Other);
    (void)session.add_clip(0, 99, "voice", 0, length);
    // Track and clip are both held as shared values, so each level is opened with make_mut before
    // the clip's fields are written.
    auto& clip = session::Track::make_mut(session.tracks_mut()[0]).clips_mut()[0].make_mut();
    clip.fade_in.length = fade_in;
    clip.gain_db = gain;
    return session;
}

TEST(TimelinePicture, HandlesShowOnClipsWiderThanThirtyPixels) {
    struct Case {
        std::uint64_t length;
        std::size_t handles;
    };
    // At 100 frames a pixel, 2000 frames are 20 px and get no handles, while 3100 frames are 31
    // px, just over the limit, and get both.
    for (const Case c : {Case{2000, 0}, Case{3100, 2}}) {
        const session::Session session = one_clip(c.length);
        waveform::TileCache cache;
        EXPECT_EQ(count_handles(timeline_picture(input_of(session), cache)), c.handles) << c.length;
    }
}

TEST(TimelinePicture, FadesUnderAPixelDrawNoTriangle) {
    waveform::TileCache cache;
    // A fade of 50 frames is half a pixel wide at this zoom.
    const session::Session thin = one_clip(48000, 50);
    EXPECT_EQ(count_images(timeline_picture(input_of(thin), cache)), 0u);
    const session::Session wide = one_clip(48000, 4800);
    const TimelinePicture picture = timeline_picture(input_of(wide), cache);
    ASSERT_EQ(count_images(picture), 1u) << "the clip has no audio: the image is the fade's";
    const auto& shade =
        std::get<canvas::ImageItem>(*std::ranges::find_if(picture.items, [](const auto& item) {
            return std::holds_alternative<canvas::ImageItem>(item);
        }));
    // The clip starts at frame 0, so its fade starts at the time origin, x 232. The width is 4800
    // / 100 = 48 px.
    EXPECT_EQ(shade.bounds.origin.x, 232);
    EXPECT_EQ(shade.bounds.size.width, 48);
    EXPECT_EQ(shade.bounds.size.height, 81);
    EXPECT_EQ(count_handles(picture), 2u) << "the handle is still drawn";
}

// The bodies of the clips in the picture's order, and the formats of the
// tiles drawn after each (every image but the fades' triangles).
struct ClipLook {
    fw::Hsla body;
    // Stays empty for a clip drawn without waveform tiles.
    std::vector<fw::PixelFormat> tiles;
};
std::vector<ClipLook> clip_looks(const TimelinePicture& picture) {
    std::vector<ClipLook> looks;
    for (const canvas::CanvasItem& item : picture.items) {
        // A clip's body is recognised by its radius of 8 and height of 84. The scan relies on a
        // body coming before its own tiles, since a tile is credited to the last body seen.
        if (const auto* quad = std::get_if<canvas::QuadItem>(&item);
            quad != nullptr && quad->radius == 8 && quad->bounds.size.height == 84) {
            looks.push_back({quad->colour, {}});
        } else if (const auto* image = std::get_if<canvas::ImageItem>(&item);
                   image != nullptr && !looks.empty() &&
                   image->bounds.size.height == session_view::TILE_HEIGHT) {
            looks.back().tiles.push_back(image->image.format());
        }
    }
    return looks;
}

// What the pixels show of `top` laid over the opaque `under`.
fw::Rgba seen(fw::Hsla top, fw::Hsla under) {
    const fw::Rgba t = top.to_rgba();
    const fw::Rgba u = under.to_rgba();
    // Each channel is top * alpha + under * (1 - alpha): 0.5 at alpha 0.18 over 1 gives 0.09 +
    // 0.82 = 0.91. The result's alpha is set to 1, which is right only for an opaque `under`.
    return {t.r * t.a + u.r * (1 - t.a), t.g * t.a + u.g * (1 - t.a), t.b * t.a + u.b * (1 - t.a),
            1};
}

void expect_same_colour(fw::Hsla got, fw::Rgba want, const char* what) {
    const fw::Rgba g = got.to_rgba();
    // Half a step of an 8-bit channel is allowed, because the colours go through Hsla and back and
    // are not exact. Alpha must be exactly 1, as a body that is nearly opaque would still need
    // blending.
    EXPECT_NEAR(g.r, want.r, 0.5f / 255) << what;
    EXPECT_NEAR(g.g, want.g, 0.5f / 255) << what;
    EXPECT_NEAR(g.b, want.b, 0.5f / 255) << what;
    EXPECT_EQ(g.a, 1) << what;
}

// A clip alone in its lane is drawn opaque, in the colour its translucent
// body shows over the lane, with opaque tiles: the painter copies those
// instead of blending them. A clip over another, or over the handle that
// reaches past another's end, keeps its translucent body and clear tiles,
// so that what lies under it shows through.
TEST(TimelinePicture, AClipAloneIsOpaqueInTheColourItsBodyShowsOverTheLane) {
    // The clips cover 0 to 96000, 48000 to 144000, 150000 to 180000 and 180000 to 200000. The
    // second lies over half of the first, the third starts 30 px after the second ends, and the
    // fourth starts exactly at the third's end.
    session::Session session = one_clip(96000);
    (void)session.add_clip(0, 99, "over", 48000, 96000);
    (void)session.add_clip(0, 99, "apart", 150000, 30000);
    (void)session.add_clip(0, 99, "just after", 180000, 20000);
    const session::SharedBuffer audio = editor::testing::speech_like_buffer(240000);
    TimelineInput input = input_of(session, 200);
    // The entry holds a bare pointer, so `audio` must stay alive for all the pictures below. It
    // has no summary, and at 200 frames a pixel the tiles are made from the samples.
    input.media[99] = {audio.get(), nullptr, 0, std::nullopt};
    input.colours.canvas = fw::hex("#F4F5F7");
    input.colours.selected_row = fw::hex("#DC2626");
    const session::Track& track = *(*session.tracks)[0];
    // The expected body is worked out from the track's colour at 0.18 opacity, so the test follows
    // a change of the track colours but not of the opacity.
    const fw::Hsla clip = ruler::track_colour(session.tracks, track.id, track.kind).opacity(0.18f);
    // 480 px long at 200 frames a pixel: two tiles of 256 px each.
    // Opaque tiles of few colours are kept as indices into them.
    const std::vector<fw::PixelFormat> opaque(2, fw::PixelFormat::Indexed8);
    const std::vector<fw::PixelFormat> clear(2, fw::PixelFormat::Bgra8Premultiplied);
    waveform::TileCache cache;

    std::vector<ClipLook> looks = clip_looks(timeline_picture(input, cache));
    ASSERT_EQ(looks.size(), 4u);
    // The first clip counts as alone although another covers half of it: what matters is what lies
    // under a clip, not what is drawn over it later.
    expect_same_colour(looks[0].body, seen(clip, input.colours.canvas), "first clip");
    EXPECT_EQ(looks[1].body, clip) << "a clip over the first";
    expect_same_colour(looks[2].body, seen(clip, input.colours.canvas), "a clip apart");
    EXPECT_EQ(looks[3].body, clip) << "a clip where the one before ends, under its handle";
    EXPECT_EQ(looks[0].tiles, opaque);
    EXPECT_EQ(looks[1].tiles, clear);

    input.selection.track = track.id;
    looks = clip_looks(timeline_picture(input, cache));
    // Two layers are worked out in turn: the selected row at 0.35 over the canvas gives the lane's
    // colour, and the clip's body is then laid over that. Blending against the bare canvas would
    // give another colour.
    const fw::Rgba lane = seen(input.colours.selected_row.opacity(0.35f), input.colours.canvas);
    expect_same_colour(looks[0].body, seen(clip, fw::Hsla::from_rgba(lane)), "a selected lane");

    // With a canvas at half opacity the final colour under the clip is not known, so even a clip
    // alone must fall back to its translucent body and clear tiles.
    input.colours.canvas = input.colours.canvas.opacity(0.5f);
    looks = clip_looks(timeline_picture(input, cache));
    EXPECT_EQ(looks[0].body, clip) << "over a canvas that is not opaque";
    EXPECT_EQ(looks[0].tiles, clear);
}

TEST(TimelinePicture, ClipLabelsNameTheGainAndMissingFiles) {
    waveform::TileCache cache;
    const session::Session quieter = one_clip(48000, 0, -3);
    EXPECT_EQ(timeline_picture(input_of(quieter), cache).labels.front().text, "voice  -3.0 dB");
    // 0.04 dB would be written as 0.0 with one decimal, so the label leaves the gain out.
    const session::Session nearly = one_clip(48000, 0, 0.04f);
    EXPECT_EQ(timeline_picture(input_of(nearly), cache).labels.front().text, "voice");
    // This clip still has its -3 dB, yet the label expected below names the missing file and not
    // the gain.
    TimelineInput missing = input_of(quieter);
    const std::vector<std::uint64_t> gone{99};
    missing.missing_media = gone;
    const TimelineLabel label = timeline_picture(missing, cache).labels.front();
    EXPECT_EQ(label.kind, TimelineLabel::Kind::MissingClip);
    EXPECT_EQ(label.text, "voice (File missing)");
}

TEST(TimelinePicture, MarkersFromTheTimeOriginToBeforeTheRightEdge) {
    session::Session session = one_clip(48000);
    // The range takes in its left end and leaves out its right one: frame 0 is at x 232 and is
    // kept, while 96800 is at 232 + 968 = 1200, the width of the picture, and is dropped.
    session.markers = session::into_shared<session::Marker>(
        {{"at origin", 0, 0, ""}, {"at edge", 96800, 0, ""}, {"inside", 50000, 0, ""}});
    waveform::TileCache cache;
    const TimelinePicture picture = timeline_picture(input_of(session), cache);
    ASSERT_EQ(picture.flags.size(), 2u);
    EXPECT_EQ(picture.flags[0].left, 232);
    // The dropped marker leaves no gap in the flags, so the third marker of the list is the second
    // flag.
    EXPECT_EQ(picture.flags[1].name, "inside");
}

// Markers close together, listed out of time order as a user adds them:
// each name is cut where the next flag to its right begins.
TEST(TimelinePicture, MarkerNamesEndBeforeTheNextFlag) {
    session::Session session = one_clip(48000);
    session.markers = session::into_shared<session::Marker>({{"Welcome", 48000, 0, ""},
                                                             {"Interview", 432000, 0, ""},
                                                             {"Transition", 360000, 0, ""},
                                                             {"Same place", 432000, 0, ""}});
    waveform::TileCache cache;
    const TimelinePicture picture = timeline_picture(input_of(session, 1000), cache);
    ASSERT_EQ(picture.flags.size(), 4u);
    struct Case {
        std::size_t flag;
        float name_width;
    };
    // Transition at x 592 before Interview at 664; of the two at one
    // place the later in the list keeps its name.
    for (const Case c : {Case{0, waveform::MARKER_NAME_WIDTH}, Case{1, 0}, Case{2, 58},
                         Case{3, waveform::MARKER_NAME_WIDTH}}) {
        // Flags stay in the order of the marker list, not in order of x, and carry the list index.
        EXPECT_EQ(picture.flags[c.flag].index, c.flag);
        EXPECT_EQ(picture.flags[c.flag].name_width, c.name_width) << picture.flags[c.flag].name;
    }
}

TEST(TimelinePicture, ARecordingFromLeftOfTheViewKeepsItsLabelAtTheOrigin) {
    session::Session session = one_clip(48000);
    const std::vector<float> peaks{0.5f, 0.2f, 0.9f};
    TimelineInput input = input_of(session);
    // The view starts at 20000, after the take's start at 10000, so a label placed at the take's
    // start would lie left of the lanes.
    input.scroll = 20000;
    input.playhead = 60000;
    input.take = LiveTake{(*session.tracks)[0]->id, 10000, peaks};
    waveform::TileCache cache;
    const TimelinePicture picture = timeline_picture(input, cache);
    const auto label =
        std::ranges::find(picture.labels, TimelineLabel::Kind::Recording, &TimelineLabel::kind);
    ASSERT_NE(label, picture.labels.end());
    // The label is held 8 px right of the time origin at 232.
    EXPECT_EQ(label->left, 240);
    EXPECT_EQ(count_polygons(picture), 1u) << "the live outline";
}

TEST(TimelinePicture, TilesAreMadeOnceAndReused) {
    editor::testing::TimelineSession made = editor::testing::timeline_session(2, 3);
    const session::SharedBuffer audio = editor::testing::speech_like_buffer(96000);
    TimelineInput input = input_of(made.session, 200);
    for (std::uint64_t id : made.media_ids) {
        // All media ids share one buffer here, which is enough because the test compares one frame
        // with the next and not clip with clip.
        input.media[id] = {audio.get(), nullptr, 0, std::nullopt};
    }
    waveform::TileCache cache;
    const TimelinePicture first = timeline_picture(input, cache);
    EXPECT_GT(first.tiles_drawn, 0u);
    const std::size_t stored = cache.size();
    const TimelinePicture second = timeline_picture(input, cache);
    // tiles_drawn counts tiles placed in the picture, whether new or reused, so it is equal for
    // both frames. The size of the cache is what shows that nothing was made.
    EXPECT_EQ(second.tiles_drawn, first.tiles_drawn);
    EXPECT_EQ(cache.size(), stored) << "a warm frame makes no tile";
}

// Lists the images in drawing order by serial. Equal lists mean that the very same images were
// drawn, which is more than images that look alike.
std::vector<std::uint64_t> image_serials(const TimelinePicture& picture) {
    std::vector<std::uint64_t> serials;
    for (const canvas::CanvasItem& item : picture.items) {
        if (const auto* image = std::get_if<canvas::ImageItem>(&item)) {
            serials.push_back(image->image.serial());
        }
    }
    return serials;
}

// Long columns come from the media's summary. While a new audio's summary
// is made, its clips keep the images they had (none when they never had
// one) and nothing is scanned; short columns are made from the samples.
TEST(TimelinePicture, AClipWhoseSummaryIsNotReadyKeepsItsLastImage) {
    editor::testing::TimelineSession made = editor::testing::timeline_session(2, 3);
    const session::SharedBuffer before = editor::testing::speech_like_buffer(96000);
    // The same length as `before` but a buffer of its own, so that it stands for new audio whose
    // tiles are not in the cache yet.
    const session::SharedBuffer after = editor::testing::speech_like_buffer(96000);
    const peaks::Cache summary = peaks::build_cache(*before);
    // `levels` is the summary, null while it is not ready, and `held` is the serial of the audio
    // whose images may stand in for the missing ones. The input keeps pointers to the audio and
    // the summary, so both must outlive its use.
    auto with_media = [&](double zoom, const audio::AudioBuffer& audio, const peaks::Cache* levels,
                          std::optional<std::uint64_t> held) {
        TimelineInput input = input_of(made.session, zoom);
        for (std::uint64_t id : made.media_ids) {
            input.media[id] = {&audio, levels, 0, held};
        }
        return input;
    };
    waveform::TileCache cache;
    // Columns of 400 frames are long enough to need the summary. This first picture fills the
    // cache that the later steps draw from.
    const TimelinePicture drawn = timeline_picture(with_media(400, *before, &summary, {}), cache);
    ASSERT_GT(drawn.tiles_drawn, 0u);
    const std::size_t stored = cache.size();

    // The audio is new and has no summary, but the serial of `before` leads to the images already
    // in the cache.
    const TimelinePicture held =
        timeline_picture(with_media(400, *after, nullptr, before->serial()), cache);
    EXPECT_EQ(held.tiles_drawn, drawn.tiles_drawn);
    EXPECT_EQ(image_serials(held), image_serials(drawn)) << "the same images";
    EXPECT_EQ(cache.size(), stored) << "no tile made from samples";

    // Without a held serial there is nothing to fall back on: the clip shows no waveform, and the
    // cache must not grow.
    const TimelinePicture never = timeline_picture(with_media(400, *after, nullptr, {}), cache);
    EXPECT_EQ(never.tiles_drawn, 0u);
    EXPECT_EQ(cache.size(), stored);

    // The same audio, again without a summary, but with columns of 200 frames: these are read from
    // the samples, so tiles appear and the cache grows.
    const TimelinePicture short_columns =
        timeline_picture(with_media(200, *after, nullptr, {}), cache);
    EXPECT_GT(short_columns.tiles_drawn, 0u);
    EXPECT_GT(cache.size(), stored);
}

// The media entries of the clips in view, whatever the order of the
// session's list: in id order (as ids are drawn), out of order, or with an
// id repeated, as a damaged file may have them.
TEST(TimelineMedia, EntriesInViewAreFoundInAnyOrderOfTheList) {
    struct Case {
        const char* name;
        std::vector<std::uint64_t> list;
        // The ids of the clips in view, in rising order in every case here.
        std::vector<std::uint64_t> shown;
        // The ids expected back, in the order of the list and each once, even where the list
        // repeats an id.
        std::vector<std::uint64_t> found;
    };
    // The unordered cases catch a search that stops too early. In {1, 2, 9, 4, 7} the 9 comes
    // before 4 and 7, so giving up at the first id past the one sought would lose both.
    const Case cases[] = {
        {"in order", {1, 2, 3, 4, 5}, {2, 5}, {2, 5}},
        {"the last shown is the last", {1, 2, 3}, {3}, {3}},
        {"none shown", {1, 2, 3}, {}, {}},
        {"out of order after the first found", {1, 2, 9, 4, 7}, {2, 4, 7}, {2, 4, 7}},
        {"out of order before any", {5, 1, 3}, {1, 3}, {1, 3}},
        {"an id repeated", {1, 3, 3, 6}, {3, 6}, {3, 6}},
        {"an id repeated after all are found", {3, 6, 3, 6}, {3, 6}, {3, 6}},
        {"an id shown is not listed", {1, 2}, {2, 8}, {2}},
    };
    for (const Case& c : cases) {
        std::vector<session::Shared<session::MediaRef>> media;
        for (const std::uint64_t id : c.list) {
            session::MediaRef entry;
            entry.id = id;
            media.emplace_back(std::move(entry));
        }
        std::vector<std::uint64_t> found;
        // The result points at entries and does not own them, so `media` must live while it is
        // read. Ids alone are compared, so the test does not settle which of two entries with the
        // same id is returned.
        for (const session::MediaRef* entry : entries_of(media, c.shown)) {
            found.push_back(entry->id);
        }
        EXPECT_EQ(found, c.found) << c.name;
    }
}

TEST(TimelineViewState, FitsScrollsAndTimes) {
    // An empty session is fitted as if it were 480000 frames long, ten seconds at this rate, which
    // also avoids a zoom of zero. Of the 1000 px of width, 960 are used.
    EXPECT_DOUBLE_EQ(first_fit_zoom(0, 48000, 1000), 480000 / 960.0);
    // A session of 4800000 frames is fitted as 5040000, which leaves some room after its end.
    EXPECT_DOUBLE_EQ(first_fit_zoom(4800000, 48000, 1000), 5040000 / 960.0);
    // The furthest scroll is the lanes' height plus 64, less the visible 456 (500 - 44): 1064 -
    // 456 = 608. Lanes that fit, as in the next check with 164 against 456, are held at 0 and
    // never at a negative scroll.
    EXPECT_FLOAT_EQ(held_lane_scroll(1000, 1000, 500), 1000 + 64 - 456);
    EXPECT_FLOAT_EQ(held_lane_scroll(50, 100, 500), 0);
    // Tenths are cut off, not rounded: 3599.96 seconds rounded would already read as one hour. The
    // hours appear from 3600 seconds on.
    EXPECT_EQ(playhead_text(static_cast<std::uint64_t>(3599.96 * 48000), 48000), "59:59.9");
    EXPECT_EQ(playhead_text(3600 * 48000, 48000), "1:00:00.0");
    EXPECT_EQ(playhead_text(125.3 * 48000, 48000), "2:05.3");
    EXPECT_FLOAT_EQ(meter_fraction(1.0f), 1.0f);
    // The expected values fit a scale that is even in decibels over 60 dB: 0.7 is about -3.1 dB,
    // and 1 - 3.1 / 60 is 0.948. At 0.001, which is -60 dB, the meter is empty, and silence, which
    // has no finite level in decibels, must give 0 too.
    EXPECT_NEAR(meter_fraction(0.7f), 0.948f, 0.001f);
    EXPECT_FLOAT_EQ(meter_fraction(0.001f), 0.0f);
    EXPECT_FLOAT_EQ(meter_fraction(0.0f), 0.0f);
}

TEST(TimelineViewState, LanesOfGoneTracksAndEffectsClose) {
    session::Session session = one_clip(48000);
    const std::uint64_t id = (*session.tracks)[0]->id;
    // One lane belongs to the session's track and the other to an id that no track has, so pruning
    // must leave exactly the first.
    ExpandedLanes lanes{{id, {.kind = session::automation::TargetKind::Pan}}, {id + 100, {}}};
    prune_lanes(lanes, session);
    EXPECT_EQ(lanes.size(), 1u);
    // The track is still there, but it has no effects, so a lane for an effect's parameter has
    // nothing to show and is removed as well.
    lanes[id] = {.kind = session::automation::TargetKind::EffectParameter, .effect_kind = 3};
    prune_lanes(lanes, session);
    EXPECT_TRUE(lanes.empty());
}

// Draws the header column alone, from an input that a test may change between draws. The input
// points at the session held beside it, so a fixture must stay where it was made: a copy would
// still point into the first one.
struct HeaderFixture {
    EditorFixture f;
    ui::testing::ViewHarness harness{f.app};
    session::Session session = editor::testing::timeline_session(3, 1).session;
    // Must come after `session`, whose address it takes, as members are initialised in the order
    // they are declared.
    HeaderInput input = [this] {
        HeaderInput in;
        in.session = &session;
        in.height = 400;
        return in;
    }();

    ui::testing::ViewWindow open() {
        // The builder reads `input` at the time of a draw, so a change made after open() shows up
        // at the next refresh and draw.
        return harness.open({400, 400}, [this](fw::Window& w, fw::App& a) {
            return fw::div().size_full().relative().child(
                track_headers(input, f.editor->downgrade(), w, a));
        });
    }
    // Empty when the header is not in the window, which is how the tests see that it was culled.
    std::optional<float> top_of(ui::testing::ViewWindow& window, std::size_t i) {
        const auto found = window.try_find({fw::ElementId("track-header", i)});
        return found ? std::optional(found->bounds().top()) : std::nullopt;
    }
};

TEST(TrackHeaderColumn, HeadersFollowTheLanesAndCullOutsideTheBand) {
    HeaderFixture h;
    // The open lane on the second track pushes the third one down. Rows are 100 px high from y 44,
    // and the lane adds 56: 44, 144, then 144 + 156 = 300.
    h.input.lanes[(*h.session.tracks)[1]->id] = {};
    ui::testing::ViewWindow window = h.open();
    window.draw();
    EXPECT_EQ(window.find("track-count").text(), "3 tracks");
    EXPECT_EQ(h.top_of(window, 0), 44);
    EXPECT_EQ(h.top_of(window, 1), 144);
    EXPECT_EQ(h.top_of(window, 2), 300);

    struct Case {
        float scroll;
        bool first;
    };
    // At a scroll of 100 the first header's bottom edge is at 44, exactly the top of the band, and
    // it is still built. Half a pixel further it ends at 43.5 and is left out.
    for (const Case c : {Case{100, true}, Case{100.5f, false}}) {
        h.input.lane_scroll = c.scroll;
        // The input is plain data that the window does not watch, so it has to be told to build
        // the view again.
        window.window().refresh();
        window.draw();
        EXPECT_EQ(h.top_of(window, 0).has_value(), c.first) << c.scroll;
        EXPECT_TRUE(h.top_of(window, 2)) << "later ids keep their session index";
    }
    h.input.lane_scroll = 0;
    // The third header's top is at 300, so a height of 299.5 leaves it just outside. The scroll is
    // set back first, since it would move the header up into view.
    h.input.height = 299.5f;
    window.window().refresh();
    window.draw();
    EXPECT_FALSE(h.top_of(window, 2)) << "a top half a pixel below the area";
    EXPECT_FALSE(window.try_find({fw::ElementId("automation", 0)})) << "simple mode";
    EXPECT_FALSE(window.try_find({fw::ElementId("pan", 0)}));
}

TEST(TrackHeaderColumn, AdvancedModeOffersTheLaneMenu) {
    HeaderFixture h;
    h.input.advanced = true;
    // The menu writes to the active document, so one must be open before the clicks. The column
    // itself is drawn from h.input and not from this document.
    h.f.update([&](Editor& e, EditorContext& cx) {
        e.push_document(cx,
                        OpenDocument(session::document::Document(h.session), std::nullopt,
                                     "session", OpenDocument::standard_size_of()),
                        OpenDocument::NO_TASK);
    });
    // Reads the lanes afresh from the document at each call, so that it sees what the last click
    // changed.
    const auto open_lanes = [&] { return h.f.read().active_document()->view.expanded_lanes; };
    ui::testing::ViewWindow window = h.open();
    window.draw();
    ASSERT_TRUE(window.try_find({fw::ElementId("pan", 1)}));
    const std::uint64_t second = (*h.session.tracks)[1]->id;

    window.click(window.find(fw::ElementId("automation", 1)).point(0.5f, 0.5f));
    EXPECT_EQ(window.find("lane-0").text(), "Volume over time");
    EXPECT_EQ(window.find("lane-1").text(), "Left and right over time");
    EXPECT_FALSE(window.try_find({"lane-hide"})) << "no lane is open";
    window.click(window.find("lane-1").point(0.5f, 0.5f));
    // Stops the test here if no lane was opened, as at() below would throw for a missing track.
    ASSERT_EQ(open_lanes().size(), 1u);
    EXPECT_EQ(open_lanes().at(second).kind, session::automation::TargetKind::Pan);
    EXPECT_FALSE(window.try_find({"lane-1"})) << "choosing closes the menu";

    // The click changed the document, but the column draws from h.input, so the open lane is
    // copied there by hand. Without it the menu would not offer to hide a lane.
    h.input.lanes[second] = {.kind = session::automation::TargetKind::Pan};
    window.window().refresh();
    window.draw();
    window.click(window.find(fw::ElementId("automation", 1)).point(0.5f, 0.5f));
    window.click(window.find("lane-hide").point(0.5f, 0.5f));
    EXPECT_TRUE(open_lanes().empty());
}

}  // namespace
// A marker's flag on the timeline says what a drag and a click on it do,
// as the waveform's does.
TEST(TimelineMarkers, AFlagSaysWhatADragAndAClickDo) {
    EditorFixture f;
    ui::testing::ViewHarness harness{f.app};
    editor::testing::TimelineSession made = editor::testing::timeline_session(2, 5);
    made.session.markers = session::into_shared<session::Marker>({{"Welcome", 48000, 0, ""}});
    f.update([&](Editor& e, EditorContext& cx) {
        editor::testing::open_timeline_session(e, cx, std::move(made));
        cx.notify();
    });
    ui::testing::ViewWindow window = harness.open({1280, 640}, [&](fw::Window& w, fw::App& a) {
        return fw::div().size_full().child(session_timeline(*f.editor, w, a));
    });
    window.draw();
    window.draw();  // the measured size
    // Makes sure that the tip found at the end comes from the hover and was not there from the
    // start.
    EXPECT_FALSE(window.try_find({"tip-label"}));
    window.hover(window.find({fw::ElementId("session-marker", 0)}).point(0.5f, 0.5f));
    // The app's clock is moved forward by hand, which lets the tip's delay pass without a real
    // wait.
    harness.app().advance_clock(std::chrono::milliseconds(600));
    // The text is compared with the waveform's own, in the current language, so the two views
    // cannot come to differ unnoticed.
    EXPECT_EQ(window.find("tip-label").text(), waveform::WaveTexts::current().flag_tip);
}

}  // namespace sound_app::editor::view::timeline
