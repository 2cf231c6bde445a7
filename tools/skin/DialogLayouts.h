// DialogLayouts.h - the key assignment dialog, the profile manager and the
// automatic profiles dialog.
#pragma once

#include "Layout.h"

namespace skin {

// Composite.ini. `page` is the page picture's rectangle (CONTROL_MASK).
struct CompositeLayout : WindowLayout {
    QRectF titleBar, page, footer;
};
CompositeLayout buildCompositeLayout();

// A list dialog (Profile.ini, AutoProfile.ini): a title bar with the dialog's
// mark, sunken fields the window fills (lists, texts), flat panels, and a rule
// above OK, Cancel and Apply.
struct ListDialogLayout : WindowLayout {
    QRectF titleBar;
    std::vector<QRectF> fields;
    std::vector<QRectF> panels;
    double footerRule = 0;
};
ListDialogLayout buildProfileLayout();
ListDialogLayout buildAutoProfileLayout();

}  // namespace skin
