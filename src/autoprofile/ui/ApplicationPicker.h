// ApplicationPicker.h - the Add picker of the automatic profiles dialog: the
// applications the focus watcher has seen (their id, with the window title as
// a hint), a field for an application id typed freely, an optional part of
// the window title and the profile. It accepts only a rule that can be
// stored and that no earlier rule already covers, and says why otherwise.
#pragma once

#include <QDialog>
#include <QStringList>
#include <optional>
#include <vector>

#include "autoprofile/AutoProfileRules.h"
#include "settings/TextSource.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace autoprofile::ui {

// The id a rule takes for a window: its app id, else its X11 class.
std::string ApplicationIdOf(const FocusedWindow& window);

class ApplicationPicker : public QDialog {
    Q_OBJECT
  public:
    // profileNames: profiles 0..2 as the user reads them. texts must outlive
    // the picker.
    ApplicationPicker(const settings::TextSource& texts, const QStringList& profileNames,
                      QWidget* parent = nullptr);

    // The applications to offer, the most recent first; one row each.
    void setSeen(const std::vector<FocusedWindow>& seen);
    // The rules already in the list, so that a rule that could never match
    // (an earlier one takes the same windows) is refused.
    void setExistingRules(std::vector<Rule> rules) { existing_ = std::move(rules); }

    // Fills the fields with a rule to change (the picker then edits it).
    void setRule(const Rule& rule);

    // The rule the fields make, or nothing with the reason shown under them.
    std::optional<Rule> checkedRule();
    // OK: accepts when the fields make a rule.
    void accept() override;
    // The accepted rule (nothing before an accept).
    const std::optional<Rule>& rule() const { return rule_; }

    QTreeWidget* seenList() const { return seen_; }
    QLineEdit* applicationField() const { return application_; }
    QLineEdit* titleField() const { return title_; }
    QComboBox* profileChoice() const { return profile_; }
    QLabel* problem() const { return problem_; }
    QPushButton* okButton() const { return ok_; }

  private:
    void showProblem(const char* key);
    QString text(const char* key) const;

    const settings::TextSource& texts_;
    std::vector<Rule> existing_;
    std::optional<Rule> rule_;
    int keptProfile_ = 0;
    QLabel* seenLabel_ = nullptr;
    QLabel* noneSeen_ = nullptr;
    QTreeWidget* seen_ = nullptr;
    QLineEdit* application_ = nullptr;
    QLineEdit* title_ = nullptr;
    QComboBox* profile_ = nullptr;
    QLabel* problem_ = nullptr;
    QPushButton* ok_ = nullptr;
};

}  // namespace autoprofile::ui
