/*
 * Checks the steps that turn a school into export records: items are made from the chosen kinds,
 * the extractors turn items into timetables and time collections, and these are written as JSON.
 * Some tests change the school's JSON body first so that the grid gives easy numbers. The last
 * test runs the steps together and compares the text with stored files.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "objects/course.h"
#include "objects/group_lecture.h"
#include "objects/meeting.h"
#include "objects/professor.h"
#include "objects/school.h"
#include "objects/student_group.h"
#include "services/export/export_files.h"
#include "services/export/export_item.h"
#include "services/export/extractors/session_extractor.h"
#include "services/export/extractors/time_collection_extractor.h"
#include "services/export/extractors/timetable_extractor.h"
#include "support/export_school.h"
#include "time/time_collection.h"

namespace morvalen {
namespace {

using namespace morvalen::testing;
using Json = nlohmann::ordered_json;

std::string repeated(const std::string& unit, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += unit;
    return text;
}

// A file that can't be opened reads as empty text, so it shows up as a failed comparison.
std::string goldenFile(const std::string& name) {
    std::ifstream in(std::string(MV_TEST_DATA_DIR) + "/export/" + name, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

// Returns a reference into the caller's vector, so that vector must outlive it. An unknown id
// throws, which ends the test at once.
const TimetableData& timetableWithId(const std::vector<TimetableData>& timetables, const std::string& id) {
    for (const auto& timetable : timetables) {
        if (timetable.id == id) return timetable;
    }
    throw std::runtime_error("no timetable " + id);
}

TEST(ExportItems, IdsNamesAndKindOrder) {
    const auto school = exportSchool();
    auto meeting = std::make_shared<Meeting>("Staff");
    school->addMeeting(meeting);
    // The kinds are passed in reverse of the expected order, so the result shows that items follow
    // a fixed order of kinds. Stand-by is asked for too but adds no item.
    const auto items = createExportItems(*school, {ExportType::meetings, ExportType::rooms, ExportType::professors,
                                                   ExportType::studentGroups, ExportType::standBy});
    std::vector<std::string> ids;
    for (const auto& item : items) ids.push_back(item.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"sg_11", "sg_12", "prof_1", "prof_2", "room_1", "room_2",
                                             "meet_" + std::to_string(meeting->id)}));
    EXPECT_EQ(items[1].name, "Year 1: 1B");
    EXPECT_EQ(items[2].name, "Smith");
    EXPECT_EQ(groupItemName(StudentGroup("5B")), "No Course: 5B");
    EXPECT_TRUE(createExportItems(*school, {}).empty());
}

TEST(ExportColors, CssColoursAndTextColour) {
    struct Case {
        std::string colour;
        std::string background;
        std::string font;
    };
    // Valid hex is only put in upper case: three digits aren't widened and an alpha pair is kept.
    // A named colour, an empty text or a five-digit value falls back to #E3F2FD. The dark #1a237e
    // is the case that turns the text white.
    const std::vector<Case> cases = {
        {"#abc", "#ABC", "#000000"},
        {"red", "#E3F2FD", "#000000"},
        {" rgb(10, 20, 30) ", "rgb(10, 20, 30)", "#000000"},
        {"#1a237e", "#1A237E", "#FFFFFF"},
        {"#ffffff80", "#FFFFFF80", "#000000"},
        {"", "#E3F2FD", "#000000"},
        {"#12345", "#E3F2FD", "#000000"},
    };
    for (const auto& c : cases) {
        const auto colours = SessionExtractor::colorsOf(c.colour);
        EXPECT_EQ(colours.backgroundColor, c.background) << c.colour;
        EXPECT_EQ(colours.fontColor, c.font) << c.colour;
    }
}

TEST(ExportTimetables, OwnSessionsDetailsAndPositions) {
    const auto school = exportSchool();
    const auto items = createExportItems(*school, {ExportType::studentGroups, ExportType::professors});
    const auto timetables = TimetableExtractor().extractTimetables(items);
    ASSERT_EQ(timetables.size(), items.size());

    const auto& smith = timetableWithId(timetables, "prof_1");
    ASSERT_EQ(smith.sessions.size(), 1u);
    EXPECT_EQ(smith.sessions[0].lectureName, "Maths");
    // The lesson has two professors, so the timetable of one still names both.
    EXPECT_EQ(smith.sessions[0].professorName, "Smith, Jones");
    EXPECT_EQ(smith.sessions[0].roomName, "R1");
    EXPECT_EQ(smith.sessions[0].studentGroupName, "Year 1: 1A");
    EXPECT_EQ(smith.sessions[0].timeCollectionId, std::to_string(school->getTimeCollection()->id));
    EXPECT_FALSE(smith.multiSessionDetails.has_value());
    EXPECT_TRUE(smith.toJson()["multiSessionDetails"].is_null());
    EXPECT_EQ(smith.type, "professor");
    EXPECT_EQ(smith.timeCollectionIds, std::vector<std::string>{std::to_string(school->getTimeCollection()->id)});
}

// The limit counts UTF-16 units, not bytes: 100 accented letters take 200 bytes of UTF-8 and still
// stay inline, while 101 move the full text to a separate record.
TEST(ExportTimetables, DetailRecordBeyondOneHundredUtf16Units) {
    for (const int length : {100, 101}) {
        const auto school = exportSchool();
        auto art = sessionOf(*school, 3);
        std::dynamic_pointer_cast<GroupLecture>(art->getParentLecture())->setAlias(repeated("\u00e9", length));
        const ExportItem item{"sg_11", "Year 1: 1A", ExportType::studentGroups, school->findStudentGroupById(11)};
        const auto timetable = TimetableExtractor().extractTimetable(item);
        const SessionData* data = nullptr;
        for (const auto& session : timetable.sessions) {
            if (session.lectureName && session.lectureName->rfind("\u00e9", 0) == 0) data = &session;
        }
        ASSERT_NE(data, nullptr) << length;
        if (length == 100) {
            EXPECT_FALSE(data->multiSessionRef.has_value());
            EXPECT_FALSE(timetable.multiSessionDetails.has_value());
        } else {
            // The reference is built from the session's id, 3, and must equal the id of the detail
            // record.
            EXPECT_EQ(data->multiSessionRef, "ms_3");
            ASSERT_TRUE(timetable.multiSessionDetails.has_value());
            EXPECT_EQ(timetable.multiSessionDetails->at(0).id, "ms_3");
            EXPECT_EQ(timetable.multiSessionDetails->at(0).fullContent, repeated("\u00e9", 101));
        }
    }
}

TEST(ExportTimetables, BoundariesOfFortyFiveMinuteGrid) {
    auto body = exportSchoolBody();
    setMainGrid(body, 2, 6, 480, 45);
    const auto school = School::fromJson(body);
    auto doubled = sessionOf(*school, 1);
    doubled->setLength(2);
    doubled->setLocation(0, 0);
    auto after = sessionOf(*school, 2);
    after->setLocation(0, 2);
    auto otherDay = sessionOf(*school, 3);
    otherDay->setLocation(1, 1);
    const std::vector<std::shared_ptr<Session>> sessions = {doubled, after, otherDay};
    // The grid has 45-minute slots from minute 480. The doubled session gives 480 and 570, the one
    // after it 570 and 615, and the one on the other day 525 and 570. Merged without duplicates,
    // that is 480, 525, 570, 615.
    const auto boundaries = TimetableExtractor::buildTimeBoundaries(sessions);
    EXPECT_EQ(boundaries, (std::vector<std::int64_t>{480, 525, 570, 615}));
    // Duration is counted in steps between boundaries: 525 comes only from the other day, yet it
    // splits 480 to 570 into two.
    EXPECT_EQ(TimetableExtractor::calculateSessionDuration(*doubled, boundaries), 2);
    EXPECT_EQ(TimetableExtractor::calculateSessionDuration(*after, boundaries), 1);
    EXPECT_EQ(TimetableExtractor::calculateSessionDuration(*otherDay, boundaries), 1);
    // With no boundaries to count, a session still takes one row.
    EXPECT_EQ(TimetableExtractor::calculateSessionDuration(*doubled, {}), 1);
}

TEST(ExportTimeCollections, DistinctSortedSlotsAndMidnight) {
    auto body = exportSchoolBody();
    setMainGrid(body, 3, 2, 1320, 60);  // 22:00-23:00, 23:00-24:00 on each day
    const auto school = School::fromJson(body);
    const auto collection = TimeCollectionExtractor::extractTimeCollection(*school->getTimeCollection());
    EXPECT_EQ(collection.numberOfDays, 3);
    // Three days of two slots make six, but slots with equal times fold into one, leaving two.
    ASSERT_EQ(collection.timeSlots.size(), 2u);
    EXPECT_EQ(collection.timeSlots[1].index, 1);
    EXPECT_EQ(collection.timeSlots[1].startTime, "23:00");
    // The last slot ends at minute 1320 + 2 * 60 = 1440, which is written as 00:00 and not as
    // 24:00.
    EXPECT_EQ(collection.timeSlots[1].endTime, "00:00");
    const auto all =
        TimeCollectionExtractor().extractTimeCollections(createExportItems(*school, {ExportType::studentGroups}));
    // Both groups lead to the same grid, which must come out once.
    EXPECT_EQ(all.size(), 1u);
}

TEST(ExportFiles, RecordsMatchTheirGoldenFiles) {
    auto body = exportSchoolBody();
    setMainGrid(body, 2, 3, 480, 45);
    const auto school = School::fromJson(body);
    const auto items = createExportItems(*school, {ExportType::studentGroups});
    const auto timetables = TimetableExtractor().extractTimetables(items);
    const auto collections = TimeCollectionExtractor().extractTimeCollections(items);
    ASSERT_EQ(collections.size(), 1u);
    // The whole text is compared, so spacing and key order count as well as values. A deliberate
    // change of format needs the golden files changed too.
    EXPECT_EQ(export_files::jsonText(timetables[0].toJson()), goldenFile("tt_sg_11.json"));
    EXPECT_EQ(export_files::jsonText(collections[0].toJson()), goldenFile("tc_main.json"));
}

}  // namespace
}  // namespace morvalen
