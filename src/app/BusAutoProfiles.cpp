/*
 * Puts the automatic-profile rules on the session bus. The properties read the rules that
 * AutoProfiles holds at the moment. Each method slot checks its arguments and then hands an edit
 * to AutoProfiles::editRules, which stores the result and reloads it. A reload that finds
 * different rules emits rulesChanged, which reaches publish(): it compares the three rule
 * properties with the values last published and sends one PropertiesChanged signal holding only
 * those that differ. Failures go back to the caller as D-Bus error replies through QDBusContext.
 */
#include "BusAutoProfiles.h"

#include <QDBusConnection>
#include <QDBusMessage>

#include "AutoProfiles.h"

namespace app {

namespace {

// Sent as the interface argument of PropertiesChanged, so it has to match the interface name the
// class declares for D-Bus.
constexpr const char* kInterface = "io.github.keytune.AutoProfiles1";
// Error names a failing slot replies with; the matching message text is built at each call site.
constexpr const char* kInvalidArgument = "io.github.keytune.AutoProfiles1.Error.InvalidArgument";
constexpr const char* kNoSuchRule = "io.github.keytune.AutoProfiles1.Error.NoSuchRule";
constexpr const char* kWriteFailed = "io.github.keytune.AutoProfiles1.Error.WriteFailed";

// Gives the string the Watcher property returns. None, and any value not listed, fall through to
// "none".
QString watcherName(autoprofile::Watcher watcher) {
    switch (watcher) {
        case autoprofile::Watcher::X11:
            return QStringLiteral("x11");
        case autoprofile::Watcher::KWin:
            return QStringLiteral("kwin");
        case autoprofile::Watcher::GnomeShell:
            return QStringLiteral("gnome-shell");
        case autoprofile::Watcher::Wlroots:
            return QStringLiteral("wlroots");
        case autoprofile::Watcher::None:
            break;
    }
    return QStringLiteral("none");
}

}  // namespace

// Seeding published_ with the current values means the first publish() reports only what changed
// after construction. Watcher and ShellExtensionNeeded are not in the map, so they never appear in
// a PropertiesChanged signal.
BusAutoProfiles::BusAutoProfiles(AutoProfiles& autoProfiles) : autoProfiles_(autoProfiles) {
    published_ = {{"Enabled", enabled()}, {"DefaultProfile", defaultProfile()}, {"Rules", rules()}};
    connect(&autoProfiles_, &AutoProfiles::rulesChanged, this, &BusAutoProfiles::publish);
}

bool BusAutoProfiles::enabled() const {
    return autoProfiles_.rules().enabled;
}

int BusAutoProfiles::defaultProfile() const {
    // An absent default profile is reported as -1.
    return autoProfiles_.rules().defaultProfile.value_or(-1);
}

// The rules keep their stored order, one map per rule.
QVariantList BusAutoProfiles::rules() const {
    QVariantList list;
    for (const autoprofile::Rule& rule : autoProfiles_.rules().rules)
        list << QVariantMap{{"application", QString::fromStdString(rule.application)},
                            {"profile", rule.profile},
                            {"title", QString::fromStdString(rule.titleContains)}};
    return list;
}

QString BusAutoProfiles::watcher() const {
    return watcherName(autoProfiles_.activeWatcher());
}

bool BusAutoProfiles::shellExtensionNeeded() const {
    return autoProfiles_.needsShellExtension();
}

// Whoever changed the rules, listeners hear of it.
void BusAutoProfiles::publish() {
    // Example: if only Enabled goes from true to false, changed holds just {"Enabled": false}.
    // published_ takes the new values before the empty check, so it always holds the latest state.
    const QVariantMap now{
        {"Enabled", enabled()}, {"DefaultProfile", defaultProfile()}, {"Rules", rules()}};
    QVariantMap changed;
    for (auto it = now.begin(); it != now.end(); ++it)
        if (published_.value(it.key()) != it.value())
            changed.insert(it.key(), it.value());
    published_ = now;
    if (changed.isEmpty())
        return;
    QDBusMessage signal =
        QDBusMessage::createSignal(kObjectPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                   QStringLiteral("PropertiesChanged"));
    // PropertiesChanged carries the interface name, the changed values and an empty list of
    // invalidated properties.
    signal << QString::fromLatin1(kInterface) << changed << QStringList();
    QDBusConnection::sessionBus().send(signal);
}

// Returns false so a caller can answer and leave in one statement.
bool BusAutoProfiles::fail(const char* error, const QString& message) {
    sendErrorReply(QString::fromLatin1(error), message);
    return false;
}

// editRules gives false both when the edit refuses and when the file is not written; both cases
// reach the caller as WriteFailed.
bool BusAutoProfiles::store(const std::function<bool(autoprofile::Rules&)>& edit) {
    if (!autoProfiles_.editRules(edit))
        return fail(kWriteFailed, QStringLiteral("the settings file could not be written"));
    return true;
}

void BusAutoProfiles::SetEnabled(bool on) {
    store([on](autoprofile::Rules& rules) {
        rules.enabled = on;
        return true;
    });
}

void BusAutoProfiles::SetDefaultProfile(int profile) {
    // Only -1 to 2 is accepted. -1 is stored as an empty optional, which means no default profile.
    if (profile < -1 || profile > 2) {
        fail(kInvalidArgument,
             QStringLiteral("profile %1: profiles are 0, 1 and 2, or -1 for none").arg(profile));
        return;
    }
    store([profile](autoprofile::Rules& rules) {
        rules.defaultProfile = profile < 0 ? std::nullopt : std::optional<int>(profile);
        return true;
    });
}

void BusAutoProfiles::AddRule(const QString& application, int profile, const QString& title) {
    // The aggregate's order is application, title part, profile. Adding the rule to an empty probe
    // checks it without touching the file, so a malformed rule is answered InvalidArgument rather
    // than WriteFailed. The stored edit runs AddRule again on the real rules, and a refusal there
    // comes back as WriteFailed.
    const autoprofile::Rule rule{application.toStdString(), title.toStdString(), profile};
    autoprofile::Rules probe;
    if (!autoprofile::AddRule(probe, rule)) {
        fail(kInvalidArgument,
             QStringLiteral("a rule needs an application without '|' or line breaks, a profile "
                            "0 to 2 and a title part without line breaks"));
        return;
    }
    store([&rule](autoprofile::Rules& rules) { return autoprofile::AddRule(rules, rule); });
}

void BusAutoProfiles::RemoveRules(const QString& application) {
    // removed is counted inside the edit. The edit always accepts, so NoSuchRule is sent only
    // after a successful store, when nothing matched.
    size_t removed = 0;
    const std::string name = application.toStdString();
    if (!store([&](autoprofile::Rules& rules) {
            removed = autoprofile::RemoveRules(rules, name);
            return true;
        }))
        return;
    // When nothing matched, the rules were still stored and reloaded before this error goes out.
    if (removed == 0)
        fail(kNoSuchRule, QStringLiteral("no rule for %1").arg(application));
}

void BusAutoProfiles::RemoveRule(const QString& application, const QString& title) {
    size_t removed = 0;
    const std::string name = application.toStdString();
    if (!store([&](autoprofile::Rules& rules) {
            // Same as RemoveRules, but only the rule whose title part equals title is removed.
            removed = autoprofile::RemoveRules(rules, name, title.toStdString());
            return true;
        }))
        return;
    if (removed == 0)
        fail(kNoSuchRule,
             QStringLiteral("no rule for %1 with the title part \"%2\"").arg(application, title));
}

}  // namespace app
