#include "KeyDialogLink.h"

#include <QAbstractButton>
#include <QWidget>

#include "KeyButtons.h"
#include "Keytune_DlgComposite.h"
#include "device/CurrentProfileIndex.h"
#include "settings/SettingsPaths.h"

namespace app {

KeyDialogLink::KeyDialogLink(KeyDialogWindow window, keysui::KeyButtons& keyButtons,
                             keys::AssignmentStore& working, keys::Prompts& prompts,
                             const settings::TextSource& texts)
    : window_(std::move(window)),
      keyButtons_(keyButtons),
      working_(working),
      prompts_(prompts),
      texts_(texts) {}

KeyDialogLink::~KeyDialogLink() {
    // dialog_ is a QPointer, so data() is null once the dialog has been destroyed elsewhere, and
    // deleting null does nothing.
    delete dialog_.data();
}

keysui::Keytune_DlgComposite& KeyDialogLink::dialog() {
    if (!dialog_) {
        // The skin folder and file are read only here, at creation.
        const auto paths = settings::GetProgramPaths();
        dialog_ = new keysui::Keytune_DlgComposite(*this, working_, prompts_, texts_,
                                                   QString::fromStdString(paths.skinFolder),
                                                   paths.compositeSkinFile, window_.window);
    }
    return *dialog_;
}

void KeyDialogLink::OpenForButton(int controlId) {
    dialog().OpenForButton(controlId);
}

bool KeyDialogLink::isOpen() const {
    return dialog_ && dialog_->isOpen();
}

void KeyDialogLink::closeIfOpen() {
    if (dialog_)
        dialog_->CloseIfOpen();
}

void KeyDialogLink::onLanguage(int index) {
    if (dialog_)
        dialog_->onLanguage(index);
}

int KeyDialogLink::currentProfile() const {
    return device::currentProfileIndex();
}

int KeyDialogLink::gKeyLayer() const {
    // Without a layer callback the layer is 0.
    return window_.gKeyLayer ? window_.gKeyLayer() : 0;
}

bool KeyDialogLink::colourSelectionMode() const {
    return keyButtons_.colourSelectionMode();
}

void KeyDialogLink::toggleKeySelection(int controlId) {
    // In colour-selection mode a click toggles the key's selection.
    if (keyButtons_.colourSelectionMode())
        keyButtons_.OnKeyButtonClick(controlId);
}

QRect KeyDialogLink::buttonScreenRect(int controlId) const {
    QWidget* button = window_.control ? window_.control(controlId) : nullptr;
    // An unknown control falls back to the main window's rectangle.
    if (!button)
        return mainWindowScreenRect();
    // The button's top-left corner in screen coordinates, with its size.
    return QRect(button->mapToGlobal(QPoint(0, 0)), button->size());
}

QRect KeyDialogLink::mainWindowScreenRect() const {
    // frameGeometry includes the window frame; there is an empty rectangle when no window was
    // given.
    return window_.window ? window_.window->frameGeometry() : QRect();
}

void KeyDialogLink::setButtonDown(int controlId, bool down) {
    // qobject_cast gives null for a control that is not a button, which is then left alone.
    if (auto* button =
            qobject_cast<QAbstractButton*>(window_.control ? window_.control(controlId) : nullptr))
        button->setDown(down);
}

void KeyDialogLink::showKeyAssignments() {
    keyButtons_.ShowProfileAssignments();
}

void KeyDialogLink::setPendingChanges() {
    if (window_.markPending)
        window_.markPending();
}

void KeyDialogLink::openHelp() {
    if (window_.openHelp)
        window_.openHelp();
}

}  // namespace app
