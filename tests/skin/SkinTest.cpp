// The staged skin: every key each window reads is in its file with a
// rectangle inside the window, the keyboard's buttons do not overlap, every
// sheet has its window's size, buttons change between states, the outlines
// are exact, every picture exists at 1x and 2x, and the generator repeats
// itself byte for byte.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRect>
#include <QStringList>
#include <map>

#include "keys/KeyCatalogue.h"
#include "support/TempFolder.h"

namespace {

// Root of every picture and ini these tests open. The folder comes from the KEYTUNE_STAGE_DIR
// macro, joined to "/Skins" at compile time by literal concatenation.
const QString kSkins = QStringLiteral(KEYTUNE_STAGE_DIR "/Skins");

// A minimal reader: section -> key -> value, first key wins.
using Ini = std::map<QString, std::map<QString, QString>>;
// Reads the file whole and splits it at '\n'; trimming also strips a trailing '\r'. A line
// starting with '[' names the section by its text between the first and last characters, so
// "[SCREEN]" gives SCREEN. Lines before any header land in the section with an empty name. Lines
// without '=', or with '=' first, are skipped. emplace never overwrites, so a repeated key keeps
// its first value. A file that cannot be opened gives an empty map.
Ini readIni(const QString& name) {
    Ini ini;
    QFile f(kSkins + '/' + name);
    if (!f.open(QIODevice::ReadOnly))
        return ini;
    QString section;
    for (const QByteArray& raw : f.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith('[')) {
            section = line.mid(1, line.size() - 2);
        } else if (const int eq = line.indexOf('='); eq > 0) {
            ini[section].emplace(line.left(eq), line.mid(eq + 1));
        }
    }
    return ini;
}

// Finds the section, then the key, and needs exactly four comma-separated fields, read as x, y,
// width, height: "10,20,30,40" gives a 30x40 rectangle at (10,20). A non-numeric field reads as 0
// rather than failing. On false, *r is left as it was.
bool rectOf(const Ini& ini, const QString& key, QRect* r, const QString& section = "BUTTONINFO") {
    auto s = ini.find(section);
    if (s == ini.end())
        return false;
    auto k = s->second.find(key);
    if (k == s->second.end())
        return false;
    const QStringList parts = k->second.split(',');
    if (parts.size() != 4)
        return false;
    *r = QRect(parts[0].toInt(), parts[1].toInt(), parts[2].toInt(), parts[3].toInt());
    return true;
}

// A missing or unreadable file gives a null QImage; callers check isNull or compare sizes rather
// than failing here.
QImage load(const QString& name) {
    return QImage(kSkins + '/' + name);
}

// Both ends are inclusive: ("FUNC_G%1", 1, 9) gives FUNC_G1 to FUNC_G9, and from greater than to
// gives an empty list.
QStringList numbered(const QString& pattern, int from, int to) {
    QStringList out;
    for (int i = from; i <= to; ++i) out << pattern.arg(i);
    return out;
}

// Every BUTTONINFO key the main window must have: fixed names, numbered runs, one KEY_ name per
// entry of KeyButtonTable and a long list of CONTROL_ names.
QStringList mainKeys() {
    QStringList k = {"VESTRA_LINK",    "FUNC_PROFILES",  "FUNC_MACRO",    "CONTROL_OK",
                     "CONTROL_CANCEL", "CONTROL_HELP",   "CONTROL_CLOSE", "CONTROL_MINIMIZE",
                     "CONTROL_MENU",   "CONTROL2_APPLY", "LOCK_CAPS",     "LOCK_NUM",
                     "LOCK_SCROLL",    "LOCK_AB",        "FLIP_0",        "FLIP_1",
                     "FLIP_2",         "FUNC_DEFAULT",   "FUNC_SWITCH",   "KEY_FN",
                     "VESTRA_VER",     "COLOR_R",        "COLOR_G",       "COLOR_B",
                     "LEFT_ARROW",     "RIGHT_ARROW"};
    k << numbered("FUNC_PROFILE%1", 1, 3) << numbered("FUNC_REPORT%1", 1, 4)
      << numbered("FUNC_G%1", 1, 9);
    // Each name is the button's index in hex, padded to three digits and upper-cased: index 26
    // formats as "01a", so the key is KEY_01A.
    for (const keys::KeyButton& b : keys::KeyButtonTable)
        k << QStringLiteral("KEY_%1").arg(keys::CodeToIndex(b.key), 3, 16, QChar('0')).toUpper();
    // The pieces join at compile time into one string that is split at single spaces, so a piece
    // that lost its trailing space would fuse two names into one key.
    k << QString(
             "CONTROL_UsbStatic CONTROL_RGBStatic CONTROL_DengStatic CONTROL_DengStaPic "
             "CONTROL_XGcombox "
             "CONTROL_JDTStatic CONTROL_LightStatic CONTROL_LightSlider CONTROL_SpeedStatic "
             "CONTROL_SpeedSlider CONTROL_BLFXStatic CONTROL_BLFXLStaPic CONTROL_BLFXRStaPic "
             "CONTROL_FYYSStatic CONTROL_FYYSButton CONTROL_FYSJSStaPic CONTROL_FYSJSStatic "
             "CONTROL_FYCFStatic CONTROL_FYdjcfStatic CONTROL_FYggcfStatc CONTROL_FYdjcfStaPic "
             "CONTROL_FYggcfStaPic CONTROL_HONGPIC CONTROL_HUANGPIC CONTROL_LVPIC CONTROL_LANPIC "
             "CONTROL_HXysStatic CONTROL_HXysButton CONTROL_HXsjsStatic CONTROL_HXsjsStaPic "
             "CONTROL_JTysStatic CONTROL_JTysButton CONTROL_USERysStatic CONTROL_USERysButton "
             "CONTROL_USERjsStatic CONTROL_USERjsButton CONTROL_USERgjStatic CONTROL_USERgjStaPic1 "
             "CONTROL_USERgjStaPic2 CONTROL_Network CONTROL_Facebook CONTROL_twitter "
             "CONTROL_TSysStatic "
             "CONTROL_TSysButton CONTROL_TSsjsStatic CONTROL_TSsjsStaPic CONTROL_CDysStatic "
             "CONTROL_CDysButton CONTROL_CDsjsStatic CONTROL_CDsjsStaPic CONTROL_umCombo "
             "CONTROL_BLFXStatic2 CONTROL_BLFXLStaPic2 CONTROL_BLFXRStaPic2 CONTROL_BLFXStatic3 "
             "CONTROL_BLFXLStaPic3 CONTROL_BLFXRStaPic3")
             .split(' ');
    k << numbered("CONTROL_Color%1", 1, 8);
    return k;
}

// Built the same way as the CONTROL_ list in mainKeys; these are the keys the composite dialog
// must have in BUTTONINFO.
const QStringList kCompositeKeys =
    QString(
        "CONTROL_MASK CONTROL_TITLE CONTROL_OSK CONTROL_CLEAR CONTROL_MEDIA CONTROL_MACRO "
        "CONTROL_KEY "
        "CONTROL_FUNCTION CONTROL_OK CONTROL_CANCEL FUNC_MACRO_DELETE FUNC_MACRO_ADD "
        "FUNC_MACRO_UP_TOP FUNC_MACRO_UP "
        "FUNC_MACRO_DOWN FUNC_MACRO_DOWN_BOTTOM FUNC_MACRO_DELETE2 FUNC_MACRO_CLEAR "
        "FUNC_MACRO_RECORD "
        "FUNC_MACRO_RECORD_DELAY FUNC_MACRO_LIST2 FUNC_MACRO_CYCLES FUNC_MACRO_CYCLES_PROMPT "
        "TISHI_SINGLE_STATIC "
        "MARCO_NAME_SETTING KEY_SETTING MEDIA_SETTING_TISHI FUNCTION_KEY_SETTING_TISHI "
        "FUNC_MACRO_RECORD_DELAY2 "
        "FUNC_KEY_INPUT FUNC_MEDIA_SELECT FUNC_MACRO_LIST FUNC_FUNCTION_SELECT FUNC_KEY_RADIO_KB "
        "FUNC_KEY_RADIO_KB_STATIC FUNC_KEY_RADIO_MOU FUNC_KEY_RADIO_MOU_STATIC FUNC_KEY_COMBO_MOU")
        .split(' ');
// Order matters here: the state test skips the first entry, the list, with mid(1), and skips the
// first six of kAutoProfileKeys with mid(6).
const QStringList kProfileKeys = {"PROGRAM_LIST", "FUNC_ADD",       "FUNC_LOAD",     "FUNC_DELETE",
                                  "CONTROL_OK",   "CONTROL_CANCEL", "CONTROL2_APPLY"};
// The automatic profiles dialog: its list and plain controls, then its buttons.
const QStringList kAutoProfileKeys = {"AUTO_SWITCH",        "AUTO_RULE_LIST", "AUTO_DEFAULT_STATIC",
                                      "AUTO_DEFAULT_COMBO", "AUTO_WATCHER",   "AUTO_NOTE",
                                      "FUNC_ADD",           "FUNC_DELETE",    "FUNC_UP",
                                      "FUNC_DOWN",          "CONTROL_OK",     "CONTROL_CANCEL",
                                      "CONTROL2_APPLY"};

// A window's ini paired with the sheets that must all match its size and must each have a 2x copy.
struct WindowFiles {
    const char* ini;
    QStringList sheets;
};
const WindowFiles kWindows[] = {
    {"Main.ini",
     {"main_normal.jpg", "main_over.jpg", "main_down.jpg", "main_disable.jpg", "main_color0.jpg",
      "main_color1.jpg"}},
    {"Composite.ini",
     {"key_normal.jpg", "key_over.jpg", "key_down.jpg", "macro_normal.jpg", "macro_over.jpg",
      "macro_down.jpg", "macro_disable.jpg", "macro2_normal.jpg", "macro2_over.jpg",
      "macro2_down.jpg", "macro2_disable.jpg", "media_normal.jpg", "media_over.jpg",
      "media_down.jpg", "function_normal.jpg", "function_over.jpg", "function_down.jpg"}},
    {"Profile.ini", {"Profile_normal.jpg", "Profile_over.jpg", "Profile_down.jpg"}},
    {"AutoProfile.ini", {"AutoProfile_normal.jpg", "AutoProfile_over.jpg", "AutoProfile_down.jpg"}},
};

// The window size is the size of the picture that SCREEN/Main names, not a number in the ini. at()
// throws std::out_of_range when SCREEN or Main is absent.
QSize windowSize(const Ini& ini) {
    return load(ini.at("SCREEN").at("Main")).size();
}

// For each window, every listed key must parse as a rectangle bigger than 1x1 that lies wholly
// inside the window; then the eight arrow offsets of the main window must cut inside Arrow.jpg.
TEST(skin_files, EveryKeyIsInItsFileInsideTheWindow) {
    const std::pair<const char*, QStringList> cases[] = {{"Main.ini", mainKeys()},
                                                         {"Composite.ini", kCompositeKeys},
                                                         {"Profile.ini", kProfileKeys},
                                                         {"AutoProfile.ini", kAutoProfileKeys}};
    for (const auto& [file, keys] : cases) {
        const Ini ini = readIni(file);
        // An empty map means the file could not be opened or held no key lines; stopping here
        // gives a readable failure before windowSize looks up SCREEN.
        ASSERT_FALSE(ini.empty()) << file;
        // contains() needs the whole rectangle, edges included: in an 800x600 window a 10x10
        // control at x 790 passes, but at x 791 its right edge is 800 and it fails.
        const QRect window(QPoint(0, 0), windowSize(ini));
        ASSERT_FALSE(window.isEmpty()) << file;
        for (const QString& key : keys) {
            QRect r;
            ASSERT_TRUE(rectOf(ini, key, &r)) << file << ' ' << key.toStdString();
            // (1, 1) is where a missing key lands; a real control never sits there.
            EXPECT_FALSE(r.x() == 1 && r.y() == 1) << key.toStdString();
            EXPECT_TRUE(r.width() > 1 && r.height() > 1 && window.contains(r))
                << file << ' ' << key.toStdString();
        }
    }
    const Ini main = readIni("Main.ini");
    for (const char* side :
         {"UP_ARROW_LEFT", "UP_ARROW_RIGHT", "DOWN_ARROW_LEFT", "DOWN_ARROW_RIGHT"})
        for (int n : {1, 2}) {
            QRect r, button;
            const QString key = QStringLiteral("%1%2").arg(side).arg(n);
            // BUTTONINFO2 holds offsets from UP_ARROW_LEFT1 to DOWN_ARROW_RIGHT2. Only their
            // top-left corner is used, sized by LEFT_ARROW: an offset of (5,3) with a 20x10 button
            // must leave (4,2,20,10) inside Arrow.jpg.
            ASSERT_TRUE(rectOf(main, key, &r, "BUTTONINFO2")) << key.toStdString();
            ASSERT_TRUE(rectOf(main, "LEFT_ARROW", &button));
            // The picture is cut one pixel up and left of the offset, at the button's size.
            EXPECT_TRUE(
                load("Arrow.jpg").rect().contains(QRect(r.topLeft() - QPoint(1, 1), button.size())))
                << key.toStdString();
        }
}

// Only shared pixels count as overlap: QRect(0,0,10,10) ends at x 9, so a key starting at x 10
// touches it without intersecting.
TEST(skin_files, KeyboardButtonsArePairwiseDisjoint) {
    const Ini ini = readIni("Main.ini");
    // The key caps: the nine G keys, Fn, and one KEY_ name per table entry, formatted as in
    // mainKeys.
    QStringList keys = numbered("FUNC_G%1", 1, 9) << "KEY_FN";
    for (const keys::KeyButton& b : keys::KeyButtonTable)
        keys << QStringLiteral("KEY_%1").arg(keys::CodeToIndex(b.key), 3, 16, QChar('0')).toUpper();
    // removeDuplicates returns how many names it dropped. A name listed twice would be compared
    // with itself and reported as an overlap; this check names the real cause.
    ASSERT_EQ(keys.removeDuplicates(), 0);
    std::vector<std::pair<QString, QRect>> rects;
    for (const QString& k : keys) {
        QRect r;
        ASSERT_TRUE(rectOf(ini, k, &r)) << k.toStdString();
        // Each rectangle is checked against all earlier ones, so every pair is checked once.
        for (const auto& [other, o] : rects)
            EXPECT_FALSE(r.intersects(o)) << k.toStdString() << " / " << other.toStdString();
        rects.emplace_back(k, r);
    }
}

// All the sheets of a window cover the same area, so each must have exactly the size of the
// picture that SCREEN/Main names.
TEST(skin_files, EverySheetHasItsWindowsSize) {
    for (const WindowFiles& w : kWindows) {
        const QSize size = windowSize(readIni(w.ini));
        for (const QString& sheet : w.sheets)
            EXPECT_EQ(load(sheet).size(), size) << sheet.toStdString();
    }
}

// Per control: the sheets its normal, hover and pressed pictures come from.
struct States {
    QStringList keys;
    // These are filled in this order by the brace lists in the state test: keys, then normal, over
    // and down.
    QString normal, over, down;
};

// For each group, the area of each key cut from the normal sheet must differ from the same area
// cut from the hover and pressed sheets; QImage equality compares pixels.
TEST(skin_files, ButtonsLookDifferentWhenHoveredAndPressed) {
    QStringList keyCaps = numbered("FUNC_G%1", 1, 9) << "KEY_FN";
    for (const keys::KeyButton& b : keys::KeyButtonTable)
        keyCaps
            << QStringLiteral("KEY_%1").arg(keys::CodeToIndex(b.key), 3, 16, QChar('0')).toUpper();
    QStringList commands = {"FUNC_PROFILES",  "FUNC_MACRO",    "CONTROL_OK",       "CONTROL_CANCEL",
                            "CONTROL_HELP",   "CONTROL_CLOSE", "CONTROL_MINIMIZE", "CONTROL_MENU",
                            "CONTROL2_APPLY", "FLIP_1",        "FLIP_2",           "FUNC_DEFAULT",
                            "FUNC_SWITCH"};
    commands << numbered("FUNC_PROFILE%1", 1, 3) << numbered("FUNC_REPORT%1", 1, 4);
    const QStringList macroButtons = {
        "FUNC_MACRO_DELETE",  "FUNC_MACRO_ADD",   "FUNC_MACRO_UP_TOP",
        "FUNC_MACRO_UP",      "FUNC_MACRO_DOWN",  "FUNC_MACRO_DOWN_BOTTOM",
        "FUNC_MACRO_DELETE2", "FUNC_MACRO_CLEAR", "FUNC_MACRO_RECORD"};
    const QStringList dialogButtons = {"CONTROL_OSK",   "CONTROL_CLEAR", "CONTROL_MEDIA",
                                       "CONTROL_MACRO", "CONTROL_KEY",   "CONTROL_FUNCTION",
                                       "CONTROL_OK",    "CONTROL_CANCEL"};
    // A key may sit in several groups, as CONTROL_KEY does in dialogButtons and in the macro2
    // group, and is then checked against the sheets of each.
    const std::pair<const char*, std::vector<States>> cases[] = {
        {"Main.ini",
         {{keyCaps, "main_normal.jpg", "main_over.jpg", "main_down.jpg"},
          {commands, "main_normal.jpg", "main_over.jpg", "main_down.jpg"},
          // The web button takes its pressed picture from the disabled sheet.
          {{"VESTRA_LINK"}, "main_normal.jpg", "main_over.jpg", "main_disable.jpg"}}},
        {"Composite.ini",
         {{dialogButtons, "key_normal.jpg", "key_over.jpg", "key_down.jpg"},
          {macroButtons, "macro_normal.jpg", "macro_over.jpg", "macro_down.jpg"},
          {{"CONTROL_KEY", "CONTROL_MEDIA", "CONTROL_FUNCTION", "CONTROL_CLEAR"},
           "macro2_normal.jpg",
           "macro2_over.jpg",
           "macro2_down.jpg"}}},
        {"Profile.ini",
         {{kProfileKeys.mid(1), "Profile_normal.jpg", "Profile_over.jpg", "Profile_down.jpg"}}},
        {"AutoProfile.ini",
         {{kAutoProfileKeys.mid(6), "AutoProfile_normal.jpg", "AutoProfile_over.jpg",
           "AutoProfile_down.jpg"}}},
    };
    for (const auto& [file, groups] : cases) {
        const Ini ini = readIni(file);
        for (const States& s : groups) {
            const QImage n = load(s.normal), o = load(s.over), d = load(s.down);
            for (const QString& key : s.keys) {
                QRect r;
                ASSERT_TRUE(rectOf(ini, key, &r)) << key.toStdString();
                // Sheets are cut one pixel up and left of the rectangle, so (100,50,30,20) is
                // compared as (99,49,30,20).
                const QRect cut = r.translated(-1, -1);
                EXPECT_NE(n.copy(cut), o.copy(cut)) << file << ' ' << key.toStdString() << " hover";
                EXPECT_NE(n.copy(cut), d.copy(cut))
                    << file << ' ' << key.toStdString() << " pressed";
            }
        }
    }
    // Where the disabled sheet holds a fifth look, it differs too: the assigned
    // key caps, the checked toggles and the disabled Apply; the lock lights
    // are lit in the hover sheet.
    const Ini ini = readIni("Main.ini");
    // Second pass: the normal sheet is compared with the disabled sheet for the key caps and four
    // controls, and with the hover sheet for the lock lights.
    const QImage n = load("main_normal.jpg"), x = load("main_disable.jpg"),
                 o = load("main_over.jpg");
    for (const QString& key :
         keyCaps + QStringList{"CONTROL2_APPLY", "FUNC_PROFILE1", "FUNC_REPORT1", "FLIP_0"}) {
        QRect r;
        ASSERT_TRUE(rectOf(ini, key, &r));
        EXPECT_NE(n.copy(r.translated(-1, -1)), x.copy(r.translated(-1, -1))) << key.toStdString();
    }
    for (const char* key : {"LOCK_CAPS", "LOCK_NUM", "LOCK_SCROLL", "LOCK_AB"}) {
        QRect r;
        ASSERT_TRUE(rectOf(ini, key, &r));
        EXPECT_NE(n.copy(r.translated(-1, -1)), o.copy(r.translated(-1, -1))) << key;
    }
}

// Checks both outlines of the main window and the outline of each dialog for the window's width,
// white corners, a black middle and only pure black or white pixels. The compact outline's height
// then marks where controls must end.
TEST(skin_files, OutlinesAreExactlyWhiteOutsideAndCoverTheControls) {
    struct Case {
        const char* ini;
        const char* maskKey;
    };
    for (const Case c :
         {Case{"Main.ini", "Mask"}, Case{"Main.ini", "MaskFlip"}, Case{"Composite.ini", "Mask"},
          Case{"Profile.ini", "Mask"}, Case{"AutoProfile.ini", "Mask"}}) {
        const Ini ini = readIni(c.ini);
        // Converted to 32-bit, so pixel() returns plain RGB whatever the stored depth, and the
        // result compares with qRgb.
        const QImage mask =
            load(ini.at("SCREEN").at(c.maskKey)).convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(mask.isNull()) << c.ini << ' ' << c.maskKey;
        const QSize window = windowSize(ini);
        // Only the width is pinned, because the compact outline is shorter than the window, which
        // the second half tests.
        EXPECT_EQ(mask.width(), window.width());
        // Corners are outside (rounded), the middle inside; nothing is grey.
        for (QPoint corner :
             {QPoint(0, 0), QPoint(mask.width() - 1, 0), QPoint(0, mask.height() - 1),
              QPoint(mask.width() - 1, mask.height() - 1)})
            EXPECT_EQ(mask.pixel(corner), qRgb(255, 255, 255)) << c.ini << ' ' << c.maskKey;
        EXPECT_EQ(mask.pixel(mask.width() / 2, mask.height() / 2), qRgb(0, 0, 0));
        for (int y = 0; y < mask.height(); ++y)
            for (int x = 0; x < mask.width(); ++x) {
                const QRgb p = mask.pixel(x, y);
                // ASSERT ends the scan at the first grey pixel instead of reporting every bad
                // pixel in the image.
                ASSERT_TRUE(p == qRgb(255, 255, 255) || p == qRgb(0, 0, 0)) << x << ',' << y;
            }
    }
    // The compact outline keeps every command inside it and folds the panel away.
    const Ini ini = readIni("Main.ini");
    // The compact outline's height is the fold; a control fits above it when its last row is at
    // most fold - 1.
    const int fold = load(ini.at("SCREEN").at("MaskFlip")).height();
    EXPECT_LT(fold, windowSize(ini).height());
    QStringList inside = {"FLIP_1",         "FLIP_2",       "LEFT_ARROW",   "RIGHT_ARROW",
                          "FUNC_PROFILES",  "FUNC_MACRO",   "CONTROL_OK",   "CONTROL_CANCEL",
                          "CONTROL2_APPLY", "CONTROL_HELP", "CONTROL_MENU", "CONTROL_MINIMIZE",
                          "CONTROL_CLOSE",  "FUNC_G6",      "KEY_FN"};
    inside << numbered("FUNC_PROFILE%1", 1, 3);
    for (const QString& key : inside) {
        QRect r;
        ASSERT_TRUE(rectOf(ini, key, &r));
        // QRect::bottom is y + height - 1: with a fold of 300, a button at y 280 with height 20
        // ends at 299 and passes, while height 21 fails.
        EXPECT_LE(r.bottom(), fold - 1) << key.toStdString();
    }
    QRect panel;
    ASSERT_TRUE(rectOf(ini, "CONTROL_XGcombox", &panel));
    // The lighting panel's combo box must start at or below the fold, so the compact outline
    // leaves it out.
    EXPECT_GE(panel.top(), fold);
}

// Gathers every picture the skin uses: fixed names, each window's sheets, its SCREEN values other
// than Mask, MaskFlip and Link, and the lighting pictures. Each must load at 1x and have a
// sibling, named with @2x before the extension, at exactly twice the size.
TEST(skin_files, EveryPictureExistsAtOneAndTwiceTheSize) {
    QStringList pictures = {"Arrow.jpg", "keytune.png", "tray128.png", "tray141.png",
                            "tray142.png"};
    for (const WindowFiles& w : kWindows) {
        pictures << w.sheets;
        const Ini ini = readIni(w.ini);
        for (const auto& [key, value] : ini.at("SCREEN")) {
            // Outlines are cut in window pixels from the 1x picture only, and
            // are stored with one bit a pixel.
            if (key == "Mask" || key == "MaskFlip") {
                EXPECT_EQ(load(value).depth(), 1) << value.toStdString();
                const int dot = value.lastIndexOf('.');
                EXPECT_TRUE(load(value.left(dot) + "@2x" + value.mid(dot)).isNull())
                    << value.toStdString();
            } else if (key != "Link") {
                pictures << value;
            }
        }
    }
    // Each name gives an up and a down picture, so "deng" adds dengup.bmp and dengdown.bmp.
    for (const char* pair : {"deng", "left", "right", "up", "down", "sjs", "user1", "user2"})
        pictures << QStringLiteral("%1up.bmp").arg(pair) << QStringLiteral("%1down.bmp").arg(pair);
    pictures << "kuosan.bmp"
             << "kuosandown.bmp"
             << "julong.bmp"
             << "julongdown.bmp";
    for (const char* c : {"hong", "huang", "lv", "lan"})
        pictures << QStringLiteral("%1.bmp").arg(c) << QStringLiteral("%1ok.bmp").arg(c);
    // Adds ten jdt pictures, plain numbered pictures 0.bmp to 25.bmp, and eight Color pictures.
    pictures << numbered("jdt%1.bmp", 1, 10) << numbered("%1.bmp", 0, 25)
             << numbered("Color%1.bmp", 1, 8);
    // A sheet can appear both in kWindows and as a SCREEN value; dropping repeats checks each file
    // once.
    pictures.removeDuplicates();
    for (const QString& name : pictures) {
        const QImage one = load(name);
        const int dot = name.lastIndexOf('.');
        const QImage two = load(name.left(dot) + "@2x" + name.mid(dot));
        ASSERT_FALSE(one.isNull()) << name.toStdString();
        // A missing 2x file loads as a null image of size 0x0, which never equals twice the size
        // of a 1x picture that loaded.
        EXPECT_EQ(two.size(), one.size() * 2) << name.toStdString();
    }
}

// Each listed control's rectangle must be exactly the size of the picture drawn in it; then the
// centre pixel of each colour swatch must be near its preset colour.
TEST(skin_files, LightingPicturesFitTheirControlsAndPresetsShowTheirColours) {
    const Ini ini = readIni("Main.ini");
    const std::pair<const char*, const char*> cases[] = {
        {"CONTROL_DengStaPic", "dengdown.bmp"}, {"CONTROL_BLFXLStaPic", "leftup.bmp"},
        {"CONTROL_BLFXRStaPic3", "downup.bmp"}, {"CONTROL_BLFXLStaPic2", "kuosan.bmp"},
        {"CONTROL_HONGPIC", "hongok.bmp"},      {"CONTROL_FYSJSStaPic", "sjsdown.bmp"},
        {"CONTROL_HXsjsStaPic", "sjsup.bmp"},   {"CONTROL_USERgjStaPic2", "user2up.bmp"},
        {"CONTROL_JDTStatic", "jdt7.bmp"},      {"CONTROL_LightSlider", "3.bmp"},
        {"CONTROL_SpeedSlider", "11.bmp"},      {"CONTROL_Color8", "Color8.bmp"}};
    for (const auto& [key, picture] : cases) {
        QRect r;
        ASSERT_TRUE(rectOf(ini, key, &r)) << key;
        EXPECT_EQ(load(picture).size(), r.size()) << key << ' ' << picture;
    }
    const QRgb presets[] = {qRgb(235, 99, 30), qRgb(255, 0, 0),   qRgb(0, 126, 255),
                            qRgb(90, 255, 0),  qRgb(234, 255, 0), qRgb(255, 192, 0),
                            qRgb(255, 0, 180), qRgb(174, 0, 255)};
    // EXPECT_NEAR allows 40 either way per channel: for Color1, red must be 195 to 255, green 59
    // to 139 and blue 0 to 70.
    for (int i = 0; i < 8; ++i) {
        const QImage swatch = load(QStringLiteral("Color%1.bmp").arg(i + 1));
        const QColor centre = swatch.pixelColor(swatch.width() / 2, swatch.height() / 2);
        const QColor want(presets[i]);
        EXPECT_NEAR(centre.red(), want.red(), 40) << i + 1;
        EXPECT_NEAR(centre.green(), want.green(), 40) << i + 1;
        EXPECT_NEAR(centre.blue(), want.blue(), 40) << i + 1;
    }
}

// Runs the generator twice, into folders a and b, then compares each file found under a byte for
// byte with the file at the same path under b.
TEST(skin_generator, TwoRunsGiveIdenticalBytes) {
    testsupport::TempFolder tmp;
    const QString root = QString::fromStdString(tmp.path());
    for (const char* run : {"a", "b"}) {
        QProcess gen;
        // The generator's output goes straight to this test's own stdout and stderr.
        gen.setProcessChannelMode(QProcess::ForwardedChannels);
        gen.start(KEYTUNE_SKIN_GEN,
                  {root + "/" + run + "/Skins", root + "/" + run + "/icons", KEYTUNE_DEJAVU_DIR});
        // Each run gets two minutes. False means the run timed out or could not start, so the exit
        // code is not read.
        ASSERT_TRUE(gen.waitForFinished(120000));
        ASSERT_EQ(gen.exitCode(), 0);
    }
    int compared = 0;
    for (const char* sub : {"Skins", "icons"}) {
        QDir a(root + "/a/" + sub);
        QStringList all;
        // Held in a std::function so the lambda can call itself. rel is the path below a, empty at
        // the top, so names come out as "x.png" or "sub/x.png".
        std::function<void(const QString&)> walk = [&](const QString& rel) {
            QDir d(a.filePath(rel));
            for (const QString& f : d.entryList(QDir::Files))
                all << (rel.isEmpty() ? f : rel + '/' + f);
            for (const QString& s : d.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
                walk(rel.isEmpty() ? s : rel + '/' + s);
        };
        walk("");
        for (const QString& f : all) {
            QFile x(a.filePath(f)), y(root + "/b/" + sub + "/" + f);
            ASSERT_TRUE(x.open(QIODevice::ReadOnly) && y.open(QIODevice::ReadOnly))
                << f.toStdString();
            EXPECT_EQ(x.readAll(), y.readAll()) << f.toStdString();
            ++compared;
        }
    }
    // Requiring more than 200 compared files keeps an empty or mostly empty output from passing.
    EXPECT_GT(compared, 200);
}

}  // namespace

int main(int argc, char** argv) {
    // Set in this process's environment before anything starts, so the generator run through
    // QProcess inherits it.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
