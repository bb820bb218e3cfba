#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "objects/course.h"
#include "objects/course_lecture.h"
#include "objects/group_lecture.h"
#include "objects/group_multi_lecture.h"
#include "objects/group_sub_lecture.h"
#include "objects/id_text.h"
#include "objects/meeting.h"
#include "objects/professor.h"
#include "objects/room.h"
#include "objects/school.h"
#include "objects/school_lookups.h"
#include "objects/student_group.h"
#include "support/multi_lecture_school.h"

namespace morvalen {
namespace {

using Json = nlohmann::ordered_json;

std::shared_ptr<School> lookupsDemoSchool() {
    std::ifstream in(std::filesystem::path(MV_SOURCE_DIR) / "assets" / "data" / "demo_school.mvx", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return School::fromJson(Json::parse(text)["school"]);
}

// What the look-ups answer for every id the school holds and for ids it does not hold (texts
// that only look like one included), as the objects found.
std::vector<const void*> lookupAnswers(School& school) {
    std::vector<std::int64_t> ids{-10, -1, 0, 999999};
    std::vector<std::string> texts{"", "007", "-10", "abc", "999999"};
    for (const auto& teacher : school.professors()) ids.push_back(teacher->id);
    for (const auto& room : school.rooms()) ids.push_back(room->id);
    for (const auto& meeting : school.meetings()) ids.push_back(meeting->id);
    for (const auto& group : school.studentGroups()) ids.push_back(group->id);
    for (const auto& lecture : school.getGroupLectures()) {
        texts.push_back(std::to_string(lecture->id));
        if (const auto multi = std::dynamic_pointer_cast<GroupMultiLecture>(lecture)) {
            for (const auto& sub : multi->subLectures()) texts.push_back(std::to_string(sub->id));
        }
    }
    for (const auto& lecture : school.courseLectures()) texts.push_back(std::to_string(lecture->id));

    std::vector<const void*> answers;
    for (const auto id : ids) {
        answers.push_back(school.findProfessorById(id).get());
        // The any-room sentinel is new on every call: compare what it is, not where.
        const auto room = school.findRoomById(id);
        answers.push_back(id == -10 ? nullptr : room.get());
        answers.push_back(school.findMeetingById(id).get());
        answers.push_back(school.findStudentGroupById(id).get());
    }
    for (const auto& text : texts) {
        answers.push_back(school.findCourseLectureById(text).get());
        answers.push_back(school.findGroupLectureById(text).get());
        answers.push_back(school.findLectureById(text).get());
    }
    for (const auto& lecture : school.getGroupLectures()) answers.push_back(lecture.get());
    for (const auto& teacher : school.professors()) {
        answers.push_back(nullptr);
        for (const auto& session : teacher->getSessions()) answers.push_back(session.get());
    }
    // A room asks only the lectures near it within a scope: the same sessions in the same order.
    for (const auto& room : school.rooms()) {
        answers.push_back(nullptr);
        room->invalidateSessionCache();
        for (const auto& session : room->getSessions()) answers.push_back(session.get());
    }
    return answers;
}

// Every look-up of a scope gives what the plain walk gives.
TEST(SchoolLookupScopeTest, AnswersAsThePlainLookUps) {
    const auto school = lookupsDemoSchool();
    const auto plain = lookupAnswers(*school);
    {
        const SchoolLookupScope scope(*school);
        EXPECT_NE(SchoolLookups::of(*school), nullptr);
        {
            const SchoolLookupScope nested(*school);
            EXPECT_TRUE(lookupAnswers(*school) == plain);
        }
        EXPECT_NE(SchoolLookups::of(*school), nullptr) << "the outer scope still stands";
        EXPECT_TRUE(lookupAnswers(*school) == plain);
    }
    EXPECT_EQ(SchoolLookups::of(*school), nullptr);
    EXPECT_TRUE(lookupAnswers(*school) == plain);
}

// Maps handed back by a closed scope and let go of one at a time, in a few steps, are built
// again when a scope takes them up, and answer as the plain look-ups.
void expectMapsBuiltAgainAfterLettingGo(const std::shared_ptr<School>& school) {
    const auto plain = lookupAnswers(*school);
    // The look-up asked last is the first asked again: a map that remembers its last answer
    // must have let go of that too.
    ASSERT_FALSE(school->courseLectures().empty());
    const auto courseLecture = school->courseLectures().back();
    const auto courseLectureText = std::to_string(courseLecture->id);
    std::unique_ptr<SchoolLookups> maps;
    {
        SchoolLookupScope scope(*school);
        EXPECT_TRUE(lookupAnswers(*school) == plain);
        EXPECT_EQ(school->findCourseLectureById(courseLectureText), courseLecture);
        maps = scope.close();
    }
    ASSERT_NE(maps, nullptr);
    int steps = 1;
    while (maps->releaseOne()) {
        ASSERT_LT(steps, 20) << "letting go must end";
        ++steps;
    }
    EXPECT_GT(steps, 2) << "the maps go in several steps";
    const SchoolLookupScope again(*school, std::move(maps));
    EXPECT_EQ(school->findCourseLectureById(courseLectureText), courseLecture);
    EXPECT_TRUE(lookupAnswers(*school) == plain);
}

TEST(SchoolLookupScopeTest, MapsLetGoOfOneAtATimeAreBuiltAgainWhenTakenUp) {
    expectMapsBuiltAgainAfterLettingGo(lookupsDemoSchool());
    // Multi-lectures may take any room: every room asks them.
    const testing::MultiLectureSchool languages;
    expectMapsBuiltAgainAfterLettingGo(languages.school);
}

// Read in place, a lecture's sessions are those its getSessions gives (a sub-lecture's are its
// multi-lecture's), and the same list on every call within the scope.
void expectSessionsInPlaceAsGetSessions(const std::shared_ptr<School>& school) {
    std::vector<std::shared_ptr<GroupLecture>> lectures;
    for (const auto& lecture : school->getGroupLectures()) {
        lectures.push_back(lecture);
        if (const auto multi = std::dynamic_pointer_cast<GroupMultiLecture>(lecture)) {
            for (const auto& sub : multi->subLectures()) lectures.push_back(sub);
        }
    }
    std::vector<std::vector<const Session*>> plain;
    for (const auto& lecture : lectures) {
        plain.emplace_back();
        for (const auto& session : lecture->getSessions()) plain.back().push_back(session.get());
    }
    const SchoolLookupScope scope(*school);
    auto* lookups = SchoolLookups::of(*school);
    ASSERT_NE(lookups, nullptr);
    for (std::size_t i = 0; i < lectures.size(); ++i) {
        const auto& inPlace = lookups->sessionsOf(*lectures[i]);
        std::vector<const Session*> read;
        for (const auto& session : inPlace) read.push_back(session.get());
        EXPECT_EQ(read, plain[i]) << lectures[i]->id;
        EXPECT_EQ(&lookups->sessionsOf(*lectures[i]), &inPlace);
    }
}

TEST(SchoolLookupScopeTest, ALecturesSessionsReadInPlaceAreItsGetSessions) {
    expectSessionsInPlaceAsGetSessions(lookupsDemoSchool());
    const testing::MultiLectureSchool languages;
    ASSERT_FALSE(languages.branch(11, 0)->getSessions().empty());
    expectSessionsInPlaceAsGetSessions(languages.school);
}

// A teacher's lectures are those listing the id as it is written: texts that only read as the
// number (a leading zero or plus, white space) name nobody, and a text listed
// twice gives the lecture once.
TEST(SchoolLookupScopeTest, ATeachersLecturesAreThoseListingTheIdAsWritten) {
    const auto school = lookupsDemoSchool();
    const auto teacher = school->professors().front();
    const auto written = std::to_string(teacher->id);
    std::vector<std::shared_ptr<GroupLecture>> simple;
    for (const auto& lecture : school->getGroupLectures()) {
        if (!std::dynamic_pointer_cast<GroupMultiLecture>(lecture) && !lecture->hasProfessor(teacher->id))
            simple.push_back(lecture);
    }
    ASSERT_GE(simple.size(), 2u);
    for (const auto& text : {"0" + written, "+" + written, " " + written, written + " "})
        simple[0]->addProfessorID(text);
    simple[1]->addProfessorID(written);
    const auto lecturesOf = [](const Professor& professor) {
        std::vector<const GroupLecture*> found;
        for (const auto& lecture : professor.groupLectures()) found.push_back(lecture.get());
        return found;
    };
    const auto plain = lecturesOf(*teacher);
    EXPECT_EQ(std::count(plain.begin(), plain.end(), simple[0].get()), 0);
    EXPECT_EQ(std::count(plain.begin(), plain.end(), simple[1].get()), 1);
    const SchoolLookupScope scope(*school);
    EXPECT_EQ(lecturesOf(*teacher), plain);
}

// An id text is read as a number only when it is that number's text exactly, as isIdText asks.
TEST(SchoolLookupScopeTest, AnIdTextReadsAsTheIdWhoseTextItIs) {
    const std::vector<std::pair<std::string, std::int64_t>> written{
        {"0", 0}, {"7", 7}, {"-7", -7}, {"9223372036854775807", INT64_MAX}, {"-9223372036854775808", INT64_MIN}};
    for (const auto& [text, id] : written) {
        EXPECT_EQ(writtenId(text), id) << text;
        EXPECT_TRUE(isIdText(id, text)) << text;
    }
    for (const std::string text : {"", "-", "-0", "00", "07", "+7", " 7", "7 ", "7a", "9223372036854775808"})
        EXPECT_EQ(writtenId(text), std::nullopt) << text;
}

}  // namespace
}  // namespace morvalen
