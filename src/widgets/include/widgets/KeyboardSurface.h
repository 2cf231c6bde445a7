// KeyboardSurface.h - one widget that draws the key buttons of the keyboard
// picture, so that a preview tick that tints a hundred keys is one paint.
#pragma once

#include <QPointer>
#include <QRect>
#include <QWidget>

#include <vector>

namespace widgets {

class CPngButton;

// Lies under the key buttons (their sibling, just below the lowest of them)
// and covers their rectangles. The buttons stay widgets of their own for the
// keyboard focus, the accessibility tree, clicks, drags and hover, but no
// longer paint themselves: a change of their look asks the surface for a
// repaint, and the changes of one pass of the event loop (a preview tick)
// come together into one rectangle and one paint event. The window's
// background shows through between the keys, as before.
class KeyboardSurface : public QWidget {
    Q_OBJECT

  public:
    explicit KeyboardSurface(QWidget* window);
    // Takes over the drawing of `buttons` (children of the same window).
    void drawButtons(const std::vector<CPngButton*>& buttons);
    // A button's look changed: it is drawn again with the other changes of
    // this pass of the event loop.
    void lookChanged(const CPngButton* button);

  protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void cover();
    void flush();

    // A window deletes its children in the order they were made, the keys
    // before the surface: a key gone is null here.
    std::vector<QPointer<CPngButton>> buttons_;
    QRect pending_;  // in the surface's coordinates
    bool flushQueued_ = false;
};

}  // namespace widgets
