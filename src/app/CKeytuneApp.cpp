#include "CKeytuneApp.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QMessageBox>
#include <QProcess>
#include <cstdio>

#include "BusService.h"
#include "CKeytuneDlg.h"
#include "CommandLine.h"
#include "SingleInstance.h"
#include "WindowMessages.h"
#include "settings/LanguageTables.h"
#include "settings/SettingsPaths.h"
#include "widgets/SkinStyle.h"

namespace app {

namespace {

// The companion program, when one is installed beside Keytune; started once
// by the instance that owns the lock, hidden, its result ignored.
void startCompanion(const settings::ProgramPaths& paths) {
    QString program = QString::fromStdString(paths.companionProgram);
    if (!QFileInfo(program).isExecutable() && program.endsWith(".exe"))
        program.chop(4);
    if (QFileInfo(program).isExecutable())
        QProcess::startDetached(program, {});
}

}  // namespace

int CKeytuneApp::run(int argc, char** argv) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    const CommandLine line = ParseCommandLine(arguments);
    if (line.help) {
        std::fputs(UsageText().toLocal8Bit().constData(), stdout);
        return 0;
    }
    if (line.version) {
        std::printf("keytune %s\n", KEYTUNE_VERSION);
        return 0;
    }

    QApplication application(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8(settings::kAppTitle));
    QApplication::setApplicationVersion(KEYTUNE_VERSION);
    // Its Wayland app_id: desktops find keytune.desktop (name, icon) by it,
    // and automatic profiles know Keytune's own windows by it.
    QGuiApplication::setDesktopFileName(QStringLiteral("keytune"));
    QApplication::setQuitOnLastWindowClosed(false);

    settings::BuildPaths(settings::CurrentExecutablePath());
    settings::BuildUserPaths();

    SingleInstance instance;
    const SingleInstance::Claim claim = instance.claim();
    if (claim == SingleInstance::Claim::UnsafeFolder) {
        // Whatever is in that folder may belong to someone else: no request
        // goes there and no lock is taken there.
        std::fprintf(stderr,
                     "keytune: cannot keep the single-instance lock in %s; refusing to start\n",
                     instance.folderProblem().toLocal8Bit().constData());
        return 1;
    }
    if (line.kill) {
        // Nothing else runs when the lock was free; then there is nothing to close.
        if (claim == SingleInstance::Claim::AnotherRunning)
            instance.sendToRunning("KILL");
        return 0;
    }
    if (claim == SingleInstance::Claim::AnotherRunning) {
        instance.sendToRunning("OPEN");
        return 0;
    }
    startCompanion(settings::GetProgramPaths());

    widgets::ApplySkinStyle(application);
    CKeytuneDlg window(settings::ProgramTexts());
    window.setStartInTray(line.start);
    window.releaseInstance = [&instance] { instance.release(); };
    QObject::connect(&instance, &SingleInstance::openRequested, &window,
                     [&window] { window.handleMessage(msg::kOpenOrVersion, msg::kOpenTag); });
    QObject::connect(&instance, &SingleInstance::killRequested, &window,
                     [&window] { window.handleMessage(msg::kKill, msg::kKillTag); });
    QString reason;
    if (!window.Initialise(&reason)) {
        std::fprintf(stderr, "keytune: %s\n", reason.toLocal8Bit().constData());
        // A person who started Keytune from a menu sees no terminal: the
        // reason is shown too (not on platforms without a screen).
        const QString platform = QGuiApplication::platformName();
        if (platform != QLatin1String("offscreen") && platform != QLatin1String("minimal")) {
            QMessageBox box(QMessageBox::Critical, QString::fromUtf8(settings::kAppTitle),
                            QStringLiteral("Keytune cannot start: %1.").arg(reason),
                            QMessageBox::Ok);
            for (QAbstractButton* button : box.buttons()) button->setIcon(QIcon());
            box.exec();
        }
        return 0;
    }
    // Desktop shortcuts and scripts reach this instance on the session bus;
    // without one (or with the name held elsewhere) Keytune runs on without.
    BusService service(window);
    QString busProblem;
    if (!service.registerOnSessionBus(&busProblem))
        std::fprintf(stderr, "keytune: no session-bus interface: %s\n",
                     busProblem.toLocal8Bit().constData());
    application.exec();
    window.Shutdown();
    instance.release();
    return 0;
}

}  // namespace app
