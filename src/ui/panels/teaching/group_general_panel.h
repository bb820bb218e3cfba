#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "objects/model_fwd.h"
#include "ui/panels/base_panel.h"
#include "ui/widgets/professor_selector_model.h"

namespace morvalen {

// The tutor of one student group: the one teacher responsible for it, chosen among the school's
// teachers with the two-list selector.
class GroupGeneralPanel : public BasePanel {
public:
    GroupGeneralPanel(std::shared_ptr<DataEnvironment> environment, std::shared_ptr<MVObject> group);

    std::unique_ptr<BasePanelState> createState() override;
    // Installs the builders and views of this panel and of LectureGroupPanel.
    static void registerPanel();
};

class GroupGeneralPanelState : public BasePanelState {
public:
    explicit GroupGeneralPanelState(std::shared_ptr<GroupGeneralPanel> panel);

    // Reads the tutor and a new copy of the school's teachers, then rebuilds (the refresh button).
    void loadData();
    // The group's tutor, or none (also for a tutor id that names no teacher).
    const std::shared_ptr<Professor>& currentTutor() const noexcept { return _tutor; }
    std::vector<std::shared_ptr<Professor>> assignedTutors() const;
    // The copied teachers still in the school, without the tutor, by name.
    std::vector<std::shared_ptr<Professor>> availableTutors() const;
    // The name a teacher sorts by: its name, or "Unnamed".
    static std::string entityName(const Professor& professor);

    // Makes the teacher the tutor (replacing another); the panel shows what the group then holds.
    void assignTutor(const std::shared_ptr<Professor>& professor);
    // Clears the tutor when it is that teacher.
    void removeTutor(const std::shared_ptr<Professor>& professor);

    ProfessorSelectorModel& selector() { return _selector; }

private:
    std::shared_ptr<StudentGroup> _group() const;
    void _rebuild();

    std::shared_ptr<Professor> _tutor;
    std::vector<std::shared_ptr<Professor>> _professors;
    ProfessorSelectorModel _selector;
};

// The student groups that its entity reports: a session's groups, a group lecture's student
// group, nothing for any other object.
class LectureGroupPanel : public BasePanel {
public:
    LectureGroupPanel(std::shared_ptr<DataEnvironment> environment, std::shared_ptr<MVObject> entity);

    std::unique_ptr<BasePanelState> createState() override;
};

class LectureGroupPanelState : public BasePanelState {
public:
    struct Card {
        std::string title;
        // The group's number of students in this lesson ("24 students").
        std::string details;
    };

    explicit LectureGroupPanelState(std::shared_ptr<LectureGroupPanel> panel);

    // Reads the entity's groups again (the refresh button) and tells the view.
    void loadGroups();
    const std::vector<std::shared_ptr<StudentGroup>>& groups() const noexcept { return _groups; }
    // "0 groups", "1 group", "2 groups", …
    std::string countText() const;
    std::vector<Card> cards() const;
    // Its name, or "Unnamed Group".
    static std::string groupName(const StudentGroup& group);

    void setOnChanged(std::function<void()> onChanged) { _onChanged = std::move(onChanged); }

private:
    std::vector<std::shared_ptr<StudentGroup>> _groups;
    // The size of each group of `_groups`, in the same order.
    std::vector<std::int64_t> _studentCounts;
    std::function<void()> _onChanged;
};

}  // namespace morvalen
