#include "widgets/CPngButton.h"

#include <QEnterEvent>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QPainter>

#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <cmath>

#include "FocusRing.h"
#include "widgets/KeyboardSurface.h"
#include "widgets/SkinStyle.h"
#include "widgets/TintCaps.h"

namespace widgets {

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
    // A check or uncheck from outside (the assigned mark) changes the look
    // without an event to the button.
    connect(this, &QAbstractButton::toggled, this, [this] {
        if (drawnBy_) {
            lookChanged();
        }
    });
}

void CPngButton::setDown(bool down) {
    if (down == isDown()) {
        return;
    }
    QAbstractButton::setDown(down);
    if (drawnBy_) {
        lookChanged();
    }
}

void CPngButton::setSheets(const std::array<const SkinSheet*, 5>& sheets, QPoint sourceOffset) {
    slots_ = sheets;
    sourceOffset_ = sourceOffset;
    lookChanged();
}

void CPngButton::setSelectionSheets(const SkinSheet* unselected, const SkinSheet* selected) {
    unselectedSheet_ = unselected;
    selectedSheet_ = selected;
    if (selectionMarking_) {
        lookChanged();
    }
}

void CPngButton::setSelectionMarking(bool on, bool selected) {
    if (on == selectionMarking_ && selected == selected_) {
        return;
    }
    selectionMarking_ = on;
    selected_ = selected;
    lookChanged();
}

void CPngButton::setCaption(const QString& caption) {
    if (caption == caption_) {
        return;
    }
    caption_ = caption;
    captionLayout_.reset();
    updateSpokenText();
    lookChanged();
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
    // Qt presses, releases, enables and focuses a button in its own event
    // handlers and repaints only the button itself then; a button that a
    // surface draws tells the surface.
    const QPointer<CPngButton> self(this);
    const ButtonPicture picture = currentPicture();
    const bool ring = focusRingShown();
    const bool handled = QAbstractButton::event(event);
    if (!self) {
        return handled;
    }
    if (drawnBy_ && (currentPicture() != picture || focusRingShown() != ring)) {
        lookChanged();
    }
    // Polishing under the application's style sheet takes the opaque flag
    // away; without it every repaint of a key also repaints the window's
    // background under it. A key drawn by a surface is not opaque.
    if (!drawnBy_ && (event->type() == QEvent::Polish || event->type() == QEvent::StyleChange)) {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    return handled;
}

void CPngButton::setSubCaption(const QString& text) {
    if (text == subCaption_)
        return;
    subCaption_ = text;
    lookChanged();
}

void CPngButton::setCaptionFont(const QFont& font) {
    captionFont_ = font;
    captionLayout_.reset();
    lookChanged();
}

void CPngButton::setCaptionColor(const QColor& color) {
    captionColor_ = color;
    lookChanged();
}

void CPngButton::setTint(const QColor& color) {
    if (tint_ && *tint_ == color) {
        return;
    }
    tint_ = color;
    lookChanged();
}

void CPngButton::setTintCornerRadius(qreal radius) {
    tintRadius_ = std::max<qreal>(0, radius);
    if (tint_) {
        lookChanged();
    }
}

void CPngButton::clearTint() {
    if (!tint_) {
        return;
    }
    tint_.reset();
    picture_ = QImage();
    pictureSheet_ = nullptr;
    lookChanged();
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

void CPngButton::setDrawnBy(KeyboardSurface* surface) {
    drawnBy_ = surface;
    setAttribute(Qt::WA_OpaquePaintEvent, !surface);
    setAttribute(Qt::WA_NoSystemBackground, surface != nullptr);
    update();
}

void CPngButton::lookChanged() {
    if (drawnBy_) {
        drawnBy_->lookChanged(this);
    } else {
        update();
    }
}

void CPngButton::paintEvent(QPaintEvent*) {
    if (drawnBy_) {
        return;
    }
    QPainter painter(this);
    paintLook(painter, QPoint(0, 0));
}

void CPngButton::paintLook(QPainter& painter, QPoint origin) {
    const QRect area(origin, size());
    const SkinSheet* sheet = sheetFor(currentPicture());
    const bool hasPicture = sheet && !sheet->isNull();
    const bool covered =
        hasPicture && QRect(QPoint(0, 0), sheet->logicalSize()).contains(sourceRect());
    // A tinted key of a whole sheet (the preview's case) is drawn in one
    // pass over its pixels; any other look picture first, tint over it.
    const QImage* own = tint_ && covered ? &tintedPicture(sheet) : nullptr;
    const bool tintedInOnePass = own && !own->isNull() &&
                                 DrawTintedPicture(painter, area, *own, own->rect(), *tint_,
                                                   tintRadius_, devicePixelRatioF());
    if (!covered) {
        painter.fillRect(area, skin::kWindow);
    }
    if (hasPicture && !tintedInOnePass) {
        // Drawing straight from the sheet's device pixels keeps a 2x sheet
        // crisp and needs no per-button copy of the picture.
        sheet->draw(painter, QRectF(area), sourceRect());
    }
    if (tint_ && !tintedInOnePass) {
        if (tintRadius_ > 0) {
            DrawTintCap(painter, area, *tint_, tintRadius_, devicePixelRatioF());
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
        const QRect line(area.x() + 2, area.y() + area.height() - band - 3, area.width() - 4, band);
        painter.setFont(small);
        painter.setPen(isEnabled() ? skin::kAccent : skin::kHint);
        painter.drawText(line, Qt::AlignHCenter | Qt::AlignVCenter,
                         metrics.elidedText(subCaption_, Qt::ElideRight, line.width()));
        // The caption sits between a cap's corner label (the G keys' "G1")
        // and the band.
        captionArea.setTop(area.y() + area.height() * 3 / 10);
        captionArea.setBottom(line.top() + 1);
    }
    if (!caption_.isEmpty()) {
        drawCaption(painter, captionArea);
    }
    if (focusRingShown()) {
        DrawFocusRing(painter, area);
    }
}

const QImage& CPngButton::tintedPicture(const SkinSheet* sheet) {
    if (sheet != pictureSheet_ || sourceRect() != pictureSource_ ||
        picture_.devicePixelRatio() != sheet->scale()) {
        pictureSheet_ = sheet;
        pictureSource_ = sourceRect();
        picture_ = sheet->pixmap().isNull()
                       ? QImage()
                       : sheet->pixmap().toImage().copy(sheet->deviceRect(pictureSource_));
    }
    return picture_;
}

// The caption centred in `area`, wrapped at word boundaries to its width,
// placed line by line as QPainter::drawText places it. The layout is kept
// until the text, the font or the area's size changes: the preview repaints
// the G keys' captions on every tick.
void CPngButton::drawCaption(QPainter& painter, const QRect& area) {
    painter.setFont(captionFont_);
    painter.setPen(isEnabled() ? captionColor_ : skin::kHint);
    if (!captionLayout_ || captionSize_ != area.size()) {
        const QFont font(captionFont_, painter.device());
        captionLayout_ = std::make_unique<QTextLayout>(caption_, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WordWrap);
        captionLayout_->setTextOption(option);
        captionLayout_->setCacheEnabled(true);
        const qreal leading = QFontMetricsF(font).leading();
        qreal height = 0;
        captionLayout_->beginLayout();
        for (QTextLine line = captionLayout_->createLine(); line.isValid();
             line = captionLayout_->createLine()) {
            line.setLineWidth(area.width());
            // Lines start on whole pixels.
            height = std::ceil(height + leading);
            line.setPosition(QPointF(0, height));
            height += line.ascent() + line.descent();
        }
        captionLayout_->endLayout();
        captionTop_ = (area.height() - height) / 2;
        captionSize_ = area.size();
    }
    for (int i = 0; i < captionLayout_->lineCount(); ++i) {
        const QTextLine line = captionLayout_->lineAt(i);
        const qreal left = (area.width() - line.horizontalAdvance()) / 2;
        line.draw(&painter, QPointF(area.x() + left, area.y() + captionTop_));
    }
}

void CPngButton::enterEvent(QEnterEvent* event) {
    hover_ = true;
    lookChanged();
    QAbstractButton::enterEvent(event);
}

void CPngButton::leaveEvent(QEvent* event) {
    hover_ = false;
    lookChanged();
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
    if (event->type() == QEvent::EnabledChange) {
        hover_ = hover_ && isEnabled();
        // The state has changed before the event arrives.
        if (drawnBy_) {
            lookChanged();
        }
    }
    QAbstractButton::changeEvent(event);
}

}  // namespace widgets
