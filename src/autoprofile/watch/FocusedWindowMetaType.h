// FocusedWindowMetaType.h - lets a FocusedWindow travel in Qt signals
// (queued ones included); every watcher's header includes it.
#pragma once

#include <QMetaType>

#include "autoprofile/AutoProfileRules.h"

Q_DECLARE_METATYPE(autoprofile::FocusedWindow)
