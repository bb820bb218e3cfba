/*
 * Declares two checks for double use within synchronised teaching, one entered from a session and
 * covering rooms and teachers, the other entered from a group lecture and covering teachers alone.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "objects/group_lecture.h"
#include "objects/sessions/session.h"
#include "validation/validation_check.h"

namespace morvalen {

// Rooms and teachers shared by sessions that run at the same time.

class SynchronizedRoomCheck : public EntityCheck<Session> {
public:
    // Despite the name, teachers are compared as well, and that part runs even when the school has
    // rooms switched off.
    std::string name() const override { return "SynchronizedRoomCheck"; }
    std::string description() const override { return "Detects room/professor collisions in synchronized sessions"; }

protected:
    std::vector<TimetableProblem> checkEntity(const std::shared_ptr<Session>& session,
                                              ValidationContext& context) override;
};

// Works on lectures through their synchronisation links, so it needs no multi-session to find a
// shared teacher.
class SynchronizedProfessorCheck : public EntityCheck<GroupLecture> {
public:
    std::string name() const override { return "SynchronizedProfessorCheck"; }
    std::string description() const override { return "Detects when synchronized lectures share the same professor"; }

protected:
    std::vector<TimetableProblem> checkEntity(const std::shared_ptr<GroupLecture>& lecture,
                                              ValidationContext& context) override;
};

}  // namespace morvalen
