#pragma once

#include <memory>
#include <string>
#include <vector>

#include "objects/group_lecture.h"
#include "validation/validation_check.h"

namespace morvalen {

// A group lecture's profile against how its placed sessions spread over the week.

class LectureProfileCheck : public EntityCheck<GroupLecture> {
public:
    std::string name() const override { return "LectureProfileCheck"; }
    std::string description() const override {
        return "Checks lecture profile constraints (distribution, morning/afternoon limits)";
    }

protected:
    std::vector<TimetableProblem> checkEntity(const std::shared_ptr<GroupLecture>& lecture,
                                              ValidationContext& context) override;
};

}  // namespace morvalen
