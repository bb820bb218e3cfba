/*
 * Declares a check that takes a whole school, not a single room, and returns its findings as a
 * list of problems; the counting belongs to the definition of checkEntity, while name and
 * description are fixed texts.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "objects/school.h"
#include "validation/validation_check.h"

namespace morvalen {

// Rooms booked by more sessions than their timetables can hold.

class RoomOverbookedCheck : public EntityCheck<School> {
public:
    std::string name() const override { return "RoomOverbookedCheck"; }
    std::string description() const override { return "A room booked by more sessions than its timetable has places"; }

protected:
    std::vector<TimetableProblem> checkEntity(const std::shared_ptr<School>& school,
                                              ValidationContext& context) override;
};

}  // namespace morvalen
