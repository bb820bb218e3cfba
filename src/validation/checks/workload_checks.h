#pragma once

#include <memory>
#include <string>
#include <vector>

#include "objects/student_group.h"
#include "validation/validation_check.h"

namespace morvalen {

// How much teaching a group or a teacher needs against the time its week offers.

class GroupTimeCapacityCheck : public EntityCheck<StudentGroup> {
public:
    std::string name() const override { return "GroupTimeCapacityCheck"; }
    std::string description() const override {
        return "Checks if the student group has enough time slots for its sessions";
    }

protected:
    std::vector<TimetableProblem> checkEntity(const std::shared_ptr<StudentGroup>& group,
                                              ValidationContext& context) override;
};

// Registered for student groups, teachers and sessions; answers each by its kind.
class TooManySessionsCheck : public ValidationCheck {
public:
    std::string name() const override { return "TooManySessionsCheck"; }
    std::string description() const override { return "Validates sessions do not exceed available time slots"; }
    std::vector<TimetableProblem> check(const std::shared_ptr<MVObject>& entity, ValidationContext& context) override;
};

class TooFewSessionsCheck : public EntityCheck<StudentGroup> {
public:
    std::string name() const override { return "TooFewSessionsCheck"; }
    std::string description() const override { return "Validates groups have sufficient sessions"; }

protected:
    std::vector<TimetableProblem> checkEntity(const std::shared_ptr<StudentGroup>& group,
                                              ValidationContext& context) override;
};

}  // namespace morvalen
