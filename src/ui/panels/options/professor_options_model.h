#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "ui/panels/options/options_panel_rows.h"
#include "ui/panels/panel_flow_model.h"

namespace morvalen {

class MVObject;
class Professor;
class S;

// The teacher options page without its widgets: the teacher's seminar and profile. The entity
// is used only when it is a Professor.
class ProfessorOptionsModel : public PanelFlowModel {
public:
    ProfessorOptionsModel(std::shared_ptr<DataEnvironment> environment, std::shared_ptr<MVObject> entity);

    std::shared_ptr<Professor> professor() const;

    // The school's seminars, the teacher's selected.
    TextDropdown seminarRow(const S& texts) const;
    // Stores the seminar when there is a teacher and marks the document changed (the teacher's
    // own notification does not reach the document); rebuilds.
    void chooseSeminar(const std::optional<std::string>& seminar);

    // "(None)" and the school's teacher profiles; disabled without a teacher.
    IdDropdown profileRow(const S& texts) const;
    // Gives the teacher the profile (none clears it), sends "Assigned profile to " + name; rebuilds.
    void chooseProfile(const std::optional<std::int64_t>& profileId);

private:
    std::shared_ptr<MVObject> _entity;
};

}  // namespace morvalen
