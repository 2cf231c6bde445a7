#include "widgets/CPngButton.h"

#include <QEnterEvent>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <list>
#include <utility>
#include <vector>

#include "FocusRing.h"
#include "widgets/SkinStyle.h"

namespace widgets {

namespace {

// The rounded cap's coverage (0..255 per pixel, antialiased edge) for one
// size, radius and pixel ratio, with each row's run of full coverage. Key
// buttons come in a handful of sizes, so the masks are few; drawing the
// antialiased shape for every button on every preview tick costs far more
// than filling the runs and blending a few edge pixels.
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

}  // namespace

ButtonPicture ChooseButtonPicture(const ButtonState& state) {
    if (!state.enabled) {
        return ButtonPicture::Disabled;
    }
    if (state.selectionMarking) {
        return state.selected ? ButtonPicture::Selected : ButtonPicture::Unselected;
    }
    if (state.pressed) {
        return ButtonPicture::Pressed;
    }
    if (state.hover) {
        return ButtonPicture::Hover;
    }
    if (state.checked) {
        return ButtonPicture::Checked;
    }
    return ButtonPicture::Normal;
}

CPngButton::CPngButton(QWidget* parent) : QAbstractButton(parent), captionColor_(skin::kLegend) {
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
    // The picture covers the whole button, so Qt need not clear it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CPngButton::setSheets(const std::array<const SkinSheet*, 5>& sheets, QPoint sourceOffset) {
    slots_ = sheets;
    sourceOffset_ = sourceOffset;
    update();
}

void CPngButton::setSelectionSheets(const SkinSheet* unselected, const SkinSheet* selected) {
    unselectedSheet_ = unselected;
    selectedSheet_ = selected;
    if (selectionMarking_) {
        update();
    }
}

void CPngButton::setSelectionMarking(bool on, bool selected) {
    if (on == selectionMarking_ && selected == selected_) {
        return;
    }
    selectionMarking_ = on;
    selected_ = selected;
    update();
}

void CPngButton::setCaption(const QString& caption) {
    if (caption == caption_) {
        return;
    }
    caption_ = caption;
    updateSpokenText();
    update();
}

void CPngButton::updateSpokenText() {
    // Screen readers read a button's text when it has no accessible name:
    // the caption, or else the tooltip. Ampersands are doubled so that no
    // text turns into a keyboard mnemonic.
    QString spoken = caption_.isEmpty() ? toolTip() : caption_;
    spoken.replace(QLatin1Char('&'), QLatin1String("&&"));
    if (spoken != text()) {
        setText(spoken);
    }
}

bool CPngButton::event(QEvent* event) {
    if (event->type() == QEvent::ToolTipChange) {
        updateSpokenText();
    }
    const bool handled = QAbstractButton::event(event);
    // Polishing under the application's style sheet takes the opaque flag
    // away; without it every repaint of a key also repaints the window's
    // background under it.
    if (event->type() == QEvent::Polish || event->type() == QEvent::StyleChange) {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    return handled;
}

void CPngButton::setSubCaption(const QString& text) {
    if (text == subCaption_)
        return;
    subCaption_ = text;
    update();
}

void CPngButton::setCaptionFont(const QFont& font) {
    captionFont_ = font;
    update();
}

void CPngButton::setCaptionColor(const QColor& color) {
    captionColor_ = color;
    update();
}

void CPngButton::setTint(const QColor& color) {
    if (tint_ && *tint_ == color) {
        return;
    }
    tint_ = color;
    update();
}

void CPngButton::setTintCornerRadius(qreal radius) {
    tintRadius_ = std::max<qreal>(0, radius);
    if (tint_) {
        update();
    }
}

void CPngButton::clearTint() {
    if (!tint_) {
        return;
    }
    tint_.reset();
    update();
}

ButtonState CPngButton::state() const {
    ButtonState s;
    s.enabled = isEnabled();
    s.selectionMarking = selectionMarking_;
    s.selected = selected_;
    s.pressed = isDown();
    s.hover = hover_;
    s.checked = isCheckable() && isChecked();
    return s;
}

const SkinSheet* CPngButton::sheetFor(ButtonPicture picture) const {
    switch (picture) {
        case ButtonPicture::Unselected:
            return unselectedSheet_;
        case ButtonPicture::Selected:
            return selectedSheet_;
        default:
            return slots_[static_cast<int>(picture) - 1];
    }
}

QRect CPngButton::sourceRect() const {
    return QRect(sourceOffset_ - QPoint(1, 1), size());
}

QSize CPngButton::sizeHint() const {
    return size().isValid() && !size().isEmpty() ? size() : QSize(40, 20);
}

void CPngButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect area = rect();
    const SkinSheet* sheet = sheetFor(currentPicture());
    const bool hasPicture = sheet && !sheet->isNull();
    if (!hasPicture || !QRect(QPoint(0, 0), sheet->logicalSize()).contains(sourceRect())) {
        painter.fillRect(area, skin::kWindow);
    }
    if (hasPicture) {
        // Drawing straight from the sheet's device pixels keeps a 2x sheet
        // crisp and needs no per-button copy of the picture.
        painter.drawPixmap(QRectF(area), sheet->pixmap(), QRectF(sheet->deviceRect(sourceRect())));
    }
    if (tint_) {
        if (tintRadius_ > 0) {
            painter.drawImage(QPoint(0, 0), tintCap());
        } else {
            painter.setOpacity(0.5);
            painter.fillRect(area, *tint_);
            painter.setOpacity(1);
        }
    }
    QRect captionArea = area;
    if (!subCaption_.isEmpty() && !selectionMarking_ && !tint_) {
        // The band below the key's own legend, which the caps draw in their
        // upper part; a caption moves up out of its way.
        static const QFont small = [] {
            QFont font(QStringLiteral("DejaVu Sans"));
            font.setPointSizeF(6.5);
            font.setBold(true);
            return font;
        }();
        const QFontMetrics metrics(small, this);
        const int band = metrics.height();
        const QRect line(2, area.height() - band - 3, area.width() - 4, band);
        painter.setFont(small);
        painter.setPen(isEnabled() ? skin::kAccent : skin::kHint);
        painter.drawText(line, Qt::AlignHCenter | Qt::AlignVCenter,
                         metrics.elidedText(subCaption_, Qt::ElideRight, line.width()));
        // The caption sits between a cap's corner label (the G keys' "G1")
        // and the band.
        captionArea.setTop(area.height() * 3 / 10);
        captionArea.setBottom(line.top() + 1);
    }
    if (!caption_.isEmpty()) {
        painter.setFont(captionFont_);
        painter.setPen(isEnabled() ? captionColor_ : skin::kHint);
        painter.drawText(captionArea, Qt::AlignCenter | Qt::TextWordWrap, caption_);
    }
    if (keyboardFocus_ && hasFocus()) {
        DrawFocusRing(painter, area);
    }
}

// The tint at 50 % over the rounded cap, made again only when the colour,
// the size, the radius or the pixel ratio changed since the last paint. The
// preview changes the colour of most keys on every tick, so the cap is
// written straight from the mask's coverage into the same buffer.
const QImage& CPngButton::tintCap() {
    const qreal dpr = devicePixelRatioF();
    if (!tintCap_.isNull() && tintCapColour_ == *tint_ && tintCapSize_ == size() &&
        tintCapRadius_ == tintRadius_ && tintCap_.devicePixelRatio() == dpr) {
        return tintCap_;
    }
    const CapMask& mask = CapMaskFor(size(), tintRadius_, dpr);
    if (tintCap_.width() != mask.width || tintCap_.height() != mask.height) {
        tintCap_ = QImage(mask.width, mask.height, QImage::Format_ARGB32_Premultiplied);
    }
    tintCap_.setDevicePixelRatio(dpr);
    // Half the colour's own opacity, scaled by the mask's coverage: the full
    // run of each row is the premultiplied colour itself, and only the
    // antialiased edge is computed.
    QColor half = *tint_;
    half.setAlphaF(0.5f * half.alphaF());
    const QRgb full = qPremultiply(half.rgba());
    auto edge = [full](uint a) -> QRgb {
        return qRgba(int((qRed(full) * a + 127) / 255), int((qGreen(full) * a + 127) / 255),
                     int((qBlue(full) * a + 127) / 255), int((qAlpha(full) * a + 127) / 255));
    };
    for (int y = 0; y < mask.height; ++y) {
        const uchar* coverage = mask.coverage.data() + size_t(y) * mask.width;
        QRgb* out = reinterpret_cast<QRgb*>(tintCap_.scanLine(y));
        const auto [first, last] = mask.fullRun[size_t(y)];
        for (int x = 0; x < first; ++x) out[x] = edge(coverage[x]);
        std::fill(out + first, out + last, full);
        for (int x = last; x < mask.width; ++x) out[x] = edge(coverage[x]);
    }
    tintCapColour_ = *tint_;
    tintCapSize_ = size();
    tintCapRadius_ = tintRadius_;
    return tintCap_;
}

void CPngButton::enterEvent(QEnterEvent* event) {
    hover_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void CPngButton::leaveEvent(QEvent* event) {
    hover_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void CPngButton::focusInEvent(QFocusEvent* event) {
    // The focus ring marks keyboard focus only; a mouse click on a key must
    // not leave a ring on it.
    keyboardFocus_ = IsKeyboardFocus(event);
    QAbstractButton::focusInEvent(event);
}

void CPngButton::focusOutEvent(QFocusEvent* event) {
    keyboardFocus_ = false;
    QAbstractButton::focusOutEvent(event);
}

void CPngButton::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange && !isEnabled()) {
        hover_ = false;
    }
    QAbstractButton::changeEvent(event);
}

}  // namespace widgets
