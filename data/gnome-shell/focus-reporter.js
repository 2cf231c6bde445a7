/* Keytune's GNOME Shell extension: tells the running Keytune which window has
 * the focus, over D-Bus, so that Keytune can switch the keyboard's profile for
 * it. The Shell does not tell ordinary programs which window has the focus,
 * and its own Introspect interface refuses them.
 *
 * It reports only while Keytune owns its name on the session bus (and once
 * when Keytune appears: the focus of that moment), and never starts Keytune:
 * the calls do not auto-start the bus name's service.
 *
 * This file is the part both forms of the extension share (GNOME 43 and 44
 * load extensions as scripts, GNOME 45 on as ES modules); the build puts it
 * into extension.js between the lines each form needs (extension-*.js.in),
 * which bring Gio, GLib and Shell in. */

const BUS_NAME = 'io.github.keytune.Keytune';
const OBJECT_PATH = '/io/github/keytune/Keytune/Focus';
const INTERFACE = 'io.github.keytune.FocusReport1';

class FocusReporter {
    enable() {
        this._keytuneRuns = false;
        this._window = null;
        this._titleChanged = 0;
        this._focusChanged = global.display.connect('notify::focus-window', () => this._focused());
        this._watch = Gio.bus_watch_name(Gio.BusType.SESSION, BUS_NAME, Gio.BusNameWatcherFlags.NONE,
            () => {
                this._keytuneRuns = true;
                this._report();
            },
            () => {
                this._keytuneRuns = false;
            });
        this._focused();
    }

    disable() {
        Gio.bus_unwatch_name(this._watch);
        global.display.disconnect(this._focusChanged);
        this._watchTitle(null);
    }

    _focused() {
        this._watchTitle(global.display.focus_window);
        this._report();
    }

    // A rule may look at the title: the focused window's title is watched.
    _watchTitle(window) {
        if (this._window && this._titleChanged)
            this._window.disconnect(this._titleChanged);
        this._window = window;
        this._titleChanged = window ? window.connect('notify::title', () => this._report()) : 0;
    }

    _report() {
        if (!this._keytuneRuns)
            return;
        const window = this._window;
        // On Wayland the WM class is the app_id; the app's id (its desktop
        // file) is the better name when the Shell knows it ("window:N" when
        // it does not).
        const app = window ? Shell.WindowTracker.get_default().get_window_app(window) : null;
        const appId = app && app.get_id() && !app.get_id().startsWith('window:') ? app.get_id() : '';
        const wmClass = window ? window.get_wm_class() || '' : '';
        const pid = window ? Math.max(window.get_pid(), 0) : 0;
        const title = window ? window.get_title() || '' : '';
        Gio.DBus.session.call(BUS_NAME, OBJECT_PATH, INTERFACE, 'WindowFocused',
            new GLib.Variant('(ssus)', [appId || wmClass, wmClass, pid, title]), null,
            Gio.DBusCallFlags.NO_AUTO_START, -1, null, null);
    }
}
