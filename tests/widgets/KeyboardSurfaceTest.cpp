#include <QAccessible>
#include <QEnterEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <utility>
#include <vector>

#include "Fixtures.h"
#include "TestClasses.h"
#include "widgets/CPngButton.h"
#include "widgets/KeyboardSurface.h"
#include "widgets/SkinStyle.h"
#include "widgets/TintCaps.h"

using namespace widgets;
using widgets::test::CoordinateSheet;
using widgets::test::LogicalPixel;

namespace {

// A window whose background is a pattern of its own (so a key that failed to
// cover its rectangle shows), with a row of keys of the keyboard's sizes cut
// from two marked sheets (normal 1, hover 2).
class KeyboardWindow : public QWidget {
  public:
    KeyboardWindow() {
        resize(520, 140);
        normal_ = SkinSheet(QPixmap::fromImage(CoordinateSheet(520, 140, 1)), 1, {});
        hover_ = SkinSheet(QPixmap::fromImage(CoordinateSheet(520, 140, 2)), 1, {});
        const QRect places[] = {{10, 10, 38, 38},   {50, 10, 48, 38},  {100, 10, 88, 38},
                                {190, 10, 248, 38}, {440, 10, 38, 78}, {10, 60, 38, 38},
                                {50, 60, 38, 38},   {90, 60, 38, 38}};
        for (const QRect& place : places) {
            auto* key = new CPngButton(this);
            key->setGeometry(place);
            key->setSheets({&normal_, &hover_, &normal_, &normal_, &normal_},
                           place.topLeft() + QPoint(1, 1));
            keys.push_back(key);
        }
        QFont captionFont(QStringLiteral("DejaVu Sans"));
        captionFont.setPointSizeF(8);
        captionFont.setBold(true);
        keys[5]->setCaptionFont(captionFont);
        keys[5]->setCaption(QStringLiteral("A1"));
        keys[6]->setSubCaption(QStringLiteral("Volume Up"));
        keys[7]->setCaption(QStringLiteral("Two words"));
    }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        for (int y = 0; y < height(); y += 4) {
            painter.fillRect(0, y, width(), 2, QColor(30, 90, 60));
        }
    }

    std::vector<CPngButton*> keys;

  private:
    SkinSheet normal_, hover_;
};

void Tint(const std::vector<CPngButton*>& keys, int step) {
    for (size_t i = 0; i < keys.size(); ++i) {
        keys[i]->setTint(QColor::fromHsv(int((i * 37 + size_t(step) * 11) % 360), 255, 255));
    }
}

class PaintCounter : public QObject {
  public:
    int paints = 0;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
        }
        return false;
    }
};

}  // namespace

class KeyboardSurfaceTest : public QObject {
    Q_OBJECT

  private slots:
    // A wide or tall cap drawn from the square cap of its height (or width)
    // gives the very pixels of the whole cap made for its size, over any
    // background, at both pixel ratios.
    void tintCapsMatchTheWholeCap() {
        const QSize sizes[] = {{38, 38}, {48, 38}, {88, 38}, {248, 38}, {38, 78}, {12, 30}};
        const QColor colours[] = {QColor(255, 0, 0), QColor(12, 200, 77), QColor(0, 0, 255, 128)};
        for (qreal dpr : {1.0, 2.0}) {
            for (const QSize& size : sizes) {
                for (const QColor& colour : colours) {
                    QImage whole =
                        CoordinateSheet(int(size.width() * dpr), int(size.height() * dpr), 90)
                            .convertToFormat(QImage::Format_ARGB32_Premultiplied);
                    whole.setDevicePixelRatio(dpr);
                    QImage parts = whole;
                    {
                        QPainter painter(&whole);
                        painter.drawImage(QPoint(0, 0), MakeTintCap(colour, size, 5, dpr));
                    }
                    {
                        QPainter painter(&parts);
                        DrawTintCap(painter, QRect(QPoint(0, 0), size), colour, 5, dpr);
                    }
                    QVERIFY2(whole == parts, qPrintable(QString("%1x%2 at %3, %4")
                                                            .arg(size.width())
                                                            .arg(size.height())
                                                            .arg(dpr)
                                                            .arg(colour.name())));
                }
            }
        }
        // One square per colour and side, whatever the widths.
        QCOMPARE(KeptTintCapCount(), 2 * 3 * 2);
    }

    // A key's picture and tint drawn in one pass give the very pixels of the
    // picture drawn first and the tint over it, onto either format of a
    // backing store; a picture with alpha or a ratio that is not whole is
    // left to the two draws.
    void tintedPictureMatchesPictureThenTint() {
        const QSize sizes[] = {{38, 38}, {88, 38}, {38, 78}, {12, 30}};
        const QColor colours[] = {QColor(255, 0, 0), QColor(12, 200, 77), QColor(0, 0, 255, 128)};
        for (qreal dpr : {1.0, 2.0}) {
            for (QImage::Format format :
                 {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied}) {
                for (const QSize& size : sizes) {
                    for (const QColor& colour : colours) {
                        QImage picture = CoordinateSheet(int(100 * dpr), int(100 * dpr), 40);
                        picture.setDevicePixelRatio(dpr);
                        const QRect area(QPoint(3, 5), size);
                        const QRect source(QPoint(int(7 * dpr), int(9 * dpr)), size * dpr);
                        QImage twoDraws(int(60 * dpr), int(90 * dpr), format);
                        twoDraws.setDevicePixelRatio(dpr);
                        twoDraws.fill(Qt::black);
                        QImage onePass = twoDraws;
                        {
                            QPainter painter(&twoDraws);
                            painter.drawImage(QRectF(area), picture, QRectF(source));
                            DrawTintCap(painter, area, colour, 5, dpr);
                        }
                        {
                            QPainter painter(&onePass);
                            QVERIFY(
                                DrawTintedPicture(painter, area, picture, source, colour, 5, dpr));
                        }
                        QVERIFY2(twoDraws == onePass, qPrintable(QString("%1x%2 at %3, %4")
                                                                     .arg(size.width())
                                                                     .arg(size.height())
                                                                     .arg(dpr)
                                                                     .arg(colour.name())));
                    }
                }
            }
        }
        QPainter painter;
        const QImage withAlpha =
            CoordinateSheet(40, 40, 1).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QVERIFY(!DrawTintedPicture(painter, QRect(0, 0, 38, 38), withAlpha, QRect(0, 0, 38, 38),
                                   Qt::red, 5, 1));
        QVERIFY(!DrawTintedPicture(painter, QRect(0, 0, 38, 38), CoordinateSheet(80, 80, 1),
                                   QRect(0, 0, 57, 57), Qt::red, 5, 1.5));
    }

    // The surface draws every key exactly as the key drew itself: pictures,
    // tints, a caption, a legend, and the window's background between them.
    void drawsTheKeysAsTheyDrewThemselves() {
        for (bool tinted : {false, true}) {
            KeyboardWindow window;
            if (tinted) {
                Tint(window.keys, 3);
            }
            const QImage before = window.grab().toImage();
            KeyboardSurface surface(&window);
            surface.drawButtons(window.keys);
            QCOMPARE(surface.geometry(), QRect(10, 10, 468, 88));
            QVERIFY(window.grab().toImage() == before);
        }
    }

    // A caption is drawn from prepared text just where drawText would put it.
    void captionMatchesDrawText_data() {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("width");
        QTest::newRow("one line") << "A1" << 38;
        QTest::newRow("wrapped") << "Two words" << 38;
        QTest::newRow("wide") << "1000 Hz" << 56;
    }
    void captionMatchesDrawText() {
        QFETCH(QString, caption);
        QFETCH(int, width);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPointSizeF(8);
        font.setBold(true);
        CPngButton button;
        button.resize(width, 38);
        button.setCaptionFont(font);
        button.setCaption(caption);
        const QImage shown = button.grab().toImage();
        QImage expected(shown.size(), shown.format());
        expected.setDevicePixelRatio(shown.devicePixelRatio());
        QPainter painter(&expected);
        painter.fillRect(QRect(0, 0, width, 38), skin::kWindow);
        painter.setFont(font);
        painter.setPen(skin::kLegend);
        painter.drawText(QRect(0, 0, width, 38), Qt::AlignCenter | Qt::TextWordWrap, caption);
        painter.end();
        QVERIFY(shown == expected);
    }

    // A tick that tints every key is one paint of the surface, and none of
    // the keys below it (nor of the window); a tick that changes nothing
    // paints nothing. The keys keep their names, role, clicks and hover, and
    // the pointer reaches them through the surface.
    void oneTickIsOnePaint() {
        KeyboardWindow window;
        auto* message = new QWidget(&window);  // made before the surface, over the keys
        message->setGeometry(200, 20, 60, 20);
        message->raise();
        KeyboardSurface surface(&window);
        surface.drawButtons(window.keys);
        window.keys[0]->setAccessibleName(QStringLiteral("Esc"));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTest::qWait(20);
        const QObjectList& stack = window.children();
        QVERIFY(stack.indexOf(&surface) > stack.indexOf(window.keys.back()));
        QVERIFY(stack.indexOf(&surface) < stack.indexOf(message));
        QCOMPARE(window.childAt(15, 15), window.keys[0]);
        PaintCounter counter, below;
        surface.installEventFilter(&counter);
        window.installEventFilter(&below);
        for (CPngButton* key : window.keys) {
            key->installEventFilter(&below);
        }
        for (int step = 0; step < 3; ++step) {
            Tint(window.keys, step);
            QTRY_COMPARE(counter.paints, step + 1);
        }
        Tint(window.keys, 2);
        QTest::qWait(50);
        QCOMPARE(counter.paints, 3);
        QCOMPARE(below.paints, 0);

        QAccessibleInterface* key = QAccessible::queryAccessibleInterface(window.keys[0]);
        QCOMPARE(key->role(), QAccessible::Button);
        QCOMPARE(key->text(QAccessible::Name), QStringLiteral("Esc"));
        QSignalSpy clicked(window.keys[0], &QAbstractButton::clicked);
        QTest::mouseClick(window.keys[0], Qt::LeftButton);
        QCOMPARE(clicked.count(), 1);

        window.keys[1]->clearTint();
        QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
        QCoreApplication::sendEvent(window.keys[1], &enter);
        QTRY_COMPARE(qBlue(LogicalPixel(window.grab().toImage(), 60, 20)), 2);  // the hover sheet
    }

    // A key that Qt presses, releases, checks, disables or focuses repaints
    // only itself, which the surface above it covers: the key tells the
    // surface, and the surface paints it.
    void statesQtChangesAreDrawn() {
        KeyboardWindow window;
        KeyboardSurface surface(&window);
        surface.drawButtons(window.keys);
        CPngButton* key = window.keys[2];
        key->setCheckable(true);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTest::qWait(20);
        PaintCounter counter;
        surface.installEventFilter(&counter);
        const std::vector<std::pair<const char*, std::function<void()>>> changes = {
            {"pressed from outside", [&] { key->setDown(true); }},
            {"released from outside", [&] { key->setDown(false); }},
            {"pressed by the mouse", [&] { QTest::mousePress(key, Qt::LeftButton); }},
            {"released by the mouse", [&] { QTest::mouseRelease(key, Qt::LeftButton); }},
            {"unchecked", [&] { key->setChecked(false); }},
            {"disabled", [&] { key->setEnabled(false); }},
            {"enabled", [&] { key->setEnabled(true); }},
        };
        for (const auto& [name, change] : changes) {
            const int before = counter.paints;
            change();
            QTRY_VERIFY2(counter.paints > before, name);
        }
    }
};

WIDGETS_TEST(KeyboardSurfaceTest);
#include "KeyboardSurfaceTest.moc"
