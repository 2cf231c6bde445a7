/* For Keytune's desktop tests only (tests/desktops/sessions.py): the GNOME
 * Shell focuses no window on request from outside, so this extension does,
 * on the session bus as io.github.keytune.FocusTest. */
'use strict';

const { Gio, GLib } = imports.gi;
const Main = imports.ui.main;

const INTERFACE = `
<node>
  <interface name="io.github.keytune.FocusTest">
    <method name="Activate">
      <arg type="s" direction="in" name="wmClass"/>
      <arg type="b" direction="out" name="found"/>
    </method>
    <method name="HideOverview">
      <arg type="b" direction="out" name="stillShown"/>
    </method>
    <method name="Focused">
      <arg type="s" direction="out" name="wmClass"/>
    </method>
    <method name="Getenv">
      <arg type="s" direction="in" name="name"/>
      <arg type="s" direction="out" name="value"/>
    </method>
  </interface>
</node>`;

class FocusTest {
    Activate(wmClass) {
        for (const actor of global.get_window_actors()) {
            const window = actor.get_meta_window();
            if (window.get_wm_class() === wmClass || window.get_wm_class_instance() === wmClass) {
                // As the Shell's own overview and Alt+Tab activate a window
                // (a bare activate() with no event's time may be refused as
                // focus stealing).
                Main.activateWindow(window);
                return true;
            }
        }
        return false;
    }

    // The Shell shows the overview once it has started up; the overview
    // takes the focus and, when it hides, gives it to the window on top:
    // tests hide it first. True while it is (or is still to be) shown.
    HideOverview() {
        if (Main.layoutManager._startingUp)
            return true;
        Main.overview.hide();
        return Main.overview.visible;
    }

    Focused() {
        const window = global.display.focus_window;
        return window ? window.get_wm_class() || '' : '';
    }

    Getenv(name) {
        return GLib.getenv(name) || '';
    }

    enable() {
        this._object = Gio.DBusExportedObject.wrapJSObject(INTERFACE, this);
        this._object.export(Gio.DBus.session, '/io/github/keytune/FocusTest');
        this._name = Gio.bus_own_name(Gio.BusType.SESSION, 'io.github.keytune.FocusTest',
            Gio.BusNameOwnerFlags.NONE, null, null, null);
    }

    disable() {
        Gio.bus_unown_name(this._name);
        this._object.unexport();
    }
}

function init() {
    return new FocusTest();
}
