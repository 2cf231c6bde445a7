// ProfileSkin.cpp - the list dialogs, the profile manager and the automatic
// profiles dialog: three sheets, an outline and an ini file each.
#include <cstdio>
#include <functional>

#include "Canvas.h"
#include "DialogLayouts.h"
#include "Generators.h"
#include "Ini.h"

namespace skin {
namespace {

constexpr double kRadius = 12;

// The rounded box every dialog mark sits in; the painter is left antialiased.
void drawMarkBox(QPainter& p, const QRectF& r) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colour::accent, 1.6));
    p.setBrush(mix(colour::capFace, colour::titleBar, 0.2));
    p.drawRoundedRect(r.adjusted(2, 2, -2, -2), 6, 6);
}

void drawProfileMark(QPainter& p, const QRectF& r) {
    p.save();
    drawMarkBox(p, r);
    // Three stacked profile slots.
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 3; ++i) {
        p.setBrush(i == 0 ? colour::accent : colour::legendDim);
        p.drawRoundedRect(QRectF(r.left() + 8, r.top() + 8 + i * 5, r.width() - 16, 3), 1.5, 1.5);
    }
    p.restore();
}

// The automatic profiles dialog: a window whose title strip is lit (the
// focused one) and the profile slots beside it.
void drawAutoProfileMark(QPainter& p, const QRectF& r) {
    p.save();
    drawMarkBox(p, r);
    const QRectF window(r.left() + 7, r.top() + 8, 9, 12);
    p.setPen(QPen(colour::legendDim, 1.2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(window, 1.5, 1.5);
    p.setPen(Qt::NoPen);
    p.setBrush(colour::accent);
    p.drawRect(QRectF(window.left(), window.top(), window.width(), 3));
    for (int i = 0; i < 3; ++i) {
        p.setBrush(i == 0 ? colour::accent : colour::legendDim);
        p.drawRoundedRect(QRectF(r.left() + 18, r.top() + 8 + i * 5, 4, 3), 1, 1);
    }
    p.restore();
}

using MarkPainter = std::function<void(QPainter&, const QRectF&)>;

void drawSheet(QPainter& p, const ListDialogLayout& L, const MarkPainter& mark, Look look) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF all(QPointF(0, 0), QSizeF(L.size));
    p.fillRect(all, colour::window);
    p.fillRect(L.titleBar, colour::titleBar);
    p.fillRect(QRectF(0, L.titleBar.bottom(), all.width(), 1), colour::capOutline);
    mark(p, QRectF(16, 10, 28, 28));
    for (const QRectF& panel : L.panels) drawGroup(p, panel);
    for (const QRectF& field : L.fields) drawField(p, field.adjusted(-1, -1, 1, 1), 6);
    p.fillRect(QRectF(20, L.footerRule, all.width() - 40, 1), colour::groupEdge);
    p.setPen(QPen(colour::windowEdge, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(all.adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
    p.restore();
    // The pressed picture is also the disabled one. Apply is disabled most of
    // the time and is disabled again by its own click, so it shows the
    // disabled look there, as the main window's Apply does.
    for (const Item& item : L.items)
        if (item.cut())
            drawItem(p, item,
                     look == Look::Pressed && item.role == Role::Apply ? Look::Disabled : look);
}

void generateListDialog(Canvas& canvas, const ListDialogLayout& L, const QString& name,
                        const MarkPainter& mark) {
    canvas.picture(name + "_normal.jpg", L.size,
                   [&](QPainter& p) { drawSheet(p, L, mark, Look::Normal); });
    canvas.picture(name + "_over.jpg", L.size,
                   [&](QPainter& p) { drawSheet(p, L, mark, Look::Hover); });
    canvas.picture(name + "_down.jpg", L.size,
                   [&](QPainter& p) { drawSheet(p, L, mark, Look::Pressed); });
    writeMask(canvas, name + "_mask.bmp", L.size.width(), L.size.height(), kRadius);

    Ini ini;
    ini.set("SCREEN", "Main", name + "_normal.jpg");
    ini.set("SCREEN", "Mask", name + "_mask.bmp");
    for (const Item& item : L.items) ini.rect("BUTTONINFO", item.key, item.iniRect());
    if (!ini.write(canvas.folder() + "/" + name + ".ini"))
        std::fprintf(stderr, "keytune-skin-gen: cannot write %s.ini\n", qPrintable(name));
}

}  // namespace

void generateProfile(Canvas& canvas) {
    generateListDialog(canvas, buildProfileLayout(), QStringLiteral("Profile"), drawProfileMark);
}

void generateAutoProfile(Canvas& canvas) {
    generateListDialog(canvas, buildAutoProfileLayout(), QStringLiteral("AutoProfile"),
                       drawAutoProfileMark);
}

}  // namespace skin
