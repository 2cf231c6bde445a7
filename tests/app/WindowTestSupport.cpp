/*
 * Shared setup for the main-window tests. One temporary folder per test program holds the config
 * and data homes and a written program folder. Each test starts a vkbd in SetUp, opens a window
 * through startWindow with its notice, question and URL hooks replaced, and shuts both down in
 * TearDown. RequestsInTrace turns vkbd's trace file into Requests, and TraceLines gives a baseline
 * so a test counts only what was sent after it.
 */
#include <gtest/gtest.h>

#include "WindowTestSupport.h"

#include <QFile>
#include <fstream>
#include <memory>
#include <sstream>

#include "FixtureSkin.h"
#include "settings/LanguageTables.h"
#include "settings/SettingsPaths.h"

namespace windowtest {

namespace {
// Kept for the whole test program and removed when it ends, whether its
// tests passed or not.
std::unique_ptr<testsupport::TempFolder> g_folder;
// The rectangles WriteProgramFolder returns for the written skin, kept so rects() can hand them
// out.
std::unique_ptr<std::map<std::string, QRect>> g_rects;
}  // namespace

// Only lines starting with '>' are parsed, as hex bytes separated by spaces. Lines before
// fromLine, and those with fewer than 8 bytes, are skipped. Byte 3 is the command, byte 4 the
// length, bytes 5 and 6 a little-endian offset, and bytes 8 onward the payload; for example 0x63
// then 0x00 give offset 99.
std::vector<Request> RequestsInTrace(const std::string& tracePath, size_t fromLine, size_t* lines) {
    std::ifstream in(tracePath);
    std::vector<Request> requests;
    std::string line;
    size_t number = 0;
    while (std::getline(in, line)) {
        // number counts every line read, skipped ones included, so the total written to *lines can
        // be passed back as fromLine.
        if (number++ < fromLine || line.empty() || line[0] != '>')
            continue;
        std::istringstream words(line.substr(1));
        std::vector<int> bytes;
        std::string word;
        while (words >> word) bytes.push_back(std::stoi(word, nullptr, 16));
        if (bytes.size() < 8)
            continue;
        Request r;
        r.command = bytes[3];
        r.length = bytes[4];
        r.offset = bytes[5] | (bytes[6] << 8);
        r.payload.assign(bytes.begin() + 8, bytes.end());
        requests.push_back(r);
    }
    if (lines)
        *lines = number;
    return requests;
}

// A full parse is done only for its line count, which callers use as the fromLine of a later
// RequestsInTrace.
size_t TraceLines(const std::string& tracePath) {
    size_t lines = 0;
    RequestsInTrace(tracePath, 0, &lines);
    return lines;
}

void WindowTest::SetUpTestSuite() {
    // The folder is made once per test program, however many suites call this.
    if (g_folder)
        return;
    g_folder = std::make_unique<testsupport::TempFolder>();
    // Pointing the XDG homes into the temporary folder keeps the settings the tests write out of
    // the user's own.
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(g_folder->file("config")));
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString(g_folder->file("data")));
    g_rects = std::make_unique<std::map<std::string, QRect>>(
        fixture::WriteProgramFolder(QString::fromStdString(g_folder->file("Keytune"))));
    settings::SetProgramFolder(g_folder->file("Keytune"));
    settings::BuildUserPaths();
}

std::string WindowTest::programFolder() {
    return g_folder->file("Keytune");
}

const std::map<std::string, QRect>& WindowTest::rects() {
    return *g_rects;
}

// The program folder is set again for each test because a test may point it at another folder.
void WindowTest::SetUp() {
    settings::SetProgramFolder(programFolder());
    ASSERT_TRUE(vkbd.start()) << vkbd.stderrText();
}

void WindowTest::TearDown() {
    // Shutdown runs before destruction while vkbd is still running; vkbd is stopped only after the
    // window is gone.
    if (window)
        window->Shutdown();
    window.reset();
    vkbd.stop();
}

void WindowTest::answerQuestionsWith(bool yes) {
    answer = yes;
}

app::CKeytuneDlg& WindowTest::startWindow(bool startInTray) {
    window = std::make_unique<app::CKeytuneDlg>(settings::ProgramTexts());
    window->setStartInTray(startInTray);
    // Notices are collected and every question gets the answer set by answerQuestionsWith, so no
    // dialog blocks the test.
    window->showNotice = [this](const QString& text) { notices.push_back(text); };
    window->askYesNo = [this](const QString&) { return answer; };
    window->openUrl = [](const QUrl&) {};
    QString reason;
    EXPECT_TRUE(window->Initialise(&reason)) << reason.toStdString();
    // With a keyboard present, the wait also covers the keyboard picture and a counted device;
    // without one, only initialisation.
    if (vkbd.running())
        EXPECT_TRUE(fixture::WaitFor([&] {
            return window->initialised() && window->tray().picture() == app::CTrayIcon::kKeyboard &&
                   window->link()->state().lastDeviceCount > 0;
        }));
    else
        EXPECT_TRUE(fixture::WaitFor([&] { return window->initialised(); }));
    return *window;
}

}  // namespace windowtest
