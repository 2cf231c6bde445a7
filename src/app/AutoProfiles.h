// AutoProfiles.h - switches the keyboard's profile for the application that
// has the focus. It owns the watcher of the focused window, the rules (read
// from the settings file, and read again whenever that file changes, so that
// keytune-cli's edits take effect at once) and the decision when to switch;
// the switch itself is the one a click on a profile button makes.
//
// What holds a switch back (a write, the arrival's reads, an open dialog or
// question, key edits not yet applied) is waited out: the switch goes ahead
// once it has passed if the same application still has the focus, and the
// tray tooltip says what it waits for meanwhile.
#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "autoprofile/AutoSwitcher.h"
#include "autoprofile/watch/FocusWatcher.h"
#include "settings/TextSource.h"

namespace app {

class CKeytuneDlg;

class AutoProfiles : public QObject {
    Q_OBJECT
  public:
    AutoProfiles(CKeytuneDlg& window, const settings::TextSource& texts, std::string settingsFile);

    // Reads the rules, starts the watcher and watches the settings file.
    void start();

    const autoprofile::Rules& rules() const { return rules_; }
    // Stores new rules (atomically) and acts on them at once; false when
    // they could not be stored (nothing changes then).
    bool setRules(const autoprofile::Rules& rules);
    // Changes the stored rules under the settings file's lock (keytune-cli
    // may edit them at the same moment) and acts on the result at once;
    // false when `edit` refuses or the file could not be written.
    bool editRules(const std::function<bool(autoprofile::Rules&)>& edit);
    // The watcher's state for the dialog and the session bus.
    autoprofile::Watcher activeWatcher() const;
    bool needsShellExtension() const;
    const std::vector<autoprofile::FocusedWindow>& seenApplications() const;

    // Keytune ends: no switch starts any more, and the watcher goes (one
    // that loaded a script into the desktop takes it out again).
    void stop();

    // A line for the tray tooltip: the rule that chose the current profile,
    // or the switch that waits and why; empty when there is nothing to say.
    QString trayNote() const;

    // Looks at the focus again: called when a hold may have passed (a write
    // ended, the pending mark or the profile changed, a dialog closed).
    void reconsider();

  signals:
    // trayNote() may say something else.
    void noteChanged();
    // The rules are others now (the dialog, keytune-cli, the session bus).
    void rulesChanged();

  private:
    void focusChanged(const autoprofile::FocusedWindow& window);
    void settingsChanged();
    void loadRules();
    autoprofile::KeyboardState keyboardState() const;
    bool ownWindow(const autoprofile::FocusedWindow& window) const;
    void switchTo(const autoprofile::Decision& decision);
    QString profileName(int profile) const;

    CKeytuneDlg& window_;
    const settings::TextSource& texts_;
    const std::string settingsFile_;
    std::unique_ptr<autoprofile::FocusWatcher> watcher_;
    autoprofile::AutoSwitcher switcher_;
    autoprofile::Rules rules_;
    QFileSystemWatcher settingsWatch_;
    QTimer settle_;  // until a focus has settled
    QTimer retry_;   // while a dialog or a read holds a switch back
    bool switching_ = false;
    // What the tooltip tells: the last switch a rule made, or the one that waits.
    struct Chosen {
        int profile = -1;
        std::string application;  // empty: the default profile
    };
    std::optional<Chosen> chosen_;
    std::optional<autoprofile::Decision> waiting_;
    std::set<std::string> damagedSaid_;
};

}  // namespace app
