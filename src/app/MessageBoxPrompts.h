// MessageBoxPrompts.h - the model's messages and questions as message boxes
// on the window thread (from any thread): texts from the language file, Yes/No
// with No preselected, the messages about the keyboard's memory on top.
#pragma once

#include <QPointer>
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

}  // namespace app
