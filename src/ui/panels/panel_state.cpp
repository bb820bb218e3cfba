/*
 * Holds a panel's captured view state and keeps such states in a small list searched by key.
 * Saving and reading build the key through the same function, so a state is found only under the
 * panel type and entity id it was saved with. Eviction goes by each state's own savedAt and not by
 * its place in the list, and reading a state does not make it younger.
 */
#include "ui/panels/panel_state.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "utils/iso_time.h"
#include "utils/text.h"

namespace morvalen {
namespace {

std::vector<std::string> uniqueInOrder(std::vector<std::string> names) {
    std::vector<std::string> unique;
    for (auto& name : names) {
        // The first occurrence wins, so "a", "b", "a" becomes "a", "b". The name is moved only
        // after the search has finished with it.
        if (std::find(unique.begin(), unique.end(), name) == unique.end()) unique.push_back(std::move(name));
    }
    return unique;
}

}  // namespace

PanelState::PanelState(double scrollPosition, Message formValues, std::vector<std::string> expandedSections)
    : PanelState(scrollPosition, std::move(formValues), std::move(expandedSections), std::chrono::system_clock::now()) {
}

PanelState::PanelState(double scrollPosition, Message formValues, std::vector<std::string> expandedSections,
                       Time savedAt)
    : _scrollPosition(scrollPosition),
      _formValues(std::move(formValues)),
      _expandedSections(uniqueInOrder(std::move(expandedSections))),
      _savedAt(savedAt) {}

nlohmann::ordered_json PanelState::toJson() const {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["scrollPosition"] = _scrollPosition;
    json["formValues"] = _formValues.toJson();
    json["expandedSections"] = _expandedSections;
    json["savedAt"] = toLocalIsoString(_savedAt);
    return json;
}

std::string PanelState::toString() const {
    return "PanelState(scrollPosition: " + text::doubleText(_scrollPosition) +
           ", formValues: " + std::to_string(_formValues.size()) +
           " fields, expandedSections: " + std::to_string(_expandedSections.size()) + ")";
}

std::string PanelStateCache::generateKey(const std::string& panelType, const std::optional<std::string>& entityId) {
    return panelType + "_" + (entityId ? *entityId : "null");
}

void PanelStateCache::saveState(const std::string& panelType, const std::optional<std::string>& entityId,
                                PanelState state) {
    const std::string key = generateKey(panelType, entityId);
    for (auto& entry : _states) {
        if (entry.first == key) {
            // Replacing leaves the list's length unchanged, so no eviction is needed on this path.
            entry.second = std::move(state);
            return;
        }
    }
    _states.emplace_back(key, std::move(state));
    if (_states.size() <= maxEntries) return;
    // One erase is enough, as the list grows by one entry per call. Negating "older than" moves
    // the candidate on to equal times too: for savedAt 5, 3, 3 it goes 0, 1, 2 and the last entry
    // is erased. The state just added can itself be the one to go if its savedAt is no later than
    // the others.
    std::size_t candidate = 0;
    for (std::size_t index = 1; index < _states.size(); ++index) {
        if (!(_states[candidate].second.savedAt() < _states[index].second.savedAt())) candidate = index;
    }
    _states.erase(_states.begin() + static_cast<std::ptrdiff_t>(candidate));
}

std::optional<PanelState> PanelStateCache::getState(const std::string& panelType,
                                                    const std::optional<std::string>& entityId) const {
    const std::string key = generateKey(panelType, entityId);
    for (const auto& entry : _states) {
        if (entry.first == key) return entry.second;
    }
    return std::nullopt;
}

}  // namespace morvalen
