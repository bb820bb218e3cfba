#pragma once

#include <string>
#include <vector>

#include "interfaces/task.h"
#include "ui/panels/panel_flow_model.h"

namespace morvalen {

// The school's seminar and cycle names without their widgets: adding (a name dialog), renaming
// (a rename dialog) and deleting (at once) carry the change to every teacher, course lecture or
// course that holds the name. A duplicate is refused by the school with a snack bar.
class SeminarsCyclesModel : public PanelFlowModel {
public:
    enum class Kind { seminar, cycle };

    using PanelFlowModel::PanelFlowModel;

    // In the school's order.
    std::vector<std::string> names(Kind kind) const;

    Task<void> add(Kind kind);
    Task<void> rename(Kind kind, std::string oldName);
    void remove(Kind kind, const std::string& name);
};

}  // namespace morvalen
