/*
 * Exercises a registry of check objects grouped by entity kind, and the setup that fills it with
 * the full fixed set. Checks are read back as shared pointers and compared through their names, so
 * each expected list pins membership, repeats and order together. The setup tests configure an
 * empty registry first and then read it; one of them configures the same registry again to see the
 * earlier objects replaced. The last test pins the wording of a few descriptions. Each test builds
 * its own registry, so nothing passes from one to the next.
 */
#include "validation/validation_registry.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "exceptions/errors.h"
#include "support/validation_testing.h"
#include "validation/validation_setup.h"

namespace morvalen {
namespace {

using validation_testing::RecordingCheck;
using Names = std::vector<std::string>;

// Keeps order and duplicates, so comparing the result with a literal list tests both at once.
Names namesOf(const ValidationRegistry::CheckList& checks) {
    Names names;
    for (const auto& check : checks) names.push_back(check->name());
    return names;
}

TEST(ValidationRegistry, KeepsKindsInFirstRegistrationOrderAndChecksInTheirs) {
    ValidationRegistry registry;
    std::vector<std::string> log;
    // One object goes in twice under the same kind below, to show that the registry does not merge
    // duplicates.
    auto shared = std::make_shared<RecordingCheck>("Twice", log);
    registry.registerCheck(EntityKind::session, std::make_shared<RecordingCheck>("A", log));
    registry.registerCheck(EntityKind::school, std::make_shared<RecordingCheck>("B", log));
    registry.registerCheck(EntityKind::session, shared);
    registry.registerCheck(EntityKind::session, shared);

    EXPECT_EQ(namesOf(registry.getChecks(EntityKind::session)), (Names{"A", "Twice", "Twice"}));
    EXPECT_TRUE(registry.getChecks(EntityKind::course).empty());
    // B was registered second but comes last: the list runs kind by kind, and session was the
    // first kind seen.
    EXPECT_EQ(namesOf(registry.getAllChecks()), (Names{"A", "Twice", "Twice", "B"}));
    EXPECT_EQ(registry.kinds(), (std::vector<EntityKind>{EntityKind::session, EntityKind::school}));

    // A null check is refused with an exception, so code that walks the lists can call name()
    // without testing each pointer.
    EXPECT_THROW(registry.registerCheck(EntityKind::school, nullptr), ArgumentError);
    registry.clear();
    EXPECT_TRUE(registry.getAllChecks().empty());
}

TEST(ValidationSetup, RegistersTheFortySixChecksInTheirOrder) {
    ValidationRegistry registry;
    ValidationSetup::configure(registry);
    // The groups follow the order of kinds asserted further down, 12 + 5 + 13 + 2 + 3 + 2 + 6 + 3
    // = 46 names. A new check has to be added here at its exact position, and the counts below
    // adjusted.
    const Names expected = {
        // Session
        "CollisionsCheck", "MeetingValidationCheck", "RoomCapacityCheck", "TooManySessionsCheck", "SessionLengthCheck",
        "WeekCheck", "MultiSessionCheck", "ImpossibleToPlaceCheck", "NotDoOptionalCheck", "SynchronizedRoomCheck",
        "UnfixedDroppedSessionCheck", "ForbiddenSlotCheck",
        // GroupLecture
        "RoomAssignedCheck", "ProfessorAssignedCheck", "LectureProfileCheck", "LectureSolvabilityCheck",
        "SynchronizedProfessorCheck",
        // School
        "NonLectiveProfessorAssignedCheck", "SchoolStructureCheck", "DiverMatrixViolationCheck",
        "DiverConfigurationCheck", "UnplaceableSessionCheck", "CourseOnMainTimeCollectionCheck",
        "MainTimeCollectionCoverageCheck", "AlwaysSameDayRelationCheck", "SchoolRoomCapacityCheck",
        "RoomOverbookedCheck", "InsufficientProfessorsCheck", "InsufficientRoomsCheck", "DuplicateTutorCheck",
        // Course
        "CourseStructureCheck", "NoLecturesCheck",
        // StudentGroup
        "GroupTimeCapacityCheck", "TooManySessionsCheck", "TooFewSessionsCheck",
        // Professor
        "ProfessorProfileCheck", "TooManySessionsCheck",
        // CourseLecture
        "SessionRepeatedCheck", "ItineraryCheck", "ItineraryFixingCheck", "ItineraryProfessorsCheck",
        "ItineraryRoomsCheck", "RelationsCheck",
        // GroupMultiLecture
        "MinimumSublecturePerformanceCheck", "NonOptionalSublectureCheck", "DuplicateRoomInMultiLectureCheck"};
    // This copy keeps the first set of checks alive past the second configure, so the address
    // comparison at the end cannot be fooled by reused memory.
    const auto all = registry.getAllChecks();
    EXPECT_EQ(namesOf(all), expected);
    EXPECT_EQ(registry.kinds(),
              (std::vector<EntityKind>{EntityKind::session, EntityKind::groupLecture, EntityKind::school,
                                       EntityKind::course, EntityKind::studentGroup, EntityKind::professor,
                                       EntityKind::courseLecture, EntityKind::groupMultiLecture}));

    // Three separate TooManySessionsCheck objects; 44 distinct classes, each with its description.
    std::set<const ValidationCheck*> tooMany;
    std::set<std::string> classes;
    for (const auto& check : all) {
        // Collects addresses, not names: one object registered under three kinds would leave a
        // single entry here.
        if (check->name() == "TooManySessionsCheck") tooMany.insert(check.get());
        classes.insert(check->name());
        EXPECT_FALSE(check->description().empty()) << check->name();
    }
    EXPECT_EQ(tooMany.size(), 3u);
    // The name used three times counts once, so 46 entries give 46 - 2 = 44 names.
    EXPECT_EQ(classes.size(), 44u);

    // A second configure replaces the set with new objects instead of adding to it.
    ValidationSetup::configure(registry);
    const auto again = registry.getAllChecks();
    EXPECT_EQ(namesOf(again), expected);
    // Equal names with different pointers show that the objects themselves are new.
    EXPECT_NE(again.front(), all.front());
}

TEST(ValidationSetup, DescriptionsAreTheFixedEnglishSentences) {
    ValidationRegistry registry;
    ValidationSetup::configure(registry);
    const std::pair<std::string, std::string> samples[] = {
        {"MainTimeCollectionCoverageCheck",
         "The main time collection's slot boundaries should be exactly the union of every other "
         "collection\u2019s "
         "boundaries"},
        {"UnplaceableSessionCheck",
         "A session with no legal slot at all \u2014 every slot on its timetable is blocked by a wish or "
         "already busy"},
        {"TooManySessionsCheck", "Validates sessions do not exceed available time slots"},
        {"ForbiddenSlotCheck", "Detects sessions placed on a forbidden (red) slot"},
    };
    for (const auto& [name, description] : samples) {
        // Without this flag a check missing from the registry would pass unnoticed, as the inner
        // loop would compare nothing.
        bool seen = false;
        for (const auto& check : registry.getAllChecks()) {
            // The loop does not stop at the first match, so the description of each of the three
            // TooManySessionsCheck objects is compared.
            if (check->name() != name) continue;
            seen = true;
            EXPECT_EQ(check->description(), description);
        }
        EXPECT_TRUE(seen) << name;
    }
}

}  // namespace
}  // namespace morvalen
