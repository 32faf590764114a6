/*
 * Draws the brand logo at whatever device-pixel size the window needs and remembers the image for
 * each size. A new size parses the SVG once, then either scales down one large raster, itself
 * drawn once, or draws the SVG directly when the size exceeds that raster. Colours are handled as
 * premultiplied by alpha throughout the filtering and become straight only in the last step, when
 * the framework's image is built. The source, the parsed logo, the raster and the images live in
 * the app's globals, so a source has to be installed before the first image is made.
 */
#include "app/ui/chrome/logo/brand_logo.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "base/expected.hpp"
#include "base/log.hpp"
#include "framework/view/window_frame.hpp"

namespace ui::chrome::logo {
namespace {

using fw::App;
using fw::Window;

constexpr std::string_view LOG_TARGET = "ui::logo";
constexpr std::size_t CHANNELS = 4;
// Alpha comes last, so loops that stop below ALPHA touch the colours only.
constexpr std::size_t ALPHA = 3;

// A pixel's four channels as one vector, so that the filter's sums run
// four lanes at once.
using Pixel = float __attribute__((vector_size(16)));
// from_master reads a plain float array as an array of these, which works only when the sizes
// match.
static_assert(sizeof(Pixel) == CHANNELS * sizeof(float));

// One output pixel of a row: four sums side by side, so that each addition
// need not wait for the one before.
Pixel filtered(const Pixel* row, const std::vector<Tap>& taps) {
    Pixel sums[4] = {};
    std::size_t k = 0;
    for (; k + 4 <= taps.size(); k += 4) {
        for (std::size_t lane = 0; lane < 4; ++lane) {
            sums[lane] += row[taps[k + lane].index] * taps[k + lane].weight;
        }
    }
    // The up to three taps left over go to the first sum: 14 taps make three rounds of four and
    // two single steps.
    for (; k < taps.size(); ++k) {
        sums[0] += row[taps[k].index] * taps[k].weight;
    }
    return (sums[0] + sums[1]) + (sums[2] + sums[3]);
}

// Stands in when nothing was installed: a neutral rounded square.
constexpr std::string_view BUILT_IN_LOGO =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 1024 1024">)svg"
    R"svg(<rect width="1024" height="1024" rx="230" fill="#6b6b74"/>)svg"
    R"svg(<g fill="#ffffff">)svg"
    R"svg(<rect x="342" y="277" width="84" height="470" rx="42"/>)svg"
    R"svg(<rect x="470" y="192" width="84" height="640" rx="42"/>)svg"
    R"svg(<rect x="598" y="312" width="84" height="400" rx="42"/>)svg"
    R"svg(</g></svg>)svg";

// A type of its own because the app's globals are looked up by type.
struct LogoSource {
    std::string svg;
};

// The view points into the global or the built-in constant. It stays good because install_source
// does not replace a source that is set.
std::string_view source_of(App& app) {
    const LogoSource* source = app.try_global<LogoSource>();
    return source != nullptr ? std::string_view(source->svg) : BUILT_IN_LOGO;
}

// The Lanczos window with three lobes: a sinc multiplied by a sinc three times as wide, and zero
// from a distance of 3 on. At 0 the formula would be 0/0, so its limit of 1 is returned.
double lanczos3(double x) {
    if (x == 0) {
        return 1;
    }
    if (std::abs(x) >= 3) {
        return 0;
    }
    const double px = std::numbers::pi * x;
    return 3 * std::sin(px) * std::sin(px / 3) / (px * px);
}

// The 1-2-1 blur of one n × n plane set, the edge pixel repeated.
std::vector<float> blur(const std::vector<float>& in, std::uint32_t n) {
    // Blurring along the rows and then down the columns equals one 3 × 3 kernel. The second pass
    // must read the first one's full result, hence two buffers.
    std::vector<float> across(in.size());
    std::vector<float> out(in.size());
    const auto at = [n](std::int64_t x, std::int64_t y, std::size_t c) {
        // Coordinates are signed so that x - 1 at the left edge is -1 and clamps to 0 instead of
        // wrapping.
        const auto clamp = [n](std::int64_t v) {
            return static_cast<std::size_t>(std::clamp<std::int64_t>(v, 0, n - 1));
        };
        return (clamp(y) * n + clamp(x)) * CHANNELS + c;
    };
    for (std::int64_t y = 0; y < n; ++y) {
        for (std::int64_t x = 0; x < n; ++x) {
            for (std::size_t c = 0; c < CHANNELS; ++c) {
                across[at(x, y, c)] = 0.25f * in[at(x - 1, y, c)] + 0.5f * in[at(x, y, c)] +
                                      0.25f * in[at(x + 1, y, c)];
            }
        }
    }
    for (std::int64_t y = 0; y < n; ++y) {
        for (std::int64_t x = 0; x < n; ++x) {
            for (std::size_t c = 0; c < CHANNELS; ++c) {
                out[at(x, y, c)] = 0.25f * across[at(x, y - 1, c)] + 0.5f * across[at(x, y, c)] +
                                   0.25f * across[at(x, y + 1, c)];
            }
        }
    }
    return out;
}

// Truncates to the pixel that contains the point, which must lie inside the raster. Alpha counts
// from 253 up: 253/255 is 0.992, while 252/255 is 0.988.
bool opaque_at(const MasterRaster& master, double x, double y) {
    const auto px = static_cast<std::size_t>(x);
    const auto py = static_cast<std::size_t>(y);
    return master.pixels[(py * MASTER_SIZE + px) * CHANNELS + ALPHA] / 255.0 > 0.99;
}

// Makes the image of size n, logging why when it cannot.
std::optional<fw::Image> make_image(std::uint32_t n, LogoCache& cache, fw::SvgRenderer* renderer,
                                    App& app) {
    if (renderer == nullptr) {
        base::log::warn(LOG_TARGET, "brand logo: {}", "logo.svg: no SVG reader in this program");
        return std::nullopt;
    }
    if (!cache.tree) {
        std::expected<ParsedLogo, std::string> parsed = parse_logo(source_of(app), *renderer);
        if (!parsed) {
            base::log::warn(LOG_TARGET, "brand logo: {}", parsed.error());
            return std::nullopt;  // loaded again for the next new size
        }
        cache.tree = std::move(*parsed);
    }
    std::expected<Bitmap, std::string> bitmap;
    if (n <= MASTER_SIZE) {
        // The cache keeps the outcome, failure included. A raster that could not be made is not
        // tried again; each further size up to MASTER_SIZE just logs the stored reason.
        if (!cache.master) {
            cache.master = make_master(*cache.tree, *renderer);
        }
        if (*cache.master) {
            bitmap = from_master(**cache.master, n);
        } else {
            bitmap = std::unexpected(cache.master->error());
        }
    } else {
        // Enlarging the raster would only soften it, so bigger sizes are drawn from the SVG. They
        // skip the cropping and sharpening that from_master applies.
        bitmap = render_icon(*cache.tree, n, *renderer);
    }
    if (!bitmap) {
        base::log::warn(LOG_TARGET, "brand logo at {} px: {}", n, bitmap.error());
        return std::nullopt;
    }
    return straight_image(*bitmap);
}

}  // namespace

// The first source wins; later calls change nothing.
void install_source(App& app, std::string svg) {
    if (app.try_global<LogoSource>() == nullptr) {
        app.set_global(LogoSource{std::move(svg)});
    }
}

// A size of 16 at scale 1.5 gives 24 pixels. NaN and everything below 1 give 1, and the upper
// bound is tested before the cast, which is undefined for values out of range.
std::uint32_t device_size(float size, float scale) {
    const double n = std::round(static_cast<double>(size) * scale);
    if (std::isnan(n) || n < 1) {
        return 1;
    }
    if (n >= static_cast<double>(std::numeric_limits<std::uint32_t>::max())) {
        return std::numeric_limits<std::uint32_t>::max();
    }
    return static_cast<std::uint32_t>(n);
}

std::expected<ParsedLogo, std::string> parse_logo(std::string_view svg, fw::SvgRenderer& reader) {
    std::optional<fw::Size> size = reader.drawing_size(svg);
    if (!size) {
        return std::unexpected(std::string("logo.svg: the SVG reader could not read it"));
    }
    // Written as a negated comparison so that a NaN side is refused too.
    if (!(size->width > 0) || !(size->height > 0)) {
        return std::unexpected(std::string("logo.svg has no size"));
    }
    return ParsedLogo{std::string(svg), *size};
}

// Fits the longer side to n and centres the shorter on a transparent square. A 200 × 100 drawing
// at n = 64 has scale 0.32, is drawn 64 × 32 and starts at row 16.
std::expected<Bitmap, std::string> render_icon(const ParsedLogo& logo, std::uint32_t n,
                                               fw::SvgRenderer& renderer) {
    if (n == 0 || n > MAX_ICON_SIZE) {
        return std::unexpected(
            fmt::format("an icon of {} px is outside 1 to {} px", n, MAX_ICON_SIZE));
    }
    const double scale = n / std::max<double>(logo.size.width, logo.size.height);
    const auto fitted = [&](float side) {
        // At least 1 pixel, so a very thin drawing does not round away to nothing.
        return static_cast<std::uint32_t>(
            std::clamp<double>(std::round(side * scale), 1, static_cast<double>(n)));
    };
    const std::uint32_t width = fitted(logo.size.width);
    const std::uint32_t height = fitted(logo.size.height);
    std::optional<fw::Image> drawn = renderer.render_colors(logo.svg, width, height);
    // The row copy below computes its offsets from the requested width and height, so an image of
    // another size would be read wrongly.
    if (!drawn || drawn->width() != width || drawn->height() != height) {
        return std::unexpected(std::string("logo.svg could not be drawn"));
    }
    Bitmap bitmap{n, std::vector<std::uint8_t>(std::size_t{n} * n * CHANNELS, 0)};
    // With an odd remainder the extra pixel falls to the right, and likewise to the bottom.
    const std::size_t left = (n - width) / 2;
    const std::size_t top = (n - height) / 2;
    const std::vector<std::uint8_t>& from = drawn->pixels();
    for (std::size_t y = 0; y < height; ++y) {
        std::copy_n(
            from.begin() + static_cast<std::ptrdiff_t>(y * width * CHANNELS), width * CHANNELS,
            bitmap.pixels.begin() + static_cast<std::ptrdiff_t>(((top + y) * n + left) * CHANNELS));
    }
    return bitmap;
}

std::expected<MasterRaster, std::string> make_master(const ParsedLogo& logo,
                                                     fw::SvgRenderer& renderer) {
    const Bitmap drawn = VANTRO_TRY(render_icon(logo, MASTER_SIZE, renderer));
    // The floats keep the 0 to 255 range of the bytes; the box is filled in once the scan is done.
    MasterRaster master{std::vector<float>(drawn.pixels.begin(), drawn.pixels.end()), {}};
    // Starts inside out, so the first pixel found sets all four bounds. x1 and y1 are exclusive,
    // which is why x1 still being 0 means that nothing was found.
    std::uint32_t x0 = MASTER_SIZE;
    std::uint32_t y0 = MASTER_SIZE;
    std::uint32_t x1 = 0;
    std::uint32_t y1 = 0;
    for (std::uint32_t y = 0; y < MASTER_SIZE; ++y) {
        for (std::uint32_t x = 0; x < MASTER_SIZE; ++x) {
            // Half alpha is the threshold, so faint edges and soft shadows do not widen the box.
            if (drawn.pixels[(std::size_t{y} * MASTER_SIZE + x) * CHANNELS + ALPHA] >= 128) {
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x + 1);
                y1 = std::max(y1, y + 1);
            }
        }
    }
    if (x1 == 0) {
        return std::unexpected(std::string("the logo is empty"));
    }
    master.box = {x0, y0, x1 - x0, y1 - y0};
    return master;
}

// Decides whether the drawing's margin is cropped. That happens when the content covers at least
// 90 percent of both sides and is opaque at its centre and at four points 3 percent inside its
// edges, as a filled tile is. Any other logo keeps its margin.
Framing framing_of(const MasterRaster& master, std::uint32_t n) {
    const ContentBox& box = master.box;
    const double w = box.width;
    const double h = box.height;
    const double cx = box.x0 + w / 2;
    const double cy = box.y0 + h / 2;
    const bool full_bleed =
        w >= 0.9 * MASTER_SIZE && h >= 0.9 * MASTER_SIZE && opaque_at(master, cx, cy) &&
        opaque_at(master, box.x0 + 0.03 * w, cy) && opaque_at(master, box.x0 + 0.97 * w, cy) &&
        opaque_at(master, cx, box.y0 + 0.03 * h) && opaque_at(master, cx, box.y0 + 0.97 * h);
    if (full_bleed && (box.width < MASTER_SIZE || box.height < MASTER_SIZE)) {
        // Each axis is scaled on its own, so content that is not quite square is stretched to fill
        // the image. A box starting at column 20 gets the offset -20 * sx, which puts that column
        // at output position 0.
        const double sx = n / w;
        const double sy = n / h;
        return {sx, sy, -(box.x0 * sx), -(box.y0 * sy)};
    }
    const double s = static_cast<double>(n) / MASTER_SIZE;
    return {s, s, 0, 0};
}

// Lists, for each output pixel, the master pixels it draws on and their weights. At scale 0.25 and
// offset 0 the kernel is 4 times as wide, so output pixel 0 has its centre at 2 and looks at
// master pixels -10 to 14.
std::vector<std::vector<Tap>> resample_weights(std::uint32_t n, double scale, double offset) {
    // Widened only when shrinking, so that every master pixel contributes and fine detail does not
    // alias. Cropping can push the scale above 1, and the kernel then keeps its own width.
    const double filter = std::max(1 / scale, 1.0);
    const double support = 3 * filter;
    std::vector<std::vector<Tap>> taps(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        const double centre = (i + 0.5 - offset) / scale;
        std::vector<std::pair<std::int64_t, double>> all;
        double total = 0;
        const auto first = static_cast<std::int64_t>(std::floor(centre - support));
        const auto last = static_cast<std::int64_t>(std::ceil(centre + support));
        for (std::int64_t j = first; j <= last; ++j) {
            const double w = lanczos3((static_cast<double>(j) + 0.5 - centre) / filter);
            total += w;
            all.emplace_back(j, w);
        }
        // Avoids dividing by a sum near zero; the pixel keeps no taps and comes out transparent.
        if (std::abs(total) <= 1.1920929e-7) {
            continue;
        }
        for (const auto& [j, w] : all) {
            // Pixels outside the raster are dropped but remain in `total`, so they act as
            // transparent ones and the weights at the edge need not add up to 1.
            if (j >= 0 && j < MASTER_SIZE && w != 0) {
                taps[i].push_back({static_cast<std::uint32_t>(j), static_cast<float>(w / total)});
            }
        }
    }
    return taps;
}

Bitmap from_master(const MasterRaster& master, std::uint32_t n) {
    const Framing framing = framing_of(master, n);
    const std::vector<std::vector<Tap>> across =
        resample_weights(n, framing.scale_x, framing.offset_x);
    const std::vector<std::vector<Tap>> down =
        resample_weights(n, framing.scale_y, framing.offset_y);

    // Rows first: each of the master's rows to n columns, then each of the
    // n columns to n rows; a pixel's four channels go together.
    std::vector<Pixel> rows(std::size_t{MASTER_SIZE} * n, Pixel{});
    const auto* source = reinterpret_cast<const Pixel*>(master.pixels.data());
    for (std::size_t y = 0; y < MASTER_SIZE; ++y) {
        const Pixel* row = source + y * MASTER_SIZE;
        Pixel* out = rows.data() + y * n;
        for (std::size_t x = 0; x < n; ++x) {
            out[x] = filtered(row, across[x]);
        }
    }
    std::vector<Pixel> resampled(std::size_t{n} * n, Pixel{});
    // Adds whole weighted rows instead of walking down each column, so memory is read in order.
    for (std::size_t y = 0; y < n; ++y) {
        Pixel* out = resampled.data() + y * n;
        for (const Tap& tap : down[y]) {
            const Pixel* row = rows.data() + std::size_t{tap.index} * n;
            for (std::size_t x = 0; x < n; ++x) {
                out[x] += row[x] * tap.weight;
            }
        }
    }
    std::vector<float> square(std::size_t{n} * n * CHANNELS);
    for (std::size_t i = 0; i < resampled.size(); ++i) {
        for (std::size_t c = 0; c < CHANNELS; ++c) {
            square[i * CHANNELS + c] = resampled[i][c];
        }
    }
    // Sharpens small icons by adding back part of what a blur removes, more strongly up to 20
    // pixels. A value of 200 whose blur is 180 becomes 212 at n = 16 and 208 at n = 24.
    if (n <= 32) {
        const float amount = n <= 20 ? 0.6f : 0.4f;
        const std::vector<float> blurred = blur(square, n);
        for (std::size_t i = 0; i < square.size(); ++i) {
            square[i] += (square[i] - blurred[i]) * amount;
        }
    }
    Bitmap bitmap{n, std::vector<std::uint8_t>(square.size())};
    for (std::size_t p = 0; p < square.size(); p += CHANNELS) {
        // The filter's negative lobes and the sharpening can leave 0 to 255, so values are clamped
        // before the cast.
        const auto quantise = [](float v) {
            return static_cast<std::uint8_t>(std::clamp(std::round(v), 0.0f, 255.0f));
        };
        const std::uint8_t alpha = quantise(square[p + ALPHA]);
        for (std::size_t c = 0; c < ALPHA; ++c) {
            // A premultiplied colour can't exceed its alpha, but overshoot can push it there; the
            // cap restores the rule that straight_image divides by.
            bitmap.pixels[p + c] = std::min(quantise(square[p + c]), alpha);
        }
        bitmap.pixels[p + ALPHA] = alpha;
    }
    return bitmap;
}

// Divides the colours by alpha. A colour of 64 at alpha 128 gives 127.5, and the added 0.5 makes
// the truncating cast round it to 128. Opaque pixels are the same in both forms and are skipped;
// fully transparent ones become 0 without a division.
fw::Image straight_image(const Bitmap& bitmap) {
    std::vector<std::uint8_t> pixels = bitmap.pixels;
    for (std::size_t p = 0; p + ALPHA < pixels.size(); p += CHANNELS) {
        const unsigned alpha = pixels[p + ALPHA];
        if (alpha == 255) {
            continue;
        }
        for (std::size_t c = 0; c < ALPHA; ++c) {
            const double v = alpha == 0 ? 0 : pixels[p + c] * 255.0 / alpha + 0.5;
            pixels[p + c] = static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0));
        }
    }
    return fw::Image::from_pixels(bitmap.size, bitmap.size, fw::PixelFormat::Bgra8,
                                  std::move(pixels));
}

std::optional<fw::Image> image_for(std::uint32_t n, App& app) {
    LogoCache& cache = app.default_global<LogoCache>();
    auto found = cache.images.find(n);
    if (found == cache.images.end()) {
        const fw::WindowServices* services = app.try_global<fw::WindowServices>();
        std::optional<fw::Image> image =
            make_image(n, cache, services != nullptr ? services->svg : nullptr, app);
        // Counts images that were really made, not failed attempts.
        cache.made += image ? 1 : 0;
        // A failure is stored as an empty entry, so this size is neither tried nor logged again on
        // later frames.
        found = cache.images.emplace(n, std::move(image)).first;
    }
    return found->second;
}

fw::AnyElement BrandLogo::render(Window& window, App& app) && {
    std::optional<fw::Image> image = image_for(device_size(size, window.scale_factor()), app);
    if (!image) {
        // An empty box of the same size keeps the surrounding layout in place when there is no
        // image.
        return fw::into_any_element(fw::div().size(size).flex_shrink_0());
    }
    // The image has device pixels while the element keeps the logical size, so at scale 2 a
    // 16-unit logo shows a 32-pixel image.
    return fw::into_any_element(fw::img(std::move(*image)).size(size).flex_shrink_0());
}

}  // namespace ui::chrome::logo
