#pragma once

#include <optional>
#include <string>
#include <vector>

#include "interfaces/task.h"

namespace morvalen {

// A modal question with a few answer buttons, left to right; the last one is emphasised. It is
// not dismissed by a click outside; closing it otherwise gives no answer.
struct ChoiceDialog {
    struct Button {
        std::string label;
        std::string answer;
    };
    std::string title;
    std::string message;
    std::vector<Button> buttons;
};

// The screen a flow was started from, as the headless shell logic sees it: whether it is still
// shown, and the dialogs it can put up. The GTK layer implements it over the main window.
class ScreenContext {
public:
    virtual ~ScreenContext() = default;
    virtual bool isMounted() const = 0;
    // The chosen button's answer, or none when the dialog was closed without one.
    virtual Task<std::optional<std::string>> showChoiceDialog(ChoiceDialog dialog) = 0;
};

}  // namespace morvalen
