/*
 * Shows the model's messages and Yes/No questions as Qt message boxes, or records them in an
 * UnattendedLog while one is set. showMessage and askYesNo both look the text up by key and fill
 * in the optional argument. Each then either appends the text to the log under its mutex or hands
 * a box to the window thread through CallOnWindowThread, passing the stopping flag along. The
 * static ShowText and AskYesNo build the boxes themselves, and both strip the buttons' icons
 * first.
 */
#include "MessageBoxPrompts.h"

#include <QAbstractButton>
#include <QIcon>
#include <QMessageBox>

#include "settings/SettingsPaths.h"
#include "settings/TextFormat.h"
#include "widgets/WindowThread.h"

namespace app {

namespace {

// The style's stock pictures on the buttons do not match the skin (a stray
// glyph beside "OK"): the buttons carry their text only.
void plainButtons(QMessageBox& box) {
    for (QAbstractButton* button : box.buttons()) button->setIcon(QIcon());
}

}  // namespace

void MessageBoxPrompts::ShowText(QWidget* parent, const QString& caption, const QString& text,
                                 bool topMost) {
    QMessageBox box(QMessageBox::Information, caption, text, QMessageBox::Ok, parent);
    // Raised above other windows only when the caller asks; the message boxes are otherwise
    // ordinary children of `parent`.
    if (topMost)
        box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    plainButtons(box);
    box.exec();
}

bool MessageBoxPrompts::AskYesNo(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Question, QString::fromUtf8(settings::kAppTitle), text,
                    QMessageBox::Yes | QMessageBox::No, parent);
    box.setDefaultButton(QMessageBox::No);
    // Enter and Escape both give No, so only an explicit click on Yes counts as consent.
    box.setEscapeButton(QMessageBox::No);
    plainButtons(box);
    // Every result other than Yes, including a box closed by the window manager, reads as false.
    return box.exec() == QMessageBox::Yes;
}

void MessageBoxPrompts::showMessage(std::string_view key, bool topMost,
                                    const std::optional<std::string>& formatArgument) {
    std::string message = texts_.Text(key);
    if (formatArgument)
        message = settings::FormatText(message, {*formatArgument});
    // The log is checked after formatting, so it holds the finished text; the atomic pointer is
    // read once, so a switch made meanwhile does not split the call.
    if (UnattendedLog* log = unattended_.load()) {
        std::lock_guard lock(log->mutex);
        log->messages.push_back(message);
        return;
    }
    const QString text = QString::fromStdString(message);
    // window_ is a QPointer: once the window has been destroyed it reads null and the message is
    // dropped without a box.
    QWidget* window = window_.data();
    if (!window)
        return;
    // The text and flag are captured by value, so the lambda does not refer to this call's locals.
    widgets::CallOnWindowThread(
        window,
        [window, text, topMost] {
            ShowText(window, QString::fromUtf8(settings::kAppTitle), text, topMost);
        },
        stopping_);
}

bool MessageBoxPrompts::askYesNo(std::string_view key,
                                 const std::optional<std::string>& formatArgument) {
    std::string message = texts_.Text(key);
    if (formatArgument)
        message = settings::FormatText(message, {*formatArgument});
    if (UnattendedLog* log = unattended_.load()) {
        std::lock_guard lock(log->mutex);
        log->questions.push_back(message);
        // An unattended question is answered No, the preselected button.
        return false;
    }
    const QString text = QString::fromStdString(message);
    QWidget* window = window_.data();
    if (!window)
        return false;
    // Shared, since the box may still be answered after a wait that gave up.
    auto yes = std::make_shared<bool>(false);
    // An unanswered question (the window closing) counts as the preselected No.
    if (!widgets::CallOnWindowThread(
            window, [window, text, yes] { *yes = AskYesNo(window, text); }, stopping_))
        return false;
    // True only when the box ran to completion on the window thread and Yes was chosen.
    return *yes;
}

}  // namespace app
