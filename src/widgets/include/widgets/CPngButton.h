// CPngButton.h - a skinned button that shows its own rectangle of the
// window's state sheets.
#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPoint>
#include <QPointer>
#include <QTextLayout>

#include <array>
#include <memory>
#include <optional>

#include "widgets/SkinSheets.h"

namespace widgets {

class KeyboardSurface;

// Which picture a skinned button shows.
enum class ButtonPicture {
    Normal = 1,    // slot 1
    Hover = 2,     // slot 2
    Pressed = 3,   // slot 3
    Disabled = 4,  // slot 4
    Checked = 5,   // slot 5
    Unselected,    // selection marking on, not selected
    Selected,      // selection marking on, selected
};

struct ButtonState {
    bool enabled = true;
    bool selectionMarking = false;
    bool selected = false;
    bool pressed = false;
    bool hover = false;
    bool checked = false;
};

// The picture for a state; the first rule that matches wins: disabled,
// selection marking, pressed, hover, checked, normal. So a checked toggle
// under the pointer shows its hover picture, as skins are drawn for.
ButtonPicture ChooseButtonPicture(const ButtonState& state);

class CPngButton : public QAbstractButton {
    Q_OBJECT

  public:
    explicit CPngButton(QWidget* parent = nullptr);

    // The five state sheets (slots 1..5: normal, hover, pressed, disabled,
    // checked) and the source offset (x, y): each picture is the rectangle of
    // the button's size at (x - 1, y - 1) of its sheet. A null slot shows
    // nothing. The sheets must outlive the button.
    void setSheets(const std::array<const SkinSheet*, 5>& sheets, QPoint sourceOffset);
    QPoint sourceOffset() const { return sourceOffset_; }
    // The sheets shown while selection marking is on, at the same offset.
    void setSelectionSheets(const SkinSheet* unselected, const SkinSheet* selected);
    void setSelectionMarking(bool on, bool selected);
    bool selectionMarking() const { return selectionMarking_; }
    bool isSelected() const { return selected_; }

    // Text drawn centred over the picture; empty draws none.
    void setCaption(const QString& caption);
    QString caption() const { return caption_; }
    void setCaptionFont(const QFont& font);
    void setCaptionColor(const QColor& color);

    // A second, smaller legend in the bottom band of the button (what a
    // remapped key does), shortened with an ellipsis to the button's width;
    // a caption then moves into the band above it. Not drawn while the
    // selection marks or a tint are shown. Empty draws none.
    void setSubCaption(const QString& text);
    QString subCaption() const { return subCaption_; }

    // A colour blended over the picture at 50 % opacity. Repaints only when
    // the tint changes.
    void setTint(const QColor& color);
    void clearTint();
    std::optional<QColor> tint() const { return tint_; }
    // The tint covers a rounded rectangle of the button, so a key cap's
    // corners keep the keyboard behind them (default 5, the caps' radius;
    // 0 tints the whole rectangle).
    void setTintCornerRadius(qreal radius);

    // As QAbstractButton::setDown. Qt repaints a pressed or released
    // button only itself; one that a surface draws tells the surface.
    void setDown(bool down);

    ButtonState state() const;
    ButtonPicture currentPicture() const { return ChooseButtonPicture(state()); }
    // The sheet behind a picture choice (null when none was given).
    const SkinSheet* sheetFor(ButtonPicture picture) const;
    // The rectangle the button cuts from its sheets, in logical pixels.
    QRect sourceRect() const;

    QSize sizeHint() const override;

    // Draws the button's look (picture, tint, captions, focus ring) with its
    // top-left corner at `origin` of the painter's device.
    void paintLook(QPainter& painter, QPoint origin);
    // A surface that draws this button with its neighbours (null: the button
    // paints itself). While one draws it, the button paints nothing and is
    // no longer opaque, so the surface below it shows.
    void setDrawnBy(KeyboardSurface* surface);

  protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void updateSpokenText();
    bool focusRingShown() const { return keyboardFocus_ && hasFocus(); }
    // Asks for a repaint of the look: from the surface that draws the
    // button, or from Qt.
    void lookChanged();
    void drawCaption(QPainter& painter, const QRect& area);
    // The button's own picture out of `sheet`, copied while the button is
    // tinted (null when the sheet keeps only parts).
    const QImage& tintedPicture(const SkinSheet* sheet);

    std::array<const SkinSheet*, 5> slots_{};
    const SkinSheet* unselectedSheet_ = nullptr;
    const SkinSheet* selectedSheet_ = nullptr;
    QPoint sourceOffset_{1, 1};
    bool selectionMarking_ = false;
    bool selected_ = false;
    bool hover_ = false;
    bool keyboardFocus_ = false;
    QString caption_;
    QString subCaption_;
    QFont captionFont_;
    QColor captionColor_;
    std::optional<QColor> tint_;
    qreal tintRadius_ = 5;
    QPointer<KeyboardSurface> drawnBy_;
    // The preview reads every key's pixels on every tick: a key's own small
    // copy lies together in memory, where the sheet's rows lie a window's
    // width apart. Kept while the tint is on.
    QImage picture_;
    const SkinSheet* pictureSheet_ = nullptr;
    QRect pictureSource_;
    // The caption laid out once for its font and area, not on every paint.
    std::unique_ptr<QTextLayout> captionLayout_;
    QSize captionSize_;
    qreal captionTop_ = 0;
};

}  // namespace widgets
