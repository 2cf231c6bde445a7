/* For Keytune's desktop tests only (tests/desktops/sessions.py): the GNOME
 * Shell focuses no window on request from outside, so this extension does,
 * on the session bus as io.github.keytune.FocusTest. */
'use strict';

const { Gio } = imports.gi;
const GLib = imports.gi.GLib;

const INTERFACE = `
<node>
  <interface name="io.github.keytune.FocusTest">
    <method name="Activate">
      <arg type="s" direction="in" name="wmClass"/>
      <arg type="b" direction="out" name="found"/>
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
                window.activate(global.get_current_time());
                return true;
            }
        }
        return false;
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
