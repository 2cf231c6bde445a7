// KeyboardSurface.h - one widget that draws the key buttons of the keyboard
// picture, so that a preview tick that tints a hundred keys is one paint of
// a few bands of rows.
#pragma once

#include <QImage>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <vector>

namespace widgets {

class CPngButton;

// Lies just above the key buttons (their sibling) and covers their
// rectangles. The buttons stay widgets of their own for the keyboard focus,
// the accessibility tree, clicks, drags and hover (the surface lets the
// mouse through to them), but paint nothing: the surface draws them, and
// between them the window's background, which it takes from the window once
// (for each size and pixel ratio). As the surface is opaque, Qt paints
// neither the window under it nor the key buttons below it. A change of a
// key's look asks for a repaint of its rectangle; the changes of one pass of
// the event loop (a preview tick) come together into one paint event of the
// changed keys' rows.
class KeyboardSurface : public QWidget {
    Q_OBJECT

  public:
    explicit KeyboardSurface(QWidget* window);
    // Takes over the drawing of `buttons` (children of the same window).
    void drawButtons(const std::vector<CPngButton*>& buttons);
    // A button's look changed: it is drawn again with the other changes of
    // this pass of the event loop.
    void lookChanged(const CPngButton* button);
    // The window's picture under the surface changed: it is taken again.
    void backgroundChanged();

  protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void cover();
    void flush();
    // Takes the window's picture in the gaps between the keys, for the
    // surface's pixel ratio, when it has not.
    void takeGapPictures();

    // A window deletes its children in the order they were made, the keys
    // before the surface: a key gone is null here.
    std::vector<QPointer<CPngButton>> buttons_;
    // Where the window shows between the shown keys, in the surface's
    // coordinates, and the window's picture there: only the gaps are kept,
    // a quarter of the keyboard's rectangle.
    std::vector<QRect> gaps_;
    std::vector<QImage> gapPictures_;
    qreal gapRatio_ = 0;  // 0: not taken
    // The keys changed in this pass of the event loop.
    std::vector<QRect> pending_;
    bool flushQueued_ = false;
};

}  // namespace widgets
