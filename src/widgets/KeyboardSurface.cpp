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
    // Not opaque: the window draws its background between the keys first.
    setAttribute(Qt::WA_NoSystemBackground);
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
    update();
}

void KeyboardSurface::lookChanged(const CPngButton* button) {
    pending_ |= button->geometry().translated(-pos());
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
    if (!pending_.isEmpty()) {
        update(pending_);
    }
    pending_ = QRect();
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
