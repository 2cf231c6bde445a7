#include "widgets/KeyboardSurface.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>

#include "widgets/CPngButton.h"

namespace widgets {

KeyboardSurface::KeyboardSurface(QWidget* window) : QWidget(window) {
    setObjectName(QStringLiteral("keyboardSurface"));
    // Presses between the keys reach the window (which is moved by them).
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Opaque: the surface draws every pixel it covers (the keys, and the
    // window's background between them), so the window is not repainted.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
}

void KeyboardSurface::drawButtons(const std::vector<CPngButton*>& buttons) {
    buttons_.assign(buttons.begin(), buttons.end());
    for (CPngButton* button : buttons) {
        button->setDrawnBy(this);
        button->installEventFilter(this);
    }
    cover();
    // Just under the lowest key: what lies above the keys (a message over
    // the keyboard) stays above them.
    if (!buttons.empty()) {
        stackUnder(buttons.front());
    }
}

void KeyboardSurface::setBackground(const QPixmap& picture) {
    background_ = picture;
    update();
}

// The rectangle of every shown button, so no key lies outside the surface.
void KeyboardSurface::cover() {
    QRect all;
    for (const CPngButton* button : buttons_) {
        if (button && !button->isHidden()) {
            all |= button->geometry();
        }
    }
    if (all != geometry()) {
        setGeometry(all);
    }
    keys_ = QRegion();
    shownKeys_ = 0;
    for (const CPngButton* button : buttons_) {
        if (button && !button->isHidden()) {
            keys_ += button->geometry().translated(-all.topLeft());
            ++shownKeys_;
        }
    }
    update();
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
    if (pending_.empty()) {
        return;
    }
    // A tick that changes most keys repaints them all (the same pixels for
    // the few that kept their look), without building the region anew.
    if (pending_.size() * 2 >= size_t(shownKeys_)) {
        update(keys_);
    } else {
        QRegion changed;
        for (const QRect& key : pending_) changed += key;
        update(changed);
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
    QPainter painter(this);
    const QRegion& dirty = event->region();
    // Only an expose or a move reaches between the keys; a tick does not.
    if (!(dirty - keys_).isEmpty()) {
        const qreal ratio = background_.isNull() ? 1 : background_.devicePixelRatio();
        for (const QRect& r : dirty) {
            if (background_.isNull()) {
                painter.fillRect(r, QColor(0x12, 0x14, 0x18));
                continue;
            }
            const QRect inWindow = r.translated(pos());
            painter.drawPixmap(QRectF(r), background_,
                               QRectF(inWindow.x() * ratio, inWindow.y() * ratio,
                                      inWindow.width() * ratio, inWindow.height() * ratio));
        }
    }
    for (CPngButton* button : buttons_) {
        if (!button || button->isHidden()) {
            continue;
        }
        const QRect area = button->geometry().translated(-pos());
        if (dirty.intersects(area)) {
            button->paintLook(painter, area.topLeft());
        }
    }
}

}  // namespace widgets
