/*
 * Checks and applies the small dialogs' input without touching a widget. The validators return the
 * message to show, or nothing when the value passes, while the save and switch functions write to
 * the school directly. Names are trimmed both when checked and when saved, so the two steps agree
 * on what counts as empty.
 */
#include "ui/dialogs/dialog_form_rules.h"

#include <algorithm>
#include <exception>

#include "environment/data_environment.h"
#include "objects/school.h"
#include "objects/student_group.h"
#include "utils/text.h"

namespace morvalen {
namespace dialog_rules {

std::optional<std::string> validateSchoolName(std::string_view value, const S& texts) {
    if (text::trim(value).empty()) {
        return texts.schoolNameRequired();
    }
    return std::nullopt;
}

std::optional<std::string> validateCourseName(const DataEnvironment& environment, const S& texts,
                                              const std::optional<std::string>& value, const Course* existingCourse) {
    const std::string trimmed = value ? text::trim(*value) : std::string();
    if (trimmed.empty()) return texts.courseDialogNameRequired();
    // Without a school there is nothing to compare with, so any name that is not blank passes.
    if (environment.school() && environment.school()->hasCourseNamed(trimmed, existingCourse)) {
        return texts.courseDialogNameExists();
    }
    return std::nullopt;
}

bool saveSchoolName(School& school, std::string_view value) {
    const std::string name = text::trim(value);
    if (name.empty()) {
        return false;
    }
    school.setName(name);
    school.markModified();
    return true;
}

void setUseRooms(DataEnvironment& document, bool useRooms) {
    const auto& school = document.school();
    // The flag is set before the broadcast so that listeners reading the school see the new value.
    // The document must hold a school here.
    school->isUseRooms = useRooms;
    document.broadcastChange(DataChange(ChangeType::updated, "school", std::to_string(school->id), {},
                                        std::string(useRooms ? "Rooms scheduled" : "Rooms not scheduled")));
}

std::string roomsHelp(bool useRooms, const S& texts) {
    return useRooms ? texts.settingsScheduleRoomsOnHelp() : texts.settingsScheduleRoomsOffHelp();
}

}  // namespace dialog_rules

// Ticking twice or unticking an absent id changes nothing, so each id appears once. Ticking a, b,
// then a again gives a, b; unticking a and ticking it again gives b, a.
void ApplyScopeModel::_set(std::vector<std::string>& ids, const std::string& id, bool ticked) {
    const auto it = std::find(ids.begin(), ids.end(), id);
    if (ticked && it == ids.end()) {
        ids.push_back(id);
    } else if (!ticked && it != ids.end()) {
        ids.erase(it);
    }
}

std::string applyScopeGroupLabel(const StudentGroup& group) {
    std::string description;
    // A description that cannot be built counts as empty, so the list shows the group's name
    // instead of failing.
    try {
        description = group.getDescription();
    } catch (const std::exception&) {
        description.clear();
    }
    return description.empty() ? group.getName() : description;
}

}  // namespace morvalen
