// AutoProfileDialog.h - the "Automatic profiles" dialog: the on/off switch,
// the rules in the order they are tried (application, part of the window
// title, profile), Add (through the application picker), Remove, Move up and
// Move down, the profile for every other application, and which focus
// watcher runs in this session (on GNOME Shell without Keytune's extension,
// the steps that enable it).
//
// The dialog edits a copy of the rules; OK and Apply with changes hand the
// edited rules to the main window by rulesEdited(), which stores and uses
// them. It is skinned like the profile manager (Skins/AutoProfile.ini).
#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "autoprofile/AutoProfileRules.h"
#include "autoprofile/watch/FocusWatcher.h"
#include "settings/TextSource.h"
#include "widgets/CImgDialogBase.h"
#include "widgets/SkinSheets.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QTableWidget;

namespace widgets {
class CPngButton;
}

namespace autoprofile::ui {

class ApplicationPicker;
class ProfileCellDelegate;

// Runs the Add picker, set up with the seen applications and the rules so
// far; the new rule, or nothing for Cancel.
using PickerRun = std::function<std::optional<Rule>(ApplicationPicker& picker)>;
// The picker as a modal dialog.
std::optional<Rule> RunPickerModally(ApplicationPicker& picker);

class AutoProfileDialog : public widgets::CImgDialogBase {
    Q_OBJECT
  public:
    // skinIniFile is Skins/AutoProfile.ini (given Skins/Profile.ini, the
    // dialog takes AutoProfile.ini beside it); its pictures lie in
    // skinFolder. texts must outlive the dialog.
    AutoProfileDialog(std::string skinIniFile, QString skinFolder,
                      const settings::TextSource& texts, QWidget* parent = nullptr);
    ~AutoProfileDialog() override;

    // Opens modally showing these rules and the watcher's state; returns
    // when it closes.
    void open(const Rules& rules, Watcher watcher, bool needsShellExtension,
              const std::vector<FocusedWindow>& seen);
    // What open() does before its modal loop: the skin (once), the rules,
    // the watcher's line, Apply disabled.
    void prepareOpening(const Rules& rules, Watcher watcher, bool needsShellExtension,
                        const std::vector<FocusedWindow>& seen);
    bool isOpen() const { return openCount_ > 0; }
    // Keyboard removal and shutdown close the dialog as Cancel does.
    void closeIfOpen() {
        if (isOpen())
            reject();
    }

    // What the dialog shows now (for tests and for OK/Apply).
    Rules editedRules() const;
    // Whether that differs from the rules last opened or applied.
    bool hasChanges() const;

    // Re-reads every text (the language-changed notification).
    void relabel();

    // Replaces the modal picker (tests drive it directly).
    void setPickerRun(PickerRun run) { runPicker_ = std::move(run); }

    // Add: the picker's rule goes to the end of the list, selected.
    void addRule();
    // Edit (a double click or F2 on the rule): the picker, filled in with the
    // selected rule, replaces it.
    void editSelectedRule();
    // Remove, Move up, Move down act on the selected rule.
    void removeSelectedRule();
    void moveSelectedRule(int step);
    // OK and Apply: hand over the edited rules when they changed; OK closes.
    void applyChanges();

    // The controls, for tests and screenshots.
    enum ControlId { kOkId, kCancelId, kApplyId, kAddId, kRemoveId, kUpId, kDownId };
    widgets::CPngButton* button(ControlId id) const;
    QCheckBox* enabledSwitch() const { return switch_; }
    QTableWidget* ruleList() const { return list_; }
    QComboBox* defaultChoice() const { return default_; }
    QLabel* watcherLine() const { return watcher_; }
    QLabel* note() const { return note_; }

  public slots:
    void done(int result) override;

  signals:
    // OK or Apply with changes: the rules to store and use.
    void rulesEdited(const autoprofile::Rules& rules);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void initialiseSkin();
    void placeOverOwner();
    void showRules(const Rules& rules);
    void appendRow(const Rule& rule);
    void fillRow(int row, const Rule& rule);
    void showWatcher(Watcher watcher, bool needsShellExtension);
    // Apply and the list's tools follow the edits and the selection.
    void refreshButtons();
    int selectedRow() const;
    void selectRow(int row);
    QString profileName(int profile) const;
    QString text(const char* key) const;

    std::string skinIniFile_;
    QString skinFolder_;
    const settings::TextSource& texts_;
    PickerRun runPicker_ = RunPickerModally;

    std::optional<widgets::SkinSheets> sheets_;
    QLabel* title_ = nullptr;
    QCheckBox* switch_ = nullptr;
    QTableWidget* list_ = nullptr;
    ProfileCellDelegate* profileCells_ = nullptr;
    QLabel* defaultLabel_ = nullptr;
    QComboBox* default_ = nullptr;
    QLabel* watcher_ = nullptr;
    QLabel* note_ = nullptr;
    struct Button {
        ControlId id;
        const char* skinKey;
        const char* textKey;
        widgets::CPngButton* widget;
    };
    std::vector<Button> buttons_;

    // The rules as opened or last applied; Apply is enabled while the shown
    // ones differ.
    Rules stored_;
    std::vector<FocusedWindow> seen_;
    Watcher watcherShown_ = Watcher::None;
    bool needsExtensionShown_ = false;
    int openCount_ = 0;
    bool filling_ = false;
};

}  // namespace autoprofile::ui
