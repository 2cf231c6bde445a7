/*
 * Tests that place skin buttons, plain controls and arrow buttons from the numbers in an INI file,
 * and that trim skin sheets down to what the placed buttons draw. Each test builds a fresh
 * PlacementFixture, which writes Main.ini into a SkinFolder and holds the sheets that the buttons
 * point at. The fixture is declared before the widgets, so the sheets outlive the buttons that
 * keep pointers to them. Expected geometries and pixel colours come from the numbers in kMainIni.
 */
#include <QEnterEvent>
#include <QLabel>
#include <QTest>

#include "Fixtures.h"
#include "TestClasses.h"
#include "widgets/CPngButton.h"
#include "widgets/Placement.h"
#include "widgets/SkinSheets.h"

using namespace widgets;
using widgets::test::CoordinateSheet;
using widgets::test::SkinFolder;

namespace {

// FUNC_HIDDEN puts a sized button at 1,1. CONTROL_SHORT and CONTROL_BROKEN give fewer than four
// numbers, or one that is not a number. The BUTTONINFO2 offsets carry 0,0 sizes, so an arrow's
// size can only come from LEFT_ARROW.
const char* const kMainIni =
    "[BUTTONINFO]\n"
    "FUNC_PROFILES=100,50,40,20\n"
    "FUNC_HIDDEN=1,1,40,20\n"
    "FUNC_COLUMN_ONE=1,30,40,20\n"
    "CONTROL_SHORT=10,20\n"
    "CONTROL_BROKEN=12,x,5,5\n"
    "CONTROL_FULL=7,8,90,30\n"
    "LEFT_ARROW=20,30,16,12\n"
    "[BUTTONINFO2]\n"
    "UP_ARROW_LEFT1=60,40,0,0\n"
    "DOWN_ARROW_LEFT1=5,5,0,0\n";

struct PlacementFixture {
    PlacementFixture() {
        folder.write("Main.ini", kMainIni);
        // Two sheets at scale 1 with different third arguments (1 and 9), so the expected colours
        // show which sheet a picture came from.
        sheet = SkinSheet(QPixmap::fromImage(CoordinateSheet(200, 100, 1)), 1, {});
        arrows = SkinSheet(QPixmap::fromImage(CoordinateSheet(100, 60, 9)), 1, {});
    }
    std::string ini() const { return folder.ini("Main.ini"); }
    // One pointer for each of the five button pictures, all to the same sheet, so every state
    // draws the same part.
    std::array<const SkinSheet*, 5> stateSheets() const {
        return {&sheet, &sheet, &sheet, &sheet, &sheet};
    }

    SkinFolder folder;
    SkinSheet sheet;
    SkinSheet arrows;
};

}  // namespace

class PlacementTest : public QObject {
    Q_OBJECT

  private slots:
    // A skin button at (1, 1) is not part of the skin: hidden and disabled
    // whatever its size, as is one whose key or file is missing.
    void skinButton_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("inFile");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<bool>("shown");
        QTest::newRow("placed") << "FUNC_PROFILES" << true << QRect(100, 50, 40, 20) << true;
        QTest::newRow("at 1,1 with a size")
            << "FUNC_HIDDEN" << true << QRect(1, 1, 40, 20) << false;
        QTest::newRow("x = 1 only") << "FUNC_COLUMN_ONE" << true << QRect(1, 30, 40, 20) << true;
        QTest::newRow("missing key") << "FUNC_NONE" << true << QRect(1, 1, 1, 1) << false;
        QTest::newRow("missing file") << "FUNC_PROFILES" << false << QRect(1, 1, 1, 1) << false;
    }
    void skinButton() {
        QFETCH(QString, key);
        QFETCH(bool, inFile);
        QFETCH(QRect, geometry);
        QFETCH(bool, shown);
        PlacementFixture f;
        QWidget window;
        CPngButton button(&window);
        // Absent.ini is never written, which makes this the missing-file case.
        const std::string ini = inFile ? f.ini() : f.folder.ini("Absent.ini");
        PlaceSkinButton(&button, ini, kButtonInfoSection, key.toStdString(), f.stateSheets());
        QCOMPARE(button.geometry(), geometry);
        QCOMPARE(button.sourceOffset(), geometry.topLeft());
        QCOMPARE(button.isHidden(), !shown);
        QCOMPARE(button.isEnabled(), shown);
    }

    void placedButtonShowsItsPartOfTheSheet() {
        PlacementFixture f;
        CPngButton button;
        PlaceSkinButton(&button, f.ini(), kButtonInfoSection, "FUNC_PROFILES", f.stateSheets());
        const QImage image = button.grab().toImage();
        // A button placed at 100,50 expects 99,49 at its top-left, and pixel (39,19) expects
        // 138,68, which is 39 and 19 further on.
        QCOMPARE(image.pixel(0, 0), qRgb(99, 49, 1));
        QCOMPARE(image.pixel(39, 19), qRgb(138, 68, 1));
    }

    // Sheets cut down to what their buttons show draw each button as before,
    // in every look; a sheet no button uses keeps nothing.
    void sheetsKeepWhatButtonsCut() {
        PlacementFixture f;
        f.folder.save("normal.bmp", CoordinateSheet(200, 100, 1));
        f.folder.save("hover.bmp", CoordinateSheet(200, 100, 2));
        // unused.bmp is loaded at index 2 but given to no button, so trimming must leave it empty.
        f.folder.save("unused.bmp", CoordinateSheet(200, 100, 3));
        SkinSheets sheets =
            SkinSheets::loadOrExit(f.folder.path(), {"normal.bmp", "hover.bmp", "unused.bmp"}, 1);
        QWidget window;
        auto* profiles = new CPngButton(&window);
        auto* full = new CPngButton(&window);
        // Only the hover picture uses sheets[1], so after trimming that sheet keeps parts but no
        // whole pixmap.
        for (auto [button, key] : {std::pair{profiles, "FUNC_PROFILES"}, {full, "CONTROL_FULL"}})
            PlaceSkinButton(button, f.ini(), kButtonInfoSection, key,
                            {&sheets[0], &sheets[1], &sheets[0], &sheets[0], &sheets[0]});
        // Each button is grabbed twice, first after a Leave event and then after an Enter event.
        // That gives four images in a fixed order, so the images before and after trimming compare
        // one to one.
        auto looks = [&] {
            std::vector<QImage> images;
            for (CPngButton* button : {profiles, full}) {
                for (bool hover : {false, true}) {
                    QEvent change(hover ? QEvent::Enter : QEvent::Leave);
                    if (hover) {
                        QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
                        QCoreApplication::sendEvent(button, &enter);
                    } else {
                        QCoreApplication::sendEvent(button, &change);
                    }
                    images.push_back(button->grab().toImage());
                }
            }
            return images;
        };
        const std::vector<QImage> before = looks();
        KeepOnlyWhatButtonsCut(sheets, {0, 1, 2}, window.findChildren<CPngButton*>());
        // A null pixmap on a sheet that is not itself null means only the cut parts were kept.
        QVERIFY(sheets[1].pixmap().isNull());
        QVERIFY(sheets[2].isNull());
        // Trimming must not change a single pixel of any look.
        QVERIFY(looks() == before);
    }

    // Plain controls take whatever numbers the value gives; the missing ones
    // read as 0, and a missing key puts the control at 1, 1 with size 1 x 1.
    void plainControl_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QRect>("geometry");
        QTest::newRow("full") << "CONTROL_FULL" << QRect(7, 8, 90, 30);
        QTest::newRow("two numbers") << "CONTROL_SHORT" << QRect(10, 20, 0, 0);
        // The value 12,x,5,5 yields 12,0,0,0: reading stops at x, and the 5s after it are dropped
        // as well.
        QTest::newRow("stops at a bad number") << "CONTROL_BROKEN" << QRect(12, 0, 0, 0);
        QTest::newRow("missing") << "CONTROL_NONE" << QRect(1, 1, 1, 1);
    }
    void plainControl() {
        QFETCH(QString, key);
        QFETCH(QRect, geometry);
        PlacementFixture f;
        QWidget window;
        QLabel label(&window);
        // The label starts at 300,300 with size 50x50, so each expected value, zeros included,
        // must have come from the INI value.
        label.setGeometry(300, 300, 50, 50);
        PlaceControl(&label, f.ini(), kButtonInfoSection, key.toStdString());
        QCOMPARE(label.pos(), geometry.topLeft());
        QCOMPARE(label.size(), geometry.size());
        QVERIFY(!label.isHidden());
    }

    void moveKeepsSize() {
        PlacementFixture f;
        QWidget window;
        QLabel label(&window);
        label.setGeometry(300, 300, 50, 60);
        MoveControlKeepSize(&label, f.ini(), kButtonInfoSection, "CONTROL_FULL");
        // The position is taken from CONTROL_FULL (7,8), while the earlier size 50x60 is kept
        // rather than 90x30.
        QCOMPARE(label.geometry(), QRect(7, 8, 50, 60));
    }

    // The arrow's picture is the rectangle of its size whose corner the
    // offset key names; every state shows it.
    void arrowButton() {
        PlacementFixture f;
        CPngButton button;
        PlaceArrowButton(&button, f.ini(), "LEFT_ARROW", "UP_ARROW_LEFT1", f.arrows);
        QCOMPARE(button.geometry(), QRect(20, 30, 16, 12));
        for (ButtonPicture picture :
             {ButtonPicture::Normal, ButtonPicture::Hover, ButtonPicture::Pressed,
              ButtonPicture::Disabled, ButtonPicture::Checked}) {
            // Every state points at the caller's arrows sheet itself, not at a copy of it.
            QCOMPARE(button.sheetFor(picture), &f.arrows);
        }
        const QImage image = button.grab().toImage();
        QCOMPARE(image.pixel(0, 0), qRgb(60, 40, 9));
        QCOMPARE(image.pixel(15, 11), qRgb(75, 51, 9));
        // Placing the same button again with the other offset key moves its picture to the corner
        // at 5,5.
        PlaceArrowButton(&button, f.ini(), "LEFT_ARROW", "DOWN_ARROW_LEFT1", f.arrows);
        QCOMPARE(button.grab().toImage().pixel(0, 0), qRgb(5, 5, 9));
    }

    // This test has no checks; it passes when none of the four calls touches the null pointer.
    void nullControlsAreIgnored() {
        PlacementFixture f;
        PlaceSkinButton(nullptr, f.ini(), kButtonInfoSection, "FUNC_PROFILES", f.stateSheets());
        PlaceControl(nullptr, f.ini(), kButtonInfoSection, "CONTROL_FULL");
        MoveControlKeepSize(nullptr, f.ini(), kButtonInfoSection, "CONTROL_FULL");
        PlaceArrowButton(nullptr, f.ini(), "LEFT_ARROW", "UP_ARROW_LEFT1", f.arrows);
    }
};
WIDGETS_TEST(PlacementTest);

#include "PlacementTest.moc"
