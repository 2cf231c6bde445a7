// WindowThreadPrompts.h - the questions and messages of keyboard work that
// runs off the window thread (widgets::LongWrite), shown on the window thread.
#pragma once

#include <functional>

#include "Prompts.h"

class QObject;

namespace profiles::ui {

// Forwards every call to the window thread's prompts, waiting for the answer.
class WindowThreadPrompts : public keys::Prompts {
  public:
    explicit WindowThreadPrompts(keys::Prompts& target) : target_(target) {}

    void showMessage(std::string_view key, bool topMost,
                     const std::optional<std::string>& formatArgument) override;
    bool askYesNo(std::string_view key,
                  const std::optional<std::string>& formatArgument = std::nullopt) override;
    std::string text(std::string_view key) override;

  private:
    void onWindowThread(const std::function<void()>& call);
    keys::Prompts& target_;
};

}  // namespace profiles::ui
