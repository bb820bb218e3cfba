/*
 * Follows an aSc Timetables XML export from its bytes to a solved timetable. The first tests take
 * single steps: decoding the character set, recognising and parsing the XML, and repairing bare
 * ampersands. The conversion rules are then checked in memory on small exports built from
 * fragments, with the resulting school JSON and warnings compared. The fixture tests convert real
 * files on a manual executor, open and validate the result and solve it, and make sure that a
 * refused file leaves the existing output untouched.
 */
#include "services/asc_converter_service.h"

#include <fcntl.h>
#include <iconv.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "import_export/asc/asc_xml_parser.h"
#include "import_export/asc/code_pages.h"
#include "objects/professor.h"
#include "objects/school.h"
#include "objects/student_group.h"
#include "solver_cpsat/cpsat_engine.h"
#include "solver_cpsat/ffi_executor.h"
#include "support/document_testing.h"
#include "support/import_solving.h"
#include "support/import_testing.h"
#include "support/validation_testing.h"
#include "utils/log_sink.h"

namespace morvalen {
namespace {

using Json = nlohmann::ordered_json;

const std::string ascFixture = std::string(MV_TEST_DATA_DIR) + "/asc/riverside.xml";

// An export around the given elements.
std::string ascExport(const std::string& body, const std::string& head = "<?xml version=\"1.0\"?>") {
    // The ascttversion attribute lets a fragment without periods or lessons still be recognised as
    // an export.
    return head + "<timetable ascttversion=\"2019\">" + body + "</timetable>";
}

// Converts a text in memory and returns the school part of the envelope. The warnings are assigned
// and not appended, so one vector can serve several calls in a test.
Json ascSchoolOf(const std::string& text, std::vector<std::string>* warnings = nullptr) {
    Json envelope;
    const AscImportResult result = AscConverterService::convertBytes(text, "school.xml", envelope);
    if (warnings) *warnings = result.warnings;
    return envelope["school"];
}

// The sessions of the group lecture of `subject` in the class `className`.
std::vector<Json> ascSessionsOf(const Json& school, const std::string& className, const std::string& subject) {
    // The result follows the order of the lecture's sessionIDs, which lets the tests address
    // single sessions by index.
    std::vector<Json> found;
    for (const auto& course : school["courses"]) {
        for (const auto& group : course["studentGroups"]) {
            if (group["name"] != className) continue;
            for (const auto& lecture : group["groupLectures"]) {
                if (lecture["name"] != subject) continue;
                for (const auto& id : lecture["sessionIDs"]) {
                    for (const auto& session : school["sessions"]) {
                        // Sessions carry numeric ids while the references to them are strings, so
                        // the number is turned into text before comparing.
                        if (std::to_string(session["id"].get<std::int64_t>()) == id) found.push_back(session);
                    }
                }
            }
        }
    }
    return found;
}

std::string iconvByte(const char* codePage, unsigned char byte) {
    iconv_t cd = iconv_open("UTF-8", codePage);
    // iconv_open reports failure as -1 cast to its handle type and not as null. The returned text
    // lets the caller tell a missing converter from a byte without a character.
    if (cd == reinterpret_cast<iconv_t>(-1)) return "no iconv";
    char in[1] = {static_cast<char>(byte)};
    char out[8] = {};
    char* inPtr = in;
    char* outPtr = out;
    std::size_t inLeft = 1;
    std::size_t outLeft = sizeof out;
    // iconv moves the pointers and lowers the remaining counts, so the length of the result is the
    // buffer size less what is left.
    const std::size_t done = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    // A byte the code page leaves undefined is expected as U+FFFD, the replacement character,
    // because the decoder under test must give that and not fail.
    if (done == static_cast<std::size_t>(-1)) return "\xEF\xBF\xBD";
    return std::string(out, sizeof out - outLeft);
}

TEST(AscCodePages, TablesAgreeWithIconvAndRefuseOtherNames) {
    for (const auto& [name, iconvName] : {std::pair{"cp1250", "CP1250"}, {"cp1251", "CP1251"}, {"cp1252", "CP1252"}}) {
        // Only the upper half is compared, since these code pages agree with ASCII below 0x80; the
        // word plain covers that part afterwards.
        for (int byte = 0x80; byte <= 0xFF; ++byte) {
            const std::string expected = iconvByte(iconvName, static_cast<unsigned char>(byte));
            ASSERT_NE(expected, "no iconv");
            EXPECT_EQ(decodeWindowsCodePage(std::string(1, static_cast<char>(byte)), name), expected)
                << name << " byte " << byte;
        }
    }
    EXPECT_EQ(decodeWindowsCodePage("plain", "cp1252"), "plain");
    // The exception is caught by hand and not with a macro so that its exact text can be compared.
    try {
        decodeWindowsCodePage("x", "cp437");
        ADD_FAILURE() << "an unknown code page is refused";
    } catch (const ArgumentError& error) {
        EXPECT_STREQ(error.what(), "Unsupported code page: cp437");
    }
}

TEST(AscReading, TheDeclarationChoosesTheCharacterSet) {
    // In the first case 8A and A5 become letters of Windows-1250, while 81 is undefined there and
    // becomes U+FFFD. In the second, 80 turns into the euro sign, which shows that a declared
    // ISO-8859-1 is read as Windows-1252.
    const struct {
        std::string declaration;
        std::string bytes;
        std::string text;
    } cases[] = {
        {"<?xml version=\"1.0\" encoding=\"windows-1250\"?>", "\x8A\x81\xA5", "\xC5\xA0\xEF\xBF\xBD\xC4\x84"},
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>", "\x80\xA5", "\xE2\x82\xAC\xC2\xA5"},
        {"<?xml version=\"1.0\" encoding=\"windows-1251\"?>", "\xC0", "\xD0\x90"},
        // One bad sequence: the whole file is Windows-1252, its valid UTF-8 too.
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "\xC3\xA9\xFF", "\xC3\x83\xC2\xA9\xC3\xBF"},
        {"", "\xC3\xA9", "\xC3\xA9"},
        {"", "\xE9", "\xC3\xA9"},
        // A blank around "=" is no declaration: valid UTF-8 stays UTF-8, the rest is Windows-1252.
        {"<?xml version=\"1.0\" encoding = \"windows-1250\"?>", "\xA5", "\xC2\xA5"},
    };
    for (const auto& c : cases) {
        const std::string decoded = AscConverterService::_decode(c.declaration + c.bytes);
        // Only the end of the decoded text is compared, as the declaration still stands in front
        // of it.
        EXPECT_EQ(decoded.substr(decoded.size() - c.text.size()), c.text) << c.declaration;
    }
}

TEST(AscReading, RecognitionAmpersandsAndRecords) {
    // Either periods or lessons inside the timetable is enough for recognition; an empty timetable
    // element is not.
    EXPECT_TRUE(AscXmlParser::looksLikeAsc("<timetable><periods/></timetable>"));
    EXPECT_TRUE(AscXmlParser::looksLikeAsc("<timetable><lessons/></timetable>"));
    EXPECT_FALSE(AscXmlParser::looksLikeAsc("<timetable/>"));
    // The marker comes after more than 4000 characters and is not found, so recognition looks at
    // the start of the text only.
    EXPECT_FALSE(AscXmlParser::looksLikeAsc("<x>" + std::string(4000, ' ') + "ascttversion</x>"));
    Json envelope;
    try {
        AscConverterService::convertBytes("<timetable></timetable>", "a.xml", envelope);
        ADD_FAILURE() << "refused";
    } catch (const FormatError& error) {
        EXPECT_STREQ(error.what(),
                     "This does not look like an aSc Timetables XML export (no <timetable>/ascttversion found).");
    }
    // An ampersand stays as it is when it begins a well-formed named, decimal or hexadecimal
    // reference, known or not, such as &x_1;. The lone one and the one directly before a semicolon
    // are escaped.
    EXPECT_EQ(AscConverterService::_escapeBareAmpersands("a & b &amp; &#38; &#x26; &x_1; &;"),
              "a &amp; b &amp; &#38; &#x26; &x_1; &amp;;");

    // One small document covers several fallbacks: an empty name gives way to the first name, the
    // id list is trimmed and loses its empty entry, and the periods are sorted by number, although
    // 2 comes first in the text.
    const AscTimetable data = AscXmlParser::parse(
        "<timetable><teacher id=\"T\" name=\"\" firstname=\"Ana\"/><lesson classids=\" 12, ,13 \" "
        "periodsperweek=\"2,5\"/><period period=\"2\"/><period period=\"1\" starttime=\"8:05\" endtime=\"08.00\"/>"
        "<daysdef days=\"1000000,0100000\"/></timetable>");
    EXPECT_EQ(data.teachers.at(0).name, "Ana");
    EXPECT_EQ(data.lessons.at(0).classIds, (std::vector<std::string>{"12", "13"}));
    EXPECT_EQ(data.lessons.at(0).periodsPerWeek, 1.0) << "a decimal comma is not a number";
    EXPECT_EQ(data.periods.at(0).number, 1);
    // 8:05 is 8 * 60 + 5 = 485 minutes after midnight. The end time 08.00 has no colon and is
    // therefore left unset.
    EXPECT_EQ(data.periods.at(0).startMinutes, 485);
    EXPECT_EQ(data.periods.at(0).endMinutes, std::nullopt);
    EXPECT_EQ(data.dayCount, 7);
    // A daysdef counts the length of its mask, which gave 7 above. Cards count only up to the last
    // day they use, so 00010 gives 4. With neither, the week has 5 days.
    EXPECT_EQ(AscXmlParser::parse("<timetable><card days=\"00010\"/></timetable>").dayCount, 4);
    EXPECT_EQ(AscXmlParser::parse("<timetable/>").dayCount, 5);
}

const std::string oneClass = "<subject id=\"S\" name=\"Maths &amp; Physics\"/><class id=\"C\" name=\"1A\"/>";

TEST(AscConversionRules, WeeksCardsPeriodsAndRetry) {
    // A bare ampersand parses on the second attempt.
    std::vector<std::string> warnings;
    Json school = ascSchoolOf(ascExport("<subject id=\"S\" name=\"Maths & Physics\"/><class id=\"C\" name=\"1A\"/>"
                                        "<lesson id=\"L\" subjectid=\"S\" classids=\"C\" periodsperweek=\"2.5\"/>"),
                              &warnings);
    EXPECT_EQ(school["courses"][0]["courseLectures"][0]["name"], "Maths & Physics");
    // 2.5 periods a week are rounded up to 3 sessions; further down, 2.4 becomes 2.
    EXPECT_EQ(ascSessionsOf(school, "1A", "Maths & Physics").size(), 3u);
    EXPECT_EQ(warnings,
              (std::vector<std::string>{
                  "Some lessons had fractional periods/week; rounded to whole sessions.",
                  "The file defines no days (daysdef) and places no card: a week of 5 day(s) was assumed.",
                  "The file defines no periods: a day of one slot of 60 minutes from 8:00 was assumed. Check the "
                  "week in the time collection settings before solving."}));
    school = ascSchoolOf(
        ascExport(oneClass + "<lesson id=\"L\" subjectid=\"S\" classids=\"C\" periodsperweek=\"2.4\"/>"), &warnings);
    EXPECT_EQ(ascSessionsOf(school, "1A", "Maths & Physics").size(), 2u);
    EXPECT_EQ(warnings.size(), 3u) << "the assumed week, and no word of rounding down";

    school = ascSchoolOf(ascExport(
        "<period period=\"1\" starttime=\"8:00\" endtime=\"8:45\"/><period period=\"2\" starttime=\"8:50\" "
        "endtime=\"9:35\"/><period period=\"3\"/>" +
        oneClass +
        "<lesson id=\"L\" subjectid=\"S\" classids=\"C\" periodsperweek=\"4\"/>"
        "<card lessonid=\"L\" period=\"1\" days=\"10000\"/><card lessonid=\"L\" period=\"3\" days=\"00100\"/>"));
    // The lesson asks for four periods and two cards place two of them. The placed sessions come
    // first in the list, followed by two unplaced ones.
    const auto sessions = ascSessionsOf(school, "1A", "Maths & Physics");
    ASSERT_EQ(sessions.size(), 4u);
    EXPECT_EQ(sessions[0]["day"], 0);
    EXPECT_EQ(sessions[0]["hour"], 0);
    EXPECT_EQ(sessions[0]["status"], 0);
    // Days and hours count from zero: the mask 00100 is day 2 and period 3 is hour 2.
    EXPECT_EQ(sessions[1]["day"], 2);
    EXPECT_EQ(sessions[1]["hour"], 2);
    EXPECT_EQ(sessions[1]["status"], 0);
    for (std::size_t i = 2; i < 4; ++i) {
        // What no card covers is written with day -1 and status 4, each session one period long.
        EXPECT_EQ(sessions[i]["day"], -1);
        EXPECT_EQ(sessions[i]["status"], 4);
        EXPECT_EQ(sessions[i]["length"], 1);
    }
    // Card lengths outside one period to the whole day are limited to it, with one warning.
    for (const auto& [periodsPerCard, length] : {std::pair{"0", 1}, std::pair{"1000000000", 3}}) {
        const Json limited = ascSchoolOf(
            ascExport("<period period=\"1\"/><period period=\"2\"/><period period=\"3\"/>" + oneClass +
                      "<lesson id=\"L\" subjectid=\"S\" classids=\"C\" periodsperweek=\"1\" periodspercard=\"" +
                      periodsPerCard + "\"/><card lessonid=\"L\" period=\"1\" days=\"10000\"/>"),
            &warnings);
        const auto cards = ascSessionsOf(limited, "1A", "Maths & Physics");
        ASSERT_EQ(cards.size(), 1u) << periodsPerCard;
        EXPECT_EQ(cards[0]["length"], length) << periodsPerCard;
        // The next check reads the first warning, so an empty list has to stop the test here.
        ASSERT_FALSE(warnings.empty()) << periodsPerCard;
        EXPECT_NE(warnings[0].find("longer than the day"), std::string::npos);
        EXPECT_EQ(std::count_if(warnings.begin(), warnings.end(),
                                [](const std::string& w) { return w.find("cards shorter") != std::string::npos; }),
                  1)
            << periodsPerCard;
    }
    // This looks again at the school with the four sessions, not at the limited ones from the
    // loop.
    const Json& lecture = school["courses"][0]["courseLectures"][0];
    EXPECT_EQ(lecture["sessionsPerWeek"], 4);
    EXPECT_EQ(lecture["distribution"], Json::array({1, 1, 1, 1}));
    const Json& day = school["timeCollections"][0]["intervals"][0];
    EXPECT_EQ(day[0]["startMinutes"], 480);
    EXPECT_EQ(day[0]["durationMinutes"], 45);
    EXPECT_EQ(day[1]["startMinutes"], 530);
    EXPECT_EQ(day[1]["durationMinutes"], 45);
    // The third period names no times: it starts when the second ends, at 9:35 or 575 minutes, and
    // lasts the assumed 60.
    EXPECT_EQ(day[2]["startMinutes"], 575);
    EXPECT_EQ(day[2]["durationMinutes"], 60);
}

// What the export did not say (days, period times) and what of it was not carried (cards,
// references, whole sections) is each one warning with its count and a few of the names.
TEST(AscConversionRules, WhatWasAssumedOrLeftIsNamedWithCounts) {
    // Lesson L keeps a known class and a known teacher beside unknown ones and is imported. Lesson
    // M has only the unknown group G9, so it is skipped and its card counts as one without a
    // lesson.
    std::vector<std::string> warnings;
    const Json school = ascSchoolOf(
        ascExport("<periods><period period=\"1\" starttime=\"8:00\" endtime=\"8:45\"/><period period=\"2\"/>"
                  "<period period=\"3\" starttime=\"10:00\"/></periods>"
                  "<subjects><subject id=\"S\" name=\"Maths\"/></subjects><teachers><teacher id=\"T\" name=\"Cy\"/>"
                  "</teachers><classes><class id=\"C\" name=\"1A\"/></classes>"
                  "<lessons><lesson id=\"L\" subjectid=\"S\" classids=\"C,X\" teacherids=\"T,T9\" "
                  "periodsperweek=\"2\"/><lesson id=\"M\" subjectid=\"S\" groupids=\"G9\"/></lessons>"
                  "<cards><card lessonid=\"L\" period=\"1\" days=\"00100\" classroomids=\"R9\"/>"
                  "<card lessonid=\"L\" period=\"2\" days=\"00000\"/><card lessonid=\"LX\" period=\"1\" "
                  "days=\"10000\"/><card lessonid=\"M\" period=\"1\" days=\"10000\"/></cards>"
                  "<students><student/><student/></students><buildings><building/></buildings>"),
        &warnings);
    // The whole list is compared, so the order of the warnings matters as well as their counts.
    // Each count goes back to the text above: periods 2 and 3 lack an end, while only period 2
    // lacks a start.
    EXPECT_EQ(warnings,
              (std::vector<std::string>{
                  "Some lessons had no class/group attached and were skipped (e.g. supervisions).",
                  "The file defines no days (daysdef): a week of 3 day(s) was assumed, as far as its cards reach.",
                  "1 period(s) have no start time; each was assumed to follow on from the one before (the first "
                  "at 8:00).",
                  "2 period(s) have no end time after their start; each was assumed to last 60 minutes.",
                  "2 card(s) belong to no imported lesson and were not imported (lesson: LX, M).",
                  "1 card(s) name no day; their sessions were imported unplaced.",
                  "1 room reference(s) of cards name no classroom of the file and were left out: R9.",
                  "1 teacher reference(s) of lessons name no teacher of the file and were left out: T9.",
                  "1 class reference(s) of lessons name no class of the file; each class was named by its id: X.",
                  "1 group reference(s) of lessons name no group of the file and were left out: G9.",
                  "2 section(s) of the aSc file were not imported, with 3 entr(ies): students (2), buildings (1)."}));
    // No daysdef is given, and the card with mask 00100 reaches furthest, to the third day.
    EXPECT_EQ(school["workingDays"], 3);
    const Json& day = school["timeCollections"][0]["intervals"][0];
    // 8:45, the end of the first period, is 525 minutes.
    EXPECT_EQ(day[1]["startMinutes"], 525) << "the period without a start follows on";
    EXPECT_EQ(day[2]["durationMinutes"], 60);

    // A complete export says nothing of the kind.
    ascSchoolOf(ascExport("<period period=\"1\" starttime=\"8:00\" endtime=\"8:45\"/><daysdef days=\"10000\"/>" +
                          oneClass + "<lesson id=\"L\" subjectid=\"S\" classids=\"C\"/>"),
                &warnings);
    // The lesson has no card here, so a session left unplaced is not worth a warning by itself.
    EXPECT_EQ(warnings, std::vector<std::string>{});
}

// GoogleTest builds this anew for each test, so one test's output file or registry cannot affect
// another's.
struct AscConversion : ::testing::Test {
    validation_testing::TemporaryDirectory directory;
    validation_testing::CleanRegistry registry;
    ManualExecutor executor;
    std::string output = (directory.path() / "imported.mvx").string();

    AscConversion() { ValidationSetup::configure(*registry); }

    std::string source(const std::string& name, const std::string& bytes) {
        const auto path = (directory.path() / name).string();
        document_testing::writeAll(path, bytes);
        return path;
    }
    // The result holds either a value or an error text, so a refusal can be compared like any
    // other outcome.
    import_testing::Converted<AscConversionResult> convert(const std::string& path) {
        return import_testing::runConversion(executor, AscConverterService::convertFile(executor, path, output));
    }
};

TEST_F(AscConversion, ALessonOfTwoClassesIsTaughtOnceAndSolvedTogether) {
    const auto path =
        source("joint.xml",
               ascExport("<period period=\"1\"/><period period=\"2\"/><period period=\"3\"/><daysdef days=\"10000\"/>"
                         "<subject id=\"S\" name=\"PE\"/><teacher id=\"T\" name=\"Cy\"/>"
                         "<class id=\"A\" name=\"1A\"/><class id=\"B\" name=\"1B\"/>"
                         "<lesson id=\"L\" subjectid=\"S\" classids=\"A,B\" teacherids=\"T\" periodsperweek=\"3\"/>"
                         "<card lessonid=\"L\" period=\"2\" days=\"01000\"/>"));
    const auto converted = convert(path);
    ASSERT_TRUE(converted.value) << converted.error;
    // Each class gets its own three sessions, six in total. The single card places one lesson and
    // so two sessions, which leaves four.
    EXPECT_EQ(converted.value->result.placedCount, 2) << "the classes' sessions, counted as written";
    EXPECT_EQ(converted.value->result.unplacedCount, 4);
    const auto opened = import_testing::openAndValidate(executor, output);
    EXPECT_EQ(opened->errors, std::vector<std::string>{});
    const auto& school = opened->environment->school();
    const auto teacher = school->professors().at(0);
    EXPECT_EQ(teacher->getSessions().size(), 3u) << "the teacher's load is the lesson's, not twice it";
    // The six class sessions come down to three lessons once the document is opened, because the
    // sessions of both classes are tied together. Without that tie the teacher would be booked
    // twice at the same time.
    EXPECT_EQ(import_solving::lessonsOf(*school).size(), 3u);
    for (const auto& lesson : import_solving::lessonsOf(*school)) {
        EXPECT_EQ(import_solving::groupIdsOf(*lesson).size(), 2u) << "one lesson holds both classes";
    }
    std::size_t total = 0;
    const auto schedule = import_solving::solveHeuristically(school, total);
    ASSERT_TRUE(schedule);
    // The lesson fixed by the card is not counted, so two of the three remain to be placed.
    EXPECT_EQ(total, 2u);
    import_solving::expectPlacedOnceWithoutDoubleBooking(*school, *schedule);
#ifdef MV_SOLVER_LIBRARY
    // This part is built only when a solver library is configured, and it checks the same school
    // with the exact solver.
    CpSatEngine engine(FfiCpSatExecutor::tryCreate(MV_SOLVER_LIBRARY));
    std::optional<CpSatOutcome> solved;
    auto solving =
        startTask(engine.solve(
                      executor, school, [](const std::string&) {}, [] { return false; }, [] { return false; }),
                  [&](TaskOutcome<std::optional<CpSatOutcome>> outcome) {
                      // A failed task leaves solved empty, so the check for it below reports the
                      // failure. The variable is declared before the task and therefore outlives
                      // the callback that writes to it.
                      if (outcome.ok()) solved = std::move(outcome.value());
                  });
    // The solver runs outside the test's own steps, so the executor is driven until the task is
    // done, for 60 seconds at most.
    ASSERT_TRUE(executor.runUntil([&] { return solving.isDone(); }, std::chrono::seconds(60)));
    ASSERT_TRUE(solved);
    EXPECT_EQ(solved->placed, solved->total);
    // Both solvers must agree on how many lessons there were to place.
    EXPECT_EQ(static_cast<std::size_t>(solved->total), total);
    import_solving::expectPlacedOnceWithoutDoubleBooking(*school, solved->schedule);
#endif
}

TEST_F(AscConversion, SchoolFileConvertsOpensValidatesAndSolves) {
    LogCapture log;
    const auto converted = convert(ascFixture);
    ASSERT_TRUE(converted.value) << converted.error;
    const AscImportResult& result = converted.value->result;
    EXPECT_EQ(result.teacherCount, 4);
    EXPECT_EQ(result.roomCount, 2);
    EXPECT_EQ(result.gradeCount, 2);
    EXPECT_EQ(result.classCount, 3);
    EXPECT_EQ(result.lectureCount, 5);
    EXPECT_EQ(result.optionalCount, 1);
    EXPECT_EQ(result.placedCount, 4);
    // Placed and unplaced are counted per class: 4 and 18 make 22 sessions. The opened school
    // below has only 19 lessons, because a joint lesson counts once there.
    EXPECT_EQ(result.unplacedCount, 18);
    EXPECT_EQ(result.warnings,
              (std::vector<std::string>{
                  "Some lessons had fractional periods/week; rounded to whole sessions.",
                  "Some lessons had no class/group attached and were skipped (e.g. supervisions).",
                  "1 subject(s) are taught to only some classes of their grade; imported as optional lectures.",
                  "1 lesson(s) for groups of a class were imported for the whole class."}));
    EXPECT_TRUE(
        log.contains("AscConverterService: imported 4 teachers, 2 rooms, 2 grades, 3 classes, 5 lectures "
                     "(1 optional, 4 placed, 18 unplaced) -> " +
                     output));
    const Json written = Json::parse(document_testing::readAll(output));
    EXPECT_FALSE(written["metadata"].contains("source"));
    // The school takes its name from the file, without folder and extension.
    EXPECT_EQ(written["school"]["name"], "riverside");
    EXPECT_EQ(written["school"]["professors"][0]["name"], "Ana Novak");
    EXPECT_EQ(written["school"]["courses"][0]["courseLectures"][1]["name"], "PE") << "the short name stands in";

    const auto opened = import_testing::openAndValidate(executor, output);
    EXPECT_EQ(opened->errors, std::vector<std::string>{});
    const auto& school = opened->environment->school();
    EXPECT_EQ(import_solving::lessonsOf(*school).size(), 19u) << "the joint PE lessons once each";
    std::size_t total = 0;
    const auto schedule = import_solving::solveHeuristically(school, total);
    ASSERT_TRUE(schedule);
    // Three of the 19 lessons already have a place from their cards, so 16 are left for the
    // solver.
    EXPECT_EQ(total, 16u);
    import_solving::expectPlacedOnceWithoutDoubleBooking(*school, *schedule);
}

TEST_F(AscConversion, HostileFilesFailClearlyAndWriteNothing) {
    // With a known document at the output path, a refusal that still wrote or emptied the file
    // would show.
    document_testing::writeAll(output, "previous document");
    // The text also holds a bare ampersand, which by itself would be repaired on a second attempt.
    // The answer must still be the refusal of entities.
    const std::string laughs = import_testing::billionLaughs(
        "timetable", "<timetable ascttversion=\"1\"><subject name=\"M & P\"/>&lol9;</timetable>");
    // The limits apply at different stages. In sessions.xml the 60000 periods are within the limit
    // for one lesson, but two classes double them to 120000 sessions, which is more than a
    // document holds.
    const struct {
        const char* name;
        std::string bytes;
        std::string error;
    } cases[] = {
        {"truncated.xml", "<timetable ascttversion=\"1\"><periods><period", "XML parse error at line 1: "},
        {"entities.xml", "<!DOCTYPE t [<!ENTITY x \"y\">]><timetable ascttversion=\"1\">&x;</timetable>",
         "XML documents that declare entities are not accepted"},
        {"laughs.xml", laughs, "XML documents that declare entities are not accepted"},
        {"attributes.xml", ascExport(import_testing::attributeFlood("subject", 100000) + "</subject>"),
         "element <subject> has more than 512 attributes"},
        {"days.xml", ascExport("<daysdef days=\"" + std::string(1'000'000, '0') + "\"/>"),
         "The file's week has 1000000 days; at most 1000 are imported."},
        {"ppw.xml", ascExport(oneClass + "<lesson id=\"L\" subjectid=\"S\" classids=\"C\" periodsperweek=\"1e9\"/>"),
         "The file asks for 1000000000 sessions a week in one lesson; at most 100000 are imported."},
        {"sessions.xml",
         ascExport(oneClass + "<class id=\"D\" name=\"1B\"/><lesson id=\"L\" subjectid=\"S\" classids=\"C,D\" "
                              "periodsperweek=\"60000\"/>"),
         "The file would make more than 100000 entries in \"sessions\"; a document holds at most 100000."},
        {"periods.xml", ascExport([] {
             std::string periods;
             for (int i = 0; i < 300; ++i) periods += "<period period=\"" + std::to_string(i) + "\"/>";
             return periods;
         }()),
         "The file's days have 300 slots; at most 288 a day are imported."},
    };
    for (const auto& c : cases) {
        const auto converted = convert(source(c.name, c.bytes));
        EXPECT_FALSE(converted.value) << c.name;
        // Only a part of the message is looked for, since the parser may add its own words, as
        // after the line number of the truncated file.
        EXPECT_NE(converted.error.find(c.error), std::string::npos) << c.name << ": " << converted.error;
        EXPECT_EQ(document_testing::readAll(output), "previous document") << c.name;
    }
    // Invalid bytes of a declared UTF-8 are no failure: the file reads as Windows-1252.
    const auto mixed = convert(source("mixed.xml", ascExport(oneClass + "<teacher id=\"T\" name=\"Jos\xE9\"/>",
                                                             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>")));
    ASSERT_TRUE(mixed.value) << mixed.error;
    EXPECT_EQ(mixed.value->result.school.get()["professors"][0]["name"], "Jos\xC3\xA9");

    // The conversion just before succeeded and replaced the output, so the known content has to be
    // put back.
    document_testing::writeAll(output, "previous document");
    const auto huge = (directory.path() / "huge.xml").string();
    const int fd = ::open(huge.c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    // Extending the empty file gives it a length of 1 GiB without writing that much data. The
    // limit of 67108864 bytes is 64 MiB, and the error names both sizes.
    ASSERT_EQ(::ftruncate(fd, off_t{1} << 30), 0);
    ::close(fd);
    const auto refused = convert(huge);
    EXPECT_EQ(refused.error, "File is too large: 1073741824 bytes (max 67108864)");
    EXPECT_EQ(document_testing::readAll(output), "previous document");
}

// A teacher reaches its lessons through its own record: every lecture and meeting that names a
// teacher is listed there once, and the list names nothing else.
TEST(AscConversionRules, EachTeacherListsTheLecturesThatNameIt) {
    // The file is opened in binary mode so that the converter gets its bytes unchanged and can
    // choose the character set itself.
    std::ifstream in(ascFixture, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const Json school = ascSchoolOf(text);
    // A multiset keeps repeated entries, so a lecture listed twice for one teacher would show up
    // as a difference.
    std::map<std::string, std::multiset<std::string>> expected;
    for (const auto& course : school["courses"]) {
        for (const auto& group : course["studentGroups"]) {
            for (const auto& lecture : group["groupLectures"]) {
                for (const auto& teacher : lecture["professorIDs"]) {
                    // Lecture ids are numbers in the lecture and strings in the teacher's list;
                    // both sides are compared as text.
                    expected[teacher.get<std::string>()].insert(std::to_string(lecture["id"].get<std::int64_t>()));
                }
            }
        }
    }
    // Without this check, a school whose lectures name no teacher would pass the loop below with
    // nothing compared.
    ASSERT_FALSE(expected.empty());
    for (const auto& professor : school["professors"]) {
        // The id may be stored as a string or as a number, and both are brought to text to match
        // the keys collected above.
        const std::string id = professor["id"].is_string() ? professor["id"].get<std::string>()
                                                           : std::to_string(professor["id"].get<std::int64_t>());
        std::multiset<std::string> listed;
        if (professor.contains("lectureIDs")) {
            for (const auto& ref : professor["lectureIDs"]) listed.insert(ref.get<std::string>());
        }
        // A teacher named by no lecture gets an empty set from the map here, so its own list must
        // be empty or absent.
        EXPECT_EQ(listed, expected[id]) << professor["name"];
    }
}

}  // namespace
}  // namespace morvalen
