#include "widgets/KeyboardSurface.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "widgets/CPngButton.h"

namespace widgets {

namespace {

// The rectangles joined into bands of rows: a band spans the rectangles whose
// rows overlap. A tick that tints most keys is a handful of rectangles for Qt
// to keep, paint and send to the display, not a hundred.
QRegion Bands(std::vector<QRect> rects) {
    std::sort(rects.begin(), rects.end(),
              [](const QRect& a, const QRect& b) { return a.top() < b.top(); });
    QRegion bands;
    QRect band;
    for (const QRect& r : rects) {
        if (!band.isNull() && r.top() <= band.bottom()) {
            band |= r;
            continue;
        }
        if (!band.isNull()) {
            bands += band;
        }
        band = r;
    }
    if (!band.isNull()) {
        bands += band;
    }
    return bands;
}

// Whether every pixel of a premultiplied picture is opaque.
bool Opaque(const QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        if (!std::all_of(row, row + image.width(), [](QRgb p) { return qAlpha(p) == 255; })) {
            return false;
        }
    }
    return true;
}

}  // namespace

KeyboardSurface::KeyboardSurface(QWidget* window) : QWidget(window) {
    setObjectName(QStringLiteral("keyboardSurface"));
    // Presses reach the keys below it, and between the keys the window
    // (which is moved by them).
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The surface draws every pixel of its rectangle: Qt paints nothing
    // under it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
}

void KeyboardSurface::drawButtons(const std::vector<CPngButton*>& buttons) {
    buttons_.assign(buttons.begin(), buttons.end());
    for (CPngButton* button : buttons) {
        button->setDrawnBy(this);
        button->installEventFilter(this);
    }
    // Just above the highest key: the keys below it paint nothing, and what
    // lies above them (a message over the keyboard) stays above the surface.
    const QObjectList& siblings = parentWidget()->children();
    qsizetype highest = -1;
    for (CPngButton* button : buttons) {
        highest = std::max(highest, siblings.indexOf(button));
    }
    QWidget* above = nullptr;
    for (qsizetype i = highest + 1; highest >= 0 && i < siblings.size() && !above; ++i) {
        auto* sibling = qobject_cast<QWidget*>(siblings[i]);
        if (sibling && sibling != this && !sibling->isWindow()) {
            above = sibling;
        }
    }
    if (above) {
        stackUnder(above);
    } else {
        raise();
    }
    cover();
}

// The rectangle of every shown button, so no key lies outside the surface,
// and the gaps between them.
void KeyboardSurface::cover() {
    QRect all;
    QRegion keys;
    for (const CPngButton* button : buttons_) {
        if (button && !button->isHidden()) {
            all |= button->geometry();
            keys += button->geometry();
        }
    }
    if (all != geometry()) {
        setGeometry(all);
    }
    const QRegion gaps = (QRegion(all) - keys).translated(-all.topLeft());
    gaps_.assign(gaps.begin(), gaps.end());
    gapRatio_ = 0;
    update();
}

void KeyboardSurface::backgroundChanged() {
    gapRatio_ = 0;
    update();
}

void KeyboardSurface::takeGapPictures() {
    const qreal ratio = devicePixelRatioF();
    if (gapRatio_ == ratio) {
        return;
    }
    QImage window(int(std::ceil(width() * ratio)), int(std::ceil(height() * ratio)),
                  QImage::Format_ARGB32_Premultiplied);
    window.setDevicePixelRatio(ratio);
    window.fill(Qt::transparent);
    // The window draws itself alone, none of its children, as it would
    // under the surface.
    if (QWidget* parent = parentWidget()) {
        parent->render(&window, QPoint(), QRegion(geometry()), QWidget::RenderFlags());
    }
    // An opaque picture (the window's, between the keys) is kept without
    // alpha: Qt copies it into the window's backing store with no blending.
    if (Opaque(window)) {
        window.convertTo(QImage::Format_RGB32);
    }
    gapPictures_.clear();
    for (const QRect& gap : gaps_) {
        gapPictures_.push_back(window.copy(
            QRectF(gap.x() * ratio, gap.y() * ratio, gap.width() * ratio, gap.height() * ratio)
                .toAlignedRect()));
    }
    gapRatio_ = ratio;
}

void KeyboardSurface::lookChanged(const CPngButton* button) {
    pending_.push_back(button->geometry().translated(-pos()));
    if (flushQueued_) {
        return;
    }
    // Every change made before the event loop runs again (a preview tick
    // tints most keys) joins the one repaint.
    flushQueued_ = true;
    QMetaObject::invokeMethod(this, &KeyboardSurface::flush, Qt::QueuedConnection);
}

void KeyboardSurface::flush() {
    flushQueued_ = false;
    if (!pending_.empty()) {
        update(Bands(std::move(pending_)));
    }
    pending_.clear();
}

bool KeyboardSurface::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
            cover();
            break;
        default:
            break;
    }
    return QWidget::eventFilter(watched, event);
}

void KeyboardSurface::paintEvent(QPaintEvent* event) {
    takeGapPictures();
    QPainter painter(this);
    const QRegion& dirty = event->region();
    for (const QRect& band : dirty) {
        // A clip of one rectangle keeps each picture's drawing a plain copy
        // of rows.
        if (dirty.rectCount() > 1) {
            painter.setClipRect(band);
        }
        for (size_t i = 0; i < gaps_.size(); ++i) {
            if (gaps_[i].intersects(band)) {
                painter.drawImage(gaps_[i].topLeft(), gapPictures_[i]);
            }
        }
        for (CPngButton* button : buttons_) {
            if (!button || button->isHidden()) {
                continue;
            }
            const QRect area = button->geometry().translated(-pos());
            if (area.intersects(band)) {
                button->paintLook(painter, area.topLeft());
            }
        }
    }
}

}  // namespace widgets
