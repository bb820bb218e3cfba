#pragma once

#include <memory>
#include <string>
#include <vector>

#include "objects/model_fwd.h"
#include "objects/sessions/session.h"
#include "validation/validation_check.h"

namespace morvalen {

// Where and how each session stands in the week.

class CollisionsCheck : public EntityCheck<Session> {
public:
    std::string name() const override { return "CollisionsCheck"; }
    std::string description() const override { return "Detects scheduling conflicts between sessions"; }
    // Drops the per-run index of what every placed session books.
    void beginRun() override;

    // Which placed sessions hold which room or teacher on which day; built once per run, so the
    // check costs the sessions sharing a resource on a day, not the square of all sessions.
    struct RunIndex;

protected:
    std::vector<TimetableProblem> checkEntity(const std::shared_ptr<Session>& session,
                                              ValidationContext& context) override;
    // Writes its problems into the walk's list, as it makes one for most placed sessions.
    void checkEntityInto(const std::shared_ptr<Session>& session, ValidationContext& context,
                         std::vector<TimetableProblem>& problems) override;

private:
    const RunIndex& _indexFor(const std::shared_ptr<School>& school, ValidationContext& context);
    // How many placed sessions a session the school does not list collides with.
    std::size_t _collisionsOfUnlisted(Session& session, ValidationContext& context);

    std::shared_ptr<RunIndex> _index;
    std::weak_ptr<School> _indexedSchool;
    const School* _indexedAt = nullptr;
};

class MeetingValidationCheck : public EntityCheck<Session> {
public:
    std::string name() const override { return "MeetingValidationCheck"; }
    std::string description() const override { return "Validates meeting constraints (Professor, Room, Duration)"; }

protected:
    std::vector<TimetableProblem> checkEntity(const std::shared_ptr<Session>& session,
                                              ValidationContext& context) override;
};

class UnfixedDroppedSessionCheck : public EntityCheck<Session> {
public:
    std::string name() const override { return "UnfixedDroppedSessionCheck"; }
    std::string description() const override {
        return "Reports sessions placed on the timetable but not fixed (wished positions)";
    }

protected:
    std::vector<TimetableProblem> checkEntity(const std::shared_ptr<Session>& session,
                                              ValidationContext& context) override;
    // Writes its problems into the walk's list, as it makes one for most placed sessions.
    void checkEntityInto(const std::shared_ptr<Session>& session, ValidationContext& context,
                         std::vector<TimetableProblem>& problems) override;
};

class ForbiddenSlotCheck : public EntityCheck<Session> {
public:
    std::string name() const override { return "ForbiddenSlotCheck"; }
    std::string description() const override { return "Detects sessions placed on a forbidden (red) slot"; }

protected:
    std::vector<TimetableProblem> checkEntity(const std::shared_ptr<Session>& session,
                                              ValidationContext& context) override;
    // Writes its problems into the walk's list, as it makes one for most placed sessions.
    void checkEntityInto(const std::shared_ptr<Session>& session, ValidationContext& context,
                         std::vector<TimetableProblem>& problems) override;
};

}  // namespace morvalen
