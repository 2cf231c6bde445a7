// MessageBoxPrompts.h - the model's messages and questions as message boxes
// on the window thread (from any thread): texts from the language file, Yes/No
// with No preselected, the messages about the keyboard's memory on top.
#pragma once

#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "Prompts.h"
#include "settings/TextSource.h"

namespace app {

// What the model said and asked while no one could answer (a call from the
// session bus): nothing is shown, every question gets its preselected No.
struct UnattendedLog {
    std::mutex mutex;
    std::vector<std::string> messages;
    std::vector<std::string> questions;
};

class MessageBoxPrompts : public keys::Prompts {
  public:
    MessageBoxPrompts(const settings::TextSource& texts, const std::atomic<bool>& stopping)
        : texts_(texts), stopping_(stopping) {}

    // The window the boxes belong to; it must live on the window thread.
    void setParentWindow(QWidget* window) { window_ = window; }
    // While set, messages and questions go into `log` instead of boxes.
    void setUnattended(UnattendedLog* log) { unattended_ = log; }

    void showMessage(std::string_view key, bool topMost = false,
                     const std::optional<std::string>& formatArgument = std::nullopt) override;
    bool askYesNo(std::string_view key,
                  const std::optional<std::string>& formatArgument = std::nullopt) override;
    std::string text(std::string_view key) override { return texts_.Text(key); }

    // The same, for the window's own messages (called on the window thread).
    static void ShowText(QWidget* parent, const QString& caption, const QString& text,
                         bool topMost);
    static bool AskYesNo(QWidget* parent, const QString& text);

  private:
    const settings::TextSource& texts_;
    const std::atomic<bool>& stopping_;
    QPointer<QWidget> window_;
    std::atomic<UnattendedLog*> unattended_{nullptr};
};

// While it lives, what the model says and asks goes into its own log, not
// into message boxes: for switches no person asked for at that moment (a
// call over the session bus, an automatic profile switch).
class UnattendedPrompts {
  public:
    explicit UnattendedPrompts(MessageBoxPrompts& prompts) : prompts_(prompts) {
        prompts_.setUnattended(&log_);
    }
    ~UnattendedPrompts() { prompts_.setUnattended(nullptr); }
    UnattendedPrompts(const UnattendedPrompts&) = delete;
    UnattendedPrompts& operator=(const UnattendedPrompts&) = delete;
    // What the model said or asked, one line each.
    QString said() {
        std::lock_guard lock(log_.mutex);
        QStringList lines;
        for (const std::string& line : log_.messages) lines << QString::fromStdString(line);
        for (const std::string& line : log_.questions) lines << QString::fromStdString(line);
        return lines.join('\n');
    }
    bool asked() {
        std::lock_guard lock(log_.mutex);
        return !log_.questions.empty();
    }

  private:
    MessageBoxPrompts& prompts_;
    UnattendedLog log_;
};

}  // namespace app
