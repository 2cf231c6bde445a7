// DialogFixture.h - a key assignment dialog on a small skin of its own (a
// background, the page picture sets and every control's rectangle), a
// working store, scripted prompts and a main window stand-in that records the
// dialog's signals.
#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <memory>
#include <string>
#include <vector>

#include "AssignmentBlock.h"
#include "AssignmentStore.h"
#include "ConfigTestSupport.h"
#include "Keytune_DlgComposite.h"
#include "UiTestSupport.h"

namespace dialogtest {

// The main window's side: what it tells the dialog when a button opens it,
// and what the dialog's signals told it.
struct MainWindowSide {
    // Profile is not part of opening(). The dialog reads it through the lambda passed in Fixture,
    // so changing it before show() takes effect.
    int profile = 0;
    int layer = 0;
    bool selectionMode = false;
    // The button and main window rectangles are handed to the dialog on each opening as the area
    // beside which it may be placed.
    QRect button{100, 100, 40, 30};
    QRect mainWindow{0, 0, 800, 600};
    // Every keySelectionToggled id, in order. A non-empty list means a click toggled selection
    // instead of opening the dialog.
    std::vector<int> toggled;
    // Each buttonDownChanged pair in order. One opening followed by one close leaves two entries.
    std::vector<std::pair<int, bool>> downs;
    int assignmentShows = 0;
    int pendingMarks = 0;
    int helpOpened = 0;

    keysui::KeyDialogOpening opening() const { return {layer, selectionMode, button, mainWindow}; }
    // Connects each dialog signal to one recorder. A second call on the same dialog would double
    // every count, so Fixture calls it once, right after construction.
    void listen(keysui::Keytune_DlgComposite& dialog) {
        using D = keysui::Keytune_DlgComposite;
        QObject::connect(&dialog, &D::keySelectionToggled,
                         [this](int id) { toggled.push_back(id); });
        QObject::connect(&dialog, &D::buttonDownChanged,
                         [this](int id, bool down) { downs.emplace_back(id, down); });
        QObject::connect(&dialog, &D::assignmentsChanged, [this] { ++assignmentShows; });
        QObject::connect(&dialog, &D::pendingChanged, [this] { ++pendingMarks; });
        QObject::connect(&dialog, &D::helpRequested, [this] { ++helpOpened; });
    }
};

// Writes the skin into folder: pictures tinted per set so a rendered page
// shows which set a control took.
inline std::string WriteFixtureSkin(const QString& folder) {
    // Each picture is 560 by 430. Every rectangle in the INI below stays inside that area.
    const QSize size(560, 430);
    auto sheet = [&](const QString& name, QColor colour) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        QPainter p(&image);
        // Lines every 24 pixels are drawn in a lighter shade of the fill, so each picture is not a
        // single flat colour.
        p.setPen(colour.lighter(160));
        for (int y = 0; y < size.height(); y += 24) p.drawLine(0, y, size.width(), y);
        p.end();
        // The save result is not checked. A picture that fails to write only shows up when the
        // dialog loads the skin.
        image.save(folder + "/" + name, "JPG");
    };
    const std::pair<const char*, QColor> sets[] = {{"key", QColor(40, 60, 90)},
                                                   {"macro", QColor(70, 40, 90)},
                                                   {"macro2", QColor(60, 60, 60)},
                                                   {"media", QColor(30, 80, 60)},
                                                   {"function", QColor(90, 70, 30)}};
    // Writes four states per set, named "<set>_<state>.jpg" (for example "macro2_over.jpg"). The
    // disable picture is the same grey for every set.
    for (const auto& [set, colour] : sets) {
        sheet(QString("%1_normal.jpg").arg(set), colour);
        sheet(QString("%1_over.jpg").arg(set), colour.lighter(130));
        sheet(QString("%1_down.jpg").arg(set), colour.darker(140));
        sheet(QString("%1_disable.jpg").arg(set), QColor(50, 50, 50));
    }
    sheet("composite_bg.jpg", QColor(24, 26, 30));
    // The SCREEN section names the background written above. Each BUTTONINFO entry is a name and
    // four numbers that the dialog reads as a control's rectangle.
    const std::string ini =
        "[SCREEN]\nMain=composite_bg.jpg\n"
        "[BUTTONINFO]\n"
        "CONTROL_TITLE=10,10,300,30\nCONTROL_MASK=20,90,520,250\n"
        "CONTROL_KEY=20,50,120,32\nCONTROL_MACRO=145,50,120,32\n"
        "CONTROL_MEDIA=270,50,120,32\nCONTROL_FUNCTION=395,50,120,32\n"
        "CONTROL_CLEAR=480,10,30,30\nCONTROL_OSK=515,10,30,30\n"
        "CONTROL_OK=300,385,110,32\nCONTROL_CANCEL=420,385,110,32\nCONTROL2_APPLY=180,385,110,32\n"
        "KEY_SETTING=320,14,150,24\n"
        "TISHI_SINGLE_STATIC=40,100,480,40\nFUNC_KEY_INPUT=40,150,480,48\n"
        "FUNC_KEY_RADIO_KB=40,215,20,20\nFUNC_KEY_RADIO_KB_STATIC=65,215,180,20\n"
        "FUNC_KEY_RADIO_MOU=260,215,20,20\nFUNC_KEY_RADIO_MOU_STATIC=285,215,180,20\n"
        "FUNC_KEY_COMBO_MOU=260,245,260,30\n"
        "MEDIA_SETTING_TISHI=40,100,480,40\nFUNC_MEDIA_SELECT=40,150,480,32\n"
        "FUNCTION_KEY_SETTING_TISHI=40,100,480,40\nFUNC_FUNCTION_SELECT=40,150,480,32\n"
        "MARCO_NAME_SETTING=30,95,300,22\nFUNC_MACRO_LIST=30,120,250,28\n"
        "FUNC_MACRO_ADD=285,120,28,28\nFUNC_MACRO_DELETE=318,120,28,28\n"
        "FUNC_MACRO_LIST2=30,155,316,180\n"
        "FUNC_MACRO_RECORD=360,120,170,30\nFUNC_MACRO_UP_TOP=360,155,82,26\n"
        "FUNC_MACRO_UP=448,155,82,26\nFUNC_MACRO_DOWN=360,186,82,26\n"
        "FUNC_MACRO_DOWN_BOTTOM=448,186,82,26\nFUNC_MACRO_DELETE2=360,217,82,26\n"
        "FUNC_MACRO_CLEAR=448,217,82,26\nFUNC_MACRO_CYCLES_PROMPT=360,255,110,22\n"
        "FUNC_MACRO_CYCLES=475,252,55,26\nFUNC_MACRO_RECORD_DELAY=360,290,20,20\n"
        "FUNC_MACRO_RECORD_DELAY2=385,290,145,20\n";
    const std::string path = (folder + "/Composite.ini").toStdString();
    // The file is opened in binary mode, so the "\n" separators are written unchanged. The fopen
    // result is used without a null check.
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(ini.data(), 1, ini.size(), f);
    std::fclose(f);
    // Returns the INI path, which Fixture passes to the dialog together with the skin folder.
    return path;
}

// The control id of a key's button on the main window.
inline int ControlOfKey(keys::KeyCode key) {
    // Returns the first entry whose key matches, or -1 when no button on the main window carries
    // that key.
    for (const keys::KeyButton& b : keys::KeyButtonTable)
        if (b.key == key)
            return b.controlId;
    return -1;
}

struct Fixture {
    // The dialog is declared last, so it is built after and destroyed before the window, store,
    // prompts and texts it is given and the lambda that reads window.profile.
    MainWindowSide window;
    keys::AssignmentStore store;
    testing_config::ScriptedPrompts prompts;
    uitest::TestTexts texts;
    std::unique_ptr<keysui::Keytune_DlgComposite> dialog;

    explicit Fixture(const QString& skinFolder, const std::string& ini) {
        // The block must exist before the dialog is constructed and before record() indexes into
        // it.
        store.block = std::make_unique<keys::AssignmentBlock>();
        dialog = std::make_unique<keysui::Keytune_DlgComposite>(
            store, prompts, texts, [this] { return window.profile; }, skinFolder, ini);
        window.listen(*dialog);
    }
    // A click on the main window's button with this control id.
    int show(int controlId) { return dialog->showForButton(controlId, window.opening()); }
    // Uses the same 512-records-per-profile layout as KeyButtonsTest's at().
    keys::KeyAssignment& record(int profile, int keyIndex) {
        return store.block->records[static_cast<size_t>(profile) * 512 + keyIndex];
    }
    template <class T>
    T* control(int id) {
        // qobject_cast yields null when the control is not a T. click() dereferences the result
        // without checking, so the id must name a button.
        return qobject_cast<T*>(dialog->control(id));
    }
    void click(int id) { control<QAbstractButton>(id)->click(); }
};

}  // namespace dialogtest
