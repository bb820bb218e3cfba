/*
 * Declares three independent rules on a group's multi-lecture, each run through checkEntity for
 * one lecture at a time and returning an empty list when nothing is wrong. They add no fields, so
 * a result rests on the lecture and, for rooms, on the context's school.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "objects/group_multi_lecture.h"
#include "validation/validation_check.h"

namespace morvalen {

// A group's share of a lecture taught as parallel sub-lectures.

class MinimumSublecturePerformanceCheck : public EntityCheck<GroupMultiLecture> {
public:
    std::string name() const override { return "MinimumSublecturePerformanceCheck"; }
    std::string description() const override {
        return "Validates that each group performs at least one sublecture from each CourseMultiLecture";
    }

protected:
    // Returns at most one problem per lecture, and none if all of the course's sub-lectures are
    // optional.
    std::vector<TimetableProblem> checkEntity(const std::shared_ptr<GroupMultiLecture>& lecture,
                                              ValidationContext& context) override;
};

// Stricter than the minimum check: performing one sub-lecture does not excuse another required
// one, and each gets its own problem.
class NonOptionalSublectureCheck : public EntityCheck<GroupMultiLecture> {
public:
    std::string name() const override { return "NonOptionalSublectureCheck"; }
    std::string description() const override {
        return "Validates that all groups perform all non-optional sublectures";
    }

protected:
    std::vector<TimetableProblem> checkEntity(const std::shared_ptr<GroupMultiLecture>& lecture,
                                              ValidationContext& context) override;
};

class DuplicateRoomInMultiLectureCheck : public EntityCheck<GroupMultiLecture> {
public:
    std::string name() const override { return "DuplicateRoomInMultiLectureCheck"; }
    std::string description() const override {
        return "Validates that no room is assigned to multiple sublectures in the same multi-lecture";
    }

protected:
    // Reports nothing when the school has rooms switched off.
    std::vector<TimetableProblem> checkEntity(const std::shared_ptr<GroupMultiLecture>& lecture,
                                              ValidationContext& context) override;
};

}  // namespace morvalen
