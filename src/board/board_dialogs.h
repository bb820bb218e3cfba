#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "interfaces/task.h"
#include "objects/model_fwd.h"

namespace morvalen {

enum class FreeRemoveChoice { free, remove };

// The dialogs the board's free/remove and copy commands ask through. The GTK layer shows them as
// modal dialogs over the board; tests answer them. Each completes when its dialog closes.
class BoardDialogs {
public:
    virtual ~BoardDialogs() = default;

    // Three buttons: cancel (none), free, and the emphasised remove. None also when dismissed.
    virtual Task<std::optional<FreeRemoveChoice>> showFreeRemoveDialog(std::string cancelLabel, std::string freeLabel,
                                                                       std::string message, std::string removeLabel,
                                                                       std::string title) = 0;
    // One row per item, labelled by the function; the tapped item, or none when cancelled.
    virtual Task<std::shared_ptr<MVObject>> showCopySourcePicker(std::string cancelLabel,
                                                                 std::vector<std::shared_ptr<MVObject>> items,
                                                                 std::string hint,
                                                                 std::function<std::string(const MVObject&)> label,
                                                                 std::string title) = 0;
    // A message with one close button.
    virtual Task<void> showCopyResultDialog(std::string closeLabel, std::string text, std::string title) = 0;
};

}  // namespace morvalen
