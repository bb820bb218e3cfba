#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "messaging/message_bus.h"

namespace morvalen {

// The view state of one panel as its container captured it when its tab was hidden: the scroll
// offset, panel-specific form values and the expanded sections. Immutable; memory only.
class PanelState {
public:
    using Time = std::chrono::system_clock::time_point;

    // savedAt is now.
    explicit PanelState(double scrollPosition = 0.0, Message formValues = {},
                        std::vector<std::string> expandedSections = {});
    PanelState(double scrollPosition, Message formValues, std::vector<std::string> expandedSections, Time savedAt);

    double scrollPosition() const noexcept { return _scrollPosition; }
    const Message& formValues() const noexcept { return _formValues; }
    // In the order first added; each name once.
    const std::vector<std::string>& expandedSections() const noexcept { return _expandedSections; }
    Time savedAt() const { return _savedAt; }

    // {"scrollPosition", "formValues", "expandedSections", "savedAt" (local ISO-8601)}.
    nlohmann::ordered_json toJson() const;
    // "PanelState(scrollPosition: 0.0, formValues: 0 fields, expandedSections: 0)".
    std::string toString() const;

private:
    double _scrollPosition;
    Message _formValues;
    std::vector<std::string> _expandedSections;
    Time _savedAt;
};

// The captured states of one container, by panel type and entity id, at most maxEntries.
class PanelStateCache {
public:
    static constexpr std::size_t maxEntries = 50;

    // Replaces a state of the same key; past the capacity the oldest state goes (of several equally
    // old, the last one met).
    void saveState(const std::string& panelType, const std::optional<std::string>& entityId, PanelState state);
    std::optional<PanelState> getState(const std::string& panelType, const std::optional<std::string>& entityId) const;
    std::size_t size() const { return _states.size(); }

    // panelType + "_" + entity id, or + "_null".
    static std::string generateKey(const std::string& panelType, const std::optional<std::string>& entityId);

private:
    std::vector<std::pair<std::string, PanelState>> _states;
};

}  // namespace morvalen
