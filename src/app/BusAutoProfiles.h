// BusAutoProfiles.h - the automatic profile rules on the session bus: the
// object /io/github/keytune/Keytune/AutoProfiles with the interface
// io.github.keytune.AutoProfiles1 (docs/dbus.md), so that scripts and
// desktop settings panels manage the rules without the window. Every change
// is stored in the settings file at once and takes effect at once, exactly
// as keytune-cli's "auto" commands and the window's dialog do.
#pragma once

#include <QDBusContext>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <functional>

#include "autoprofile/AutoProfileRules.h"

namespace app {

class AutoProfiles;

class BusAutoProfiles : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "io.github.keytune.AutoProfiles1")
    Q_PROPERTY(bool Enabled READ enabled)
    Q_PROPERTY(int DefaultProfile READ defaultProfile)
    Q_PROPERTY(QVariantList Rules READ rules)
    Q_PROPERTY(QString Watcher READ watcher)
    Q_PROPERTY(bool ShellExtensionNeeded READ shellExtensionNeeded)

  public:
    static constexpr const char* kObjectPath = "/io/github/keytune/Keytune/AutoProfiles";

    explicit BusAutoProfiles(AutoProfiles& autoProfiles);

    bool enabled() const;
    int defaultProfile() const;  // -1: leave the profile as it is
    // One a{sv} per rule, in order: "application" (s), "profile" (i), "title" (s).
    QVariantList rules() const;
    QString watcher() const;
    bool shellExtensionNeeded() const;

  public slots:
    void SetEnabled(bool enabled);
    void SetDefaultProfile(int profile);
    void AddRule(const QString& application, int profile, const QString& title);
    // Every rule of `application`.
    void RemoveRules(const QString& application);
    // The one rule of `application` with this title part ("" for the rule
    // without one).
    void RemoveRule(const QString& application, const QString& title);

  private:
    void publish();
    bool fail(const char* error, const QString& message);
    bool store(const std::function<bool(autoprofile::Rules&)>& edit);

    AutoProfiles& autoProfiles_;
    QVariantMap published_;
};

}  // namespace app
