#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "objects/model_fwd.h"
#include "ui/panels/base_panel.h"
#include "ui/widgets/professor_selector_model.h"

namespace morvalen {

class MessagesHook;

// The teachers of one meeting or group lecture: the school's other teachers on one side, the
// assigned ones on the other; a move across assigns or removes at once.
class LectureGeneralPanel : public BasePanel {
public:
    LectureGeneralPanel(std::shared_ptr<DataEnvironment> environment, std::shared_ptr<MVObject> entity);

    // Refused teachers are told through the GUI environment's messages, when there is one.
    std::unique_ptr<BasePanelState> createState() override;

    // Installs the panel's builder in the panel factory and its view in the panel views.
    static void registerPanel();
};

// The panel's rules in one place: both lists worked out afresh from the model, and the moves,
// made through the entity's own operations.
class LectureGeneralPanelState : public BasePanelState {
public:
    // messages shows a refused teacher; may be null.
    LectureGeneralPanelState(std::shared_ptr<LectureGeneralPanel> panel, MessagesHook* messages);

    // The entity's teachers, by name (character codes).
    std::vector<std::shared_ptr<Professor>> assignedProfessors() const;
    // The school's teachers not assigned, by name.
    std::vector<std::shared_ptr<Professor>> availableProfessors() const;
    // False for a group multi-lecture: its teachers are those of its sub-lectures.
    bool editable() const;

    // Assigns and rebuilds. A group lecture's teacher that refuses it (busy during a fixed session,
    // teaching another sub-lecture of the same multi-lecture) is taken off again and stays
    // available; the messages say so.
    void assignProfessor(const std::shared_ptr<Professor>& professor);
    void unassignProfessor(const std::shared_ptr<Professor>& professor);

    ProfessorSelectorModel& selector() { return _selector; }
    // Works both lists out again and hands them to the selector.
    void rebuild();

private:
    const std::shared_ptr<MVObject>& _entity() const { return panel()->entity().object; }

    MessagesHook* _messages;
    ProfessorSelectorModel _selector;
};

}  // namespace morvalen
