#pragma once

#include <optional>
#include <string>

namespace morvalen {

// The user messages of the application shell as headless services see them: a short notice
// with a title and an optional description. The shell's messages panel implements it.
class MessagesHook {
public:
    virtual ~MessagesHook() = default;

    virtual void showSuccess(const std::string& title, const std::optional<std::string>& description) = 0;
    virtual void showInfo(const std::string& title, const std::optional<std::string>& description) = 0;
    virtual void showWarning(const std::string& title, const std::optional<std::string>& description) = 0;
    virtual void showError(const std::string& title, const std::optional<std::string>& description) = 0;
};

}  // namespace morvalen
