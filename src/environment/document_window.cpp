/*
 * Shows one document in one window: the object registers its id with the document, listens to the
 * document's change stream and passes each change on to its own listeners, while it holds the
 * selection, configuration and view state. Registration and subscription belong together, so the
 * constructor, the move to another document and dispose handle both. Selection calls compare
 * entities by value and go through one entry point whose action number picks replace, add or
 * remove. Errors of the stream are counted, and a timer with a growing delay subscribes again;
 * dispose stops that timer before the window leaves its document.
 */
#include "environment/document_window.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "environment/clock_ids.h"
#include "environment/data_environment.h"
#include "exceptions/errors.h"
#include "objects/mv_object.h"
#include "utils/developer_log.h"
#include "utils/log_sink.h"

namespace morvalen {

namespace {

// Two null pointers match and a null never matches an object. Otherwise the objects' own
// operator== decides, so two different pointers can still stand for the same selected entity.
bool sameEntity(const std::shared_ptr<MVObject>& a, const std::shared_ptr<MVObject>& b) {
    if (!a || !b) {
        return a == b;
    }
    return *a == *b;
}

}  // namespace

// Members are initialised in the order the class declares them, and this code leans on it: _id
// reads environment->clock() before the pointer is moved into _environment, and _retryTimer,
// declared later, must take the executor from _environment because the parameter is empty by then.
DocumentWindow::DocumentWindow(std::shared_ptr<DataEnvironment> environment, WindowType type, OwnedJson configuration)
    : _id(ClockIds::next(ClockIds::Kind::documentWindow, environment->clock())),
      _environment(std::move(environment)),
      _windowType(type),
      _configuration(configuration && configuration.get().is_object() ? std::move(configuration)
                                                                      : OwnedJson(nlohmann::ordered_json::object())),
      _retryTimer(_environment->executor()) {
    try {
        _environment->registerWindow(_id);
        _subscribe();
        LogSink::write("DocumentWindow " + _id + " created and subscribed to " + _environment->metadata().fileName);
    } catch (const std::exception& error) {
        LogSink::write(std::string("Error initializing DocumentWindow: ") + error.what());
        // The destructor does not run for an object whose constructor throws, so the registration
        // is undone here. An error from the undo is swallowed, and the caller gets the first one.
        try {
            _environment->unregisterWindow(_id);
        } catch (...) {
        }
        throw;
    }
}

DocumentWindow::~DocumentWindow() {
    dispose();
}

void DocumentWindow::dispose() {
    if (_disposed) {
        return;
    }
    // Set before the steps below, so a call that comes back in from one of them returns at once.
    // The destructor's own call after an explicit dispose ends the same way.
    _disposed = true;
    _retryTimer.stop();
    _subscription.cancel();
    _environment->unregisterWindow(_id);
    disposeListeners();
}

void DocumentWindow::_subscribe() {
    // The callback holds a bare this pointer, so the subscription must be cancelled before the
    // window's memory goes; dispose does that.
    _subscription = _environment->changes().subscribe([this](const DataChange& change) { _onChange(change); });
}

void DocumentWindow::_onChange(const DataChange& change) {
    // Only the log line is inside the try: if composing it throws, the listeners are still told of
    // the change.
    try {
        LogSink::write("Window " + _id + " received change: " + std::string(nameOf(change.changeType())) + " on " +
                       change.entityType());
    } catch (const std::exception& error) {
        LogSink::write(std::string("Error updating view for change: ") + error.what());
    }
    notifyListeners();
}

void DocumentWindow::setActive(bool active) {
    if (_isActive != active) {
        _isActive = active;
        notifyListeners();
    }
}

bool DocumentWindow::canMultiSelect(const std::string& entityType) {
    return entityType == "group_lecture" || entityType == "group_multi_lecture";
}

void DocumentWindow::setSelection(const std::optional<std::string>& entityType, const std::shared_ptr<MVObject>& entity,
                                  int action,
                                  const std::optional<std::vector<std::shared_ptr<MVObject>>>& multiSelectedEntities) {
    DeveloperLog::trace("=== DocumentWindow.setSelection() === type=" + entityType.value_or("null") +
                        ", action=" + std::to_string(action) +
                        ", multi=" + std::to_string(multiSelectedEntities ? multiSelectedEntities->size() : 0));
    if (multiSelectedEntities && !multiSelectedEntities->empty()) {
        _selectedEntityType = entityType;
        if (entityType && canMultiSelect(*entityType)) {
            _selectedEntities = *multiSelectedEntities;
        } else {
            // A type that cannot be multi-selected keeps one entry of the list: entity if given,
            // otherwise the last one. With A, B and C passed for a course and no entity, C alone
            // is selected.
            _selectedEntities = {entity ? entity : multiSelectedEntities->back()};
        }
        notifyListeners();
        return;
    }
    const auto isSelected = [&](const std::shared_ptr<MVObject>& e) {
        return std::any_of(_selectedEntities.begin(), _selectedEntities.end(),
                           [&](const auto& s) { return sameEntity(s, e); });
    };
    switch (action) {
        case 1: {
            // Selecting the single entity that is already selected sends no notification. A null
            // entity leaves an empty list under the new type, which is how the school root is
            // shown; the size is then 0, so repeating that call does notify.
            if (_selectedEntityType == entityType && _selectedEntities.size() == 1 &&
                sameEntity(_selectedEntities.front(), entity)) {
                return;
            }
            _selectedEntityType = entityType;
            _selectedEntities.clear();
            if (entity) {
                _selectedEntities.push_back(entity);
            }
            DeveloperLog::trace("  NEW SELECTION: type=" + entityType.value_or("null") +
                                ", entities=" + std::to_string(_selectedEntities.size()));
            notifyListeners();
            return;
        }
        case 2: {
            if (!entityType || !entity) {
                return;
            }
            const bool mayAdd = canMultiSelect(*entityType);
            // The selection grows only if both the new type and the current one allow several
            // entries. A group_multi_lecture added to a group_lecture gives two entries, while a
            // group_lecture added to a course replaces it.
            if (!mayAdd || !_selectedEntityType) {
                _selectedEntityType = entityType;
                _selectedEntities = {entity};
                notifyListeners();
                return;
            }
            if (canMultiSelect(*_selectedEntityType)) {
                if (isSelected(entity)) {
                    return;
                }
                _selectedEntityType = entityType;
                _selectedEntities.push_back(entity);
                notifyListeners();
                return;
            }
            _selectedEntityType = entityType;
            _selectedEntities = {entity};
            notifyListeners();
            return;
        }
        case 3: {
            if (!entity || !isSelected(entity)) {
                return;
            }
            std::erase_if(_selectedEntities, [&](const auto& s) { return sameEntity(s, entity); });
            // The type goes with the last entity, so the next add starts a new selection instead
            // of being judged against a type that has no entries.
            if (_selectedEntities.empty()) {
                _selectedEntityType.reset();
            }
            notifyListeners();
            return;
        }
        default:
            return;
    }
}

void DocumentWindow::updateDataEnvironment(std::shared_ptr<DataEnvironment> environment) {
    LogSink::write("DocumentWindow " + _id + ": Updating data environment from " + _environment->filePath() + " to " +
                   environment->filePath());
    // The old document must be released while _environment still points to it; after the
    // assignment its registration could no longer be reached. The id stays the same and is entered
    // with the new document.
    _environment->unregisterWindow(_id);
    _subscription.cancel();
    _environment = std::move(environment);
    _environment->registerWindow(_id);
    _subscribe();
    // Errors counted on the old document's stream do not shorten the retries left for the new one.
    _retryCount = 0;
    notifyListeners();
    LogSink::write("DocumentWindow " + _id + ": Successfully updated to new data environment");
}

void DocumentWindow::restoreState(const nlohmann::ordered_json& state) {
    try {
        if (!state.is_object()) {
            throw TypeError("Window state is not a map");
        }
        // An absent key leaves its field as it was, so a caller may pass a part of the state; the
        // session restore passes viewState alone.
        if (const auto it = state.find("windowType"); it != state.end()) {
            if (!it->is_string()) {
                throw TypeError("windowType is not a String");
            }
            const std::string text = it->get<std::string>();
            if (text == "document" || text == "WindowType.document") {
                _windowType = WindowType::document;
            } else {
                LogSink::write("Warning: Could not restore window type \"" + text + "\"");
            }
        }
        if (const auto it = state.find("configuration"); it != state.end()) {
            if (!it->is_object()) {
                throw TypeError("configuration is not a Map");
            }
            _configuration = *it;
        }
        // A null viewState is treated like an absent key, while a null configuration above is not
        // an object and throws.
        if (const auto it = state.find("viewState"); it != state.end() && !it->is_null()) {
            if (!it->is_object()) {
                throw TypeError("viewState is not a Map");
            }
            _viewState = *it;
        }
        if (const auto it = state.find("isActive"); it != state.end()) {
            if (!it->is_boolean()) {
                throw TypeError("isActive is not a bool");
            }
            _isActive = it->get<bool>();
        }
        if (const auto it = state.find("isVisible"); it != state.end() && !it->is_boolean()) {
            throw TypeError("isVisible is not a bool");
        }
        notifyListeners();
        LogSink::write("Window state restored: " + _id);
    } catch (const std::exception& error) {
        LogSink::write(std::string("Error restoring window state: ") + error.what());
        throw;
    }
}

void DocumentWindow::handleStreamError(const std::string& error) {
    ++_retryCount;
    LogSink::write("Error in window " + _id + " change stream (attempt " + std::to_string(_retryCount) + "): " + error);
    if (_retryCount >= maxStreamRetries) {
        LogSink::write("Max retries exceeded for window " + _id + ". Stream synchronization failed.");
        return;
    }
    // The shift doubles the delay: the first error gives 1 << 0 = 1 s, the fourth 1 << 3 = 8 s.
    const int seconds = 1 << (_retryCount - 1);
    LogSink::write("Retrying stream subscription in " + std::to_string(seconds) + " seconds...");
    _retryTimer.start(std::chrono::seconds(seconds), [this] {
        try {
            _subscription.cancel();
            _subscribe();
            // Reset only once _subscribe has returned; if it throws, the count stands and the next
            // error waits longer.
            _retryCount = 0;
            LogSink::write("Successfully reconnected window " + _id + " to change stream");
        } catch (const std::exception& e) {
            LogSink::write("Failed to reconnect window " + _id + ": " + e.what());
        }
    });
}

}  // namespace morvalen
