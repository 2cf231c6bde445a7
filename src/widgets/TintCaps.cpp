#include "widgets/TintCaps.h"

#include <QPainter>
#include <QRgba64>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <list>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

namespace widgets {

namespace {

// The rounded cap's coverage (0..255 per pixel, antialiased edge) for one
// size, radius and pixel ratio, with each row's run of full coverage. Key
// buttons come in a handful of sizes, so the masks are few; drawing the
// antialiased shape for every cap costs far more than filling the runs and
// working out a few edge pixels.
struct CapMask {
    QSize size;
    qreal radius = 0;
    qreal dpr = 1;
    int width = 0, height = 0;  // device pixels
    std::vector<uchar> coverage;
    std::vector<std::pair<int, int>> fullRun;  // [first, last) of each row
};

const CapMask& CapMaskFor(QSize size, qreal radius, qreal dpr) {
    static std::list<CapMask> masks;
    for (const CapMask& m : masks) {
        if (m.size == size && m.radius == radius && m.dpr == dpr) {
            return m;
        }
    }
    const QSize pixels(int(std::ceil(size.width() * dpr)), int(std::ceil(size.height() * dpr)));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), radius, radius);
    painter.end();

    CapMask m{size, radius, dpr, pixels.width(), pixels.height(), {}, {}};
    m.coverage.resize(size_t(m.width) * m.height);
    for (int y = 0; y < m.height; ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        int first = m.width, last = 0;
        for (int x = 0; x < m.width; ++x) {
            const uchar a = uchar(qAlpha(row[x]));
            m.coverage[size_t(y) * m.width + x] = a;
            if (a == 255) {
                first = std::min(first, x);
                last = x + 1;
            }
        }
        m.fullRun.emplace_back(first, std::max(first, last));
    }
    masks.push_back(std::move(m));
    return masks.back();
}

// The tint's pixel where the cap covers it in full: the colour at half its
// own opacity, premultiplied.
QRgb FullTint(const QColor& colour) {
    QColor half = colour;
    half.setAlphaF(0.5f * half.alphaF());
    return qPremultiply(half.rgba());
}

// The tint's pixel on the antialiased edge, where the cap covers `coverage`
// (0..255) of it.
QRgb EdgeTint(QRgb full, uint coverage) {
    return qRgba(
        int((qRed(full) * coverage + 127) / 255), int((qGreen(full) * coverage + 127) / 255),
        int((qBlue(full) * coverage + 127) / 255), int((qAlpha(full) * coverage + 127) / 255));
}

QImage TintFromMask(const QColor& colour, const CapMask& mask) {
    QImage cap(mask.width, mask.height, QImage::Format_ARGB32_Premultiplied);
    cap.setDevicePixelRatio(mask.dpr);
    // Half the colour's own opacity, scaled by the mask's coverage: the full
    // run of each row is the premultiplied colour itself, and only the
    // antialiased edge is computed.
    const QRgb full = FullTint(colour);
    auto edge = [full](uint a) { return EdgeTint(full, a); };
    for (int y = 0; y < mask.height; ++y) {
        const uchar* coverage = mask.coverage.data() + size_t(y) * mask.width;
        QRgb* out = reinterpret_cast<QRgb*>(cap.scanLine(y));
        const auto [first, last] = mask.fullRun[size_t(y)];
        for (int x = 0; x < first; ++x) out[x] = edge(coverage[x]);
        std::fill(out + first, out + last, full);
        for (int x = last; x < mask.width; ++x) out[x] = edge(coverage[x]);
    }
    return cap;
}

// A premultiplied pixel drawn over an opaque one, rounded per channel as
// Qt's raster blends round: over + under * (255 - alpha(over)) / 255.
inline QRgb SourceOver(QRgb over, QRgb under) {
    const uint a = 255 - qAlpha(over);
    quint64 t = ((quint64(under) | (quint64(under) << 24)) & 0x00ff00ff00ff00ffULL) * a;
    t = (t + ((t >> 8) & 0x00ff00ff00ff00ffULL) + 0x0080008000800080ULL) >> 8;
    t &= 0x00ff00ff00ff00ffULL;
    return over + (uint(t) | uint(t >> 24));
}

#if defined(__x86_64__) && defined(__GNUC__)
// Eight pixels at a time where the processor has AVX2; the same arithmetic as
// below. Gives the index of the first pixel it left.
__attribute__((target("avx2"))) int SourceOverRunAvx2(QRgb* out, const QRgb* under, int count,
                                                      QRgb over) {
    const __m256i overPixels = _mm256_set1_epi32(int(over));
    const __m256i alpha = _mm256_set1_epi16(short(255 - qAlpha(over)));
    const __m256i lowBytes = _mm256_set1_epi32(0x00ff00ff);
    const __m256i half = _mm256_set1_epi16(0x80);
    int x = 0;
    for (; x + 8 <= count; x += 8) {
        const __m256i pixels = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(under + x));
        __m256i ag = _mm256_mullo_epi16(_mm256_srli_epi16(pixels, 8), alpha);
        __m256i rb = _mm256_mullo_epi16(_mm256_and_si256(pixels, lowBytes), alpha);
        ag = _mm256_add_epi16(_mm256_add_epi16(ag, _mm256_srli_epi16(ag, 8)), half);
        rb = _mm256_add_epi16(_mm256_add_epi16(rb, _mm256_srli_epi16(rb, 8)), half);
        const __m256i scaled =
            _mm256_or_si256(_mm256_andnot_si256(lowBytes, ag), _mm256_srli_epi16(rb, 8));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x),
                            _mm256_add_epi32(overPixels, scaled));
    }
    return x;
}

const bool kHasAvx2 = __builtin_cpu_supports("avx2");
#endif

// SourceOver of one pixel `over` on a run of `count` pixels.
void SourceOverRun(QRgb* out, const QRgb* under, int count, QRgb over) {
    int x = 0;
#if defined(__x86_64__) && defined(__GNUC__)
    if (kHasAvx2) {
        x = SourceOverRunAvx2(out, under, count, over);
    }
#endif
#if defined(__SSE2__)
    // Four pixels at a time, in the same arithmetic: each channel multiplied
    // in a 16-bit lane, then (t + t / 256 + 128) / 256.
    const __m128i overPixels = _mm_set1_epi32(int(over));
    const __m128i alpha = _mm_set1_epi16(short(255 - qAlpha(over)));
    const __m128i lowBytes = _mm_set1_epi32(0x00ff00ff);
    const __m128i half = _mm_set1_epi16(0x80);
    for (; x + 4 <= count; x += 4) {
        const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(under + x));
        __m128i ag = _mm_mullo_epi16(_mm_srli_epi16(pixels, 8), alpha);
        __m128i rb = _mm_mullo_epi16(_mm_and_si128(pixels, lowBytes), alpha);
        ag = _mm_add_epi16(_mm_add_epi16(ag, _mm_srli_epi16(ag, 8)), half);
        rb = _mm_add_epi16(_mm_add_epi16(rb, _mm_srli_epi16(rb, 8)), half);
        const __m128i scaled = _mm_or_si128(_mm_andnot_si128(lowBytes, ag), _mm_srli_epi16(rb, 8));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_add_epi32(overPixels, scaled));
    }
#endif
    for (; x < count; ++x) {
        out[x] = SourceOver(over, under[x]);
    }
}

// The picture of one key size, written anew for every tinted key and drawn
// at once: it stays in the processor's cache between the two.
QImage& ScratchFor(int width, int height, qreal dpr) {
    static std::map<std::tuple<int, int, qreal>, QImage> scratch;
    QImage& image = scratch[{width, height, dpr}];
    if (image.isNull()) {
        image = QImage(width, height, QImage::Format_RGB32);
        image.setDevicePixelRatio(dpr);
    }
    return image;
}

// A square cap with the band of its columns (and rows) that every row (and
// column) covers in full: a wider cap differs from the square only by more of
// that band in its middle.
struct SquareCap {
    QImage image;
    int solidFirst = 0, solidLast = 0;  // [first, last) in device pixels
};

// Enough for the 192 colours of the preview's wheel at twice the size; the
// per-key colours a user picks are kept as long as room is left.
constexpr qint64 kMaxKeptBytes = 8 << 20;

using CapKey = std::tuple<quint64, int, qreal, qreal>;  // colour, side, radius, ratio
std::map<CapKey, SquareCap>& keptCaps() {
    static std::map<CapKey, SquareCap> caps;
    return caps;
}

const SquareCap& SquareCapFor(const QColor& colour, int side, qreal radius, qreal dpr) {
    static qint64 keptBytes = 0;
    auto& caps = keptCaps();
    const CapKey key{colour.rgba64(), side, radius, dpr};
    if (auto it = caps.find(key); it != caps.end()) {
        return it->second;
    }
    const CapMask& mask = CapMaskFor(QSize(side, side), radius, dpr);
    SquareCap cap{TintFromMask(colour, mask), 0, mask.width};
    for (const auto& [first, last] : mask.fullRun) {
        cap.solidFirst = std::max(cap.solidFirst, first);
        cap.solidLast = std::min(cap.solidLast, last);
    }
    if (keptBytes + cap.image.sizeInBytes() > kMaxKeptBytes) {
        caps.clear();
        keptBytes = 0;
    }
    keptBytes += cap.image.sizeInBytes();
    return caps.emplace(key, std::move(cap)).first->second;
}

// Draws the device rectangle `source` of `cap` with its top-left corner at
// device point (x, y) of the area starting at `origin`.
void DrawPart(QPainter& painter, QPoint origin, const QImage& cap, QRect source, int x, int y) {
    const qreal dpr = cap.devicePixelRatio();
    painter.drawImage(QRectF(origin.x() + x / dpr, origin.y() + y / dpr, source.width() / dpr,
                             source.height() / dpr),
                      cap, QRectF(source));
}

}  // namespace

QImage MakeTintCap(const QColor& colour, QSize size, qreal radius, qreal dpr) {
    return TintFromMask(colour, CapMaskFor(size, radius, dpr));
}

void DrawTintCap(QPainter& painter, const QRect& area, const QColor& colour, qreal radius,
                 qreal dpr) {
    const int side = std::min(area.width(), area.height());
    // The halves of a square meet in its middle only at a whole device pixel.
    const bool wholeRatio = dpr == std::floor(dpr) && dpr >= 1;
    if (!wholeRatio || side < 1) {
        painter.drawImage(area.topLeft(), MakeTintCap(colour, area.size(), radius, dpr));
        return;
    }
    const SquareCap& cap = SquareCapFor(colour, side, radius, dpr);
    const QImage& image = cap.image;
    if (area.width() == area.height()) {
        painter.drawImage(area.topLeft(), image);
        return;
    }
    const bool wide = area.width() > area.height();
    const int squarePixels = image.width();
    const int half = squarePixels / 2;
    const int length = int(std::lround((wide ? area.width() : area.height()) * dpr));
    // Each half must hold its corners whole, and the middle must be covered in full.
    if (cap.solidFirst > half || cap.solidLast < half || cap.solidLast <= cap.solidFirst) {
        painter.drawImage(area.topLeft(), MakeTintCap(colour, area.size(), radius, dpr));
        return;
    }
    // Along the long side: first half, the middle in pieces of the square's
    // fully covered band, second half.
    auto part = [&](int from, int count, int at) {
        if (wide) {
            DrawPart(painter, area.topLeft(), image, QRect(from, 0, count, squarePixels), at, 0);
        } else {
            DrawPart(painter, area.topLeft(), image, QRect(0, from, squarePixels, count), 0, at);
        }
    };
    part(0, half, 0);
    const int band = cap.solidLast - cap.solidFirst;
    for (int at = half; at < length - (squarePixels - half);) {
        const int count = std::min(band, length - (squarePixels - half) - at);
        part(cap.solidFirst, count, at);
        at += count;
    }
    part(half, squarePixels - half, length - (squarePixels - half));
}

bool DrawTintedPicture(QPainter& painter, const QRect& area, const QImage& picture,
                       const QRect& source, const QColor& colour, qreal radius, qreal dpr) {
    const bool wholeRatio = dpr == std::floor(dpr) && dpr >= 1;
    if (!wholeRatio || radius <= 0 || area.isEmpty() || picture.format() != QImage::Format_RGB32 ||
        !picture.rect().contains(source)) {
        return false;
    }
    const CapMask& mask = CapMaskFor(area.size(), radius, dpr);
    if (source.size() != QSize(mask.width, mask.height)) {
        return false;
    }
    const QRgb full = FullTint(colour);
    QImage& out = ScratchFor(mask.width, mask.height, dpr);
    for (int y = 0; y < mask.height; ++y) {
        const QRgb* under =
            reinterpret_cast<const QRgb*>(picture.constScanLine(source.y() + y)) + source.x();
        QRgb* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        const uchar* coverage = mask.coverage.data() + size_t(y) * mask.width;
        const auto [first, last] = mask.fullRun[size_t(y)];
        for (int x = 0; x < first; ++x) row[x] = SourceOver(EdgeTint(full, coverage[x]), under[x]);
        SourceOverRun(row + first, under + first, last - first, full);
        for (int x = last; x < mask.width; ++x) {
            row[x] = SourceOver(EdgeTint(full, coverage[x]), under[x]);
        }
    }
    painter.drawImage(area.topLeft(), out);
    return true;
}

int KeptTintCapCount() {
    return int(keptCaps().size());
}

}  // namespace widgets
