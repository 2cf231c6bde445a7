#include "AutoProfiles.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>

#include "CKeytuneDlg.h"
#include "MessageBoxPrompts.h"
#include "autoprofile/AutoProfileStore.h"
#include "settings/TextFormat.h"

namespace app {

using autoprofile::Clock;
using autoprofile::Decision;
using autoprofile::Hold;

namespace {
// How often a switch held back by a dialog or the keyboard's reads looks
// again (those end without a signal of their own); nothing runs otherwise.
constexpr int kRetryMs = 1000;
}  // namespace

AutoProfiles::AutoProfiles(CKeytuneDlg& window, const settings::TextSource& texts,
                           std::string settingsFile)
    : window_(window),
      texts_(texts),
      settingsFile_(std::move(settingsFile)),
      watcher_(std::make_unique<autoprofile::FocusWatcher>()) {
    settle_.setSingleShot(true);
    retry_.setSingleShot(true);
    retry_.setInterval(kRetryMs);
    connect(&settle_, &QTimer::timeout, this, &AutoProfiles::reconsider);
    connect(&retry_, &QTimer::timeout, this, &AutoProfiles::reconsider);
    connect(watcher_.get(), &autoprofile::FocusWatcher::focusChanged, this,
            &AutoProfiles::focusChanged);
    // keytune-cli replaces the file (an atomic rename), which ends a watch on
    // the file itself: the folder is watched too.
    connect(&settingsWatch_, &QFileSystemWatcher::fileChanged, this,
            &AutoProfiles::settingsChanged);
    connect(&settingsWatch_, &QFileSystemWatcher::directoryChanged, this,
            &AutoProfiles::settingsChanged);
}

void AutoProfiles::start() {
    loadRules();
    const QString file = QString::fromStdString(settingsFile_);
    // A folder that is not there yet cannot be watched, and keytune-cli's
    // first rule would go unseen: it is made now (the settings go there).
    const QString folder = QFileInfo(file).absolutePath();
    QDir().mkpath(folder);
    settingsWatch_.addPath(folder);
    if (QFileInfo::exists(file))
        settingsWatch_.addPath(file);
    if (!watcher_->start() && rules_.enabled)
        std::fprintf(stderr,
                     "Keytune: no watcher of the focused window for this desktop; "
                     "automatic profiles wait\n");
}

void AutoProfiles::stop() {
    settle_.stop();
    retry_.stop();
    settingsWatch_.disconnect(this);
    watcher_.reset();
    waiting_.reset();
}

autoprofile::Watcher AutoProfiles::activeWatcher() const {
    return watcher_ ? watcher_->activeWatcher() : autoprofile::Watcher::None;
}

bool AutoProfiles::needsShellExtension() const {
    return watcher_ && watcher_->needsShellExtension();
}

const std::vector<autoprofile::FocusedWindow>& AutoProfiles::seenApplications() const {
    static const std::vector<autoprofile::FocusedWindow> none;
    return watcher_ ? watcher_->seenApplications() : none;
}

void AutoProfiles::loadRules() {
    const autoprofile::LoadedRules loaded = autoprofile::LoadRules(settingsFile_);
    // A damaged entry is said once a run, not on every read of the file.
    for (const std::string& entry : loaded.skipped)
        if (damagedSaid_.insert(entry).second)
            std::fprintf(stderr, "Keytune: automatic profiles: skipped a damaged entry: %s\n",
                         entry.c_str());
    if (loaded.rules == rules_)
        return;
    rules_ = loaded.rules;
    switcher_.rulesChanged();
    emit rulesChanged();
    reconsider();
    emit noteChanged();
}

void AutoProfiles::settingsChanged() {
    const QString file = QString::fromStdString(settingsFile_);
    if (QFileInfo::exists(file) && !settingsWatch_.files().contains(file))
        settingsWatch_.addPath(file);
    loadRules();
}

bool AutoProfiles::setRules(const autoprofile::Rules& rules) {
    if (!autoprofile::SaveRules(settingsFile_, rules))
        return false;
    loadRules();
    return true;
}

bool AutoProfiles::editRules(const std::function<bool(autoprofile::Rules&)>& edit) {
    if (!autoprofile::EditRules(settingsFile_, edit))
        return false;
    loadRules();
    return true;
}

// Keytune's own windows (the main window, its dialogs) leave the last
// application in charge: opening Keytune to edit the game's profile must not
// switch the keyboard away from it.
bool AutoProfiles::ownWindow(const autoprofile::FocusedWindow& window) const {
    if (window.pid != 0 && window.pid == QCoreApplication::applicationPid())
        return true;
    const std::string own =
        autoprofile::NormaliseAppId(QGuiApplication::desktopFileName().isEmpty()
                                        ? std::string("keytune")
                                        : QGuiApplication::desktopFileName().toStdString());
    return autoprofile::NormaliseAppId(window.appId) == own ||
           (window.appId.empty() && autoprofile::NormaliseAppId(window.windowClass) == own);
}

void AutoProfiles::focusChanged(const autoprofile::FocusedWindow& window) {
    if (ownWindow(window))
        return;
    switcher_.focusChanged(window, Clock::now());
    reconsider();
}

autoprofile::KeyboardState AutoProfiles::keyboardState() const {
    autoprofile::KeyboardState state;
    state.attached = window_.keyboardAttached();
    state.currentProfile = state.attached ? window_.currentProfileIndex() : -1;
    if (window_.keyboardBusy())
        state.hold = Hold::Writing;
    else if (QApplication::activeModalWidget() || window_.dialogOpen())
        state.hold = Hold::DialogOpen;
    else if (window_.pendingChanges())
        state.hold = Hold::PendingEdits;
    return state;
}

void AutoProfiles::reconsider() {
    if (switching_ || !watcher_)
        return;
    const Clock::time_point now = Clock::now();
    const Decision decision = switcher_.decide(rules_, keyboardState(), now);
    const bool wasWaiting = waiting_.has_value();
    waiting_.reset();
    switch (decision.kind) {
        case Decision::Nothing:
            break;
        case Decision::Settling:
            settle_.start(
                int(std::chrono::ceil<std::chrono::milliseconds>(decision.at - now).count()));
            break;
        case Decision::Waiting:
            waiting_ = decision;
            // The pending mark and the end of a write come with signals of
            // their own; the rest is looked at again in a while.
            if (decision.hold != Hold::PendingEdits && !retry_.isActive())
                retry_.start();
            break;
        case Decision::Switch:
            switchTo(decision);
            return;
    }
    if (wasWaiting || waiting_)
        emit noteChanged();
}

void AutoProfiles::switchTo(const Decision& decision) {
    const std::optional<autoprofile::FocusedWindow> focus = switcher_.focus();
    switching_ = true;
    QString said;
    const bool switched = window_.switchAsProfileButton(decision.profile, &said);
    switching_ = false;
    // The focus may have moved on while the keyboard was written: that focus
    // is still to be acted on, once this call has returned.
    if (switcher_.focus() == focus)
        switcher_.switched();
    else
        QTimer::singleShot(0, this, &AutoProfiles::reconsider);
    if (switched) {
        chosen_ = Chosen{decision.profile, decision.application};
    } else {
        chosen_.reset();
        std::fprintf(stderr, "Keytune: automatic switch to profile %d failed%s%s\n",
                     decision.profile + 1, said.isEmpty() ? "" : ": ", qPrintable(said));
    }
    emit noteChanged();
}

QString AutoProfiles::profileName(int profile) const {
    return QString::fromStdString(texts_.Text("PROFILE_" + std::to_string(profile + 1)));
}

QString AutoProfiles::trayNote() const {
    auto text = [this](const char* key, const QString& argument) {
        return QString::fromStdString(
            settings::FormatText(texts_.Text(key), {argument.toStdString()}));
    };
    if (waiting_)
        return text(
            waiting_->hold == Hold::PendingEdits ? "AUTO_TRAY_WAITING_EDITS" : "AUTO_TRAY_WAITING",
            profileName(waiting_->profile));
    if (chosen_ && window_.keyboardAttached() && chosen_->profile == window_.currentProfileIndex())
        return chosen_->application.empty()
                   ? QString::fromStdString(texts_.Text("AUTO_TRAY_CHOSEN_DEFAULT"))
                   : text("AUTO_TRAY_CHOSEN", QString::fromStdString(chosen_->application));
    return {};
}

}  // namespace app
