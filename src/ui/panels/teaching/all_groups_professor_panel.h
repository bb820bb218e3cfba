#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "objects/model_fwd.h"
#include "ui/panels/base_panel.h"

namespace morvalen {

class MessagesHook;

// One teacher for a course lecture in every group of its course at once, and who teaches it in
// each group now.
class AllGroupsProfessorPanel : public BasePanel {
public:
    AllGroupsProfessorPanel(std::shared_ptr<DataEnvironment> environment, std::shared_ptr<MVObject> courseLecture);

    std::unique_ptr<BasePanelState> createState() override;
    static void registerPanel();
};

class AllGroupsProfessorPanelState : public BasePanelState {
public:
    // One row of the current assignments.
    struct Row {
        std::string groupName;
        // The teachers' names joined with ", "; empty for none ("(None)" is shown).
        std::string professors;
    };
    enum class Content { noProfessors, noGroups, picker };

    // messages shows the result of an assignment; may be null.
    AllGroupsProfessorPanelState(std::shared_ptr<AllGroupsProfessorPanel> panel, MessagesHook* messages);

    Content content() const;
    // The school's teachers by name (character codes), the drop-down's entries.
    std::vector<std::shared_ptr<Professor>> professors() const;
    std::vector<std::shared_ptr<GroupLecture>> targets() const;
    // One row per target, by group name.
    std::vector<Row> currentAssignments() const;
    // The chosen teacher while the school still has it.
    std::shared_ptr<Professor> chosen() const;
    void choose(const std::shared_ptr<Professor>& professor);
    bool canAssign() const { return chosen() != nullptr; }
    // Makes the chosen teacher the only teacher of every target; records, marks the document
    // changed and tells the user when any target took it. Answers the count.
    std::int64_t assignToAll();

    void setOnChanged(std::function<void()> onChanged) { _onChanged = std::move(onChanged); }

private:
    std::shared_ptr<CourseLecture> _lecture() const;
    void _changed();

    MessagesHook* _messages;
    std::optional<std::int64_t> _chosenId;
    std::function<void()> _onChanged;
};

}  // namespace morvalen
