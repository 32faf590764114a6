#include "framework/qt/pixel_target.hpp"

#include <immintrin.h>
#include <QPaintEngine>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace fw::qt {

namespace {

// x × a / 255 on each of the four channels of x, rounded as Qt's raster
// engine rounds it, so that a blend here equals one by QPainter.
QRgb byte_mul(QRgb x, std::uint32_t a) {
    QRgb out = 0;
    for (std::uint32_t shift = 0; shift < 32; shift += 8) {
        const std::uint32_t product = ((x >> shift) & 0xffu) * a;
        out |= ((product + (product >> 8) + 0x80u) >> 8) << shift;
    }
    return out;
}

// Premultiplied pixels laid over others, one by one (a processor without
// AVX2). `to` is read only where it shows through: a read that misses the
// cache stalls, where a write does not.
void source_over_each(QRgb* to, const QRgb* from, int count) {
    for (int i = 0; i < count; ++i) {
        if (from[i] >= 0xff000000u) {
            to[i] = from[i];
        } else if (from[i] != 0) {
            to[i] = from[i] + byte_mul(to[i], 255 - qAlpha(from[i]));
        }
    }
}

// Eight pixels laid over eight, on the 16-bit lanes of their channels, as
// byte_mul() rounds.
__attribute__((target("avx2"), always_inline)) inline __m256i over_eight(__m256i s, __m256i d) {
    const __m256i low_bytes = _mm256_set1_epi16(0x00ff);
    const __m256i half = _mm256_set1_epi16(0x0080);
    __m256i alpha = _mm256_srli_epi32(s, 24);
    alpha = _mm256_or_si256(alpha, _mm256_slli_epi32(alpha, 16));
    const __m256i through = _mm256_sub_epi16(low_bytes, alpha);
    __m256i even = _mm256_mullo_epi16(_mm256_and_si256(d, low_bytes), through);
    __m256i odd = _mm256_mullo_epi16(_mm256_srli_epi16(d, 8), through);
    even = _mm256_add_epi16(_mm256_add_epi16(even, _mm256_srli_epi16(even, 8)), half);
    odd = _mm256_add_epi16(_mm256_add_epi16(odd, _mm256_srli_epi16(odd, 8)), half);
    const __m256i left =
        _mm256_or_si256(_mm256_srli_epi16(even, 8), _mm256_andnot_si256(low_bytes, odd));
    return _mm256_add_epi32(s, left);
}

// Eight opaque pixels are a copy, eight empty ones leave `to` as it is,
// and only others read it.
__attribute__((target("avx2"), always_inline)) inline void lay_eight(QRgb* to, __m256i s) {
    const __m256i alphas = _mm256_set1_epi32(static_cast<int>(0xff000000u));
    auto* at = reinterpret_cast<__m256i*>(to);
    if (_mm256_testc_si256(s, alphas) != 0) {
        _mm256_storeu_si256(at, s);
    } else if (_mm256_testz_si256(s, s) == 0) {
        _mm256_storeu_si256(at, over_eight(s, _mm256_loadu_si256(at)));
    }
}

// Eight at a time; the last few go by masked loads and stores.
__attribute__((target("avx2"), always_inline)) inline void source_over_avx2(QRgb* to,
                                                                            const QRgb* from,
                                                                            int count) {
    const __m256i alphas = _mm256_set1_epi32(static_cast<int>(0xff000000u));
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        lay_eight(to + i, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + i)));
    }
    if (i < count) {
        const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
        const __m256i mask = _mm256_cmpgt_epi32(_mm256_set1_epi32(count - i), lanes);
        auto* from_at = reinterpret_cast<const int*>(from + i);
        auto* at = reinterpret_cast<int*>(to + i);
        const __m256i s = _mm256_maskload_epi32(from_at, mask);
        // Lanes outside the mask count as opaque and as empty alike.
        if (_mm256_testc_si256(_mm256_or_si256(s, _mm256_andnot_si256(mask, alphas)), alphas) !=
            0) {
            _mm256_maskstore_epi32(at, mask, s);
        } else if (_mm256_testz_si256(s, s) == 0) {
            _mm256_maskstore_epi32(at, mask, over_eight(s, _mm256_maskload_epi32(at, mask)));
        }
    }
}

// Rows of premultiplied pixels laid over others, all in one call: a call
// per row costs as much as a short row's pixels.
__attribute__((target("avx2"))) void source_over_rows_avx2(uchar* to, qsizetype to_stride,
                                                           const uchar* from, qsizetype from_stride,
                                                           int width, int height) {
    for (int y = 0; y < height; ++y) {
        source_over_avx2(reinterpret_cast<QRgb*>(to + y * to_stride),
                         reinterpret_cast<const QRgb*>(from + y * from_stride), width);
    }
}

void source_over_rows_each(uchar* to, qsizetype to_stride, const uchar* from, qsizetype from_stride,
                           int width, int height) {
    for (int y = 0; y < height; ++y) {
        source_over_each(reinterpret_cast<QRgb*>(to + y * to_stride),
                         reinterpret_cast<const QRgb*>(from + y * from_stride), width);
    }
}

// A row of the source pixels at `columns` laid over `to`, eight at a
// time: a group whose pixels lie within eight or sixteen of its first
// (all of a stretch by up to about two but a few at the right edge) as one
// or two loads shuffled by `offsets`, others gathered (several times
// slower on some processors), the last few through a row of eight.
__attribute__((target("avx2"))) void stretch_row_avx2(QRgb* to, const QRgb* from,
                                                      const StretchColumns& plan, int count) {
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        const GroupReach reach = plan.reach[static_cast<std::size_t>(i / 8)];
        __m256i eight;
        if (reach == GroupReach::Far) {
            eight = _mm256_i32gather_epi32(
                reinterpret_cast<const int*>(from),
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(plan.columns.data() + i)), 4);
        } else {
            const QRgb* first = from + plan.columns[static_cast<std::size_t>(i)];
            const __m256i offsets =
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(plan.offsets.data() + i));
            eight = _mm256_permutevar8x32_epi32(
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(first)), offsets);
            if (reach == GroupReach::Sixteen) {
                const __m256i high = _mm256_permutevar8x32_epi32(
                    _mm256_loadu_si256(reinterpret_cast<const __m256i*>(first + 8)), offsets);
                eight = _mm256_blendv_epi8(eight, high,
                                           _mm256_cmpgt_epi32(offsets, _mm256_set1_epi32(7)));
            }
        }
        lay_eight(to + i, eight);
    }
    std::array<QRgb, 8> rest{};
    for (int k = i; k < count; ++k) {
        rest[static_cast<std::size_t>(k - i)] = from[plan.columns[static_cast<std::size_t>(k)]];
    }
    source_over_avx2(to + i, rest.data(), count - i);
}

void stretch_row_each(QRgb* to, const QRgb* from, const StretchColumns& plan, int count,
                      std::vector<QRgb>& gathered) {
    gathered.resize(static_cast<std::size_t>(count));
    for (std::size_t x = 0; x < gathered.size(); ++x) {
        gathered[x] = from[plan.columns[x]];
    }
    source_over_each(to, gathered.data(), count);
}

// A row of the colours of the source indices at `columns`, eight at a
// time from a table of at most eight: a group whose indices lie within
// eight or sixteen of its first as one load shuffled by `offsets`, others
// (and the last few) one by one.
__attribute__((target("avx2"))) void stretch_indices_avx2(QRgb* to, const uchar* from,
                                                          const StretchColumns& plan, int count,
                                                          const std::array<QRgb, 256>& colours) {
    const __m256i table = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(colours.data()));
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        const GroupReach reach = plan.reach[static_cast<std::size_t>(i / 8)];
        if (reach == GroupReach::Far) {
            for (int k = i; k < i + 8; ++k) {
                to[k] = colours[from[plan.columns[static_cast<std::size_t>(k)]]];
            }
            continue;
        }
        const uchar* first = from + plan.columns[static_cast<std::size_t>(i)];
        const __m256i offsets =
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(plan.offsets.data() + i));
        __m256i indices;
        if (reach == GroupReach::Eight) {
            indices = _mm256_permutevar8x32_epi32(
                _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(first))),
                offsets);
        } else {
            const __m128i sixteen = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first));
            const __m256i low = _mm256_permutevar8x32_epi32(_mm256_cvtepu8_epi32(sixteen), offsets);
            const __m256i high = _mm256_permutevar8x32_epi32(
                _mm256_cvtepu8_epi32(_mm_srli_si128(sixteen, 8)), offsets);
            indices =
                _mm256_blendv_epi8(low, high, _mm256_cmpgt_epi32(offsets, _mm256_set1_epi32(7)));
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + i),
                            _mm256_permutevar8x32_epi32(table, indices));
    }
    for (; i < count; ++i) {
        to[i] = colours[from[plan.columns[static_cast<std::size_t>(i)]]];
    }
}

void stretch_indices_each(QRgb* to, const uchar* from, const StretchColumns& plan, int count,
                          const std::array<QRgb, 256>& colours) {
    for (int x = 0; x < count; ++x) {
        to[x] = colours[from[plan.columns[static_cast<std::size_t>(x)]]];
    }
}

// Each index's colour, eight at a time from a table of at most eight.
__attribute__((target("avx2"))) void expand_rows_avx2(uchar* to, qsizetype to_stride,
                                                      const uchar* from, qsizetype from_stride,
                                                      int width, int height,
                                                      const std::array<QRgb, 256>& colours) {
    const __m256i table = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(colours.data()));
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(to + y * to_stride);
        const uchar* indices = from + y * from_stride;
        int x = 0;
        for (; x + 8 <= width; x += 8) {
            const __m256i eight = _mm256_cvtepu8_epi32(
                _mm_loadl_epi64(reinterpret_cast<const __m128i*>(indices + x)));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + x),
                                _mm256_permutevar8x32_epi32(table, eight));
        }
        for (; x < width; ++x) {
            row[x] = colours[indices[x]];
        }
    }
}

void expand_rows_each(uchar* to, qsizetype to_stride, const uchar* from, qsizetype from_stride,
                      int width, int height, const std::array<QRgb, 256>& colours) {
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(to + y * to_stride);
        const uchar* indices = from + y * from_stride;
        for (int x = 0; x < width; ++x) {
            row[x] = colours[indices[x]];
        }
    }
}

bool has_avx2() {
    static const bool AVAILABLE = __builtin_cpu_supports("avx2") != 0;
    return AVAILABLE;
}

// Each row in one go, with no call per row: the canvas's gaps between
// clips are many short rows.
__attribute__((target("avx2"))) void fill_avx2(QRgb* first, qsizetype stride_pixels, int width,
                                               int height, QRgb colour) {
    const __m256i eight = _mm256_set1_epi32(static_cast<int>(colour));
    for (int y = 0; y < height; ++y) {
        QRgb* row = first + y * stride_pixels;
        int x = 0;
        for (; x + 8 <= width; x += 8) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + x), eight);
        }
        for (; x < width; ++x) {
            row[x] = colour;
        }
    }
}

void fill_each(QRgb* first, qsizetype stride_pixels, int width, int height, QRgb colour) {
    for (int y = 0; y < height; ++y) {
        std::fill_n(first + y * stride_pixels, width, colour);
    }
}

// The source pixel each of `count` target pixels from `first` takes, in
// the 16.16 fixed point of Qt's raster engine, so that a stretch here
// lands on the pixels one by QPainter does: the first at the target
// pixel's centre, less one step of 1/65536, rounded up.
struct Walk {
    std::uint32_t start;
    std::int32_t step;
};
Walk walk_of(int first, qreal target_start, qreal per_pixel) {
    const auto step = static_cast<std::int32_t>(65536 * per_pixel);
    const int offset =
        static_cast<int>(std::ceil((first + qreal(0.5) - target_start) * per_pixel * 65536)) - 1;
    return {static_cast<std::uint32_t>(offset), step};
}

// The same for every row of a stretch: found once.
void plan_from(Walk across, int count, int source_width, StretchColumns& plan) {
    const auto n = static_cast<std::size_t>(count);
    plan.columns.resize(n);
    plan.offsets.resize(n);
    plan.reach.assign(n / 8, GroupReach::Far);
    std::uint32_t at = across.start;
    for (std::size_t x = 0; x < n; ++x, at += static_cast<std::uint32_t>(across.step)) {
        plan.columns[x] = static_cast<int>(at >> 16);
    }
    for (std::size_t group = 0; group < plan.reach.size(); ++group) {
        const int first = plan.columns[group * 8];
        const int span = plan.columns[group * 8 + 7] - first;
        if (span < 8 && first + 8 <= source_width) {
            plan.reach[group] = GroupReach::Eight;
        } else if (span < 16 && first + 16 <= source_width) {
            plan.reach[group] = GroupReach::Sixteen;
        }
        for (std::size_t k = 0; k < 8; ++k) {
            plan.offsets[group * 8 + k] = plan.columns[group * 8 + k] - first;
        }
    }
}

// An indexed image's colours by index. An index past the table gives some
// opaque colour, and is never a read past it.
std::array<QRgb, 256> colours_of(const QImage& source) {
    std::array<QRgb, 256> colours{};
    colours.fill(0xff000000u);
    const QList<QRgb> table = source.colorTable();
    std::copy_n(table.begin(), std::min<qsizetype>(table.size(), 256), colours.begin());
    return colours;
}

}  // namespace

bool PixelTarget::opaque_table(const QImage& source) {
    const QList<QRgb> table = source.colorTable();
    return table.size() <= 256 &&
           std::ranges::all_of(table, [](QRgb colour) { return qAlpha(colour) == 255; });
}

std::optional<PixelTarget> PixelTarget::of(QPainter& painter) {
    QPaintDevice* device = painter.device();
    if (device == nullptr || device->devType() != QInternal::Image ||
        painter.paintEngine() == nullptr || !painter.paintEngine()->systemClip().isEmpty() ||
        !painter.worldTransform().isIdentity() ||
        painter.compositionMode() != QPainter::CompositionMode_SourceOver ||
        painter.opacity() < 1) {
        return std::nullopt;
    }
    const auto* image = static_cast<const QImage*>(device);
    if (!draws(*image)) {
        return std::nullopt;
    }
    // The painter holds these very pixels: bits() could detach the image
    // from them when it is shared, and the writes would go elsewhere.
    return PixelTarget(const_cast<uchar*>(image->constBits()), image->bytesPerLine(),
                       image->rect());
}

void PixelTarget::fill(const QRect& area, QRgb opaque, const QRect& clip) {
    const QRect shown = intersection(intersection(area, clip), bounds_);
    if (shown.isEmpty()) {
        return;
    }
    QRgb* first = line(shown.top()) + shown.left();
    const qsizetype stride_pixels = stride_ / static_cast<qsizetype>(sizeof(QRgb));
    if (has_avx2()) {
        fill_avx2(first, stride_pixels, shown.width(), shown.height(), opaque);
    } else {
        fill_each(first, stride_pixels, shown.width(), shown.height(), opaque);
    }
}

void PixelTarget::draw(QPoint at, const QImage& source, const QRect& from, const QRect& clip) {
    const QRect taken = intersection(from, source.rect());
    const QPoint shift = at - from.topLeft();
    const QRect shown = intersection(intersection(taken.translated(shift), clip), bounds_);
    if (shown.isEmpty()) {
        return;
    }
    // The source's rows by its stride: a call per row would cost as much
    // as copying a short one.
    const qsizetype source_stride = source.bytesPerLine();
    const qsizetype source_pixel_bytes = source.depth() / 8;
    const uchar* from_row = source.constBits() + (shown.top() - shift.y()) * source_stride +
                            (shown.left() - shift.x()) * source_pixel_bytes;
    auto* to_row = reinterpret_cast<uchar*>(line(shown.top()) + shown.left());
    if (source.format() == QImage::Format_RGB32) {
        const std::size_t bytes = static_cast<std::size_t>(shown.width()) * sizeof(QRgb);
        for (int y = 0; y < shown.height(); ++y) {
            std::memcpy(to_row + y * stride_, from_row + y * source_stride, bytes);
        }
    } else if (source.format() == QImage::Format_Indexed8) {
        const std::array<QRgb, 256> colours = colours_of(source);
        const int width = shown.width();
        const int height = shown.height();
        if (has_avx2() && source.colorCount() <= 8) {
            expand_rows_avx2(to_row, stride_, from_row, source_stride, width, height, colours);
        } else {
            expand_rows_each(to_row, stride_, from_row, source_stride, width, height, colours);
        }
    } else if (has_avx2()) {
        source_over_rows_avx2(to_row, stride_, from_row, source_stride, shown.width(),
                              shown.height());
    } else {
        source_over_rows_each(to_row, stride_, from_row, source_stride, shown.width(),
                              shown.height());
    }
}

void PixelTarget::stretch(const QRectF& target, const QImage& source, const QRect& clip) {
    if (target.width() <= 0 || target.height() <= 0 || source.isNull()) {
        return;
    }
    const QRect shown = intersection(intersection(target.toRect(), clip), bounds_);
    if (shown.isEmpty()) {
        return;
    }
    const qreal per_column = source.width() / target.width();
    const qreal per_row = source.height() / target.height();
    const Walk across = walk_of(shown.left(), target.left(), per_column);
    const Walk down = walk_of(shown.top(), target.top(), per_row);
    int width = shown.width();
    int height = shown.height();
    // Rounding can carry the last column or row one past the source: Qt
    // leaves that one out, and so does this.
    const auto last_of = [](Walk w, int count) {
        return static_cast<int>((w.start + static_cast<std::uint32_t>(w.step) *
                                               static_cast<std::uint32_t>(count - 1)) >>
                                16);
    };
    if (const int last = last_of(across, width); last < 0 || last >= source.width()) {
        --width;
    }
    if (const int last = last_of(down, height); last < 0 || last >= source.height()) {
        --height;
    }
    if (width <= 0 || height <= 0) {
        return;
    }
    plan_from(across, width, source.width(), columns_);
    const qsizetype source_stride = source.bytesPerLine();
    auto* to_row = reinterpret_cast<uchar*>(line(shown.top()) + shown.left());
    const bool indexed = source.format() == QImage::Format_Indexed8;
    const std::array<QRgb, 256> colours = indexed ? colours_of(source) : std::array<QRgb, 256>{};
    const bool few_colours = indexed && source.colorCount() <= 8;
    std::uint32_t row_at = down.start;
    for (int y = 0; y < height; ++y, row_at += static_cast<std::uint32_t>(down.step)) {
        auto* to = reinterpret_cast<QRgb*>(to_row + y * stride_);
        const uchar* from = source.constBits() + (row_at >> 16) * source_stride;
        if (indexed && few_colours && has_avx2()) {
            stretch_indices_avx2(to, from, columns_, width, colours);
        } else if (indexed) {
            stretch_indices_each(to, from, columns_, width, colours);
        } else if (has_avx2()) {
            stretch_row_avx2(to, reinterpret_cast<const QRgb*>(from), columns_, width);
        } else {
            stretch_row_each(to, reinterpret_cast<const QRgb*>(from), columns_, width, gathered_);
        }
    }
}

}  // namespace fw::qt
