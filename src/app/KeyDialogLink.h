// KeyDialogLink.h - the key assignment dialog inside the main window: created
// when it is first needed, opened beside the clicked key button, and told
// what it needs of the window (profile, layer, button rectangles, the
// pending-changes mark).
#pragma once

#include <QPointer>
#include <functional>
#include <memory>

#include "CompositeDialogHost.h"
#include "Keytune_DlgComposite.h"
#include "Seams.h"

class QWidget;
namespace keys {
class AssignmentStore;
class Prompts;
}  // namespace keys
namespace settings {
class TextSource;
}
namespace keysui {
class KeyButtons;
}  // namespace keysui

namespace app {

// What the dialog reaches in the main window beyond the key buttons.
struct KeyDialogWindow {
    QWidget* window = nullptr;
    std::function<int()> gKeyLayer;
    std::function<QWidget*(int controlId)> control;
    std::function<void()> markPending;
    std::function<void()> openHelp;
};

class KeyDialogLink : public KeyAssignmentOpener, public keysui::CompositeDialogHost {
  public:
    KeyDialogLink(KeyDialogWindow window, keysui::KeyButtons& keyButtons,
                  keys::AssignmentStore& working, keys::Prompts& prompts,
                  const settings::TextSource& texts);
    ~KeyDialogLink() override;

    // The dialog, created on first use (its skin is read then).
    keysui::Keytune_DlgComposite& dialog();
    bool created() const { return dialog_ != nullptr; }

    // KeyAssignmentOpener
    void OpenForButton(int controlId) override;
    bool isOpen() const override;
    void closeIfOpen() override;
    void onLanguage(int index) override;

    // CompositeDialogHost
    int currentProfile() const override;
    int gKeyLayer() const override;
    bool colourSelectionMode() const override;
    void toggleKeySelection(int controlId) override;
    QRect buttonScreenRect(int controlId) const override;
    QRect mainWindowScreenRect() const override;
    void setButtonDown(int controlId, bool down) override;
    void showKeyAssignments() override;
    void setPendingChanges() override;
    void openHelp() override;

  private:
    KeyDialogWindow window_;
    keysui::KeyButtons& keyButtons_;
    keys::AssignmentStore& working_;
    keys::Prompts& prompts_;
    const settings::TextSource& texts_;
    QPointer<keysui::Keytune_DlgComposite> dialog_;
};

}  // namespace app
