// DialogLayouts.cpp - control rectangles of the dialogs.
#include "DialogLayouts.h"

namespace skin {

CompositeLayout buildCompositeLayout() {
    CompositeLayout L;
    L.size = QSize(640, 460);
    L.titleBar = QRectF(0, 0, 640, 48);
    L.page = QRectF(16, 102, 608, 296);
    L.footer = QRectF(0, 406, 640, 54);
    auto plain = [&](const char* key, QRectF r) { L.add({key, r}); };

    // Title: the dialog's mark and its heading.
    L.add({"CONTROL_TITLE", {16, 10, 28, 28}, Role::Picture});
    plain("KEY_SETTING", {54, 13, 420, 22});
    // Page tabs (captions from the language file), Clear and the on-screen keyboard.
    const char* tabs[] = {"CONTROL_KEY", "CONTROL_MACRO", "CONTROL_MEDIA", "CONTROL_FUNCTION"};
    for (int i = 0; i < 4; ++i) L.add({tabs[i], {16.0 + i * 124, 58, 120, 32}, Role::Toggle});
    Item clear{"CONTROL_CLEAR", {552, 58, 32, 32}, Role::Push};
    clear.glyph = Glyph::Eraser;
    L.add(clear);
    Item osk{"CONTROL_OSK", {592, 58, 32, 32}, Role::Push};
    osk.glyph = Glyph::Keyboard;
    L.add(osk);
    L.add({"CONTROL_MASK", L.page, Role::Picture});

    // Single-key page.
    plain("TISHI_SINGLE_STATIC", {36, 116, 568, 22});
    plain("FUNC_KEY_RADIO_KB", {36, 154, 20, 20});
    plain("FUNC_KEY_RADIO_KB_STATIC", {62, 154, 260, 20});
    plain("FUNC_KEY_INPUT", {36, 184, 568, 48});
    plain("FUNC_KEY_RADIO_MOU", {36, 256, 20, 20});
    plain("FUNC_KEY_RADIO_MOU_STATIC", {62, 256, 260, 20});
    plain("FUNC_KEY_COMBO_MOU", {36, 286, 300, 30});
    // Macro page. First row: the chooser with add and delete, and the repeat
    // count of the chosen macro. Below it the action list (key, action and
    // pause columns plus a scroll bar) and beside the list its tools: Record
    // across the whole column, the two moves of each direction, delete and
    // clear, and the record-delay box under them.
    plain("MARCO_NAME_SETTING", {36, 114, 380, 20});
    plain("FUNC_MACRO_LIST", {36, 138, 300, 30});
    Item add{"FUNC_MACRO_ADD", {344, 138, 30, 30}, Role::Push};
    add.glyph = Glyph::Plus;
    L.add(add);
    Item del{"FUNC_MACRO_DELETE", {380, 138, 30, 30}, Role::Push};
    del.glyph = Glyph::Trash;
    L.add(del);
    plain("FUNC_MACRO_CYCLES_PROMPT", {430, 114, 174, 20});
    plain("FUNC_MACRO_CYCLES", {430, 138, 80, 30});
    plain("FUNC_MACRO_LIST2", {36, 182, 268, 200});
    Item record{"FUNC_MACRO_RECORD", {318, 182, 286, 32}, Role::Push};
    record.primary = true;
    L.add(record);
    const char* edits[] = {"FUNC_MACRO_UP_TOP",      "FUNC_MACRO_UP",      "FUNC_MACRO_DOWN",
                           "FUNC_MACRO_DOWN_BOTTOM", "FUNC_MACRO_DELETE2", "FUNC_MACRO_CLEAR"};
    for (int i = 0; i < 6; ++i)
        L.add({edits[i], {318.0 + (i % 2) * 146, 226.0 + (i / 2) * 36, 140, 30}, Role::Push});
    plain("FUNC_MACRO_RECORD_DELAY", {318, 350, 20, 20});
    plain("FUNC_MACRO_RECORD_DELAY2", {344, 350, 260, 20});
    // Multimedia and function pages.
    plain("MEDIA_SETTING_TISHI", {36, 116, 568, 22});
    plain("FUNC_MEDIA_SELECT", {36, 150, 300, 32});
    plain("FUNCTION_KEY_SETTING_TISHI", {36, 116, 568, 22});
    plain("FUNC_FUNCTION_SELECT", {36, 150, 300, 32});

    // Footer.
    Item ok{"CONTROL_OK", {296, 414, 104, 32}, Role::Push};
    ok.primary = true;
    L.add(ok);
    L.add({"CONTROL_CANCEL", {408, 414, 104, 32}, Role::Push});
    L.add({"CONTROL2_APPLY", {520, 414, 104, 32}, Role::Apply});
    return L;
}

ListDialogLayout buildProfileLayout() {
    ListDialogLayout L;
    L.size = QSize(560, 360);
    L.titleBar = QRectF(0, 0, 560, 48);
    const QRectF list(20, 62, 430, 232);
    L.fields = {list};
    L.footerRule = 302;
    L.add({"CONTROL_CAPTION", {54, 13, 420, 22}});
    L.add({"PROGRAM_LIST", list});
    const char* side[] = {"FUNC_ADD", "FUNC_LOAD", "FUNC_DELETE"};
    for (int i = 0; i < 3; ++i) L.add({side[i], {462, 62.0 + i * 40, 78, 32}, Role::Push});
    Item ok{"CONTROL_OK", {224, 312, 100, 32}, Role::Push};
    ok.primary = true;
    L.add(ok);
    L.add({"CONTROL_CANCEL", {332, 312, 100, 32}, Role::Push});
    L.add({"CONTROL2_APPLY", {440, 312, 100, 32}, Role::Apply});
    return L;
}

// The on/off switch over the rule list, the list's tools on its right, the
// default profile under it, and a panel that names the focus watcher (with
// the steps the desktop still needs, when it needs any).
ListDialogLayout buildAutoProfileLayout() {
    ListDialogLayout L;
    L.size = QSize(640, 516);
    L.titleBar = QRectF(0, 0, 640, 48);
    const QRectF list(20, 94, 500, 176);
    const QRectF panel(20, 322, 600, 124);
    L.fields = {list};
    L.panels = {panel};
    L.footerRule = 458;
    L.add({"CONTROL_CAPTION", {54, 13, 420, 22}});
    L.add({"AUTO_SWITCH", {20, 60, 500, 24}});
    L.add({"AUTO_RULE_LIST", list});
    const char* side[] = {"FUNC_ADD", "FUNC_DELETE", "FUNC_UP", "FUNC_DOWN"};
    for (int i = 0; i < 4; ++i) L.add({side[i], {532, 94.0 + i * 40, 88, 32}, Role::Push});
    L.add({"AUTO_DEFAULT_STATIC", {20, 282, 250, 28}});
    L.add({"AUTO_DEFAULT_COMBO", {276, 282, 244, 28}});
    L.add({"AUTO_WATCHER", {panel.left() + 12, panel.top() + 8, panel.width() - 24, 20}});
    L.add({"AUTO_NOTE", {panel.left() + 12, panel.top() + 32, panel.width() - 24, 84}});
    Item ok{"CONTROL_OK", {304, 468, 100, 32}, Role::Push};
    ok.primary = true;
    L.add(ok);
    L.add({"CONTROL_CANCEL", {412, 468, 100, 32}, Role::Push});
    L.add({"CONTROL2_APPLY", {520, 468, 100, 32}, Role::Apply});
    return L;
}

}  // namespace skin
