// PerKeyPainting.cpp - per-key colours on the key buttons and the mode-20
// controls of the lighting panel.
#include "lighting/ui/PerKeyPainting.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QThread>

#include "lighting/ui/WriteOutcome.h"
#include "widgets/ButtonStroke.h"
#include "widgets/CPngButton.h"
#include "widgets/ColourButton.h"
#include "widgets/PictureSwitch.h"

namespace lighting::ui {
namespace {

// Builds an opaque QColor from the three channels. FromQColor drops alpha again, so the two
// round-trip on RGB.
QColor ToQColor(Colour c) {
    return QColor(Red(c), Green(c), Blue(c));
}
Colour FromQColor(const QColor& c) {
    return MakeColour(c.red(), c.green(), c.blue());
}

}  // namespace

// modes_ receives this object, which is a UserModeView, so the model's Show calls land in this
// class. stroke_ is parented here and deleted with it.
PerKeyPainting::PerKeyPainting(Lighting& lighting, KeyButtonLookup keyButton,
                               std::string userPrefix, std::string templateFile,
                               PerKeyControls controls, std::function<bool()> panelShown,
                               std::function<void(bool)> wrote, QObject* parent)
    : QObject(parent),
      lighting_(lighting),
      keyButton_(std::move(keyButton)),
      controls_(controls),
      panelShown_(std::move(panelShown)),
      wrote_(std::move(wrote)),
      modes_(lighting, std::move(userPrefix), std::move(templateFile), this),
      stroke_(new widgets::ButtonStroke(this)) {
    // A press on an attached button reports strokeStarted, and moving onto another reports
    // entered; together they drive drag painting.
    connect(stroke_, &widgets::ButtonStroke::strokeStarted, this, &PerKeyPainting::strokeStarted);
    connect(stroke_, &widgets::ButtonStroke::entered, this, &PerKeyPainting::strokeEntered);

    // Runs a model write, turns its result into a reached-the-keyboard flag and passes it to
    // wrote_. Only mode selection and base colour go through it; paint colour and tool changes do
    // not.
    auto report = [this](auto write) { wrote_(WriteReachedKeyboard(write)); };
    if (QComboBox* list = controls_.userModeList) {
        // Editable with NoInsert: the edit text renames the selected mode, and Enter never adds a
        // new entry.
        list->setEditable(true);
        list->setInsertPolicy(QComboBox::NoInsert);
        // activated fires only on a user's choice, so the programmatic setCurrentIndex calls below
        // never select a mode.
        connect(list, &QComboBox::activated, this, [this, report](int index) {
            report([&] { return modes_.SelectUserMode(index); });
        });
        // textEdited fires only on typing, so the setText in ReplaceUserModeName does not come
        // back as a rename.
        connect(list->lineEdit(), &QLineEdit::textEdited, this,
                [this](const QString& text) { modes_.RenameUserMode(text.toStdString()); });
    }
    // Every control is optional; a null one is skipped here and in the Show methods.
    if (controls_.baseColour)
        connect(controls_.baseColour, &widgets::ColourButton::colourChosen, this,
                [this, report](const QColor& c) {
                    report([&] { return modes_.SetBaseColour(FromQColor(c)); });
                });
    if (controls_.paintColour)
        connect(controls_.paintColour, &widgets::ColourButton::colourChosen, this,
                [this](const QColor& c) { modes_.SetPaintColour(FromQColor(c)); });
    if (controls_.tool0)
        connect(controls_.tool0, &QAbstractButton::clicked, this, [this] { modes_.SetTool(0); });
    if (controls_.tool1)
        connect(controls_.tool1, &QAbstractButton::clicked, this, [this] { modes_.SetTool(1); });
}

PerKeyPainting::~PerKeyPainting() = default;

void PerKeyPainting::AttachKeyButtons() {
    // emplace fails for a button already mapped, so a button returned for two refs, or a second
    // call, never enters the stroke twice.
    auto attach = [this](ButtonRef ref) {
        if (widgets::CPngButton* button = keyButton_(ref)) {
            if (refOf_.emplace(button, ref).second)
                stroke_->addButton(button);
        }
    };
    for (int i = 0; i < kKeyButtonCount; ++i) attach({ButtonRef::KeyButton, uint8_t(i)});
    // Only G0..G4 are taken, matching the index >= 5 refusal in KeyClicked.
    for (int g = 0; g < 5; ++g) attach({ButtonRef::GButton, uint8_t(g)});  // G6..G9 never paint
    attach({ButtonRef::FnButton, 0});
}

bool PerKeyPainting::painting() const {
    return panelShown_() && lighting_.state().mode == kPerKeyMode && modes_.Offered();
}

bool PerKeyPainting::KeyClicked(ButtonRef button) {
    return KeyClicked(button, QGuiApplication::keyboardModifiers() & Qt::ControlModifier);
}

// Every click clears strokeOrigin_, so the next one starts fresh. A plain click on a key gets
// endsStroke false, because strokeStarted cleared originPainted_, and it paints. A Ctrl click
// picks a colour only while painting() holds, but it still returns true, so it never reaches key
// assignment.
bool PerKeyPainting::KeyClicked(ButtonRef button, bool ctrlHeld) {
    if (!panelShown_())
        return false;
    if (button.kind == ButtonRef::GButton && button.index >= 5)
        return false;
    // The release that ends a drag over its first key: that key was painted
    // when the pointer left it.
    bool endsStroke = strokeOrigin_ && originPainted_ && refOf_.count(strokeOrigin_) &&
                      refOf_.at(strokeOrigin_) == button;
    strokeOrigin_ = nullptr;
    if (endsStroke)
        return true;
    if (ctrlHeld) {
        if (painting())
            pickColourOf(button);
        return true;
    }
    // Only Offered() is checked in paint, not the lighting mode; whether the paint takes effect is
    // left to PaintKey.
    paint(button);
    return true;
}

void PerKeyPainting::paint(ButtonRef button) {
    if (!modes_.Offered())
        return;
    modes_.PaintKey(button);
}

void PerKeyPainting::pickColourOf(ButtonRef button) {
    // A negative slot means the button has no LED, so nothing is picked.
    int slot = LedSlotOf(button);
    if (slot < 0)
        return;
    Colour colour = lighting_.keyColours().Get(lighting_.profile(), slot);
    modes_.SetPaintColour(colour);
    // The picked colour is meant for the next stroke, so painting switches
    // to the paint colour.
    if (modes_.tool() != 0)
        modes_.SetTool(0);
    // Shows the picked colour and the switched tool on the mode-20 controls.
    ShowControls();
}

void PerKeyPainting::strokeStarted(widgets::CPngButton* button) {
    strokeOrigin_ = button;
    originPainted_ = false;
}

void PerKeyPainting::strokeEntered(widgets::CPngButton* button) {
    // Ctrl held during a drag paints nothing, in keeping with Ctrl+click being a pick.
    if (!painting() || (QGuiApplication::keyboardModifiers() & Qt::ControlModifier))
        return;
    auto it = refOf_.find(button);
    if (it == refOf_.end())
        return;
    // The origin is painted once, when the pointer first enters another key. Example: press on A,
    // then enter B and C: entering B paints A and then B, and entering C paints C. The release on
    // A then ends the stroke without a second paint.
    if (strokeOrigin_ && !originPainted_) {
        originPainted_ = true;
        auto origin = refOf_.find(strokeOrigin_);
        if (origin != refOf_.end())
            paint(origin->second);
    }
    paint(it->second);
}

// Returns false on the object's own thread, so the caller goes on. Otherwise it queues the
// callable to that thread. The callers' lambdas capture their arguments by value, so they outlive
// the call.
template <typename Show>
bool PerKeyPainting::showOnWindowThread(Show&& show) {
    if (QThread::currentThread() == thread())
        return false;
    QMetaObject::invokeMethod(this, std::forward<Show>(show), Qt::QueuedConnection);
    return true;
}

void PerKeyPainting::ShowButtonColour(ButtonRef button, Colour colour) {
    if (showOnWindowThread([this, button, colour] { ShowButtonColour(button, colour); }))
        return;
    if (widgets::CPngButton* b = keyButton_(button))
        b->setTint(ToQColor(colour));
}

void PerKeyPainting::ShowUserModeNames(const std::array<std::string, kUserModeCount>& names) {
    if (showOnWindowThread([this, names] { ShowUserModeNames(names); }))
        return;
    QComboBox* list = controls_.userModeList;
    if (!list)
        return;
    // Blocks the list's signals while it is cleared and refilled, and the selection is restored
    // from modes_ when the lambda runs.
    QSignalBlocker block(list);
    list->clear();
    for (const std::string& name : names) list->addItem(QString::fromStdString(name));
    list->setCurrentIndex(modes_.currentMode());
}

void PerKeyPainting::ReplaceUserModeName(int index, const std::string& name) {
    if (showOnWindowThread([this, index, name] { ReplaceUserModeName(index, name); }))
        return;
    QComboBox* list = controls_.userModeList;
    // An index outside the list is ignored.
    if (!list || index < 0 || index >= list->count())
        return;
    QSignalBlocker block(list);
    // Keep the cursor where the user is typing.
    int cursor = list->lineEdit() ? list->lineEdit()->cursorPosition() : 0;
    list->setItemText(index, QString::fromStdString(name));
    if (list->lineEdit() && index == list->currentIndex()) {
        list->lineEdit()->setText(QString::fromStdString(name));
        list->lineEdit()->setCursorPosition(cursor);
    }
}

void PerKeyPainting::ShowUserModeControls(int index, Colour base, Colour paint, int tool) {
    if (showOnWindowThread(
            [this, index, base, paint, tool] { ShowUserModeControls(index, base, paint, tool); }))
        return;
    if (QComboBox* list = controls_.userModeList) {
        QSignalBlocker block(list);
        // An index outside the list leaves the selection as it is.
        if (index >= 0 && index < list->count())
            list->setCurrentIndex(index);
    }
    if (controls_.baseColour)
        controls_.baseColour->setColour(ToQColor(base));
    if (controls_.paintColour)
        controls_.paintColour->setColour(ToQColor(paint));
    if (controls_.tool0)
        controls_.tool0->setChecked(tool == 0);
    // Any tool other than 0 shows as tool 1.
    if (controls_.tool1)
        controls_.tool1->setChecked(tool != 0);
}

void PerKeyPainting::ShowControls() {
    // Colours come from the lighting state; mode and tool come from modes_.
    ShowUserModeControls(modes_.currentMode(), lighting_.state().baseColour,
                         lighting_.state().paintColour, modes_.tool());
}

}  // namespace lighting::ui
