/*
 * Reads rectangles from a skin's ini file and uses them to place buttons and other controls on a
 * window. It also gives each button the sheet offset it cuts its pictures from. The same
 * rectangles decide which parts of the loaded picture sheets are kept. A button's source rectangle
 * is its offset minus (1, 1), as CPngButton::sourceRect computes it, and the helpers here follow
 * that shift.
 */
#include "widgets/Placement.h"

#include <QWidget>

#include "settings/SkinRect.h"
#include "widgets/CPngButton.h"
#include "widgets/SkinSheets.h"

namespace widgets {

namespace {

QRect ToQRect(const settings::SkinRect& r) {
    return QRect(r.x, r.y, r.width, r.height);
}

}  // namespace

// Geometry and sheet offset come from one rectangle. A key at (10, 20) sized 40x20 draws sheet
// pixels from (9, 19), 40x20, through the one-pixel shift in sourceRect.
void PlaceSkinButton(CPngButton* button, const std::string& iniFile, std::string_view section,
                     std::string_view key, const std::array<const SkinSheet*, 5>& sheets) {
    if (!button) {
        return;
    }
    const settings::SkinRect r = settings::ReadSkinRect(iniFile, section, key);
    button->setGeometry(ToQRect(r));
    button->setSheets(sheets, QPoint(r.x, r.y));
    // (1, 1) is where an absent key puts a control: such a button is not part
    // of this skin.
    if (r.x == 1 && r.y == 1) {
        button->setEnabled(false);
        button->hide();
    }
}

// Matches what a button placed by PlaceSkinButton cuts: the rectangle moved one pixel up and left,
// with the same size.
QRect SkinButtonSourceRect(const std::string& iniFile, std::string_view section,
                           std::string_view key) {
    const settings::SkinRect r = settings::ReadSkinRect(iniFile, section, key);
    return QRect(r.x - 1, r.y - 1, r.width, r.height);
}

SkinSheets LoadButtonSheetsOrExit(const QString& skinFolder, const QStringList& fileNames,
                                  qreal devicePixelRatio, const std::string& iniFile,
                                  const std::vector<std::string_view>& keys) {
    std::vector<QRect> cut;
    for (std::string_view key : keys)
        cut.push_back(SkinButtonSourceRect(iniFile, kButtonInfoSection, key));
    // Every file gets the same list, one rectangle per key, so each sheet keeps the same regions.
    const std::vector<std::vector<QRect>> keep(static_cast<size_t>(fileNames.size()), cut);
    return SkinSheets::loadPartsOrExit(skinFolder, fileNames, devicePixelRatio, keep);
}

// For each listed sheet, keeps only the source rectangles of buttons that draw any look from that
// sheet. The break adds a button's rectangle once, even if several looks share the sheet.
void KeepOnlyWhatButtonsCut(SkinSheets& sheets, const std::vector<int>& indices,
                            const QList<CPngButton*>& buttons) {
    const ButtonPicture looks[] = {ButtonPicture::Normal,  ButtonPicture::Hover,
                                   ButtonPicture::Pressed, ButtonPicture::Disabled,
                                   ButtonPicture::Checked, ButtonPicture::Unselected,
                                   ButtonPicture::Selected};
    for (int index : indices) {
        std::vector<QRect> cut;
        for (const CPngButton* button : buttons) {
            for (ButtonPicture look : looks) {
                if (button->sheetFor(look) == &sheets[index]) {
                    cut.push_back(button->sourceRect());
                    break;
                }
            }
        }
        sheets.keepOnly(index, cut);
    }
}

void PlaceControl(QWidget* control, const std::string& iniFile, std::string_view section,
                  std::string_view key) {
    if (!control) {
        return;
    }
    control->setGeometry(ToQRect(settings::ReadSkinRect(iniFile, section, key)));
}

// Only the position is read from the ini; the control's current size stays.
void MoveControlKeepSize(QWidget* control, const std::string& iniFile, std::string_view section,
                         std::string_view key) {
    if (!control) {
        return;
    }
    const settings::SkinRect r = settings::ReadSkinRect(iniFile, section, key);
    control->move(r.x, r.y);
    control->update();
}

// All five looks use the one arrow sheet. The +1 cancels sourceRect's shift: a picture at (100,
// 50) gives offset (101, 51), so the cut starts at (100, 50).
void PlaceArrowButton(CPngButton* button, const std::string& iniFile, std::string_view key,
                      std::string_view offsetKey, const SkinSheet& arrowSheet) {
    if (!button) {
        return;
    }
    const settings::SkinRect place = settings::ReadSkinRect(iniFile, kButtonInfoSection, key);
    const settings::SkinRect picture =
        settings::ReadSkinRect(iniFile, kButtonInfo2Section, offsetKey);
    button->setGeometry(ToQRect(place));
    // A skinned button cuts one pixel up and to the left of its offset, and the
    // offset rectangle names the picture's own corner.
    button->setSheets({&arrowSheet, &arrowSheet, &arrowSheet, &arrowSheet, &arrowSheet},
                      QPoint(picture.x + 1, picture.y + 1));
}

}  // namespace widgets
