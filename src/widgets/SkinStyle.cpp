/*
 * Installs the application's dark skin look in three layers: a proxy over Qt's Fusion style that
 * draws its own arrow chevrons, a palette built from the skin colours, and one style sheet for
 * standard controls. The proxy owns a StylePictures member that, when constructed, renders the
 * combo arrow and check mark pictures into a temporary folder. ApplySkinStyle reads that folder
 * back from the installed style, and SkinStyleSheet adds image rules that point into it. When no
 * folder could be written, those rules are left out and the base sheet stands alone. The pictures
 * last only as long as the style object.
 */
#include "widgets/SkinStyle.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QProxyStyle>
#include <QStandardPaths>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>

namespace widgets {

namespace {

// The pictures the style sheet shows where it cannot draw a shape itself: the
// combo box arrow in its three colours and the check mark. They are drawn
// here at 1x and 2x ("@2x", which Qt picks on a 200 % screen) into a private
// folder that lives as long as the style.
class StylePictures {
  public:
    // Tries each place in turn and stops at the first one where every picture was written. When
    // both fail, dir_ stays empty and folder() returns an empty string.
    StylePictures() {
        // The runtime folder is private to the user and cleared at log-out;
        // the temporary folder serves where it is missing or full.
        const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
        for (const QString& place : {runtime, QDir::tempPath()}) {
            // QTemporaryDir replaces the trailing XXXXXX with a unique suffix, so several running
            // copies do not share a folder.
            if (!place.isEmpty() && write(place + QStringLiteral("/keytune-style-XXXXXX"))) {
                return;
            }
        }
    }

    // The folder, or "" when the pictures could not be written.
    QString folder() const { return dir_ ? dir_->path() : QString(); }

  private:
    // Only a complete set is moved into dir_. If any save fails, the local QTemporaryDir removes
    // the folder as it goes out of scope.
    bool write(const QString& folderTemplate) {
        auto dir = std::make_unique<QTemporaryDir>(folderTemplate);
        if (!dir->isValid()) {
            return false;
        }
        // The points lie on a 12 by 12 grid. For the 2x copy, the painter's scale stretches the
        // same points, so both sizes share one shape.
        const QPointF chevron[] = {{1.5, 4}, {6, 8.5}, {10.5, 4}};
        const QPointF tick[] = {{2.2, 6.2}, {4.9, 8.9}, {9.9, 3.4}};
        const struct {
            const char* name;
            const QPointF* points;
            QColor colour;
            qreal width;
        } pictures[] = {{"arrow", chevron, QColor(0x9a, 0xa0, 0xab), 1.6},
                        {"arrow_on", chevron, skin::kAccent, 1.6},
                        {"arrow_off", chevron, QColor(0x5c, 0x61, 0x6b), 1.6},
                        // Dark on the accent square: the accent is too light
                        // for a white mark to stand out.
                        {"check", tick, skin::kWindow, 2.0},
                        {"check_off", tick, skin::kHint, 2.0}};
        for (const auto& picture : pictures) {
            for (int scale : {1, 2}) {
                QImage image(12 * scale, 12 * scale, QImage::Format_ARGB32_Premultiplied);
                image.fill(Qt::transparent);
                QPainter p(&image);
                p.setRenderHint(QPainter::Antialiasing);
                p.scale(scale, scale);
                p.setPen(QPen(picture.colour, picture.width, Qt::SolidLine, Qt::RoundCap,
                              Qt::RoundJoin));
                p.drawPolyline(picture.points, 3);
                // The painter is ended before saving, so the image is no longer being painted when
                // it is written.
                p.end();
                const QString name =
                    QString::fromLatin1(picture.name) +
                    (scale == 2 ? QStringLiteral("@2x.png") : QStringLiteral(".png"));
                if (!image.save(dir->filePath(name))) {
                    return false;  // the folder goes with `dir`
                }
            }
        }
        // Owning the QTemporaryDir keeps the folder on disk. It auto-removes the folder when
        // StylePictures is destroyed.
        dir_ = std::move(dir);
        return true;
    }

    std::unique_ptr<QTemporaryDir> dir_;
};

// Fusion with the skin's arrows: the style sheet cannot draw a triangle, and
// Fusion's own arrows vanish on the dark fields.
class SkinProxyStyle : public QProxyStyle {
  public:
    // Every primitive and control not overridden here falls through to the wrapped Fusion style.
    SkinProxyStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    QString pictureFolder() const { return pictures_.folder(); }

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        // Only the four arrow indicators are redrawn; every other element goes to the base style
        // unchanged.
        switch (element) {
            case PE_IndicatorArrowDown:
            case PE_IndicatorArrowUp:
            case PE_IndicatorArrowLeft:
            case PE_IndicatorArrowRight:
                drawArrow(element, option, painter);
                return;
            default:
                QProxyStyle::drawPrimitive(element, option, painter, widget);
        }
    }

  private:
    // Fits a chevron of at most 10 units into the option's rect, centred. A zero or negative size
    // draws nothing. Half the size runs across the arrow and a quarter each way along its point.
    // For example, a 20 by 8 rect gives size 8, so a down arrow goes from (cx-4, cy-2) through
    // (cx, cy+2) to (cx+4, cy-2).
    static void drawArrow(PrimitiveElement element, const QStyleOption* option, QPainter* painter) {
        const QRectF r = option->rect;
        const qreal size = std::min({r.width(), r.height(), 10.0});
        if (size <= 0) {
            return;
        }
        const QPointF c = r.center();
        const qreal h = size / 2, q = size / 4;
        QPainterPath chevron;
        switch (element) {
            case PE_IndicatorArrowDown:
                chevron.moveTo(c.x() - h, c.y() - q);
                chevron.lineTo(c.x(), c.y() + q);
                chevron.lineTo(c.x() + h, c.y() - q);
                break;
            case PE_IndicatorArrowUp:
                chevron.moveTo(c.x() - h, c.y() + q);
                chevron.lineTo(c.x(), c.y() - q);
                chevron.lineTo(c.x() + h, c.y() + q);
                break;
            case PE_IndicatorArrowLeft:
                chevron.moveTo(c.x() + q, c.y() - h);
                chevron.lineTo(c.x() - q, c.y());
                chevron.lineTo(c.x() + q, c.y() + h);
                break;
            // The default branch draws the right arrow. drawPrimitive sends only the four arrow
            // elements here, so this branch is reached only by PE_IndicatorArrowRight.
            default:
                chevron.moveTo(c.x() - q, c.y() - h);
                chevron.lineTo(c.x() + q, c.y());
                chevron.lineTo(c.x() - q, c.y() + h);
                break;
        }
        // Disabled wins over hover, press or checked. The three colours match the arrow, arrow_off
        // and arrow_on pictures, so painted arrows and sheet pictures look alike.
        QColor colour = QColor(0x9a, 0xa0, 0xab);
        if (!(option->state & State_Enabled)) {
            colour = QColor(0x5c, 0x61, 0x6b);
        } else if (option->state & (State_MouseOver | State_Sunken | State_On)) {
            colour = skin::kAccent;
        }
        // Save and restore keep the antialiasing, pen and brush changes from leaking into the
        // caller's painter.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(colour, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter->setBrush(Qt::NoBrush);
        painter->drawPath(chevron);
        painter->restore();
    }

    StylePictures pictures_;
};

// Rules such as QLabel#HyperLink, QFrame#ColourPalettePopup and QDialog#SkinPlainDialog apply only
// to widgets given that object name. The picture rules are kept out of this sheet because they
// need the folder path, which is known only at run time.
QString SkinStyleSheetBase() {
    // One sheet for every standard control that appears on a skinned window.
    // Colours follow the skin palette; focus is always an accent outline.
    return QStringLiteral(R"(
QToolTip { color: #e6e8ee; background: #262a31; border: 1px solid #30353e; padding: 3px 6px; }

QListView, QListWidget, QTreeView, QTreeWidget, QTableView, QTableWidget {
    background: #1b1e24; alternate-background-color: #20242b; color: #d6d9e0;
    border: 1px solid #30353e; border-radius: 6px; outline: 0;
    selection-background-color: #0a86c2; selection-color: #ffffff; }
QListView:focus, QTreeView:focus, QTableView:focus { border: 1px solid #00b4ff; }
QListView::item, QTreeView::item { padding: 3px 4px; border: none; }
QListView::item:hover, QTreeView::item:hover { background: #262a31; }
QListView::item:selected, QTreeView::item:selected, QTableView::item:selected {
    background: #0a86c2; color: #ffffff; }
QListView::item:selected:!active, QTreeView::item:selected:!active { background: #30353e; }
QTableView { gridline-color: #262a31; }

QHeaderView { background: #1b1e24; border: none; }
QHeaderView::section { background: #262a31; color: #ffffff; padding: 4px 6px; border: none;
    border-right: 1px solid #1b1e24; border-bottom: 1px solid #0d0f12; font-weight: bold; }
QHeaderView::section:hover { background: #30353e; }
QTableCornerButton::section { background: #262a31; border: none; }

QComboBox, QLineEdit, QSpinBox, QAbstractSpinBox {
    background: #262a31; color: #e6e8ee; border: 1px solid #30353e; border-radius: 6px;
    padding: 3px 8px; selection-background-color: #0a86c2; selection-color: #ffffff; min-height: 18px; }
QComboBox:hover, QLineEdit:hover, QAbstractSpinBox:hover { border: 1px solid #4a5060; }
QComboBox:focus, QLineEdit:focus, QAbstractSpinBox:focus, QComboBox:on { border: 1px solid #00b4ff; }
QComboBox:disabled, QLineEdit:disabled, QAbstractSpinBox:disabled { color: #5c616b; background: #1f2228; }
QComboBox::drop-down { subcontrol-origin: padding; subcontrol-position: center right; width: 18px; border: none; }
QComboBox QAbstractItemView { background: #1b1e24; color: #d6d9e0; border: 1px solid #30353e;
    selection-background-color: #0a86c2; selection-color: #ffffff; outline: 0; padding: 2px; }
QAbstractSpinBox::up-button, QAbstractSpinBox::down-button { width: 16px; border: none; background: transparent; }

QMenu { background: #1b1e24; color: #d6d9e0; border: 1px solid #30353e; padding: 4px; }
QMenu::item { padding: 5px 22px 5px 22px; border-radius: 4px; }
QMenu::item:selected { background: #0a86c2; color: #ffffff; }
QMenu::item:disabled { color: #5c616b; }
QMenu::separator { height: 1px; background: #30353e; margin: 4px 8px; }
QMenu::indicator { width: 12px; height: 12px; left: 5px; }
QMenu::indicator:checked { background: #00b4ff; border-radius: 6px; }

QMessageBox, QDialog#SkinPlainDialog { background: #1b1e24; }
QMessageBox QLabel { color: #d6d9e0; }
QPushButton { background: #262a31; color: #e6e8ee; border: 1px solid #30353e; border-radius: 6px;
    padding: 5px 16px; min-width: 64px; }
QPushButton:hover { border-color: #00b4ff; background: #2c3139; }
QPushButton:pressed { background: #0a86c2; color: #ffffff; }
QPushButton:focus { border: 1px solid #00b4ff; }
QPushButton:default { border: 1px solid #0a86c2; }
QPushButton:disabled { color: #5c616b; background: #1f2228; }

QCheckBox, QRadioButton { color: #d6d9e0; spacing: 6px; }
QCheckBox::indicator, QRadioButton::indicator { width: 14px; height: 14px; border: 1px solid #4a5060; background: #262a31; }
QCheckBox::indicator { border-radius: 3px; }
QRadioButton::indicator { border-radius: 8px; }
QCheckBox::indicator:checked, QRadioButton::indicator:checked { background: #00b4ff; border-color: #00b4ff; }
QCheckBox::indicator:checked:disabled { background: #30353e; border-color: #30353e; }
QCheckBox::indicator:hover, QRadioButton::indicator:hover { border-color: #00b4ff; }
QCheckBox:focus, QRadioButton:focus { color: #ffffff; }
QCheckBox::indicator:focus, QRadioButton::indicator:focus { border: 2px solid #00b4ff; }
QCheckBox:disabled, QRadioButton:disabled { color: #5c616b; }

QScrollBar:vertical { background: #16181d; width: 10px; margin: 0; border: none; }
QScrollBar:horizontal { background: #16181d; height: 10px; margin: 0; border: none; }
QScrollBar::handle { background: #3a404a; border-radius: 4px; }
QScrollBar::handle:vertical { min-height: 24px; margin: 1px; }
QScrollBar::handle:horizontal { min-width: 24px; margin: 1px; }
QScrollBar::handle:hover { background: #00b4ff; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; background: none; }
QScrollBar::add-page, QScrollBar::sub-page { background: none; }

QLabel#HyperLink { color: #00b4ff; }
QLabel#HyperLink:hover { color: #5fd0ff; text-decoration: underline; }
QLabel#HyperLink:focus { color: #5fd0ff; text-decoration: underline; border: 1px solid #00b4ff; border-radius: 3px; }

QFrame#ColourPalettePopup { background: #1b1e24; border: 1px solid #30353e; border-radius: 6px; }
)");
}

}  // namespace

// Puts the folder into the url template and leaves %2 open, then fills each picture name into that
// template. A folder F gives url("F/arrow.png"). The picture rules are appended after the base
// sheet, so they combine with the base rules that use the same selectors, such as the checked
// check box.
QString SkinStyleSheet(const QString& pictureFolder) {
    QString pictures;
    // An empty folder means the pictures were not written, so no image rules are added.
    if (!pictureFolder.isEmpty()) {
        const QString url = QStringLiteral("url(\"%1/%2.png\")").arg(pictureFolder);
        pictures = QStringLiteral(R"(
QComboBox::down-arrow { image: %1; width: 12px; height: 12px; }
QComboBox::down-arrow:hover, QComboBox::down-arrow:on { image: %2; }
QComboBox::down-arrow:disabled { image: %3; }
QCheckBox::indicator:checked { image: %4; }
QCheckBox::indicator:checked:disabled { image: %5; }
)")
                       .arg(url.arg(QStringLiteral("arrow")), url.arg(QStringLiteral("arrow_on")),
                            url.arg(QStringLiteral("arrow_off")), url.arg(QStringLiteral("check")),
                            url.arg(QStringLiteral("check_off")));
    }
    return SkinStyleSheetBase() + pictures;
}

// setStyle hands ownership of the style to the application. That keeps the picture folder alive
// for as long as the style is installed.
void ApplySkinStyle(QApplication& app) {
    auto* style = new SkinProxyStyle;
    app.setStyle(style);
    QPalette palette;
    palette.setColor(QPalette::Window, skin::kPanel);
    palette.setColor(QPalette::WindowText, skin::kText);
    palette.setColor(QPalette::Base, skin::kPanel);
    palette.setColor(QPalette::AlternateBase, QColor(0x20, 0x24, 0x2b));
    palette.setColor(QPalette::Text, skin::kText);
    palette.setColor(QPalette::Button, skin::kGroup);
    palette.setColor(QPalette::ButtonText, skin::kLegend);
    palette.setColor(QPalette::BrightText, skin::kHeading);
    palette.setColor(QPalette::Highlight, skin::kAccentPressed);
    palette.setColor(QPalette::HighlightedText, skin::kHeading);
    palette.setColor(QPalette::ToolTipBase, skin::kGroup);
    palette.setColor(QPalette::ToolTipText, skin::kLegend);
    palette.setColor(QPalette::PlaceholderText, skin::kHint);
    palette.setColor(QPalette::Link, skin::kAccent);
    palette.setColor(QPalette::Light, skin::kEdge);
    palette.setColor(QPalette::Mid, skin::kGroup);
    palette.setColor(QPalette::Dark, skin::kOutline);
    palette.setColor(QPalette::Shadow, QColor(0, 0, 0));
    // Only the three text roles get a disabled colour, the same grey as the disabled arrow. The
    // setColor calls above apply to every colour group.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        palette.setColor(QPalette::Disabled, role, QColor(0x5c, 0x61, 0x6b));
    }
    app.setPalette(palette);
    // The sheet is built only after the style exists, because its picture paths come from the
    // style's folder.
    app.setStyleSheet(SkinStyleSheet(style->pictureFolder()));
}

}  // namespace widgets
