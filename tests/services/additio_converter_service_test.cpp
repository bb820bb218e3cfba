/*
 * Follows class rosters in Additio's CSV form from raw text to a solved timetable. The parser
 * tests feed it text and look at the groups it finds; the importer tests turn such groups into the
 * JSON of a school together with its warnings. The fixture tests at the end run the whole file
 * conversion on a manual executor, then open, validate and solve the written document. Two rules
 * run through the expectations: student names are counted but not carried over, and what had to be
 * assumed or left out is reported as a warning with a count.
 */
#include "services/additio_converter_service.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "import_export/additio/additio_csv_parser.h"
#include "import_export/additio/additio_importer.h"
#include "objects/school.h"
#include "support/document_testing.h"
#include "support/import_solving.h"
#include "support/import_testing.h"
#include "support/validation_testing.h"
#include "utils/log_sink.h"
#include "utils/text.h"
#include "validation/validation_setup.h"

namespace morvalen {
namespace {

using Json = nlohmann::ordered_json;

const std::string additioFixture = std::string(MV_TEST_DATA_DIR) + "/additio/eso_rosters.csv";

AdditioGroup additioGroup(std::string name, std::string subject, std::string teacher, std::int64_t students,
                          bool noHeader = false) {
    return AdditioGroup{std::move(name), std::move(subject), std::move(teacher), students, noHeader};
}

TEST(AdditioCsvParser, DelimiterQuotesAndLineEndings) {
    // Blank lines are skipped and the first line with text decides. The delimiter that occurs more
    // often wins; a tie or empty text falls back to the comma.
    EXPECT_EQ(AdditioCsvParser::_sniffDelimiter("\n  \na,b,c;d;e;f\n"), ';') << "2 commas, 3 semicolons";
    EXPECT_EQ(AdditioCsvParser::_sniffDelimiter("a,b;c\n"), ',') << "a tie";
    EXPECT_EQ(AdditioCsvParser::_sniffDelimiter(""), ',');

    const auto rows = AdditioCsvParser::_parseRows("x;\"a;b \"\"c\"\"\";y\n\nlast", ';');
    ASSERT_EQ(rows.size(), 3u);
    // Inside quotes the delimiter is ordinary text and a doubled quote stands for one quote, so
    // the middle cell reads a;b "c".
    EXPECT_EQ(rows[0], (AdditioRow{"x", "a;b \"c\"", "y"}));
    EXPECT_EQ(rows[1], AdditioRow{""}) << "a blank line is one empty cell";
    EXPECT_EQ(rows[2], AdditioRow{"last"});
    // CRLF and LF must give the same rows, otherwise the last cell of a line would keep a stray
    // carriage return.
    EXPECT_EQ(AdditioCsvParser::_parseRows("a;b\r\nc\r\n", ';'), AdditioCsvParser::_parseRows("a;b\nc\n", ';'));
    EXPECT_EQ(AdditioCsvParser::_parseRows("a;\"open;\nstill\n", ';'),
              (std::vector<AdditioRow>{{"a", "open;\nstill\n"}}))
        << "an unclosed quote runs to the end as one cell";
}

TEST(AdditioCsvParser, SectionsRostersAndNames) {
    const std::string text =
        "Export title;;\n"
        "Grup:;1A;\nNom;Cognoms;Nota\nAna;Puig;7\n;Serra;6\n;;8\nMitjana;;7\nZoe;Late;5\n"
        "Grup:;1B;\nAssignatura:;Maths;\nNom;Cognoms;Nota\nPau;Roca;6\n\nLost;Row;1\n";
    // Two section-starting rows split the text into two sections. In the first, Ana and the row
    // with only the family name Serra count, the row holding just a mark does not, and Mitjana
    // ends the roster, so Zoe after it is not counted either.
    const auto groups = AdditioCsvParser::parseAll(text, "file");
    ASSERT_EQ(groups.size(), 2u) << "the title row belongs to no section";
    EXPECT_EQ(groups[0].name, "1A");
    EXPECT_EQ(groups[0].studentCount, 2) << "rows with a name or family name, up to Mitjana";
    EXPECT_FALSE(groups[0].noHeader);
    EXPECT_EQ(groups[1].name, "1B");
    EXPECT_EQ(groups[1].subject, "Maths");
    EXPECT_EQ(groups[1].studentCount, 1) << "the blank row ends the roster";

    // One section-starting row: the whole file is the section, the rows above it included.
    const auto single = AdditioCsvParser::parseAll("Professor:;Joan Vidal\nClassroom:;3B\nSubjects:;Art\nx;y\n", "f");
    ASSERT_EQ(single.size(), 1u);
    EXPECT_EQ(single[0].teacher, "Joan Vidal");
    EXPECT_EQ(single[0].name, "3B") << "Classroom matches class";
    EXPECT_EQ(single[0].subject, "Art") << "Subjects matches subject";
    EXPECT_TRUE(single[0].noHeader);
    // Without a header row there is nothing to show where the students begin, so Professor,
    // Classroom, Subjects and x;y count as four rows.
    EXPECT_EQ(single[0].studentCount, 4) << "every non-blank row, the metadata lines included";

    const auto fallback = AdditioCsvParser::parseAll("x;y\nAverage;3\nz\n", "1r_ESO-A anonymized");
    // With no section at all, the group takes its name from the fallback: underscores and hyphens
    // become spaces and the word anonymized is dropped. If nothing remains of it, as with four
    // underscores, a fixed name is used.
    EXPECT_EQ(fallback[0].name, "1r ESO A");
    EXPECT_EQ(fallback[0].studentCount, 2) << "summary rows are not students";
    EXPECT_EQ(AdditioCsvParser::parseAll("x\n", "____")[0].name, "Imported group");
    // Only the last extension goes; the earlier dots belong to the name and stay.
    EXPECT_EQ(AdditioCsvParser::_cleanFallback("3r.ESO.C.csv"), "3r.ESO.C");
}

TEST(AdditioCsvParser, RecognisesRostersOnly) {
    EXPECT_TRUE(AdditioCsvParser::looksLikeAdditio("x,y\nsurnombre;z"));
    EXPECT_TRUE(AdditioCsvParser::looksLikeAdditio("Grupo;1A\n"));
    EXPECT_TRUE(AdditioCsvParser::looksLikeAdditio("CLASE,3B\n"));
    EXPECT_FALSE(AdditioCsvParser::looksLikeAdditio("Grupo: 1A\nx;y\n"));
    // The first case shows that nombre counts even inside a longer word, so this text is refused
    // because the word comes only after 4000 characters.
    EXPECT_FALSE(AdditioCsvParser::looksLikeAdditio(std::string(4000, 'x') + "nombre"));
}

TEST(AdditioImporter, GradesSectionsAndSubjectsWithTheirWarnings) {
    const struct {
        const char* name;
        const char* grade;
        const char* section;
    } splits[] = {{"1r ESO A", "1r ESO", "A"},     {"2B", "2", "B"},
                  {"Bach-1", "Bach", "1"},         {"Music", "Music", ""},
                  {"1r ESO - B", "1r ESO -", "B"}, {"4t ESO/C2", "4t ESO", "C2"}};
    for (const auto& c : splits) {
        // The section is the short last part, whether it follows a space, a hyphen, a slash or the
        // digit of the grade itself. Music has no such part and becomes a grade with an empty
        // section.
        EXPECT_EQ(AdditioImporter::_splitGradeSection(c.name),
                  (std::pair<std::string, std::string>{c.grade, c.section}))
            << c.name;
    }
    // The subject is matched without regard to case and is removed together with the separator
    // before it. An empty subject still lets trailing punctuation be trimmed.
    EXPECT_EQ(AdditioImporter::_stripSubject("1r ESO A - Matem\xC3\xA0tiques", "matem\xC3\xA0tiques"), "1r ESO A");
    EXPECT_EQ(AdditioImporter::_stripSubject("2A Maths:", ""), "2A Maths");

    AdditioImporter importer;
    // Four groups make two sections of one grade. Section A appears with Maths and English, while
    // section B appears with Maths and once more without a subject, so English is taught to A
    // only.
    const auto result = importer.buildAll(
        {additioGroup("1r ESO A Maths", "Maths", "Anna Puig", 25), additioGroup("1r ESO B Maths", "Maths", "", 20),
         additioGroup("1r ESO A English", "English", "ANNA PUIG", 24), additioGroup("1r ESO B", "", "", 3, true)},
        "School");
    const Json& school = result.school.get();
    ASSERT_EQ(school["courses"].size(), 1u);
    const Json& course = school["courses"][0];
    EXPECT_EQ(course["name"], "1r ESO");
    ASSERT_EQ(course["studentGroups"].size(), 2u);
    EXPECT_EQ(course["studentGroups"][0]["name"], "A");
    EXPECT_EQ(course["studentGroups"][0]["studentCount"], 25);
    EXPECT_EQ(course["studentGroups"][0]["additional"], "Additio import: 25 students") << "25 and 24: the larger";
    // Identifiers are drawn from one running sequence, so the order in which objects are created
    // shows in the numbers. Creating the tutor earlier would change this value.
    EXPECT_EQ(course["studentGroups"][0]["tutorProfessorID"], "3") << "the tutor is drawn after the course";
    EXPECT_EQ(course["studentGroups"][1]["name"], "B");
    EXPECT_EQ(course["courseLectures"][0]["optional"], false);
    EXPECT_EQ(course["courseLectures"][1]["name"], "English");
    EXPECT_EQ(course["courseLectures"][1]["optional"], true);
    const Json& bEnglish = course["studentGroups"][1]["groupLectures"][1];
    // Section B still gets an entry for the optional English lecture, but it is switched off and
    // has neither sessions nor teachers.
    EXPECT_EQ(bEnglish["doOptional"], false);
    EXPECT_EQ(bEnglish["sessionIDs"], Json::array());
    EXPECT_EQ(bEnglish["professorIDs"], Json::array());
    EXPECT_EQ(school["professors"].size(), 1u) << "Anna Puig and ANNA PUIG are one teacher";
    // Maths in A, Maths in B and English in A give one session each; the group without a subject
    // adds none.
    EXPECT_EQ(result.sessionCount, 3);
    for (const auto& session : school["sessions"]) {
        // A day of -1 together with status 4 is how an unplaced session is written, since the
        // roster carries no timetable.
        EXPECT_EQ(session["day"], -1);
        EXPECT_EQ(session["status"], 4);
    }
    // Each section counts once with its largest roster: 25 for A and 20 for B. Adding up the four
    // groups would give 72 and count students twice.
    EXPECT_EQ(result.studentTotal, 45);
    // The vector is compared as a whole, so the order of the warnings is part of the expectation
    // too.
    EXPECT_EQ(result.warnings,
              (std::vector<std::string>{
                  "Additio does not export weekly hours; each subject was created with 1 session(s) per week "
                  "\xE2\x80\x94 adjust them after import.",
                  "1 subject(s) are taught to only some sections of their grade; imported as optional lectures "
                  "(performed only by the right group). Review them in each group's Options tab.",
                  "No Additio metadata/header was recognized in one or more sections; rows were counted as students.",
                  "Imported classes, subjects and sizes; student names and grades were not imported (Morvalen does "
                  "not store student-level data).",
                  "Additio exports no timetable: a week of 5 day(s) of 8 slot(s) of 60 minutes from 8:00 was "
                  "assumed, and no lesson is placed. Check the week in the time collection settings before solving.",
                  "1 section(s) name no subject; their class was imported without lectures: 1r ESO B."}));
    // An importer builds one school only. A second call throws, even with no groups, so each
    // import needs a new object.
    EXPECT_THROW(importer.buildAll({}, "again"), StateError);

    // A teacher named and then left out for one section's subject: the later group wins.
    AdditioImporter later;
    const auto none = later.buildAll({additioGroup("2A", "Art", "X", 1), additioGroup("2A", "Art", "", 1)}, "");
    EXPECT_EQ(none.school.get()["courses"][0]["studentGroups"][0]["groupLectures"][0]["professorIDs"], Json::array());
    // An empty school name is replaced by a fixed one.
    EXPECT_EQ(none.school.get()["name"], "Imported (Additio)");
}

struct AdditioConversion : ::testing::Test {
    validation_testing::TemporaryDirectory directory;
    validation_testing::CleanRegistry registry;
    ManualExecutor executor;
    std::string output = (directory.path() / "imported.mvx").string();

    // GoogleTest builds a new fixture for each test, so every test has its own directory, output
    // path and freshly configured registry.
    AdditioConversion() { ValidationSetup::configure(*registry); }
    std::string source(const std::string& name, const std::string& bytes) {
        const auto path = (directory.path() / name).string();
        document_testing::writeAll(path, bytes);
        return path;
    }
    // Runs the conversion to its end on the manual executor and hands back either a value or an
    // error text, so refusals can be checked without catching exceptions.
    import_testing::Converted<AdditioConversionResult> convert(const std::string& path) {
        return import_testing::runConversion(executor, AdditioConverterService::convertFile(executor, path, output));
    }
};

TEST_F(AdditioConversion, RostersConvertOpenValidateAndSolveWithoutStudentNames) {
    LogCapture log;
    const auto converted = convert(additioFixture);
    ASSERT_TRUE(converted.value) << converted.error;
    const AdditioImportResult& result = converted.value->result;
    EXPECT_EQ(result.gradeCount, 1);
    EXPECT_EQ(result.sectionCount, 2);
    EXPECT_EQ(result.lectureCount, 2);
    EXPECT_EQ(result.optionalCount, 1);
    EXPECT_EQ(result.teacherCount, 2);
    // One lecture is held in both sections and the optional one in a single section, which makes
    // three sessions out of two lectures.
    EXPECT_EQ(result.sessionCount, 3);
    EXPECT_EQ(result.studentTotal, 5);
    EXPECT_TRUE(
        log.contains("AdditioConverterService: imported 1 grades, 2 sections, 2 lectures (1 optional), 2 "
                     "teachers, 5 students -> " +
                     output));
    const std::string written = document_testing::readAll(output);
    // The search covers the raw text of the whole document, so a student's name would be found
    // under any key, not just where one might be expected.
    for (const char* student : {"Joan", "Serra", "Marta", "Vidal", "Ferrer", "Roca", "Laia"}) {
        EXPECT_EQ(written.find(student), std::string::npos) << student;
    }
    const Json document = Json::parse(written);
    EXPECT_EQ(document["metadata"]["source"], "additio-csv");
    EXPECT_EQ(document["school"]["name"], "eso_rosters") << "several groups: the file's name";
    EXPECT_EQ(document["school"]["courses"][0]["name"], "1r ESO");

    const auto opened = import_testing::openAndValidate(executor, output);
    EXPECT_EQ(opened->errors, std::vector<std::string>{});
    const auto& school = opened->environment->school();
    EXPECT_FALSE(school->isUseRooms);
    std::size_t total = 0;
    const auto schedule = import_solving::solveHeuristically(school, total);
    ASSERT_TRUE(schedule);
    // No lesson arrives with a place, so the solver has the same three sessions to place that the
    // conversion counted.
    EXPECT_EQ(total, 3u);
    EXPECT_EQ(schedule->assignedCount(), 3u);
    import_solving::expectPlacedOnceWithoutDoubleBooking(*school, *schedule);
}

// What the roster did not say (the week, a group's name, a subject) and what of it was not
// carried (mark columns, detail lines, rows) is each one warning with its count and a few names.
TEST_F(AdditioConversion, WhatWasAssumedOrLeftIsNamedWithCounts) {
    // Each expected warning has its source in this text: Trimestre and Centre are unknown details,
    // ;;5; names no student, Extra follows the blank row that ends the roster, and 2B has no
    // subject line.
    const auto converted = convert(source("gradebook.csv",
                                          "Grup:;2A;\n"
                                          "Assignatura:;Art;\n"
                                          "Trimestre:;1;\n"
                                          "Nom;Cognoms;Nota;Comentari\n"
                                          "Ona;Pi;7;bé\n"
                                          ";;5;\n"
                                          "\n"
                                          "Extra;Row;1;\n"
                                          "\n"
                                          "Grup:;2B;\n"
                                          "Centre:;Riu;\n"
                                          "Nom;Examen 1\n"
                                          "Pol;8\n"));
    ASSERT_TRUE(converted.value) << converted.error;
    const auto& warnings = converted.value->result.warnings;
    const std::vector<std::string> expected{
        "Additio exports no timetable: a week of 5 day(s) of 8 slot(s) of 60 minutes from 8:00 was assumed, and "
        "no lesson is placed. Check the week in the time collection settings before solving.",
        "1 section(s) name no subject; their class was imported without lectures: 2B.",
        "2 line(s) of section details were not recognised and not imported: Trimestre, Centre.",
        "3 roster column(s) besides the student names were not imported: Nota, Comentari, Examen 1.",
        "1 roster row(s) name no student and were not counted.",
        "1 row(s) after the blank or summary row that ends a roster were not read."};
    // The next check steps back from the end of the vector by the number of expected warnings,
    // which would leave the vector if it held fewer.
    ASSERT_GE(warnings.size(), expected.size());
    // Only the tail is compared, so more general warnings may stand before these six.
    EXPECT_EQ(std::vector<std::string>(warnings.end() - static_cast<long>(expected.size()), warnings.end()), expected)
        << text::join(warnings, "\n");
    // Ona and Pol are counted; the row without a name and the row after the blank one are not.
    EXPECT_EQ(converted.value->result.studentTotal, 2);

    // A section without a group line is named by its subject, and says so.
    const auto nameless = convert(source("nameless.csv", "Assignatura:;Music;\nNom\nEva\n"));
    ASSERT_TRUE(nameless.value) << nameless.error;
    const auto& said = nameless.value->result.warnings;
    EXPECT_NE(std::find(said.begin(), said.end(),
                        "1 section(s) name no group; each was named by its subject or the file name: Music."),
              said.end())
        << text::join(said, "\n");
}

TEST_F(AdditioConversion, RefusalsAndAWindows1252RosterWriteNothingOrReadWell) {
    // An earlier document at the output path shows whether a refused conversion has touched the
    // file.
    document_testing::writeAll(output, "previous document");
    const std::string missing = (directory.path() / "missing.csv").string();
    auto converted = convert(missing);
    EXPECT_EQ(converted.error, "File not found: " + missing);
    converted = convert(source("notes.csv", "Date;Topic\n1 May;Fractions\n"));
    EXPECT_EQ(converted.error, AdditioConverterService::notAdditioMessage);
    EXPECT_EQ(document_testing::readAll(output), "previous document");

    // The bytes E9 and F1 are not valid UTF-8 here but are letters in Windows-1252. The roster
    // must still be read and its one student counted.
    converted = convert(source("latin.csv", "Grup:;3r ESO C\nNom;Cognoms\nJos\xE9;Mu\xF1oz\n"));
    ASSERT_TRUE(converted.value) << converted.error;
    EXPECT_EQ(converted.value->result.school.get()["name"], "3r ESO C") << "one group: its name";
    EXPECT_EQ(converted.value->result.studentTotal, 1);
}

}  // namespace
}  // namespace morvalen
