#pragma once

#include <memory>

#include "objects/model_fwd.h"

namespace morvalen {

class BoardModel;
class DataEnvironment;

// The timetable board as a panel: the document it shows and changes, and its entity (a teacher,
// student group, room, group lecture or meeting). It holds no mutable data: each view that
// mounts it makes its own BoardModel, so one cached panel can appear in several containers.
class FixSessionsPanel {
public:
    FixSessionsPanel(DataEnvironment& environment, std::shared_ptr<MVObject> schedulable);
    virtual ~FixSessionsPanel() = default;

    DataEnvironment& environment() const { return _environment; }
    const std::shared_ptr<MVObject>& schedulable() const { return _schedulable; }

    // The state of one mounted view, not started yet.
    std::shared_ptr<BoardModel> createModel() const;
    // A view that shows this panel instead of the previous one keeps its model: it follows the
    // new entity (and reloads unless it is the same one).
    void updateModel(BoardModel& model) const;

private:
    DataEnvironment& _environment;
    std::shared_ptr<MVObject> _schedulable;
};

}  // namespace morvalen
