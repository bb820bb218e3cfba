#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ui/panels/tree_selection_message.h"

namespace morvalen {

class S;

// One detail panel of a node type: which panel to build, the key of its tab title (empty: no
// title), and its place among the node's tabs (higher first).
class PanelDescriptor {
public:
    PanelDescriptor(std::string panelType, std::string titleKey, std::int64_t priority)
        : _panelType(std::move(panelType)), _titleKey(std::move(titleKey)), _priority(priority) {}

    const std::string& panelType() const noexcept { return _panelType; }
    const std::string& titleKey() const noexcept { return _titleKey; }
    std::int64_t priority() const noexcept { return _priority; }

    // The priority takes no part in equality.
    friend bool operator==(const PanelDescriptor& a, const PanelDescriptor& b) {
        return a._panelType == b._panelType && a._titleKey == b._titleKey;
    }
    std::size_t hashCode() const;

private:
    std::string _panelType;
    std::string _titleKey;
    std::int64_t _priority;
};

// The fixed table of the panels of every node type.
class PanelConfiguration {
public:
    PanelConfiguration() = delete;

    // A new list, highest priority first; equal priorities keep their configured order.
    static std::vector<PanelDescriptor> getPanelsForNodeType(TreeNodeType nodeType);
};

// The tab title of a title key in the given table; an unknown key (also "") comes back unchanged.
std::string localizedPanelTitle(const S& strings, const std::string& titleKey);

}  // namespace morvalen
