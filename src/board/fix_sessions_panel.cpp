/*
 * Gives each mounted view its own BoardModel and points an existing model at this panel's entity;
 * the panel itself only supplies the environment and the entity.
 */
#include "board/fix_sessions_panel.h"

#include <utility>

#include "board/board_model.h"

namespace morvalen {

FixSessionsPanel::FixSessionsPanel(DataEnvironment& environment, std::shared_ptr<MVObject> schedulable)
    : _environment(environment), _schedulable(std::move(schedulable)) {}

std::shared_ptr<BoardModel> FixSessionsPanel::createModel() const {
    return std::make_shared<BoardModel>(_environment, _schedulable);
}

void FixSessionsPanel::updateModel(BoardModel& model) const {
    model.update(_schedulable);
}

}  // namespace morvalen
