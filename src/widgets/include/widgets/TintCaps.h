// TintCaps.h - the tint of a key cap: a colour at half its opacity over the
// cap's rounded rectangle, drawn from caps kept per colour and cap size.
#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QSize>

class QPainter;

namespace widgets {

// The tint as one picture of `size` (logical pixels, at pixel ratio `dpr`):
// the colour at half its opacity, premultiplied, inside the rounded
// rectangle, its edge antialiased.
QImage MakeTintCap(const QColor& colour, QSize size, qreal radius, qreal dpr);

// Draws the tint of `colour` over `area` exactly as drawing MakeTintCap for
// the area's size at its top-left corner would. The preview gives most keys
// a new colour on every tick, but its colour wheel has only 192 steps and the
// caps one height: a square cap per colour and side is made once and kept,
// and a wider (or taller) key is drawn from its two halves with the fully
// covered middle of the square repeated between them.
void DrawTintCap(QPainter& painter, const QRect& area, const QColor& colour, qreal radius,
                 qreal dpr);

// Draws the device rectangle `source` of `picture` over `area` with the tint
// of `colour` over it, giving the very pixels of drawing the picture and then
// the tint (DrawTintCap) there, in one pass that reads the picture once and
// writes each pixel once: the preview tints most keys on every tick. False
// (nothing drawn) where that pass does not apply: a picture with an alpha
// channel, a source that is not the area's size, a pixel ratio that is not
// whole.
bool DrawTintedPicture(QPainter& painter, const QRect& area, const QImage& picture,
                       const QRect& source, const QColor& colour, qreal radius, qreal dpr);

// How many square caps are kept (for tests and benchmarks).
int KeptTintCapCount();

}  // namespace widgets
