#pragma once

#include <memory>

#include "ui/panels/base_panel.h"

namespace morvalen {

class DataEnvironment;

// The four tabs of a stand-by duty. Each is built with the document alone and keeps what the
// user marks in its own state (see StandByCandidatesModel and its neighbours).

// "Candidates": the school's teachers with check boxes.
class StandByCandidateSelectPanel : public BasePanel {
public:
    explicit StandByCandidateSelectPanel(std::shared_ptr<DataEnvironment> environment);
    std::unique_ptr<BasePanelState> createState() override;
    static void registerPanel();
};

// "Time slots": the duty's time slots (none yet) with insensitive add controls.
class StandByTimeSlotAssignPanel : public BasePanel {
public:
    explicit StandByTimeSlotAssignPanel(std::shared_ptr<DataEnvironment> environment);
    std::unique_ptr<BasePanelState> createState() override;
    static void registerPanel();
};

// "Professors": the school's teachers as cards, one marked as the duty's teacher.
class StandByProfessorAssignPanel : public BasePanel {
public:
    explicit StandByProfessorAssignPanel(std::shared_ptr<DataEnvironment> environment);
    std::unique_ptr<BasePanelState> createState() override;
    static void registerPanel();
};

// "Timetable": the duty's stand-by sessions (none yet) and a refresh button.
class StandByTimeTablePanel : public BasePanel {
public:
    explicit StandByTimeTablePanel(std::shared_ptr<DataEnvironment> environment);
    std::unique_ptr<BasePanelState> createState() override;
    static void registerPanel();
};

}  // namespace morvalen
