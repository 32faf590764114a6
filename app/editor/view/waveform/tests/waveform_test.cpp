// The waveform view's geometry for known inputs, its tiles through the
// cache while peaks are current and stale, and the view in a window.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "app/editor/core/cache_jobs.hpp"
#include "app/editor/core/tests/fake_services.hpp"
#include "app/editor/view/waveform/waveform_view.hpp"
#include "app/ui/components/palette/palette.hpp"
#include "app/ui/testing/view_harness.hpp"

namespace sound_app::editor::view::waveform {
namespace {

audio::AudioBuffer sine(std::size_t channels, std::size_t frames) {
    audio::AudioBuffer::Channels data(channels, std::vector<float>(frames));
    for (auto& channel : data) {
        for (std::size_t i = 0; i < frames; ++i) {
            channel[i] = 0.5f * std::sin(static_cast<float>(i) * 0.01f);
        }
    }
    return *audio::AudioBuffer::create(48000, std::move(data));
}

// The pixel's colour as the painter takes it, 0xAARRGGBB premultiplied,
// whether the tile holds its pixels or indices into a palette.
std::uint32_t colour_at(const fw::Image& image, std::size_t x, std::size_t y) {
    const std::size_t at = y * image.width() + x;
    if (image.format() == fw::PixelFormat::Indexed8) {
        return image.palette()[image.pixels()[at]];
    }
    const std::uint8_t* bytes = image.pixels().data() + at * 4;
    return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
           std::uint32_t{bytes[3]} << 24;
}

canvas::CanvasColours colours() {
    return {.canvas = fw::rgb(0x111111),
            .bar = fw::rgb(0x222222),
            .border = fw::rgb(0x333333),
            .strong_border = fw::rgb(0x444444),
            .primary = fw::rgb(0x0000ff),
            .selected_row = fw::rgb(0x000088),
            .selection = fw::rgb(0x0088ff),
            .secondary_text = fw::rgb(0x999999),
            .lane_inset = fw::rgb(0x555555),
            .muted_text = fw::rgb(0x777777),
            .recording = fw::rgb(0xff0000),
            .fade_shade = fw::rgb(0x000000),
            .marker = fw::rgb(0xff8800)};
}

WaveformInput input_for(const audio::AudioBuffer& audio) {
    return {
        .width = 1000,
        .height = 400,
        .audio = &audio,
        .markers = {},
        .selection = {},
        .scroll = 0,
        .zoom = 100,
        .playhead = 0,
        .spectrum = false,
        .peaks = nullptr,
        .owner = 1,
        .generation = 1,
        .colours = colours(),
        .text_width = [](std::string_view text) { return 6.0f * static_cast<float>(text.size()); },
        .spectrogram = std::nullopt};
}

TEST(WaveformGeometry, FittingAndRows) {
    EXPECT_DOUBLE_EQ(fitted_zoom(480000, 48000, 1000), 500);          // ends at x 960
    EXPECT_DOUBLE_EQ(fitted_zoom(12000, 48000, 1000), 50);            // as if it lasted a second
    EXPECT_DOUBLE_EQ(fitted_zoom(10, 1, 1000), 1.0 / 32);             // never past 1/32
    EXPECT_DOUBLE_EQ(fitted_zoom(480000, 48000, 10), 480000 / 48.0);  // width at least 50
    const WaveRows plain = wave_rows(100, 2, false);
    EXPECT_FLOAT_EQ(plain.channel_height, 20);  // 40, not 32, below the ruler
    EXPECT_FALSE(plain.spectrum_top);
    const WaveRows split = wave_rows(100, 1, true);
    EXPECT_FLOAT_EQ(split.channel_height, 16.8f);
    EXPECT_FLOAT_EQ(*split.spectrum_top, 84.8f);
    EXPECT_FLOAT_EQ(split.spectrum_height, 23.2f);
    EXPECT_FLOAT_EQ(split.wave_bottom, 84.8f);
}

TEST(WaveformGeometry, StripsOverviewAndTilesOfEachRow) {
    const audio::AudioBuffer audio = sine(3, 48000);
    TileCacheGlobal store;
    WaveformInput in = input_for(audio);
    in.selection.channels = 0b010;
    in.scroll = 1000;  // P = 10 px: tiles 0 to 4
    const WaveformPicture picture = waveform_picture(in, store);
    ASSERT_GE(picture.quads.size(), 6u);
    const canvas::CanvasColours c = colours();
    const canvas::QuadItem strips[] = {{{{0, 0}, {1000, 400}}, c.canvas},
                                       {{{0, 0}, {1000, 36}}, c.bar},
                                       {{{0, 36}, {1000, 32}}, c.bar},
                                       {{{0, 67}, {1000, 1}}, c.border},
                                       {{{0, 35}, {1000, 1}}, c.border}};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(picture.quads[i].bounds, strips[i].bounds) << i;
        EXPECT_EQ(picture.quads[i].colour, strips[i].colour) << i;
    }
    // The overview: 1000 columns of 48 frames, its viewport box at 1000 / 48.
    ASSERT_EQ(picture.images.size(), 1u + 3 * 2);  // 48000 frames = 480 px: tiles 0 and 1 only
    EXPECT_EQ(picture.images[0].bounds, (fw::Bounds{{0, 4}, {1000, 28}}));
    EXPECT_EQ(picture.images[0].image.height(), 28u);
    EXPECT_NEAR(picture.quads[5].bounds.left(), 1000.0 / 48, 1e-3);
    EXPECT_NEAR(picture.quads[5].bounds.width(), (1000 * 100 + 1000) / 48.0 - 1000.0 / 48, 1e-3);
    // Row i at 68 + i x 332 / 3, tiles 2 px below, drawn 10 px left.
    const float c_h = (400 - 68) / 3.0f;
    for (std::size_t i = 0; i < 3; ++i) {
        const canvas::ImageItem& tile = picture.images[1 + 2 * i];
        EXPECT_FLOAT_EQ(tile.bounds.left(), -10);
        EXPECT_FLOAT_EQ(tile.bounds.top(), std::round(68 + i * c_h + 2));
        // Drawn at its own size on whole pixels, so it is copied unfiltered.
        EXPECT_FLOAT_EQ(tile.bounds.height(), std::floor(c_h - 4));
        EXPECT_EQ(tile.image.height(), static_cast<std::uint32_t>(c_h - 4));
        // Only the channel the mask names is green.
        bool green = false;
        for (std::size_t y = 0; y < tile.image.height(); ++y) {
            for (std::size_t x = 0; x < tile.image.width(); ++x) {
                green = green || colour_at(tile.image, x, y) == 0xff22a55a;
            }
        }
        EXPECT_EQ(green, i == 1) << i;
    }
    // Drawn again, every tile comes from the cache.
    const std::size_t held = store.cache.size();
    const WaveformPicture again = waveform_picture(in, store);
    EXPECT_EQ(store.cache.size(), held);
    EXPECT_EQ(again.images[3].image, picture.images[3].image);
}

// Over an opaque canvas the rows' tiles carry it as their ground, as the
// indices of three opaque colours: the painter copies them and paints no
// canvas under them. Over a translucent one they stay clear around their
// bars, to be laid over it.
TEST(WaveformGeometry, TilesCarryAnOpaqueCanvasAsTheirGround) {
    const audio::AudioBuffer audio = sine(1, 48000);
    for (const float alpha : {1.0f, 0.5f}) {
        TileCacheGlobal store;
        WaveformInput in = input_for(audio);
        in.colours.canvas = fw::rgb(0x111111).opacity(alpha);
        const WaveformPicture picture = waveform_picture(in, store);
        ASSERT_EQ(picture.images.size(), 1u + 2);
        const fw::Image& tile = picture.images[1].image;
        if (alpha == 1) {
            ASSERT_EQ(tile.format(), fw::PixelFormat::Indexed8);
            EXPECT_EQ(tile.palette().size(), 3u);
            EXPECT_EQ(colour_at(tile, 0, 0), 0xff111111u);  // above the bar: the canvas
        } else {
            EXPECT_EQ(tile.format(), fw::PixelFormat::Bgra8Premultiplied);
            EXPECT_EQ(colour_at(tile, 0, 0), 0u);
        }
    }
}

TEST(WaveformGeometry, AtScaleTwoTilesHaveTheDevicesPixels) {
    const audio::AudioBuffer audio = sine(1, 48000);
    TileCacheGlobal store;
    WaveformInput in = input_for(audio);
    in.scale = 2;
    in.scroll = 150;  // 1.5 px: tile 0 drawn at -1.5, on the device grid
    const WaveformPicture picture = waveform_picture(in, store);
    ASSERT_EQ(picture.images.size(), 1u + 2);
    EXPECT_EQ(picture.images[0].image.width(), 2000u);
    EXPECT_EQ(picture.images[0].image.height(), 56u);
    EXPECT_EQ(picture.images[0].bounds.size, (fw::Size{1000, 28}));
    const canvas::ImageItem& tile = picture.images[1];
    EXPECT_EQ(tile.image.width(), 512u);
    EXPECT_EQ(tile.image.height(), static_cast<std::uint32_t>((400 - 68 - 4) * 2));
    EXPECT_EQ(tile.bounds, (fw::Bounds{{-1.5f, 70}, {256, 328}}));
}

// The tile holding the end of the audio is only as wide as the audio it
// shows (a part column included), so its centre line ends there too.
TEST(WaveformGeometry, TheLastTileEndsWithTheAudio) {
    struct Case {
        float scale;
        std::size_t frames;
        std::uint32_t device_width;
    };
    // Zoom 100: tile 1 starts at frame 25600.
    for (const Case c : {Case{1, 48000, 224}, Case{2, 48000, 448}, Case{1, 48050, 225}}) {
        const audio::AudioBuffer audio = sine(1, c.frames);
        TileCacheGlobal store;
        WaveformInput in = input_for(audio);
        in.scale = c.scale;
        const WaveformPicture picture = waveform_picture(in, store);
        ASSERT_EQ(picture.images.size(), 1u + 2) << c.frames;
        EXPECT_EQ(picture.images[1].image.width(), static_cast<std::uint32_t>(256 * c.scale));
        const canvas::ImageItem& last = picture.images[2];
        EXPECT_EQ(last.image.width(), c.device_width) << c.scale << " " << c.frames;
        EXPECT_FLOAT_EQ(last.bounds.width(), static_cast<float>(c.device_width) / c.scale);
    }
}

// Switched to the other appearance, the tiles are made again: the centre
// line takes the new border colour instead of keeping the old one.
TEST(WaveformGeometry, TheCentreLineFollowsTheAppearance) {
    // Held at half scale: the bars lie above the centre line.
    const audio::AudioBuffer audio = *audio::AudioBuffer::create(
        48000, audio::AudioBuffer::Channels(1, std::vector<float>(48000, 0.5f)));
    TileCacheGlobal store;
    WaveformInput in = input_for(audio);
    const auto centre_pixel = [&](const WaveformPicture& picture) {
        const canvas::ImageItem& tile = picture.images[1];
        return colour_at(tile.image, 0, tile.image.height() / 2);
    };
    EXPECT_EQ(centre_pixel(waveform_picture(in, store)), 0xff333333u);
    in.colours.border = fw::rgb(0xe4e4e7);
    EXPECT_EQ(centre_pixel(waveform_picture(in, store)), 0xffe4e4e7u);
}

TEST(WaveformGeometry, SelectionFillsActiveRowsAndTheBandFollowsTheLogAxis) {
    const audio::AudioBuffer audio = sine(2, 96000);
    TileCacheGlobal store;
    WaveformInput in = input_for(audio);
    in.spectrum = true;
    in.selection.start = 10000;
    in.selection.end = 30000;
    in.selection.channels = 0b01;
    in.selection.band = Band{0, 100};
    const WaveformPicture picture = waveform_picture(in, store);
    const WaveRows rows = wave_rows(400, 2, true);
    const fw::Hsla fill = colours().selection.opacity(0.22f);
    std::vector<fw::Bounds> fills;
    std::vector<fw::Bounds> white;
    for (const canvas::QuadItem& q : picture.quads) {
        if (q.colour == fill) {
            fills.push_back(q.bounds);
        }
        if (q.colour.l == 1 && q.colour.s == 0) {
            white.push_back(q.bounds);
        }
    }
    ASSERT_EQ(fills.size(), 1u);  // only the first channel is on
    EXPECT_EQ(fills[0], (fw::Bounds{{100, 68}, {200, rows.channel_height}}));
    ASSERT_EQ(white.size(), 3u);
    const SpectrumAxis axis(48000);
    const float top =
        *rows.spectrum_top + rows.spectrum_height * static_cast<float>(axis.height_of(100));
    const float bottom =
        *rows.spectrum_top + rows.spectrum_height * static_cast<float>(axis.height_of(1));
    EXPECT_FLOAT_EQ(white[0].top(), top);  // 0 Hz counts as 1 Hz
    EXPECT_FLOAT_EQ(white[0].height(), bottom - top);
    EXPECT_FLOAT_EQ(white[2].top(), bottom);
    // An empty selection draws the cursor instead.
    in.selection.end = in.selection.start;
    const WaveformPicture cursor = waveform_picture(in, store);
    bool drawn = false;
    for (const canvas::QuadItem& q : cursor.quads) {
        drawn = drawn || (q.colour == colours().secondary_text && q.bounds.left() == 100);
        EXPECT_NE(q.colour, fill);
    }
    EXPECT_TRUE(drawn);
}

TEST(WaveformGeometry, MarkerFlagsAndLinesAndLabelsClearOfTheChip) {
    const audio::AudioBuffer audio = sine(1, 480000);
    TileCacheGlobal store;
    WaveformInput in = input_for(audio);
    in.zoom = 500;  // 96 px a second: ticks every second
    in.scroll = 60000;
    const std::vector<session::Marker> marks = {
        {.name = "behind", .start = 10000, .length = 0, .note = ""},      // x = -100
        {.name = "far behind", .start = 50000, .length = 0, .note = ""},  // x = -20
        {.name = "span", .start = 110000, .length = 48000, .note = ""},
    };
    std::vector<session::Shared<session::Marker>> shared;
    for (const auto& m : marks) {
        shared.emplace_back(m);
    }
    in.markers = shared;
    in.playhead = 48000 + 60000;  // x = 96, chip "0:02.2"
    const WaveformPicture picture = waveform_picture(in, store);
    std::vector<std::size_t> flags;
    for (const MarkerFlag& flag : picture.flags) {
        flags.push_back(flag.index);
    }
    EXPECT_EQ(flags, (std::vector<std::size_t>{0, 1, 2}));
    std::vector<float> lines;
    const fw::Hsla line = colours().marker.opacity(0.7f);
    for (const canvas::QuadItem& q : picture.quads) {
        if (q.colour == line) {
            lines.push_back(q.bounds.left());
        }
    }
    EXPECT_EQ(lines, (std::vector<float>{100}));  // -100 and -20 px have flags only
    ASSERT_TRUE(picture.chip);
    EXPECT_EQ(picture.chip->text, "0:02.2");
    EXPECT_FLOAT_EQ(picture.chip->left, 99);
    // Ticks at x = 96 k - 120: the label of the tick at 72 would reach into
    // the chip, and the one at -24 starts left of the view; the others show.
    std::vector<std::string> labels;
    for (const TickLabel& label : picture.labels) {
        labels.push_back(label.text);
        const float right = label.left + 6.0f * static_cast<float>(label.text.size());
        EXPECT_TRUE(label.left >= 96 + 15 + 36 || right <= 95) << label.text;
    }
    ASSERT_FALSE(labels.empty());
    EXPECT_EQ(labels.front(), "0:03");
    EXPECT_EQ(std::ranges::count(labels, std::string("0:02")), 0);  // starts within the chip
    EXPECT_EQ(std::ranges::count(labels, std::string("0:03")), 1);
}

TEST(WaveformGeometry, AnEmptyFileShowsTheEmptyStateAndNoPictures) {
    const audio::AudioBuffer audio = audio::AudioBuffer::silent(48000, 1, 0);
    TileCacheGlobal store;
    WaveformInput in = input_for(audio);
    in.playhead = 0;
    const WaveformPicture picture = waveform_picture(in, store);
    EXPECT_TRUE(picture.empty);
    EXPECT_TRUE(picture.images.empty());
    bool overview_mark = false;
    for (const canvas::QuadItem& q : picture.quads) {
        EXPECT_NE(q.colour, colours().selected_row);  // no viewport box
        overview_mark = overview_mark || (q.colour == colours().primary && q.bounds.left() == 0 &&
                                          q.bounds.height() == 36);
    }
    EXPECT_TRUE(overview_mark);
}

TEST(WaveformGeometry, WithoutCurrentPeaksLongColumnsKeepTheLastCompleteTiles) {
    const audio::AudioBuffer before = sine(1, 48000 * 20);
    const peaks::Cache cache = peaks::build_cache(before);
    TileCacheGlobal store;
    WaveformInput in = input_for(before);
    in.zoom = 1000;
    in.peaks = &cache;
    const WaveformPicture drawn = waveform_picture(in, store);
    ASSERT_EQ(drawn.images.size(), 1u + 4);
    // After an edit the audio and generation are new and the peaks not yet
    // made: the same tiles show, nothing is scanned.
    const audio::AudioBuffer after = before.slice(0, 48000 * 19);
    WaveformInput edited = in;
    edited.audio = &after;
    edited.generation = 2;
    edited.peaks = nullptr;
    const std::size_t held = store.cache.size();
    const WaveformPicture waiting = waveform_picture(edited, store);
    EXPECT_EQ(store.cache.size(), held);
    ASSERT_EQ(waiting.images.size(), drawn.images.size());
    for (std::size_t i = 0; i < drawn.images.size(); ++i) {
        EXPECT_EQ(waiting.images[i].image, drawn.images[i].image) << i;
    }
    // Short columns are cheap to scan, so they are made at once.
    edited.zoom = 100;
    const WaveformPicture close = waveform_picture(edited, store);
    EXPECT_GT(store.cache.size(), held);
    EXPECT_EQ(close.images.size(), 1u + 4);
}

// Whether every pixel column of the row whose tiles start at `top`, up to
// `right`, lies in a tile image's place and clip.
bool row_covered(const WaveformPicture& picture, float top, float right) {
    for (float x = 0.5f; x < right; x += 1) {
        const bool met = std::ranges::any_of(picture.images, [&](const canvas::ImageItem& item) {
            const auto in = [&](const fw::Bounds& b) {
                return b.left() <= x && x < b.left() + b.width();
            };
            return item.bounds.top() == top && in(item.bounds) && in(item.clip);
        });
        if (!met) {
            return false;
        }
    }
    return true;
}

TEST(WaveformGeometry, AZoomStepShowsStandInsUntilItsOwnTilesAreMade) {
    const audio::AudioBuffer audio = sine(2, 480000);
    const peaks::Cache levels = peaks::build_cache(audio);
    TileCacheGlobal store;
    store.tile_budget = std::chrono::microseconds{0};  // one tile a frame
    WaveformInput in = input_for(audio);
    in.peaks = &levels;
    in.zoom = 330;
    in.scroll = 30000;
    const WaveformPicture settled = waveform_picture(in, store);
    EXPECT_FALSE(settled.stand_ins);  // nothing earlier to stretch: all made
    const float row_tops[] = {70, std::round(68 + (400 - 68) / 2.0f + 2)};
    in.zoom = 300;  // in: the earlier tiles hold every frame shown
    std::size_t held = store.cache.size();
    WaveformPicture step = waveform_picture(in, store);
    EXPECT_TRUE(step.stand_ins);
    EXPECT_EQ(store.cache.size(), held + 1);
    EXPECT_TRUE(std::ranges::any_of(step.images, [](const canvas::ImageItem& item) {
        return item.filter == fw::ImageFilter::Nearest;
    }));
    int frames = 1;
    for (; step.stand_ins && frames < 40; ++frames) {
        for (const float top : row_tops) {
            EXPECT_TRUE(row_covered(step, top, 1000)) << "frame " << frames << " row " << top;
        }
        held = store.cache.size();
        step = waveform_picture(in, store);
        EXPECT_LE(store.cache.size(), held + 1);
    }
    EXPECT_FALSE(step.stand_ins);
    EXPECT_GT(frames, 4);
    // Settled, the picture is the one a frame without a budget draws.
    TileCacheGlobal fresh;
    const WaveformPicture exact = waveform_picture(in, fresh);
    ASSERT_EQ(step.images.size(), exact.images.size());
    for (std::size_t i = 0; i < exact.images.size(); ++i) {
        EXPECT_EQ(step.images[i].bounds, exact.images[i].bounds) << i;
        EXPECT_EQ(step.images[i].filter, fw::ImageFilter::Smooth) << i;
        EXPECT_TRUE(
            std::ranges::equal(step.images[i].image.pixels(), exact.images[i].image.pixels()))
            << i;
    }
}

TEST(WaveformView, FitsOnceMeasuredAndShowsTheEmptyStateForAnEmptyFile) {
    editor::testing::EditorFixture f;
    ui::testing::ViewHarness harness(f.app);
    f.update([](Editor& e, EditorContext& cx) {
        e.push_document(
            cx,
            OpenDocument(
                session::document::Document(session::document::File{
                    *session::document::AudioData::create(
                        48000, audio::AudioBuffer::Channels(2, std::vector<float>(480000, 0.1f))),
                    session::into_shared<session::Marker>(
                        {{.name = "Intro", .start = 48000, .length = 0, .note = ""}})}),
                std::nullopt, "ten seconds", OpenDocument::standard_size_of()),
            OpenDocument::NO_TASK);
    });
    ui::testing::ViewWindow window = harness.open({1000, 400}, [&](fw::Window& w, fw::App& a) {
        return fw::div().size_full().child(waveform_view(*f.editor, w, a));
    });
    window.draw();
    EXPECT_TRUE(canvas::canvas_bounds(f.app).known);
    EXPECT_DOUBLE_EQ(f.read().active_document()->view.frames_per_pixel, 500);
    EXPECT_FLOAT_EQ(f.read().active_document()->view.view_width, 1000);
    EXPECT_EQ(window.find(fw::ElementId("marker-flag", 0)).bounds().left(), 96);
    EXPECT_EQ(window.find(fw::ElementId("marker-flag", 0)).text(), "Intro");
    EXPECT_FALSE(window.try_find({"empty-file"}));
    // Zoom changed by a command is kept: the fit happens once.
    f.update([](Editor& e, EditorContext& cx) {
        e.active_document()->view.frames_per_pixel = 250;
        cx.notify();
    });
    window.draw();
    EXPECT_DOUBLE_EQ(f.read().active_document()->view.frames_per_pixel, 250);

    f.update([](Editor& e, EditorContext& cx) {
        e.push_document(
            cx,
            OpenDocument(
                session::document::Document(session::document::File{
                    *session::document::AudioData::create(48000, audio::AudioBuffer::Channels(1)),
                    session::into_shared<session::Marker>({})}),
                std::nullopt, "empty", OpenDocument::standard_size_of()),
            OpenDocument::NO_TASK);
    });
    window.draw();
    const auto empty = window.find("empty-file");
    EXPECT_EQ(empty.bounds().top(), 92);
    EXPECT_NEAR(empty.bounds().left() + empty.bounds().width() / 2, 500, 1);
}

// The peaks the view converted for each document it showed go once the
// documents are closed, also when no document is left open.
TEST(WaveformView, ClosingDocumentsGivesTheirPeaksBack) {
    editor::testing::EditorFixture f;
    ui::testing::ViewHarness harness(f.app);
    ui::testing::ViewWindow window = harness.open({1000, 400}, [&](fw::Window& w, fw::App& a) {
        return fw::div().size_full().child(waveform_view(*f.editor, w, a));
    });
    const OwnedPeaksStore& peaks = f.app.default_global<TileCacheGlobal>().peaks;
    for (int d = 0; d < 2; ++d) {
        f.update([&](Editor& e, EditorContext& cx) {
            const auto audio = *session::document::AudioData::create(
                48000, audio::AudioBuffer::Channels(2, std::vector<float>(480000, 0.1f)));
            e.push_document(
                cx,
                OpenDocument(session::document::Document(session::document::File{
                                 audio, session::into_shared<session::Marker>({})}),
                             std::nullopt, "ten seconds", OpenDocument::standard_size_of()),
                OpenDocument::NO_TASK);
            e.active_document()->caches.peaks = FilePeaks{audio, jobs::file_peaks(audio)};
            cx.notify();
        });
        window.draw();
    }
    ASSERT_EQ(peaks.size(), 2u);
    ASSERT_GT(peaks.stored_bytes(), 0u);
    f.update([](Editor& e, EditorContext& cx) { e.close_document(cx, 0); });
    window.draw();
    EXPECT_EQ(peaks.size(), 1u);
    f.update([](Editor& e, EditorContext& cx) { e.close_document(cx, 0); });
    window.draw();
    EXPECT_EQ(peaks.size(), 0u);
    EXPECT_EQ(peaks.stored_bytes(), 0u);
}

TEST(WaveformView, AWindowWideDragCarriesTheGestureOnAndAnyReleaseEndsIt) {
    editor::testing::EditorFixture f;
    ui::testing::ViewHarness harness(f.app);
    f.update([](Editor& e, EditorContext& cx) {
        e.push_document(
            cx,
            OpenDocument(
                session::document::Document(session::document::File{
                    *session::document::AudioData::create(
                        48000, audio::AudioBuffer::Channels(1, std::vector<float>(480000, 0.1f))),
                    session::into_shared<session::Marker>({})}),
                std::nullopt, "ten seconds", OpenDocument::standard_size_of()),
            OpenDocument::NO_TASK);
    });
    // The view takes the left 1000 px; the window goes on to the right.
    ui::testing::ViewWindow window = harness.open({1200, 400}, [&](fw::Window& w, fw::App& a) {
        return fw::div().size_full().flex().child(
            fw::div().w(1000).h_full().child(waveform_view(*f.editor, w, a)));
    });
    window.draw();
    ASSERT_DOUBLE_EQ(f.read().active_document()->view.frames_per_pixel, 500);
    // A selection gesture the press started at 1 s.
    f.update([](Editor& e, EditorContext&) {
        e.drag = Gesture{.kind = GestureKind::SelectRange, .anchor_frame = 48000};
    });
    window.mouse_move({300, 200}, fw::MouseButton::Left);
    EXPECT_EQ(f.read().active_document()->selection.start, 48000u);
    EXPECT_EQ(f.read().active_document()->selection.end, 150000u);
    // Outside the canvas the drag goes on, held to the file's end.
    window.mouse_move({1150, 390}, fw::MouseButton::Left);
    EXPECT_EQ(f.read().active_document()->selection.end, 480000u);
    // That drag at the edge scrolled the view on.
    const double scroll = f.read().active_document()->view.scroll;
    EXPECT_GT(scroll, 0);
    window.mouse_move({100, 200}, fw::MouseButton::Left);
    const auto back = static_cast<std::uint64_t>(100 * 500 + scroll);
    EXPECT_EQ(f.read().active_document()->selection.start, 48000u);
    EXPECT_EQ(f.read().active_document()->selection.end, back);
    // The release outside the canvas ends it; later moves change nothing.
    window.mouse_up({1150, 50});
    EXPECT_FALSE(f.read().drag);
    window.mouse_move({600, 200}, fw::MouseButton::Left);
    EXPECT_EQ(f.read().active_document()->selection.end, back);
}

}  // namespace
}  // namespace sound_app::editor::view::waveform
