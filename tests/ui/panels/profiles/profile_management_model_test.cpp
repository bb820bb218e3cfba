/*
 * Checks the logic behind the profile list without any widgets: summary texts, names for copies,
 * duplication, deletion, and the switch between list and wizard. A model is bound to an
 * environment and to a type name, and that name decides whether it handles professor or lecture
 * profiles. Duplication and deletion are judged by what the school and its teachers hold
 * afterwards. Copies are compared through their JSON form, so the check covers every value that
 * form contains.
 */
#include "ui/panels/profiles/profile_management_model.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "objects/group_lecture.h"
#include "objects/professor.h"
#include "objects/profiles/lecture_profile.h"
#include "objects/profiles/professor_profile.h"
#include "objects/school.h"
#include "services/localization/app_strings.h"
#include "support/board_school.h"

namespace morvalen {
namespace {

using testing::BoardSchool;

// The JSON form without the keys a copy makes its own.
nlohmann::ordered_json profileMgmtFormWithoutIdentity(const Profile& profile) {
    auto form = profile.toJson();
    form.erase("id");
    form.erase("name");
    return form;
}

TEST(ProfileManagementModelTest, SummariesNameEveryValueAboveZeroOrSayThereIsNone) {
    const S texts = appStrings();
    ProfessorProfile weekly("Weekly");
    weekly.maxSessions = 10;
    // The value counts minutes: 510 is 8 times 60 plus 30, shown as 08:30.
    weekly.setMaxDailyPermanenceHours(510);
    EXPECT_EQ(ProfileManagementModel::summary(texts, weekly), "Max Weekly Sessions: 10 \u2022 Max Daily Stay: 08:30");

    ProfessorProfile fresh("Fresh");
    EXPECT_EQ(ProfileManagementModel::summary(texts, fresh), "No active constraints");
    // An explicit zero reads the same as a value that was never set.
    fresh.setMaxDailyPermanenceHours(0);
    EXPECT_EQ(ProfileManagementModel::summary(texts, fresh), "No active constraints");

    ProfessorProfile busy("Busy");
    busy.setFreeDays(1);
    busy.setMaxDailySessions(4);
    // This limit is shown as plain hours, 30 as 30h, unlike the daily one above.
    busy.setMaxPermanenceHours(30);
    EXPECT_EQ(ProfileManagementModel::summary(texts, busy),
              "Free Days: 1 \u2022 Max Daily Sessions: 4 \u2022 Max Stay: 30h");

    LectureProfile bare("Bare");
    EXPECT_EQ(ProfileManagementModel::summary(texts, bare), "No specific constraints");
    // Lecture values are set as text under the item's name, and the summary shows them under
    // shorter captions.
    bare.setValue("MaxDaysConsecutiveItem", "2");
    bare.setValue("SessionDistanceItem", "1");
    EXPECT_EQ(ProfileManagementModel::summary(texts, bare), "Max Consec: 2 \u2022 Min Distance: 1");
}

TEST(ProfileManagementModelTest, CopyNamesSkipEveryNameTheSchoolWouldRefuse) {
    // The first candidate carries no number and the next one starts at 2; both are taken here, so
    // 3 is the first free one.
    EXPECT_EQ(ProfileManagementModel::duplicateName("Full time", {"Full time", "Full time copy", "Full time copy 2"}),
              "Full time copy 3");
    EXPECT_EQ(ProfileManagementModel::duplicateName("Full time", {"Full time"}), "Full time copy");
    // The school compares trimmed and ignoring case: "A copy" would be refused beside "a copy".
    EXPECT_EQ(ProfileManagementModel::duplicateName("A", {"A", " a copy "}), "A copy 2");
}

TEST(ProfileManagementModelTest, ADuplicateCopiesEverythingButIdAndNameAndIsLinked) {
    BoardSchool s;
    ProfileManagementModel teachers(*s.environment, "ProfessorProfile");
    auto source = std::make_shared<ProfessorProfile>("Full time");
    source->setSchool(s.school);
    s.school->addProfessorProfile(source);
    source->setFreeMornings(2);
    source->setMaxDailySessions(5);
    source->setMinDailySessions(2);
    source->setMaxContinuousSessions(3);
    source->maxSessions = 20;
    source->maxConsecutiveDays = 4;
    source->compactSessions = true;
    source->maxGapsItem()->isMust = true;
    source->maxGapsItem()->severity = 3;
    // A disabled item makes sure the copy takes over the switch as well as the values; the active
    // items below must lack it.
    source->freeDaysItem()->setEnabled(false);
    source->setMaxDailyPermanenceHours(480);
    source->setAdditional("note");

    ASSERT_TRUE(teachers.duplicateProfile(source));
    const auto profiles = s.school->professorProfiles();
    ASSERT_EQ(profiles.size(), 2u);
    // The school appends the copy, so the source stays at index 0.
    const auto& copy = profiles[1];
    EXPECT_EQ(copy->getName(), "Full time copy");
    EXPECT_NE(copy->id, source->id);
    EXPECT_EQ(copy->getSchool(), s.school);
    // A value that is written to JSON but forgotten by the copying code fails here, with no need
    // to list it in this test.
    EXPECT_EQ(profileMgmtFormWithoutIdentity(*copy), profileMgmtFormWithoutIdentity(*source));
    // Linked before it is added, so its items act at once, not only after the document is reopened.
    const auto& active = copy->activeItems();
    EXPECT_NE(std::find(active.begin(), active.end(), copy->freeMorningsItem().get()), active.end());
    EXPECT_EQ(std::find(active.begin(), active.end(), copy->freeDaysItem().get()), active.end());

    ProfileManagementModel lectures(*s.environment, "LectureProfile");
    auto lecture = std::make_shared<LectureProfile>("Practice");
    lecture->setSchool(s.school);
    s.school->addLectureProfile(lecture);
    lecture->setValue("MaxAfternoonsItem", "2");
    lecture->allowDoubleSessions = true;
    lecture->ludic = 3;
    ASSERT_TRUE(lectures.duplicateProfile(lecture));
    const auto lectureCopy = s.school->lectureProfiles().back();
    EXPECT_EQ(lectureCopy->getName(), "Practice copy");
    EXPECT_EQ(profileMgmtFormWithoutIdentity(*lectureCopy), profileMgmtFormWithoutIdentity(*lecture));
    // Searching backwards from position 0 can only match at the start, so this is a prefix test
    // and further parts may follow.
    EXPECT_EQ(ProfileManagementModel::summary(appStrings(), *lectureCopy).rfind("Max Afternoons: 2", 0), 0u);
}

TEST(ProfileManagementModelTest, DeletingAProfileLeavesItsTeachersWithoutAndTheViewsSwitch) {
    BoardSchool s;
    ProfileManagementModel model(*s.environment, "ProfessorProfile");
    const auto shared = s.school->addProfessorProfile(std::make_shared<ProfessorProfile>("Shared"));
    s.teacher(1)->setProfile(shared);
    s.teacher(2)->setProfile(shared);
    ASSERT_EQ(model.profiles().size(), 1u);
    // The local pointer keeps the profile alive after its removal, so its id can still be used for
    // the second call, which finds nothing and returns false.
    EXPECT_TRUE(model.deleteProfile(shared->id));
    EXPECT_EQ(s.teacher(1)->getProfile(), nullptr);
    EXPECT_EQ(s.teacher(2)->getProfile(), nullptr);
    EXPECT_TRUE(model.profiles().empty());
    EXPECT_FALSE(model.deleteProfile(shared->id));

    EXPECT_EQ(model.typeName(appStrings()), "Professor Profile");
    // The model starts on the list. Editing and creating both show the wizard; they differ in the
    // edited profile, which is null for a new one.
    EXPECT_FALSE(model.showWizard());
    model.openEdit(shared);
    EXPECT_TRUE(model.showWizard());
    EXPECT_EQ(model.editingProfile(), shared);
    model.backToList();
    // Opening a new profile after an edit must not bring back the one edited before.
    model.openNew();
    EXPECT_TRUE(model.showWizard());
    EXPECT_EQ(model.editingProfile(), nullptr);
    EXPECT_EQ(ProfileManagementModel(*s.environment, "LectureProfile").typeName(appStrings()), "Lecture Profile");
}

}  // namespace
}  // namespace morvalen
