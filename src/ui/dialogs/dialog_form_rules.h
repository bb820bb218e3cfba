#pragma once

// The small dialogs' rules without any widget: the school name, the course name, the rooms
// switch, the course wizard's button and the apply-scope choice.

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "environment/data_change.h"
#include "generated/s.h"
#include "objects/model_fwd.h"

namespace morvalen {

class DataEnvironment;

namespace dialog_rules {

// "School name is required" for a name that is empty after trimming; none otherwise.
std::optional<std::string> validateSchoolName(std::string_view value, const S& texts);
// The course dialogs' name check: "Course name is required" when empty after trimming, "A course
// with this name already exists" when another course has it (trimmed, runs of blanks as one,
// ignoring case); the edited course is not compared with itself. None when acceptable.
std::optional<std::string> validateCourseName(const DataEnvironment& environment, const S& texts,
                                              const std::optional<std::string>& value,
                                              const Course* existingCourse = nullptr);
// Save of both name dialogs: the trimmed name goes into the school, which is marked modified.
// Answers false (and changes nothing) when the name fails.
bool saveSchoolName(School& school, std::string_view value);

// The rooms switch, applied at once: the flag, then one change record for the document.
void setUseRooms(DataEnvironment& document, bool useRooms);
std::string roomsHelp(bool useRooms, const S& texts);

// The wizard's create button: "Create n Courses", pressable with at least one year.
inline bool canCreateCourses(std::size_t chosenYears) {
    return chosenYears > 0;
}

}  // namespace dialog_rules

// The answer of the apply-scope dialog; the ids are meaningful only when all is false. They are
// kept in the order they were ticked.
struct ApplyScopeResult {
    bool all = true;
    std::vector<std::string> groupIds;
    std::vector<std::string> professorIds;
};

// The apply-scope dialog's state: whole school at first; the ticks survive switching back.
class ApplyScopeModel {
public:
    bool all() const noexcept { return _all; }
    // The "Fix selected items only" box.
    void setSelectedOnly(bool selected) { _all = !selected; }
    void setGroupTicked(const std::string& id, bool ticked) { _set(_groups, id, ticked); }
    void setProfessorTicked(const std::string& id, bool ticked) { _set(_professors, id, ticked); }
    bool canFix() const { return _all || !_groups.empty() || !_professors.empty(); }
    ApplyScopeResult result() const { return {_all, _groups, _professors}; }

private:
    static void _set(std::vector<std::string>& ids, const std::string& id, bool ticked);

    bool _all = true;
    std::vector<std::string> _groups;
    std::vector<std::string> _professors;
};

// A group's label in the scope list: its description, or its name when that is empty.
std::string applyScopeGroupLabel(const StudentGroup& group);

}  // namespace morvalen
