/*
 * Turns the watcher state into user text taken from the TextSource. WatcherLine puts the running
 * watcher's name into the AUTO_WATCHER template, or gives AUTO_WATCHER_NONE. ShellExtensionSteps
 * gives an introduction and two steps, the first with the enable command filled in.
 */
#include "autoprofile/ui/WatcherStatus.h"

#include "settings/TextFormat.h"

namespace autoprofile::ui {

std::string ShellExtensionEnableCommand() {
    return "gnome-extensions enable " + std::string(kShellExtensionUuid);
}

std::string WatcherLine(Watcher watcher, const settings::TextSource& texts) {
    const char* name = nullptr;
    switch (watcher) {
        case Watcher::X11:
            name = "AUTO_WATCHER_X11";
            break;
        case Watcher::KWin:
            name = "AUTO_WATCHER_KWIN";
            break;
        case Watcher::GnomeShell:
            name = "AUTO_WATCHER_GNOME";
            break;
        case Watcher::Wlroots:
            name = "AUTO_WATCHER_WLROOTS";
            break;
        case Watcher::None:
            break;
    }
    // Watcher::None, and any value outside the cases above, leaves name null.
    if (!name)
        return texts.Text("AUTO_WATCHER_NONE");
    return settings::FormatText(texts.Text("AUTO_WATCHER"), {texts.Text(name)});
}

SetupSteps ShellExtensionSteps(const settings::TextSource& texts) {
    return {texts.Text("AUTO_GNOME_INTRO"),
            {settings::FormatText(texts.Text("AUTO_GNOME_ENABLE"), {ShellExtensionEnableCommand()}),
             texts.Text("AUTO_GNOME_RELOGIN")}};
}

}  // namespace autoprofile::ui
