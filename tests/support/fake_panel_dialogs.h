#pragma once

// The panels' dialogs answered by the test: answers are queued up front (none queued answers
// none); every dialog shown is recorded with its texts. A held dialog answers only when the test
// releases it.

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "interfaces/completion.h"
#include "interfaces/executor.h"
#include "ui/panels/panel_dialogs.h"

namespace morvalen::testing {

class FakePanelDialogs : public PanelDialogs {
public:
    explicit FakePanelDialogs(Executor& executor) : _executor(executor) {}

    std::deque<std::optional<bool>> confirmAnswers;
    std::deque<std::optional<std::string>> textAnswers;
    // The next dialog waits for release().
    bool holdNext = false;
    // "title | message | cancel | confirm" of each question, "title | label | initial | cancel | confirm"
    // of each text dialog.
    std::vector<std::string> shown;

    Task<std::optional<bool>> confirm(std::string title, std::string message, std::string cancelLabel,
                                      std::string confirmLabel) override {
        shown.push_back(title + " | " + message + " | " + cancelLabel + " | " + confirmLabel);
        std::optional<bool> answer;
        if (!confirmAnswers.empty()) {
            answer = confirmAnswers.front();
            confirmAnswers.pop_front();
        }
        if (holdNext) {
            holdNext = false;
            Completion<bool> released(_executor);
            _held.push_back(released);
            auto waiting = released.wait();
            co_await waiting;
        }
        co_return answer;
    }

    Task<std::optional<std::string>> askText(std::string title, std::string fieldLabel, std::string initial,
                                             std::string cancelLabel, std::string confirmLabel) override {
        shown.push_back(title + " | " + fieldLabel + " | " + initial + " | " + cancelLabel + " | " + confirmLabel);
        std::optional<std::string> answer;
        if (!textAnswers.empty()) {
            answer = textAnswers.front();
            textAnswers.pop_front();
        }
        if (holdNext) {
            holdNext = false;
            Completion<bool> released(_executor);
            _held.push_back(released);
            auto waiting = released.wait();
            co_await waiting;
        }
        co_return answer;
    }

    // Lets every held dialog answer.
    void release() {
        for (auto& held : _held) held.complete(true);
        _held.clear();
    }

private:
    Executor& _executor;
    std::vector<Completion<bool>> _held;
};

}  // namespace morvalen::testing
