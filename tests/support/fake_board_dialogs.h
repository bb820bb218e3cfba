#pragma once

// The board's dialogs answered by the test: each answer is given up front; every dialog shown is
// recorded with its texts.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "board/board_dialogs.h"
#include "objects/mv_object.h"

namespace morvalen::testing {

class FakeBoardDialogs : public BoardDialogs {
public:
    std::optional<FreeRemoveChoice> freeRemoveAnswer;
    // The picker chooses the item with this label; none cancels.
    std::optional<std::string> pickLabel;

    int freeRemoveShown = 0;
    std::vector<std::string> pickerLabels;
    std::string pickerTitle;
    bool pickerShown = false;
    // "title | text | close label" of every result shown.
    std::vector<std::string> results;

    Task<std::optional<FreeRemoveChoice>> showFreeRemoveDialog(std::string, std::string, std::string, std::string,
                                                               std::string) override {
        ++freeRemoveShown;
        co_return freeRemoveAnswer;
    }

    Task<std::shared_ptr<MVObject>> showCopySourcePicker(std::string, std::vector<std::shared_ptr<MVObject>> items,
                                                         std::string, std::function<std::string(const MVObject&)> label,
                                                         std::string title) override {
        pickerShown = true;
        pickerTitle = title;
        std::shared_ptr<MVObject> chosen;
        for (const auto& item : items) {
            pickerLabels.push_back(label(*item));
            if (pickLabel && pickerLabels.back() == *pickLabel) chosen = item;
        }
        co_return chosen;
    }

    Task<void> showCopyResultDialog(std::string closeLabel, std::string text, std::string title) override {
        results.push_back(title + " | " + text + " | " + closeLabel);
        co_return;
    }
};

}  // namespace morvalen::testing
