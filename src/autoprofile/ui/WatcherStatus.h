// WatcherStatus.h - what the automatic profiles dialog says about the focus
// watcher of this session: which one runs, and on GNOME Shell without
// Keytune's extension the steps that turn it on.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "autoprofile/watch/FocusWatcher.h"
#include "settings/TextSource.h"

namespace autoprofile::ui {

// The uuid of Keytune's GNOME Shell extension ("Keytune focus").
inline constexpr std::string_view kShellExtensionUuid = "keytune-focus@keytune.github.io";
// The command that enables it.
std::string ShellExtensionEnableCommand();

// "Watching the focused window: X11", or that none runs on this desktop.
std::string WatcherLine(Watcher watcher, const settings::TextSource& texts);

// What the user still has to do once: an introduction and the numbered steps.
struct SetupSteps {
    std::string intro;
    std::vector<std::string> steps;
};
SetupSteps ShellExtensionSteps(const settings::TextSource& texts);

}  // namespace autoprofile::ui
