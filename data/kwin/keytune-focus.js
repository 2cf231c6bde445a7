// Keytune's KWin script: reports every window that gets the focus to the
// running Keytune over D-Bus, so that Keytune can switch the keyboard's
// profile for it. Keytune loads it through org.kde.KWin /Scripting when it
// starts and unloads it when it exits; it reports nothing else and changes
// nothing in KWin.
//
// Plasma 5.27 names the focus signal clientActivated and the focused window
// activeClient; Plasma 6 names them windowActivated and activeWindow.

var watched = null;

function report(window) {
    if (!window) {
        callDBus("io.github.keytune.Keytune", "/io/github/keytune/Keytune/Focus",
                 "io.github.keytune.FocusReport1", "WindowFocused", "", "", 0, "");
        return;
    }
    // Wayland windows have an app_id (desktopFileName); X11 windows the two
    // names of WM_CLASS (resourceName, resourceClass; KWin lowercases them).
    var appId = String(window.desktopFileName || window.resourceName || "");
    callDBus("io.github.keytune.Keytune", "/io/github/keytune/Keytune/Focus",
             "io.github.keytune.FocusReport1", "WindowFocused", appId,
             String(window.resourceClass || ""), window.pid > 0 ? window.pid : 0,
             String(window.caption || ""));
}

function reportWatched() {
    report(watched);
}

function activated(window) {
    // A rule may look at the title: the focused window's caption is watched.
    if (watched && watched.captionChanged)
        watched.captionChanged.disconnect(reportWatched);
    watched = window;
    if (watched && watched.captionChanged)
        watched.captionChanged.connect(reportWatched);
    report(window);
}

if (workspace.windowActivated)
    workspace.windowActivated.connect(activated);
else
    workspace.clientActivated.connect(activated);

activated(workspace.activeWindow !== undefined ? workspace.activeWindow : workspace.activeClient);
