#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QTest>

#include "TestClasses.h"
#include "widgets/SkinStyle.h"

using namespace widgets;

namespace {

int Brightest(const QImage& image, const QRect& area) {
    int brightest = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb c = image.pixel(x, y);
            brightest = std::max({brightest, qRed(c), qGreen(c), qBlue(c)});
        }
    return brightest;
}

bool NearAccent(QRgb c) {
    return qAbs(qRed(c) - 0x00) < 24 && qAbs(qGreen(c) - 0xb4) < 24 && qAbs(qBlue(c) - 0xff) < 24;
}

// The bounding box of the accent-coloured pixels.
QRect AccentArea(const QImage& image) {
    QRect area;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (NearAccent(image.pixel(x, y)))
                area |= QRect(x, y, 1, 1);
    return area;
}

QImage Render(QWidget& widget) {
    widget.ensurePolished();
    return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

}  // namespace

// The look of the standard controls under the skin's style sheet, read from
// the pixels they draw.
class SkinStyleTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { ApplySkinStyle(*qApp); }

    // A combo box shows its drop-down arrow at its right end (the field
    // alone would read as a text box), bright when enabled, dim when not.
    void comboBoxShowsItsArrow_data() {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("least");
        QTest::addColumn<int>("most");
        QTest::newRow("enabled") << true << 0x90 << 0xff;
        QTest::newRow("disabled") << false << 0x50 << 0x70;
    }
    void comboBoxShowsItsArrow() {
        QFETCH(bool, enabled);
        QFETCH(int, least);
        QFETCH(int, most);
        QComboBox combo;
        combo.addItems({QStringLiteral("Wave"), QStringLiteral("Ripple")});
        combo.resize(160, 28);
        combo.setEnabled(enabled);
        const QImage image = Render(combo);
        // Right end, inside the border: only the arrow is drawn there.
        const int brightest = Brightest(image, QRect(136, 6, 20, 16));
        QVERIFY2(brightest >= least && brightest <= most, qPrintable(QString::number(brightest)));
        // The field's text stays clear of the arrow.
        QVERIFY(Brightest(image, QRect(124, 6, 8, 16)) < 0x50);
    }

    // A checked box is the accent square with a dark check mark inside it;
    // an unchecked one shows no accent at all.
    void checkedBoxShowsACheckMark() {
        QCheckBox box(QStringLiteral("Record pauses"));
        box.resize(box.sizeHint());
        QVERIFY(AccentArea(Render(box)).isEmpty());
        box.setChecked(true);
        const QImage image = Render(box);
        const QRect square = AccentArea(image);
        QVERIFY2(square.width() >= 12 && square.height() >= 12,
                 qPrintable(QStringLiteral("%1x%2").arg(square.width()).arg(square.height())));
        int dark = 0;
        const QRect inside = square.adjusted(2, 2, -2, -2);
        for (int y = inside.top(); y <= inside.bottom(); ++y)
            for (int x = inside.left(); x <= inside.right(); ++x)
                dark += qGray(image.pixel(x, y)) < 0x40;
        // A stroke across the square, not a speck.
        QVERIFY2(dark >= 10, qPrintable(QString::number(dark)));
    }
};

WIDGETS_TEST(SkinStyleTest);

#include "SkinStyleTest.moc"
