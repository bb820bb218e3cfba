#pragma once

#include <optional>
#include <string>

#include "interfaces/task.h"

namespace morvalen {

// The modal dialogs that detail panels ask through. The GTK layer shows them over the panel's
// window (GtkPanelDialogs); tests answer them. Each completes when its dialog closes.
class PanelDialogs {
public:
    virtual ~PanelDialogs() = default;

    // A question with a cancel button (false) and an emphasised confirm button (true); none when
    // the dialog is closed any other way.
    virtual Task<std::optional<bool>> confirm(std::string title, std::string message, std::string cancelLabel,
                                              std::string confirmLabel) = 0;
    // One focused text field holding the initial text: the text as typed on the confirm button or
    // Enter; none on cancel or when closed otherwise. Callers trim it.
    virtual Task<std::optional<std::string>> askText(std::string title, std::string fieldLabel, std::string initial,
                                                     std::string cancelLabel, std::string confirmLabel) = 0;
};

}  // namespace morvalen
