#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "environment/change_stream.h"
#include "interfaces/timer.h"
#include "persistence/session_state.h"
#include "utils/change_notifier.h"
#include "utils/owned_json.h"

namespace morvalen {

class DataEnvironment;
class Executor;
class MVObject;

// One view onto one open document: the object behind a sub-window on the canvas. It carries the
// window's configuration and view state for the window session, the school tree's selection,
// and relays every change of its document to its own listeners.
class DocumentWindow : public ChangeNotifier {
public:
    static constexpr int maxStreamRetries = 5;

    // Registers its id (from the clock) with the document and subscribes to its changes. A
    // configuration that is not a JSON object counts as empty.
    DocumentWindow(std::shared_ptr<DataEnvironment> environment, WindowType type, OwnedJson configuration);
    ~DocumentWindow() override;
    DocumentWindow(const DocumentWindow&) = delete;
    DocumentWindow& operator=(const DocumentWindow&) = delete;

    const std::string& id() const noexcept { return _id; }
    const std::shared_ptr<DataEnvironment>& dataEnvironment() const noexcept { return _environment; }
    WindowType windowType() const noexcept { return _windowType; }
    const OwnedJson& configuration() const noexcept { return _configuration; }
    const OwnedJson& viewState() const noexcept { return _viewState; }
    bool isActive() const noexcept { return _isActive; }
    void setActive(bool active);

    const std::optional<std::string>& selectedEntityType() const noexcept { return _selectedEntityType; }
    const std::vector<std::shared_ptr<MVObject>>& selectedEntities() const noexcept { return _selectedEntities; }
    // action 1 replaces, 2 adds, 3 removes; a non-empty multiSelected list decides first.
    void setSelection(
        const std::optional<std::string>& entityType, const std::shared_ptr<MVObject>& entity, int action = 1,
        const std::optional<std::vector<std::shared_ptr<MVObject>>>& multiSelectedEntities = std::nullopt);
    static bool canMultiSelect(const std::string& entityType);

    // Moves the window to another document.
    void updateDataEnvironment(std::shared_ptr<DataEnvironment> environment);
    // Applies "windowType", "configuration", "viewState", "isActive", "isVisible"; a value of the
    // wrong type throws TypeError after the steps before it took effect.
    void restoreState(const nlohmann::ordered_json& state);
    // An error of the change stream: reconnects after 1, 2, 4 and 8 s; the fifth error in a row
    // schedules no more.
    void handleStreamError(const std::string& error);
    int retryCount() const noexcept { return _retryCount; }
    bool hasPendingRetry() const { return _retryTimer.isActive(); }

    // Cancels the retry and the subscription and unregisters from the document.
    void dispose();

private:
    void _subscribe();
    void _onChange(const DataChange& change);

    std::string _id;
    std::shared_ptr<DataEnvironment> _environment;
    WindowType _windowType;
    OwnedJson _configuration;
    OwnedJson _viewState;
    bool _isActive = false;
    int _retryCount = 0;
    Timer _retryTimer;
    std::optional<std::string> _selectedEntityType;
    std::vector<std::shared_ptr<MVObject>> _selectedEntities;
    ChangeSubscription _subscription;
    bool _disposed = false;
};

}  // namespace morvalen
