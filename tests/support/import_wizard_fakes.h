#pragma once

// Fakes of what the import wizard talks to: the three pickers, the application's documents and
// messages, and converters that answer what a test says.

#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "interfaces/messages_hook.h"
#include "interfaces/open_file_picker.h"
#include "interfaces/save_file_picker.h"
#include "interfaces/task.h"
#include "support/gate.h"
#include "ui/dialogs/import/import_wizard_model.h"

namespace morvalen::import_wizard_testing {

// One picker call: its title and what it proposed (the save picker's name and extension).
struct PickerCall {
    std::string kind;  // "open", "folder", "save"
    std::string title;
    std::string proposal;
    std::string extension;
};

// The three pickers, answering the queued paths in turn ("" is a cancel; an empty queue cancels).
class ScriptedPickers : public OpenFilePicker, public FolderPicker, public SaveFilePicker {
public:
    std::deque<std::optional<std::string>> answers;
    std::vector<PickerCall> calls;

    Task<std::optional<std::string>> pickOpenPath(std::string title, std::string, std::vector<std::string>) override {
        calls.push_back({"open", std::move(title), "", ""});
        co_return _next();
    }
    Task<std::optional<std::string>> pickFolder(std::string title, std::string) override {
        calls.push_back({"folder", std::move(title), "", ""});
        co_return _next();
    }
    Task<std::optional<std::string>> pickSavePath(std::string title, std::string proposedName,
                                                  std::string extension) override {
        calls.push_back({"save", std::move(title), std::move(proposedName), std::move(extension)});
        co_return _next();
    }
    ImportWizardPickers pickers() { return ImportWizardPickers{*this, *this, *this}; }

private:
    std::optional<std::string> _next() {
        if (answers.empty()) return std::string();
        auto answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

// Records the messages as "kind: title | description".
class RecordedMessages : public MessagesHook {
public:
    std::vector<std::string> lines;
    void showSuccess(const std::string& t, const std::optional<std::string>& d) override { _add("success", t, d); }
    void showInfo(const std::string& t, const std::optional<std::string>& d) override { _add("info", t, d); }
    void showWarning(const std::string& t, const std::optional<std::string>& d) override { _add("warning", t, d); }
    void showError(const std::string& t, const std::optional<std::string>& d) override { _add("error", t, d); }

private:
    void _add(const char* kind, const std::string& title, const std::optional<std::string>& description) {
        lines.push_back(std::string(kind) + ": " + title + (description ? " | " + *description : ""));
    }
};

// The application's documents as the wizard sees them; every call is recorded.
class FakeWizardEnvironment : public ImportWizardEnvironment {
public:
    std::vector<std::string> openPaths;
    std::vector<std::string> calls;
    RecordedMessages recorded;
    bool windows = false;

    bool isFileOpen(const std::string& path) const override {
        for (const auto& open : openPaths)
            if (open == path) return true;
        return false;
    }
    bool hasDocumentWindows() const override { return windows; }
    Task<std::string> openDocument(std::string path) override {
        calls.push_back("open " + path);
        openPaths.push_back(path);
        const auto slash = path.find_last_of('/');
        co_return slash == std::string::npos ? path : path.substr(slash + 1);
    }
    Task<void> promptForRestore(std::string path) override {
        calls.push_back("restore " + path);
        co_return;
    }
    Task<void> createDocumentWindow(std::string path, bool autoMaximize) override {
        calls.push_back("window " + path + (autoMaximize ? " maximized" : ""));
        windows = true;
        co_return;
    }
    MessagesHook& messages() override { return recorded; }
};

// A converter row that writes nothing, waits at the gate when one is given, and answers the
// output path with the given warnings, or throws what `failure` makes.
inline ImportConverterTable::Convert scriptedConverter(std::vector<std::string> warnings,
                                                       std::vector<std::string>* seen = nullptr,
                                                       testing::Gate* gate = nullptr,
                                                       std::function<void()> failure = {}) {
    return [warnings, seen, gate, failure](std::string source, std::string output) -> Task<ImportConversion> {
        if (seen) seen->push_back(source + " -> " + output);
        if (gate) {
            auto waiting = gate->wait();
            co_await waiting;
        }
        if (failure) failure();
        co_return ImportConversion{output, warnings};
    };
}

}  // namespace morvalen::import_wizard_testing
