/*
 * Checks the import of timetables from a spreadsheet template, from the cells of a workbook to a
 * saved document that opens, validates and can be solved. The first tests call the parser, the
 * validator and the importer directly on workbooks built in memory. The fixture tests run the
 * whole conversion on files, where a refused or unreadable workbook must leave the earlier output
 * untouched. Small tables of expected counts and exact warning texts fix the rules for rounding,
 * merging and skipping rows, so a change to one of those rules usually shows up in several places.
 */
#include "services/excel_template_converter_service.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "export/excel/xlsx_writer.h"
#include "import_export/excel_template/excel_template_builder.h"
#include "import_export/excel_template/xlsx_reader.h"
#include "objects/school.h"
#include "support/document_testing.h"
#include "support/import_solving.h"
#include "support/import_testing.h"
#include "support/validation_testing.h"
#include "support/xlsx_reading.h"
#include "utils/log_sink.h"

namespace morvalen {
namespace {

using Json = nlohmann::ordered_json;
namespace fs = std::filesystem;
using TemplateRows = std::vector<std::vector<std::string>>;
using TemplateSheets = std::vector<std::pair<std::string, TemplateRows>>;

// Encodes the rows as a real workbook, with zero-based positions taken from the indices. Rows may
// differ in length; cells past a row's end are simply not written.
std::string templateBook(const TemplateSheets& sheets) {
    XlsxWorkbook book;
    for (const auto& [name, rows] : sheets) {
        XlsxSheet& sheet = book.addSheet(name);
        for (std::size_t r = 0; r < rows.size(); ++r)
            for (std::size_t c = 0; c < rows[r].size(); ++c)
                sheet.setCell(static_cast<int>(r), static_cast<int>(c), rows[r][c]);
    }
    return book.encode();
}

// Goes through encoded bytes and the reader, so the parser gets its cells in the form a file would
// give them.
ExcelTemplateData templateDataOf(const TemplateSheets& sheets) {
    return ExcelTemplateParser::parse(XlsxReader::read(templateBook(sheets)));
}

// The "e.g." row is an example and is skipped, which leaves two teachers. The second has an empty
// code, which must later give no alias at all.
const TemplateRows teacherRows = {{"Name", "Code", "Email"},
                                  {"e.g. Jane Smith", "JSM", "x"},
                                  {"John Smith", "JSM", "john@example.org"},
                                  {"Ada Lovelace", "", ""}};
// The capacity has a decimal comma on purpose: 28,6 is read as 28.6 and rounded to 29.
const TemplateRows roomRows = {{"Name", "Capacity"}, {"Room 101", "28,6"}, {"Lab", ""}};
const TemplateRows courseRows = {{"Name"}, {"Year 7"}, {"Year 8"}};

// The sessions that the group lecture of `subject` in the group `groupName` lists.
std::vector<Json> templateSessionsOf(const Json& school, const std::string& groupName, const std::string& subject) {
    std::vector<Json> found;
    for (const auto& course : school["courses"])
        for (const auto& group : course["studentGroups"]) {
            // Groups are matched by name alone, so groups of the same name in several courses
            // would all contribute.
            if (group["name"] != groupName) continue;
            for (const auto& lecture : group["groupLectures"]) {
                if (lecture["name"] != subject) continue;
                // A lecture lists its sessions by id as text while the sessions carry numbers,
                // hence the conversion. An id that no session has adds nothing, so the tests' size
                // checks would notice it.
                for (const auto& id : lecture["sessionIDs"])
                    for (const auto& session : school["sessions"])
                        if (std::to_string(session["id"].get<std::int64_t>()) == id) found.push_back(session);
            }
        }
    return found;
}

TEST(ExcelTemplateReading, SheetsColumnsRowsAndNumbers) {
    const XlsxSheets blank = XlsxReader::read(ExcelTemplateBuilder::build());
    EXPECT_TRUE(ExcelTemplateParser::looksLikeTemplate(blank));
    const ExcelTemplateData empty = ExcelTemplateParser::parse(blank);
    // The blank template does contain example rows, so empty lists here show that they are not
    // taken for data.
    EXPECT_TRUE(empty.teachers.empty() && empty.rooms.empty() && empty.courses.empty() && empty.lectures.empty());
    EXPECT_EQ(empty.warnings, std::vector<std::string>{ExcelTemplateParser::nothingFoundWarning});
    // Without lectures there are no names that could be missing.
    EXPECT_TRUE(ExcelTemplateValidator::validate(empty).isValid());

    // Each sheet holds a trap: a blank row above the header, a "Code name" column ahead of the
    // real name column, a sheet name that fits two kinds, example rows in different spellings, and
    // numbers that are not numbers.
    const ExcelTemplateData data = templateDataOf({
        {"Teachers",
         {{"", ""},
          {"Code name", "Name", "Mail"},
          {"JSM", ""},
          {"", "", "lost@example.org"},
          {"AL", "Ada Lovelace", "ada@example.org"}}},
        {"Classrooms", {{"Room", "Seats"}, {"Room 101", "28,6"}, {"Lab", "words"}, {"(Example) Hall", "9"}}},
        {"Courses", {{"Name"}, {"ignored: Classrooms came first"}}},
        {"Lectures",
         {{"Year", "Group", "Subject", "Teacher", "Room", "Hours per week"},
          {"E.G. Year 7", "7A", "Maths", "", "", "4"},
          {"Year 7", "7A", "Maths", "jsm", "lab", "1,5"},
          {"", "", "", "X", "", "3"},
          {"Year 9", "", "Art", "Nobody", "LAB", "lots"},
          {"year 7", "7B", "", "Zed", "", "-2"}}},
    });
    // Of the three rows below the header, the one with only an address is dropped, as it has
    // neither name nor code.
    ASSERT_EQ(data.teachers.size(), 2u);
    EXPECT_EQ(data.teachers[0].name, "JSM") << "a teacher with only a code is named by it";
    EXPECT_EQ(data.teachers[1].name, "Ada Lovelace") << "\"Code name\" holds a word to avoid";
    EXPECT_EQ(data.teachers[1].code, "AL");
    EXPECT_EQ(data.teachers[1].email, "ada@example.org");
    // The "(Example) Hall" row is skipped like an "e.g." row. A capacity that is no number leaves
    // the room in place without one.
    ASSERT_EQ(data.rooms.size(), 2u);
    EXPECT_EQ(data.rooms[0].capacity, 29);
    EXPECT_EQ(data.rooms[1].capacity, std::nullopt);
    EXPECT_EQ(data.courses, (std::vector<std::string>{"Room 101", "Lab"}))
        << "Classrooms is the first sheet with \"class\"; without a name column, column A";
    // Five rows give three lectures. The "E.G." row is an example whatever its case, and the row
    // with only a teacher and hours names neither course nor subject. The last row stays because
    // it has a course.
    ASSERT_EQ(data.lectures.size(), 3u);
    // 1,5 rounds up to 2 and "lots" falls back to 1, but -2 is passed on as it stands. The parser
    // does not enforce a minimum; the importer deals with hours below one.
    EXPECT_EQ(data.lectures[0].hoursPerWeek, 2);
    EXPECT_EQ(data.lectures[1].hoursPerWeek, 1);
    EXPECT_EQ(data.lectures[2].hoursPerWeek, -2);
    // Dropped rows raise no warning here. The conversion reports them with counts, as a later test
    // shows.
    EXPECT_TRUE(data.warnings.empty());

    const ExcelTemplateValidation validation = ExcelTemplateValidator::validate(data);
    EXPECT_FALSE(validation.isValid());
    // The teacher X is not listed because its row was dropped while parsing.
    EXPECT_EQ(validation.missingTeachers, (std::vector<std::string>{"Nobody", "Zed"})) << "jsm meets JSM";
    // The lectures say "lab" and "LAB" where the sheet says "Lab", so rooms are matched without
    // regard to case.
    EXPECT_EQ(validation.missingRooms, std::vector<std::string>{});
    // "Year 7" and "year 7" are one missing course. The order ignores case too: by plain byte
    // order "Year 9" would come before "year 7".
    EXPECT_EQ(validation.missingCourses, (std::vector<std::string>{"year 7", "Year 9"}))
        << "listed once, spelled as the last lecture naming it, sorted";

    // Halves are rounded away from zero, on both sides of it and with either decimal sign. A
    // number too large for a double counts as no number.
    EXPECT_EQ(ExcelTemplateParser::_int("2.5"), 3);
    EXPECT_EQ(ExcelTemplateParser::_int("-2,5"), -3);
    EXPECT_EQ(ExcelTemplateParser::_int("1e400"), std::nullopt);
    // The sheets are recognised by Spanish names as well, here with English column headings.
    const ExcelTemplateData spanish = templateDataOf({{"Docentes", teacherRows},
                                                      {"Aulas", roomRows},
                                                      {"Cursos", courseRows},
                                                      {"Materias", {{"Course", "Subject"}, {"Year 7", "Arte"}}}});
    EXPECT_EQ(spanish.teachers.size(), 2u);
    EXPECT_EQ(spanish.rooms.size(), 2u);
    EXPECT_EQ(spanish.courses.size(), 2u);
    EXPECT_EQ(spanish.lectures.size(), 1u);
    EXPECT_FALSE(ExcelTemplateParser::looksLikeTemplate(XlsxReader::read(templateBook({{"Sheet1", {{"a"}}}}))));
}

TEST(ExcelTemplateBuilding, LecturesBecomeUnplacedSessions) {
    // These rows cover a merge of two rows (Art in 7A), zero and empty hours, a missing course, a
    // missing subject, and names that no other sheet lists.
    ExcelTemplateData data = templateDataOf({
        {"Teachers", teacherRows},
        {"Rooms", roomRows},
        {"Courses", courseRows},
        {"Lectures",
         {{"Course", "Group", "Subject", "Teacher", "Room", "Hours per week"},
          {"Year 7", "7A", "Mathematics", "JSM", "Room 101", "4"},
          {"Year 7", "7A", "Art", "JSM", "Lab", "2"},
          {"Year 7", "7A", "Art", "ada lovelace", "Room 101", "1"},
          {"Year 7", "7B", "Mathematics", "JSM", "", "0"},
          {"", "", "Drama", "Newcomer", "Annex", ""},
          {"Year 9", "", "", "", "", "3"}}},
    });
    ExcelTemplateImporter importer;
    // The importer is called without the validator, so names that are not listed are created here.
    // In a conversion the same names refuse the workbook.
    const ExcelTemplateImportResult result = importer.build(data, "School");
    const Json& school = result.school.get();
    EXPECT_EQ(school["timeCollections"][0]["name"], "Template");
    // The last slot of the fifth day: 8:00 is minute 480, and seven slots of 45 minutes add 315,
    // which gives 795.
    EXPECT_EQ(school["timeCollections"][0]["intervals"][4][7]["startMinutes"], 795);
    EXPECT_EQ(school["professors"][0]["alias"], "JSM");
    EXPECT_EQ(school["professors"][0]["email"], "john@example.org");
    // An empty code leaves the key out instead of storing an empty alias.
    EXPECT_FALSE(school["professors"][1].contains("alias"));
    EXPECT_EQ(school["rooms"][0]["capacity"], 29);

    const auto maths = templateSessionsOf(school, "7A", "Mathematics");
    // Four hours a week become four separate sessions, each carrying the room of the row.
    ASSERT_EQ(maths.size(), 4u);
    for (const auto& session : maths) {
        EXPECT_EQ(session["day"], -1);
        EXPECT_EQ(session["status"], 4);
        // References are stored as the text of the id, while the id itself is a number, hence the
        // dump().
        EXPECT_EQ(session["roomID"], school["rooms"][0]["id"].dump());
    }
    EXPECT_EQ(templateSessionsOf(school, "7B", "Mathematics").size(), 1u) << "0 hours give one session";
    const auto art = templateSessionsOf(school, "7A", "Art");
    // Both Art rows of 7A name the same course, group and subject, so they form one lecture and
    // their hours add up.
    ASSERT_EQ(art.size(), 3u) << "2 + 1 hours";
    const Json& year7 = school["courses"][0];
    EXPECT_EQ(year7["name"], "Year 7");
    EXPECT_EQ(year7["studentGroups"].size(), 2u);
    // Course lectures stand in the order in which the rows first name them, so Art comes second
    // after Mathematics.
    const Json& artLecture = year7["courseLectures"][1];
    EXPECT_EQ(artLecture["name"], "Art");
    // Art is optional because 7A has it and 7B does not.
    EXPECT_TRUE(artLecture["optional"]);
    const Json& artOf7A = year7["studentGroups"][0]["groupLectures"][1];
    EXPECT_EQ(artOf7A["professorIDs"].size(), 2u) << "the teachers of both rows";
    // The rows name Lab and then Room 101. Teachers are joined, but the room of the first row
    // wins, and a warning reports it.
    EXPECT_EQ(artOf7A["roomIDs"], Json::array({school["rooms"][1]["id"].dump()})) << "only the first room";
    // 7B still has an entry for Art, marked as not taken, so a group's lectures keep the same
    // positions as those of its course.
    EXPECT_FALSE(year7["studentGroups"][1]["groupLectures"][1]["doOptional"]);
    EXPECT_EQ(school["courses"][1]["name"], "Year 8");
    EXPECT_EQ(school["courses"][1]["studentGroups"][0]["name"], "Year 8") << "a course without groups has one";
    EXPECT_TRUE(school["courses"][1]["courseLectures"].empty());
    // A row without a course goes into a course made for this purpose, placed after the listed
    // ones in row order. With no group named either, the group takes the course's name.
    const Json& imported = school["courses"][2];
    EXPECT_EQ(imported["name"], "Imported");
    EXPECT_EQ(imported["studentGroups"][0]["name"], "Imported");
    EXPECT_EQ(imported["courseLectures"][0]["name"], "Drama");
    EXPECT_EQ(school["courses"][3]["studentGroups"][0]["name"], "Year 9");
    EXPECT_EQ(school["courses"][3]["courseLectures"][0]["name"], "Subject");
    EXPECT_EQ(templateSessionsOf(school, "Year 9", "Subject").size(), 3u);

    // Two listed teachers and two listed rooms, plus Newcomer and Annex from the lecture rows.
    EXPECT_EQ(result.teacherCount, 3);
    EXPECT_EQ(result.roomCount, 3);
    EXPECT_EQ(result.courseCount, 4);
    // 7A and 7B, then one group each for Year 8, Imported and Year 9, which name none.
    EXPECT_EQ(result.groupCount, 5);
    // Lectures are counted per course and not per group: Mathematics and Art, then Drama, then
    // Subject.
    EXPECT_EQ(result.lectureCount, 4);
    EXPECT_EQ(result.optionalCount, 1);
    // In the order of the terms: Mathematics and Art of 7A, Mathematics of 7B, Drama, and the
    // unnamed subject of Year 9. The two ones in the middle come from hours of "0" and "".
    EXPECT_EQ(result.sessions, 4 + 3 + 1 + 1 + 3);
    // The comparison covers order as well as wording. The two rows without usable hours are
    // Mathematics of 7B and Drama; the escaped bytes are the dash and quotation marks in UTF-8.
    EXPECT_EQ(result.warnings,
              (std::vector<std::string>{
                  "Some teachers named in Lectures were not in the Teachers tab and were created automatically.",
                  "Some rooms named in Lectures were not in the Rooms tab and were created automatically.",
                  "1 subject(s) are taught to only some groups of their course; imported as optional lectures.",
                  "Lessons were imported unscheduled \xE2\x80\x94 run the solver in Morvalen to place them on the "
                  "timetable.",
                  "The template has no week: a week of 5 day(s) of 8 slot(s) of 45 minutes from 8:00 was assumed. "
                  "Check the week in the time collection settings before solving.",
                  "1 lecture row(s) name no course; they were put in the course \xE2\x80\x9CImported\xE2\x80\x9D.",
                  "1 lecture row(s) name no subject; each was named \xE2\x80\x9CSubject\xE2\x80\x9D.",
                  "2 lecture row(s) give no number of hours a week of at least 1; one was assumed for each: "
                  "Mathematics, Drama.",
                  "1 group subject(s) name more than one room; their sessions got only the first: 7A Art."}));
}

// Gives each test its own folder, registry and executor. Members are built in the order they
// stand, so the directory must come before the output path that is made from it.
struct TemplateConversion : ::testing::Test {
    validation_testing::TemporaryDirectory directory;
    validation_testing::CleanRegistry registry;
    ManualExecutor executor;
    std::string output = (directory.path() / "imported.mvx").string();

    // Registers the validation setup on the fresh registry, for the tests that open and validate
    // the written document.
    TemplateConversion() { ValidationSetup::configure(*registry); }

    std::string source(const std::string& name, const std::string& bytes) {
        const auto path = (directory.path() / name).string();
        document_testing::writeAll(path, bytes);
        return path;
    }
    // Every conversion in a test writes to the same output path, which lets the tests check that a
    // refused one left the earlier content alone.
    import_testing::Converted<ExcelTemplateConversionResult> convert(const std::string& path) {
        return import_testing::runConversion(executor,
                                             ExcelTemplateConverterService::convertFile(executor, path, output));
    }
    // Saves the workbooks again with LibreOffice into `folder`; false when it is not installed.
    bool resaveWithCalc(const std::vector<std::string>& paths, const std::string& folder) {
        const char* soffice = "/usr/bin/soffice";
        if (!fs::exists(soffice)) return false;
        // A profile folder inside the test directory keeps this run apart from the user's own
        // LibreOffice, and the timeout ends a run that hangs.
        std::string command = "timeout 300 " + std::string(soffice) +
                              " --headless --norestore -env:UserInstallation=file://" +
                              (directory.path() / "profile").string() + " --convert-to xlsx --outdir " + folder;
        for (const auto& path : paths) command += " " + path;
        command += " >/dev/null 2>&1";
        // A failed run marks the test as failed but still returns true; false is reserved for a
        // missing installation.
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return true;
    }
};

TEST_F(TemplateConversion, TheBlankTemplateIsWrittenAtomicallyAndReadsBack) {
    const std::string path = (directory.path() / ExcelTemplateBuilder::proposedFileName).string();
    // Puts a file in place first, so that the failed write below has something it could destroy.
    document_testing::writeAll(path, "earlier");
    {
        // The fault makes the sync step report an I/O error. It lasts until the end of this block,
        // so the second write goes through.
        document_testing::WriteFault fault("sync", EIO);
        const auto failed =
            document_testing::runToEnd(executor, ExcelTemplateConverterService::writeTemplate(executor, path));
        EXPECT_FALSE(failed.ok());
        EXPECT_EQ(document_testing::readAll(path), "earlier") << "a failed write keeps the earlier file";
    }
    ASSERT_TRUE(
        document_testing::runToEnd(executor, ExcelTemplateConverterService::writeTemplate(executor, path)).ok());
    const std::string written = document_testing::readAll(path);
    const testing::ZipReadBack archive(written);
    {
        // The same entries as a template built now; the bytes may differ only in the entries' times.
        const std::string fresh = ExcelTemplateBuilder::build();
        const testing::ZipReadBack expected(fresh);
        // Names are compared before contents, since looking up an entry makes sense only when both
        // archives have it.
        ASSERT_EQ(archive.names(), expected.names());
        for (const auto& name : expected.names()) EXPECT_EQ(archive.entry(name), expected.entry(name)) << name;
    }
    const std::string styles = archive.entry("xl/styles.xml");
    for (const char* look :
         {"<sz val=\"14\"/><b/>", "fgColor rgb=\"FF2E5AAC\"", "<b/><color rgb=\"FFFFFFFF\"", "<color rgb=\"FF999999\""})
        EXPECT_NE(styles.find(look), std::string::npos) << look;
    // The first sheet is Instructions with one wide column. The fifth is Lectures, whose third
    // column is Subject.
    EXPECT_NE(archive.entry("xl/worksheets/sheet1.xml").find("width=\"90\""), std::string::npos);
    EXPECT_NE(archive.entry("xl/worksheets/sheet5.xml").find("min=\"3\" max=\"3\" width=\"18\""), std::string::npos);

    // Run on our own file and on the one saved again by Calc; `origin` tells in a failure message
    // which of them it was. A fatal assertion leaves only the lambda, so the test itself goes on.
    const auto expectTemplate = [](const XlsxSheets& sheets, const std::string& origin) {
        std::vector<std::string> names;
        for (const auto& [name, grid] : sheets.entries()) names.push_back(name);
        EXPECT_EQ(names, (std::vector<std::string>{"Instructions", "Teachers", "Rooms", "Courses", "Lectures"}))
            << origin;
        const XlsxGrid& teachers = *sheets.find("Teachers");
        // One heading row and one example row.
        ASSERT_EQ(teachers.size(), 2u) << origin;
        EXPECT_EQ(teachers[0], (std::vector<std::string>{"Name", "Code", "Email"})) << origin;
        EXPECT_EQ(teachers[1][1], "JSM") << origin;
        const XlsxGrid& lectures = *sheets.find("Lectures");
        EXPECT_EQ(lectures, (XlsxGrid{{"Course", "Group", "Subject", "Teacher", "Room", "Hours per week"},
                                      {"e.g. Year 7", "7A", "Mathematics", "JSM", "Room 101", "4"}}))
            << origin;
        EXPECT_EQ(sheets.find("Rooms")->at(1), (std::vector<std::string>{"e.g. Room 101", "30"})) << origin;
        const XlsxGrid& instructions = *sheets.find("Instructions");
        ASSERT_EQ(instructions.size(), 12u) << origin;
        for (std::size_t row = 0; row < instructions.size(); ++row) {
            ASSERT_EQ(instructions[row].size(), 1u) << origin;
            // Rows 1, 3 and 8, counted from zero, are spacers. They must still be read as a row
            // with one empty cell, or the rows after them would move up.
            EXPECT_EQ(instructions[row][0].empty(), row == 1 || row == 3 || row == 8) << origin << " row " << row;
        }
        EXPECT_EQ(instructions[0][0], "Morvalen \xE2\x80\x94 import template") << origin;
        EXPECT_EQ(instructions[6][0], "Courses:   one row per class / cohort / year group (e.g. \"Year 7\", \"5A\").")
            << origin;
    };
    expectTemplate(XlsxReader::read(written), "ours");

    const std::string calcFolder = (directory.path() / "calc").string();
    // The skip comes after all checks of our own file, so those run on machines without
    // LibreOffice too.
    if (!resaveWithCalc({path}, calcFolder)) GTEST_SKIP() << "LibreOffice Calc is not installed";
    const std::string resaved =
        document_testing::readAll((fs::path(calcFolder) / ExcelTemplateBuilder::proposedFileName).string());
    expectTemplate(XlsxReader::read(resaved), "LibreOffice");
}

// What of the workbook was not carried (sheets, columns, rows without a name, capacities that are
// no numbers) is each one warning with its count, after the template's own warnings.
TEST_F(TemplateConversion, WhatWasAssumedOrLeftIsNamedWithCounts) {
    // The workbook leaves something over in each way: an extra column in two sheets, a teacher and
    // a lecture without a name, a capacity in words, and a sheet of no known kind.
    const auto path =
        source("school.xlsx", templateBook({{"Instructions", {{"Fill in the tabs"}}},
                                            {"Teachers",
                                             {{"Name", "Code", "Email", "Phone"},
                                              {"John Smith", "JSM", "", "555"},
                                              {"", "", "nobody@example.org", ""}}},
                                            {"Rooms", {{"Name", "Capacity"}, {"Room 101", "big"}}},
                                            {"Courses", {{"Name"}, {"Year 7"}}},
                                            {"Lectures",
                                             {{"Course", "Group", "Subject", "Teacher", "Room", "Hours", "Notes"},
                                              {"Year 7", "7A", "Maths", "JSM", "Room 101", "4", "double"},
                                              {"", "", "", "JSM", "", "2", ""}}},
                                            {"Notes", {{"Remember the trip"}, {"and the fair"}}}}));
    const auto converted = convert(path);
    ASSERT_TRUE(converted.value) << converted.error;
    // The two general notes come first, then the counts. The lecture row counts as unnamed because
    // both course and subject are empty; with either of them it would have been imported.
    // Instructions is not listed as an unread sheet.
    EXPECT_EQ(converted.value->result.warnings,
              (std::vector<std::string>{
                  "Lessons were imported unscheduled \xE2\x80\x94 run the solver in Morvalen to place them on the "
                  "timetable.",
                  "The template has no week: a week of 5 day(s) of 8 slot(s) of 45 minutes from 8:00 was assumed. "
                  "Check the week in the time collection settings before solving.",
                  "1 room capacity(ies) are not numbers and were not imported.",
                  "2 filled row(s) lack the name (for lectures, the course and subject) a record needs and were not "
                  "imported: Teachers (1), Lectures (1).",
                  "2 column(s) of no known meaning were not imported: Teachers: Phone, Lectures: Notes.",
                  "1 sheet(s) of the workbook are none of Teachers, Rooms, Courses or Lectures and were not read: "
                  "Notes."}));
    // Only the Maths row remains, with its four hours; the two hours of the dropped row are not
    // counted.
    EXPECT_EQ(converted.value->result.sessions, 4);
}

TEST_F(TemplateConversion, AnUnlistedNameRefusesTheWorkbookBeforeAnythingIsWritten) {
    document_testing::writeAll(output, "previous document");
    // There is no Rooms or Courses sheet, so every room and course that a lecture names is
    // missing.
    const auto path = source("refused.xlsx", templateBook({{"Teachers", teacherRows},
                                                           {"Lectures",
                                                            {{"Course", "Subject", "Teacher", "Room"},
                                                             {"Year 7", "Maths", "zoe", "Lab"},
                                                             {"Year 7", "Art", "Abe", "lab"}}}}));
    std::optional<TaskOutcome<ExcelTemplateConversionResult>> outcome;
    // Started directly instead of through convert(), because the test needs the exception object
    // with its lists and not just an error text.
    startTask(ExcelTemplateConverterService::convertFile(executor, path, output),
              [&](TaskOutcome<ExcelTemplateConversionResult> done) { outcome.emplace(std::move(done)); });
    ASSERT_TRUE(executor.runUntil([&] { return outcome.has_value(); }, std::chrono::seconds(20)));
    ASSERT_FALSE(outcome->ok());
    try {
        // Rethrowing is the way to get from the stored exception to its type. An exception of
        // another type lands in the last handler and fails the test with its message.
        std::rethrow_exception(outcome->error());
    } catch (const ExcelTemplateValidationException& refused) {
        EXPECT_STREQ(refused.what(), "ExcelTemplateValidationException");
        EXPECT_EQ(refused.validation().missingTeachers, (std::vector<std::string>{"Abe", "zoe"}));
        // "Lab" and "lab" are one entry, in the spelling of the later row.
        EXPECT_EQ(refused.validation().missingRooms, std::vector<std::string>{"lab"});
        EXPECT_EQ(refused.validation().missingCourses, std::vector<std::string>{"Year 7"});
    } catch (...) {
        ADD_FAILURE() << "not a validation refusal: " << outcome->errorMessage();
    }
    EXPECT_EQ(document_testing::readAll(output), "previous document");

    // A readable workbook without any template sheet and a missing file each have a message of
    // their own, and neither touches the output.
    EXPECT_EQ(convert(source("other.xlsx", templateBook({{"Sheet1", {{"a"}}}}))).error,
              ExcelTemplateConverterService::notTemplateMessage);
    const std::string gone = (directory.path() / "gone.xlsx").string();
    EXPECT_EQ(convert(gone).error, "File not found: " + gone);
    EXPECT_EQ(document_testing::readAll(output), "previous document");
}

TEST_F(TemplateConversion, HostileWorkbooksFailClearlyWithinBoundsAndWriteNothing) {
    const std::string valid = templateBook({{"Teachers", teacherRows}});
    std::vector<std::pair<std::string, std::string>> many;
    // The loop includes its upper bound, so the archive has 10001 entries.
    for (int i = 0; i <= 10000; ++i) many.emplace_back("e" + std::to_string(i), "");
    // 70 MiB of zeros, which pack into a very small archive entry.
    const std::string zeros(std::size_t{70} << 20, '\0');
    // Builds a minimal workbook around the given cells. The shared string part is added only when
    // it is given, so that the other cases have none.
    const auto sheetWith = [](const std::string& cells, const std::string& shared = {}) {
        std::vector<std::pair<std::string, std::string>> parts = {
            {"xl/workbook.xml", "<workbook><sheets><sheet name=\"Teachers\"/></sheets></workbook>"},
            {"xl/worksheets/sheet1.xml", "<worksheet><sheetData><row>" + cells + "</row></sheetData></worksheet>"}};
        if (!shared.empty()) parts.emplace_back("xl/sharedStrings.xml", shared);
        return import_testing::zipOf(parts);
    };
    const struct {
        const char* name;
        std::string bytes;
        // Text the log must contain. Where it is empty, only the general log line is checked, as
        // for both bombs: one declares its true size, the other claims 100 bytes. XFD1048576 is a
        // valid address, but a grid reaching it would have 16384 x 1048576 cells, about 17
        // billion, so the cell limit refuses it. Shared strings count from 0, so index 1 is
        // already past a table of one.
        std::string reason;
    } cases[] = {
        {"truncated", valid.substr(0, valid.size() / 2), "Not a valid .xlsx (ZIP) file"},
        {"text", "Name,Code\nAnn,AN\n", "Not a valid .xlsx (ZIP) file"},
        {"honest bomb",
         import_testing::zipOf({{"xl/workbook.xml", "<workbook/>"}, {"xl/worksheets/sheet1.xml", zeros}}), ""},
        {"lying bomb",
         import_testing::withDeclaredSizes(
             import_testing::zipOf({{"xl/workbook.xml",
                                     "<workbook><sheets><sheet name=\"Teachers\"/></sheets>"
                                     "</workbook>"},
                                    {"xl/worksheets/sheet1.xml", zeros}}),
             100),
         ""},
        {"entries", import_testing::zipOf(many), ""},
        {"beyond", sheetWith("<c r=\"XFD1048577\"><v>1</v></c>"), "XFD1048577 lies beyond XFD1048576"},
        {"last cell", sheetWith("<c r=\"XFD1048576\"><v>1</v></c>"), "at most 1000000 cells are read"},
        {"shared", sheetWith("<c r=\"B7\" t=\"s\"><v>1</v></c>", "<sst><si><t>a</t></si></sst>"),
         "cell B7 refers to shared string 1, but the workbook has 1"},
    };
    document_testing::writeAll(output, "previous document");
    for (const auto& c : cases) {
        // A new capture for each case, so that a line logged by an earlier workbook cannot satisfy
        // the check.
        LogCapture log;
        const auto converted = convert(source(std::string(c.name) + ".xlsx", c.bytes));
        EXPECT_FALSE(converted.value) << c.name;
        // The user gets the same message whatever is wrong; the particular reason is found only in
        // the log.
        EXPECT_EQ(converted.error, ExcelTemplateConverterService::unreadableMessage) << c.name;
        EXPECT_TRUE(log.containsSubstring("ExcelTemplateConverterService: could not read ")) << c.name;
        if (!c.reason.empty()) {
            EXPECT_TRUE(log.containsSubstring(c.reason)) << c.name;
        }
        EXPECT_EQ(document_testing::readAll(output), "previous document") << c.name;
    }
    // An entity declaration in a sheet is refused, not expanded.
    {
        LogCapture log;
        const std::string laughs =
            import_testing::billionLaughs("worksheet",
                                          "<worksheet><sheetData><row><c r=\"A1\" t=\"inlineStr\"><is><t>"
                                          "&lol9;</t></is></c></row></sheetData></worksheet>");
        const auto bytes = import_testing::zipOf(
            {{"xl/workbook.xml", "<workbook><sheets><sheet name=\"Teachers\"/></sheets></workbook>"},
             {"xl/worksheets/sheet1.xml", laughs}});
        EXPECT_EQ(convert(source("laughs.xlsx", bytes)).error, ExcelTemplateConverterService::unreadableMessage);
        EXPECT_TRUE(log.containsSubstring("XML documents that declare entities are not accepted"));
    }
    EXPECT_EQ(document_testing::readAll(output), "previous document");
}

TEST_F(TemplateConversion, FilledTemplatesConvertOpenValidateAndSolve) {
    // The sample has an example row to skip, a subject that only one group takes, a course without
    // groups, a teacher given by full name in lower case, and hours with a decimal comma.
    const TemplateSheets filled = {
        {"Instructions", {{"Filled in by hand"}}},
        {"Teachers",
         {{"Name", "Code", "Email"},
          {"e.g. Jane Smith", "JSM", ""},
          {"John Smith", "JSM", ""},
          {"Ada Lovelace", "ALO", "ada@example.org"},
          {"Carl Gauss", "CGA", ""}}},
        {"Rooms", {{"Name", "Capacity"}, {"Room 101", "30"}, {"Lab", "16"}}},
        {"Courses", {{"Name"}, {"Year 7"}, {"Year 8"}}},
        {"Lectures",
         {{"Course", "Group", "Subject", "Teacher", "Room", "Hours per week"},
          {"Year 7", "7A", "Mathematics", "JSM", "Room 101", "4"},
          {"Year 7", "7B", "Mathematics", "JSM", "Room 101", "4"},
          {"Year 7", "7A", "Science", "ALO", "Lab", "3"},
          {"Year 7", "7B", "Science", "ALO", "Lab", "3"},
          {"Year 7", "7A", "Latin", "CGA", "", "2"},
          {"Year 8", "", "Mathematics", "CGA", "", "5"},
          {"Year 8", "", "Art", "ada lovelace", "", "1,5"}}},
    };
    const auto ours = source("Riverside.xlsx", templateBook(filled));
    std::vector<std::string> paths = {ours};
    const std::string calcFolder = (directory.path() / "calc").string();
    // The copy keeps its file name, which matters because the school's name is expected to equal
    // it without the extension.
    if (resaveWithCalc({ours}, calcFolder)) paths.push_back((fs::path(calcFolder) / "Riverside.xlsx").string());
    for (const auto& path : paths) {
        LogCapture log;
        const auto converted = convert(path);
        ASSERT_TRUE(converted.value) << path << ": " << converted.error;
        const ExcelTemplateImportResult& result = converted.value->result;
        // One term per lecture row, in order; the last is 1,5 hours rounded up to 2, which makes
        // 23.
        EXPECT_EQ(result.sessions, 4 + 4 + 3 + 3 + 2 + 5 + 2) << path;
        // Three groups are 7A, 7B and the one made for Year 8. Five lectures are three subjects in
        // Year 7 and two in Year 8; Latin is the optional one, as 7B does not take it.
        EXPECT_TRUE(
            log.contains("ExcelTemplateConverterService: imported 3 teachers, 2 rooms, 2 courses, 3 groups, "
                         "5 lectures (1 optional, 23 sessions) -> " +
                         output))
            << path;
        const Json written = Json::parse(document_testing::readAll(output));
        EXPECT_EQ(written["metadata"]["source"], "excel-template");
        EXPECT_EQ(written["school"]["name"], "Riverside");

        // Opens the file that was written, so the checks below cover the saved document and not
        // the importer's result in memory.
        const auto opened = import_testing::openAndValidate(executor, output);
        EXPECT_EQ(opened->errors, std::vector<std::string>{}) << path;
        const auto& school = opened->environment->school();
        EXPECT_EQ(import_solving::lessonsOf(*school).size(), 23u) << path;
        std::size_t total = 0;
        const auto schedule = import_solving::solveHeuristically(school, total);
        ASSERT_TRUE(schedule) << path;
        // The total filled in by the solver must match the sessions counted at import, so none was
        // lost between the workbook and the solver.
        EXPECT_EQ(total, 23u);
        import_solving::expectPlacedOnceWithoutDoubleBooking(*school, *schedule);
    }
}

}  // namespace
}  // namespace morvalen
