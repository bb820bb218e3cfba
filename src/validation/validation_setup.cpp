/*
 * Empties a registry and fills it with the standard checks, so a second call replaces the set
 * instead of doubling it. The registry keeps one list per kind and the engine walks the kinds in
 * an order of its own, so a line's place here counts only against other lines of the same kind.
 * Moving a check past those of another kind leaves the order of the problems as it was.
 */
#include "validation/validation_setup.h"

#include <memory>

#include "validation/checks/capacity_checks.h"
#include "validation/checks/lecture_profile_check.h"
#include "validation/checks/multi_lecture_checks.h"
#include "validation/checks/placement_checks.h"
#include "validation/checks/professor_profile_check.h"
#include "validation/checks/relation_checks.h"
#include "validation/checks/room_overbooked_check.h"
#include "validation/checks/solvability_checks.h"
#include "validation/checks/structure_checks.h"
#include "validation/checks/synchronization_checks.h"
#include "validation/checks/workload_checks.h"
#include "validation/validation_registry.h"

namespace morvalen {

void ValidationSetup::configure(ValidationRegistry& registry) {
    using K = EntityKind;
    // Takes each new check as a pointer to the base class and moves it on, so the registry holds
    // the only reference until a getter copies it.
    auto add = [&registry](K kind, std::shared_ptr<ValidationCheck> check) {
        registry.registerCheck(kind, std::move(check));
    };
    // A walk under way is not disturbed by this, as it holds its own copies of the lists.
    registry.clear();
    // The order matters: problems appear in walk order and, within one entity, in this order.
    add(K::session, std::make_shared<CollisionsCheck>());
    add(K::session, std::make_shared<MeetingValidationCheck>());
    add(K::groupLecture, std::make_shared<RoomAssignedCheck>());
    add(K::groupLecture, std::make_shared<ProfessorAssignedCheck>());
    add(K::school, std::make_shared<NonLectiveProfessorAssignedCheck>());
    add(K::school, std::make_shared<SchoolStructureCheck>());
    add(K::course, std::make_shared<CourseStructureCheck>());
    add(K::school, std::make_shared<DiverMatrixViolationCheck>());
    add(K::school, std::make_shared<DiverConfigurationCheck>());
    add(K::school, std::make_shared<UnplaceableSessionCheck>());
    add(K::school, std::make_shared<CourseOnMainTimeCollectionCheck>());
    add(K::school, std::make_shared<MainTimeCollectionCoverageCheck>());
    add(K::school, std::make_shared<AlwaysSameDayRelationCheck>());
    // Third on the session list, right after CollisionsCheck and MeetingValidationCheck: the lines
    // for other kinds in between do not count for a session.
    add(K::session, std::make_shared<RoomCapacityCheck>());
    add(K::school, std::make_shared<SchoolRoomCapacityCheck>());
    add(K::school, std::make_shared<RoomOverbookedCheck>());
    add(K::studentGroup, std::make_shared<GroupTimeCapacityCheck>());
    add(K::professor, std::make_shared<ProfessorProfileCheck>());
    add(K::groupLecture, std::make_shared<LectureProfileCheck>());
    add(K::groupLecture, std::make_shared<LectureSolvabilityCheck>());
    // Registered for three kinds as three objects. The engine remembers failed checks by their
    // address, so a failure under one kind does not hide a failure under another.
    add(K::studentGroup, std::make_shared<TooManySessionsCheck>());
    add(K::professor, std::make_shared<TooManySessionsCheck>());
    add(K::session, std::make_shared<TooManySessionsCheck>());
    add(K::studentGroup, std::make_shared<TooFewSessionsCheck>());
    add(K::session, std::make_shared<SessionLengthCheck>());
    add(K::session, std::make_shared<WeekCheck>());
    add(K::courseLecture, std::make_shared<SessionRepeatedCheck>());
    add(K::session, std::make_shared<MultiSessionCheck>());
    add(K::courseLecture, std::make_shared<ItineraryCheck>());
    add(K::courseLecture, std::make_shared<ItineraryFixingCheck>());
    add(K::courseLecture, std::make_shared<ItineraryProfessorsCheck>());
    add(K::courseLecture, std::make_shared<ItineraryRoomsCheck>());
    add(K::courseLecture, std::make_shared<RelationsCheck>());
    add(K::session, std::make_shared<ImpossibleToPlaceCheck>());
    add(K::session, std::make_shared<NotDoOptionalCheck>());
    add(K::course, std::make_shared<NoLecturesCheck>());
    add(K::school, std::make_shared<InsufficientProfessorsCheck>());
    add(K::school, std::make_shared<InsufficientRoomsCheck>());
    add(K::groupMultiLecture, std::make_shared<MinimumSublecturePerformanceCheck>());
    add(K::groupMultiLecture, std::make_shared<NonOptionalSublectureCheck>());
    add(K::groupMultiLecture, std::make_shared<DuplicateRoomInMultiLectureCheck>());
    add(K::session, std::make_shared<SynchronizedRoomCheck>());
    add(K::groupLecture, std::make_shared<SynchronizedProfessorCheck>());
    // Last of the school list, yet it runs before the first session check, as the engine finishes
    // the school's list before it turns to the sessions.
    add(K::school, std::make_shared<DuplicateTutorCheck>());
    add(K::session, std::make_shared<UnfixedDroppedSessionCheck>());
    add(K::session, std::make_shared<ForbiddenSlotCheck>());
}

}  // namespace morvalen
