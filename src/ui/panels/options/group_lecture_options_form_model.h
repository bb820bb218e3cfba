#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ui/panels/options/options_panel_rows.h"
#include "ui/panels/panel_flow_model.h"

namespace morvalen {

class GroupLecture;
class S;

// The options of one group lecture without their widgets: whether the group performs an
// optional lecture, its lecture profile and facts about it. The page is built again whenever the
// group lecture notifies, whoever changed it.
class GroupLectureOptionsFormModel : public PanelFlowModel {
public:
    // A bold label and its value.
    using InfoRow = std::pair<std::string, std::string>;

    GroupLectureOptionsFormModel(std::shared_ptr<DataEnvironment> environment, std::shared_ptr<GroupLecture> lecture);

    const std::shared_ptr<GroupLecture>& lecture() const noexcept { return _lecture; }

    // Starts and stops listening to the group lecture.
    void start() override;
    void dispose() override;

    // Only while the course lecture is optional.
    bool showsPerformSwitch() const;
    // Whether the group takes the lecture (for a multi-lecture: whether any branch is taken).
    bool performs() const;
    // Switching off a simple lecture removes its sessions, teachers and rooms; on generates new
    // sessions. A multi-lecture gives the choice to every branch. No record is sent.
    void setPerforms(bool performs);

    IdDropdown profileRow(const S& texts) const;
    // Sets the lecture profile (none clears it) and sends "Assigned lecture profile".
    void chooseProfile(const std::optional<std::int64_t>& profileId);

    // "Name" and "Active".
    std::vector<InfoRow> lectureInformation(const S& texts) const;
    // "Course Lecture" and "Optional"; empty when the course lecture cannot be found.
    std::vector<InfoRow> parentLecture(const S& texts) const;

private:
    std::shared_ptr<GroupLecture> _lecture;
    Connection _listening;
};

}  // namespace morvalen
