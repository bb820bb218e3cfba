#pragma once

// What the document tests share: a private temporary directory, a fake messages hook, running a
// task to its end on the manual executor, and reading files back.

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

#include "interfaces/manual_executor.h"
#include "interfaces/messages_hook.h"
#include "interfaces/task.h"
#include "persistence/atomic_file.h"
#include "utils/json_structure.h"

namespace morvalen::document_testing {

// A fresh directory under the system's temporary directory, removed with everything in it.
class ScratchDirectory {
public:
    ScratchDirectory() {
        const auto base = std::filesystem::temp_directory_path();
        for (int attempt = 0;; ++attempt) {
            _path = base / ("mv-document-test-" + std::to_string(::getpid()) + "-" + std::to_string(attempt));
            if (std::filesystem::create_directory(_path)) break;
        }
    }
    ~ScratchDirectory() {
        std::error_code ignored;
        std::filesystem::permissions(_path, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(_path, ignored);
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    const std::filesystem::path& path() const { return _path; }
    std::string file(const std::string& name) const { return (_path / name).string(); }
    // Names of the entries in the directory, sorted.
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(_path)) names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::filesystem::path _path;
};

inline std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeAll(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

// The elements a document reader counts in a text: the least element cap it passes.
inline std::size_t documentElementsIn(const std::string& text) {
    std::size_t low = 0;
    std::size_t high = text.size() + 1;
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (jsonStructureProblem(text, 1 << 20, middle)) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return low;
}

// Runs the task on the executor until it ends (workers included) and gives its outcome.
template <typename T>
TaskOutcome<T> runToEnd(ManualExecutor& executor, Task<T> task) {
    std::optional<TaskOutcome<T>> outcome;
    startTask(std::move(task), [&](TaskOutcome<T> result) { outcome.emplace(std::move(result)); });
    executor.runUntil([&] { return outcome.has_value(); }, std::chrono::seconds(20));
    if (!outcome) {
        ADD_FAILURE() << "the task did not end";
        return TaskOutcome<T>::failure(std::make_exception_ptr(std::runtime_error("did not end")));
    }
    return std::move(*outcome);
}

// Makes every atomic write fail at one step with an operating-system error while it lives.
class WriteFault {
public:
    WriteFault(std::string step, int code) {
        _previous =
            setAtomicWriteFaultHook([step = std::move(step), code](std::string_view at, const std::string& path) {
                if (at == step) throw OsFileError("Cannot write file " + path + ": simulated failure", code, path);
            });
    }
    ~WriteFault() { setAtomicWriteFaultHook(std::move(_previous)); }
    WriteFault(const WriteFault&) = delete;
    WriteFault& operator=(const WriteFault&) = delete;

private:
    AtomicWriteFaultHook _previous;
};

// Records every message shown, as "<kind>: <title> | <description>".
class FakeMessages : public MessagesHook {
public:
    std::vector<std::string> shown;

    void showSuccess(const std::string& title, const std::optional<std::string>& description) override {
        _record("success", title, description);
    }
    void showInfo(const std::string& title, const std::optional<std::string>& description) override {
        _record("info", title, description);
    }
    void showWarning(const std::string& title, const std::optional<std::string>& description) override {
        _record("warning", title, description);
    }
    void showError(const std::string& title, const std::optional<std::string>& description) override {
        _record("error", title, description);
    }

private:
    void _record(const char* kind, const std::string& title, const std::optional<std::string>& description) {
        shown.push_back(std::string(kind) + ": " + title + " | " + description.value_or("-"));
    }
};

}  // namespace morvalen::document_testing
