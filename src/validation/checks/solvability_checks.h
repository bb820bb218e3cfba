/*
 * Declares checks for sessions and lectures that cannot be placed and for diversification set-ups
 * that do not add up. Each class overrides checkEntity for the entity type it is templated on and
 * hands back a list of problems, empty when it has nothing to report. The classes hold no data
 * members, so what a run needs is built inside checkEntity or taken from the context.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "objects/group_lecture.h"
#include "objects/school.h"
#include "objects/sessions/session.h"
#include "validation/validation_check.h"

namespace morvalen {

// What no solver can fix, and how the diversification set-up stands.

class UnplaceableSessionCheck : public EntityCheck<School> {
public:
    std::string name() const override { return "UnplaceableSessionCheck"; }
    std::string description() const override {
        return "A session with no legal slot at all — every slot on its timetable is blocked by a wish or "
               "already busy";
    }

protected:
    // A search that throws gives no problems, but a cancellation is rethrown so that the run can
    // stop.
    std::vector<TimetableProblem> checkEntity(const std::shared_ptr<School>& school,
                                              ValidationContext& context) override;
};

class LectureSolvabilityCheck : public EntityCheck<GroupLecture> {
public:
    std::string name() const override { return "LectureSolvabilityCheck"; }
    std::string description() const override {
        return "Detects GroupLectures whose remaining sessions cannot be placed under the current profile "
               "constraints and existing fixed placements";
    }

protected:
    // Sorts the lengths still to place, longest first; the session at rank r needs at least r days
    // with room for it, since a day takes one session. Lengths 3, 2, 2 with one day fitting a 3
    // and two fitting a 2 fail at rank 3.
    std::vector<TimetableProblem> checkEntity(const std::shared_ptr<GroupLecture>& lecture,
                                              ValidationContext& context) override;
};

class ImpossibleToPlaceCheck : public EntityCheck<Session> {
public:
    std::string name() const override { return "ImpossibleToPlaceCheck"; }
    std::string description() const override { return "Detects sessions that cannot be placed in timetable"; }

protected:
    std::vector<TimetableProblem> checkEntity(const std::shared_ptr<Session>& session,
                                              ValidationContext& context) override;
};

class DiverMatrixViolationCheck : public EntityCheck<School> {
public:
    std::string name() const override { return "DiverMatrixViolationCheck"; }
    std::string description() const override {
        return "Detects slots where diversification bands are violated (común together with an ámbito, or "
               "two topics mixed)";
    }

protected:
    std::vector<TimetableProblem> checkEntity(const std::shared_ptr<School>& school,
                                              ValidationContext& context) override;
};

class DiverConfigurationCheck : public EntityCheck<School> {
public:
    std::string name() const override { return "DiverConfigurationCheck"; }
    std::string description() const override {
        return "Reports inert diversification topics, feederless DiversificationGroups and main/substituted "
               "hour imbalance";
    }

protected:
    // Hours are compared only for a topic with both main and substituted lectures; a topic lacking
    // either is reported as inert instead.
    std::vector<TimetableProblem> checkEntity(const std::shared_ptr<School>& school,
                                              ValidationContext& context) override;
};

}  // namespace morvalen
