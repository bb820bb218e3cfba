/*
 * Feeds GHC XML, written inline or read from a fixture, to the converter and checks the document
 * that results. The rule tests call convertBytes and look at the JSON in memory, while those on
 * the PenalaraConversion fixture go through convertFile and read the written file back. One test
 * follows a school the whole way: converted, opened, validated and solved. Refused input must give
 * an error and leave an earlier output file as it was.
 */
#include "services/penalara_converter_service.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "import_export/penalara/ghc_parser.h"
#include "objects/professor.h"
#include "objects/school.h"
#include "support/document_testing.h"
#include "support/import_solving.h"
#include "support/import_testing.h"
#include "support/validation_testing.h"
#include "utils/log_sink.h"

namespace morvalen {
namespace {

using Json = nlohmann::ordered_json;

const std::string ghcFixture = std::string(MV_TEST_DATA_DIR) + "/penalara/valle.xml";

// A week of 5 days of 3 slots, then the body.
std::string ghcFile(const std::string& body) {
    // The frame's id is A, and placements in a body must name it in their marco attribute to land
    // on this grid. The slots state no end time, so their length is the one the converter assumes.
    std::string frame = "<marcosDeHorario><marcoHorario id=\"A\" nombre=\"W\">";
    for (int d = 0; d < 5; ++d) {
        for (int i = 0; i < 3; ++i) {
            frame += "<tramo><dia>" + std::to_string(d) + "</dia><indice>" + std::to_string(i) +
                     "</indice><horaEntrada>0" + std::to_string(8 + i) + ":00:00</horaEntrada></tramo>";
        }
    }
    return "<ghc>" + frame + "</marcoHorario></marcosDeHorario>" + body + "</ghc>";
}

// Takes no list for warnings, so tests that need them call convertBytes themselves.
Json ghcSchoolOf(const std::string& text) {
    return PenalaraConverterService::convertBytes(text)["school"];
}

TEST(PenalaraReading, DecodingFollowsTheDeclaredLatinCharacterSet) {
    const std::string e = "\xC3\xA9";
    // Only the end is compared, which leaves open what decoding does to the declaration in front.
    // The text must have at least n bytes: a shorter one would wrap the subtraction and make
    // substr throw.
    const auto tail = [](const std::string& text, std::size_t n) { return text.substr(text.size() - n); };
    // Read as Latin-1, the bytes C3 and A9 are a character each and take two bytes each in UTF-8:
    // C3 83 and C2 A9. The spaces around the equals sign and the single quotes are allowed in a
    // declaration and must not hide the name.
    EXPECT_EQ(tail(PenalaraConverterService::_decode("<?xml version='1.0' encoding = 'ISO-8859-1'?>" + e), 4),
              "\xC3\x83\xC2\xA9")
        << "é written in UTF-8 reads as two characters";
    EXPECT_EQ(tail(PenalaraConverterService::_decode("<?xml version='1.0' encoding='UTF-8'?>" + e), 2), e);
    // The lone E9 at the end makes the text invalid as UTF-8, so the valid pair before it is read
    // byte by byte as well: three bytes become six.
    EXPECT_EQ(tail(PenalaraConverterService::_decode("<?xml version='1.0'?>" + e + "\xE9"), 6),
              "\xC3\x83\xC2\xA9\xC3\xA9")
        << "invalid UTF-8 reads wholly as Latin-1";
    // The five entities XML defines and numeric references stay as they are. A bare ampersand is
    // escaped, and so is the one of &nbsp;, which XML does not know without a declaration.
    EXPECT_EQ(GhcParser::repairAmpersands("F & Q &amp; &lt;&gt;&quot;&apos;&#233; &nbsp;"),
              "F &amp; Q &amp; &lt;&gt;&quot;&apos;&#233; &amp;nbsp;");
    // 8 * 60 + 30; the seconds do not count.
    EXPECT_EQ(GhcParser::minutesOf("08:30:00"), 510);
    // Without an hour the whole time reads as 0, not as 30 minutes.
    EXPECT_EQ(GhcParser::minutesOf(":30"), 0);
    // An empty name still gets a colour, so no entry is left without one.
    EXPECT_EQ(GhcParser::colorFor(""), "#4E79A7");
}

// What the file does not say and what of it is not carried is named, with counts: nothing is
// left behind silently.
TEST(PenalaraConversionRules, WhatWasAssumedOrLeftIsNamedWithCounts) {
    // Each gap in this file leads to one warning below. Frame A wins with two slots against one,
    // and its second slot has no end time. Lesson a states no weekly count and is placed at index
    // 7, outside the grid; lesson b has no subject. The meeting has no name, and the last two
    // sections hold 3 + 1 = 4 entries.
    const std::string text =
        "<ghc><marcosDeHorario><marcoHorario id=\"A\" nombre=\"Week\">"
        "<tramo><dia>0</dia><indice>0</indice><horaEntrada>08:00:00</horaEntrada><horaSalida>09:00:00</horaSalida>"
        "</tramo><tramo><dia>0</dia><indice>1</indice><horaEntrada>09:00:00</horaEntrada></tramo></marcoHorario>"
        "<marcoHorario id=\"B\" nombre=\"Short\"><tramo><dia>0</dia><indice>0</indice></tramo></marcoHorario>"
        "</marcosDeHorario>"
        "<grupos><grupo><nombre>G</nombre></grupo></grupos>"
        "<sesionesLectivas><sesion id=\"a\"><materia>M</materia><grupo>G</grupo></sesion>"
        "<sesion id=\"b\"><grupo>G</grupo></sesion></sesionesLectivas>"
        "<horario><tramo marco=\"A\" dia=\"0\" indice=\"7\"><aula><sesion>a</sesion></aula></tramo></horario>"
        "<reuniones><reunion><integrantes/></reunion></reuniones>"
        "<restricciones><r/><r/><r/></restricciones><guardias><g/></guardias></ghc>";
    std::vector<std::string> warnings;
    const Json envelope = PenalaraConverterService::convertBytes(text, &warnings);
    // Comparing the whole list fixes the wording and the order, and shows that nothing else was
    // reported.
    EXPECT_EQ(warnings,
              (std::vector<std::string>{
                  "The file has 2 time frames; only \u201CWeek\u201D, the one with the most slots, was imported (1 "
                  "not carried).",
                  "1 slot(s) of the time frame have no end time; each was assumed to last 50 minutes.",
                  "1 placed session(s) of the timetable (horario) name a slot outside the imported time frame; they "
                  "were imported unplaced.",
                  "1 lesson(s) of sesionesLectivas name no subject or no group and were not imported.",
                  "1 lesson(s) state no weekly distribution or duration; one session a week was assumed for each.",
                  "1 meeting(s) without a name were not imported.",
                  "2 section(s) of the Pe\u00F1alara file were not imported, with 4 entr(ies): restricciones (3), "
                  "guardias (1). Their rules need review in Morvalen."}));
    EXPECT_EQ(envelope["school"]["sessions"].size(), 1u) << "the placement outside the grid stays one session";
    // Day -1 marks a session that is not placed. The lesson keeps its one assumed session; the
    // placement that failed is not added as a second.
    EXPECT_EQ(envelope["school"]["sessions"][0]["day"], -1);
}

TEST(PenalaraConversionRules, WeeklyPatternsIdsAndPlacements) {
    // Three lessons, three ways to state a week: a lists its sessions one by one, b gives only a
    // total, and c gives a total together with placements. The bare ampersand in the name of a is
    // not valid XML, so it must be repaired before parsing.
    const Json school = ghcSchoolOf(ghcFile(
        "<profesores><profesor><nombre>P</nombre></profesor></profesores>"
        "<grupos><grupo><nombre>G</nombre></grupo></grupos>"
        "<sesionesLectivas>"
        "<sesion id=\"a\"><materia>M & N</materia><grupo>G</grupo><profesor>P</profesor><otrosProfesores><profesor>P"
        "</profesor></otrosProfesores><distribucionSemanal><distribucionFija><numSesiones>2</numSesiones><numSesiones>"
        "2</numSesiones><numSesiones>1</numSesiones></distribucionFija></distribucionSemanal></sesion>"
        "<sesion id=\"b\"><materia>L</materia><grupo>G</grupo><duracionSemanal>7</duracionSemanal></sesion>"
        "<sesion id=\"c\"><materia>H</materia><grupo>G</grupo><duracionSemanal>3</duracionSemanal></sesion>"
        "</sesionesLectivas><horario>"
        "<tramo marco=\"A\" dia=\"1\" indice=\"2\"><aula id=\"X\"><sesion>c</sesion></aula></tramo>"
        "<tramo marco=\"A\" dia=\"1\" indice=\"9\"><aula><sesion>c</sesion></aula></tramo>"
        "<tramo marco=\"B\" dia=\"1\" indice=\"1\"><aula><sesion>c</sesion></aula></tramo>"
        "<tramo marco=\"A\" dia=\"3\" indice=\"0\"><aula><sesion>c</sesion></aula></tramo></horario>"));
    const Json& course = school["courses"][0];
    EXPECT_EQ(course["name"], "Imported Timetable") << "no course: the fallback takes the school's name";
    const Json& lectures = course["courseLectures"];
    EXPECT_EQ(lectures[0]["name"], "M & N");
    EXPECT_EQ(lectures[0]["distribution"], Json::array({2, 2, 1}));
    // The sum of the listed sessions: 2 + 2 + 1.
    EXPECT_EQ(lectures[0]["sessionsPerWeek"], 5);
    // A bare total is spread over the five days of the frame: one each, and the two left over go
    // to the first two, so 7 becomes 2, 2, 1, 1, 1.
    EXPECT_EQ(lectures[1]["distribution"], Json::array({2, 2, 1, 1, 1}));
    EXPECT_EQ(lectures[1]["sessionsPerWeek"], 7);
    const Json& groupLectures = course["studentGroups"][0]["groupLectures"];
    // One session for each unit of the week, not one for each entry of the distribution, which
    // would be 3.
    EXPECT_EQ(groupLectures[0]["sessionIDs"].size(), 5u);
    EXPECT_EQ(groupLectures[0]["professorIDs"], Json::array({"0"})) << "named twice, listed once";
    // Numbering starts at 0 in each list separately. The ids themselves are numbers, while
    // references to them, such as professorIDs above, are strings.
    for (const auto* key : {"id"}) {
        EXPECT_EQ(school["professors"][0][key], 0);
        EXPECT_EQ(course[key], 0);
        EXPECT_EQ(course["studentGroups"][0][key], 0);
        EXPECT_EQ(lectures[0][key], 0);
        EXPECT_EQ(groupLectures[0][key], 0);
        EXPECT_EQ(school["sessions"][0][key], 0);
    }
    // Four placements of a lesson of three: two name a slot; those naming none count toward the
    // week, so nothing is added.
    std::vector<std::pair<std::int64_t, std::int64_t>> placed;
    // Goes by the lesson's own list of ids, so the order of its sessions is checked too. The
    // references are strings, hence the conversion before comparing.
    for (const auto& id : groupLectures[2]["sessionIDs"]) {
        for (const auto& session : school["sessions"]) {
            if (std::to_string(session["id"].get<std::int64_t>()) == id)
                placed.emplace_back(session["day"], session["hour"]);
        }
    }
    // The order is that of the placements in the file. The second names an index outside the grid
    // and the third a frame that does not exist, so both stay at -1.
    EXPECT_EQ(placed, (std::vector<std::pair<std::int64_t, std::int64_t>>{{1, 2}, {-1, -1}, {-1, -1}, {3, 0}}));
}

// Gives each test its own directory and a registry set up for validation. The directory must be
// declared before output, whose initial value is built from its path; members are initialised in
// the order of declaration.
struct PenalaraConversion : ::testing::Test {
    validation_testing::TemporaryDirectory directory;
    validation_testing::CleanRegistry registry;
    ManualExecutor executor;
    std::string output = (directory.path() / "imported.mvx").string();

    PenalaraConversion() { ValidationSetup::configure(*registry); }

    std::string source(const std::string& name, const std::string& bytes) {
        const auto path = (directory.path() / name).string();
        document_testing::writeAll(path, bytes);
        return path;
    }
    // Each conversion of a test writes to the same output, so a successful one replaces what an
    // earlier one left there.
    import_testing::Converted<PenalaraConversionResult> convert(const std::string& path) {
        return import_testing::runConversion(executor, PenalaraConverterService::convertFile(executor, path, output));
    }
};

TEST_F(PenalaraConversion, SchoolFileConvertsOpensValidatesAndSolves) {
    // Has to exist before the conversion runs, or the message looked for below would be missed.
    LogCapture log;
    const auto converted = convert(ghcFixture);
    // Stops here on failure, because the lines below read the value.
    ASSERT_TRUE(converted.value) << converted.error;
    EXPECT_EQ(converted.value->outputPath, output);
    EXPECT_EQ(converted.value->result.warnings, std::vector<std::string>{}) << "a file carried whole raises none";
    EXPECT_TRUE(log.contains("PenalaraConverterService: Converted to " + output));
    // Read back from disk, so the file itself is checked and not only the result in memory.
    const Json written = Json::parse(document_testing::readAll(output));
    EXPECT_EQ(written["metadata"]["source"], "penalara-ghc");
    const Json& school = written["school"];
    EXPECT_EQ(school["name"], "IES Valle");
    // The third of the five slots is the break, marked 1 as in the week's other lists of slot
    // types.
    EXPECT_EQ(school["timeCollections"][0]["slotTypes"][0], Json::array({0, 0, 1, 0, 0}));
    // The literal is split after each \xAD because a \x escape takes all the hexadecimal digits
    // that follow, and the letter a is one of them.
    EXPECT_EQ(school["professors"][0]["name"],
              "Mar\xC3\xAD"
              "a Garc\xC3\xAD"
              "a");
    EXPECT_EQ(school["professors"][0]["wisher"]["wishes"][0], Json::array({2, 0, 0, 0, 0}));
    EXPECT_EQ(school["courses"][0]["courseLectures"][1]["name"], "F\xC3\xADsica & Qu\xC3\xADmica");
    EXPECT_EQ(school["courses"][0]["studentGroups"].size(), 2u) << "1ESO-B falls into the course it starts with";
    EXPECT_EQ(school["sessions"].size(), 9u);

    // The written file is opened the way a document is, so what the converter writes must also
    // pass loading and validation without an error.
    const auto opened = import_testing::openAndValidate(executor, output);
    EXPECT_EQ(opened->errors, std::vector<std::string>{});
    const auto& model = opened->environment->school();
    EXPECT_EQ(import_solving::lessonsOf(*model).size(), 9u);
    std::size_t total = 0;
    const auto schedule = import_solving::solveHeuristically(model, total);
    // Without a schedule there is nothing to examine, and the last line would dereference an empty
    // result.
    ASSERT_TRUE(schedule);
    EXPECT_EQ(total, 6u);
    import_solving::expectPlacedOnceWithoutDoubleBooking(*model, *schedule);
}

TEST_F(PenalaraConversion, HostileFilesFailClearlyAndWriteNothing) {
    // Puts a known content in place first, so the loop can tell an untouched file from one emptied
    // or half written.
    document_testing::writeAll(output, "previous document");
    // Shared by two cases: the declaration of an entity is refused as such, whether it is a single
    // harmless one or a nest that would grow enormously when expanded.
    const std::string refused = "Error parsing GHC file: XML documents that declare entities are not accepted";
    // Each error is only a part of the message to expect, as the parser may add its own words. The
    // later cases state huge numbers in a few bytes, which must be refused by count before
    // anything of that size is built. Days count from 0, so day 1000000000 means a week of
    // 1000000001 days.
    const struct {
        const char* name;
        std::string bytes;
        std::string error;
    } cases[] = {
        {"truncated.xml", "<ghc><aulas><aula>", "Error parsing GHC file: XML parse error at line 1: "},
        {"entities.xml", "<!DOCTYPE ghc [<!ENTITY x \"y\">]><ghc>&x; & more</ghc>", refused},
        {"laughs.xml", import_testing::billionLaughs("ghc", "<ghc><otros>&lol9; & more</otros></ghc>"), refused},
        {"attributes.xml", "<ghc>" + import_testing::attributeFlood("aulas", 100000) + "</aulas></ghc>",
         "Error parsing GHC file: XML parse error at line 1: element <aulas> has more than 512 attributes"},
        {"days.xml",
         "<ghc><marcosDeHorario><marcoHorario><tramo><dia>1000000000</dia></tramo></marcoHorario></marcosDeHorario>"
         "</ghc>",
         "Error parsing GHC file: The file's week has 1000000001 days; at most 1000 are imported."},
        {"meetings.xml",
         ghcFile("<reuniones><reunion><nombre>R</nombre><numeroDeReuniones>1000000000</numeroDeReuniones></reunion>"
                 "</reuniones>"),
         "Error parsing GHC file: The file would make more than 100000 entries in \"sessions\"; a document holds at "
         "most 100000."},
        {"fixed.xml",
         ghcFile("<sesionesLectivas><sesion><materia>M</materia><grupo>G</grupo><distribucionSemanal><distribucionFija>"
                 "<numSesiones>1000000000</numSesiones></distribucionFija></distribucionSemanal></sesion>"
                 "</sesionesLectivas>"),
         "Error parsing GHC file: The file would make more than 100000 entries in \"sessions\""},
    };
    // The output is checked after each case and not once at the end, so a failure names the file
    // that caused it.
    for (const auto& c : cases) {
        const auto converted = convert(source(c.name, c.bytes));
        EXPECT_FALSE(converted.value) << c.name;
        EXPECT_NE(converted.error.find(c.error), std::string::npos) << c.name << ": " << converted.error;
        EXPECT_EQ(document_testing::readAll(output), "previous document") << c.name;
    }
    // Bytes invalid in UTF-8 are no failure: the file reads as Latin-1.
    const auto latin = convert(source("latin.xml",
                                      "<ghc><otros><extensiones><centro><nombre>Jos\xE9</nombre></centro>"
                                      "</extensiones></otros></ghc>"));
    // If this conversion failed, the output would still hold "previous document", which is no
    // JSON, and the next line would throw instead of reporting the error.
    ASSERT_TRUE(latin.value) << latin.error;
    EXPECT_EQ(Json::parse(document_testing::readAll(output))["school"]["name"], "Jos\xC3\xA9");
    // A weekly count far beyond a week is spread over it, as the format does.
    EXPECT_EQ(ghcSchoolOf(ghcFile("<sesionesLectivas><sesion><materia>M</materia><grupo>G</grupo><duracionSemanal>"
                                  "1000000000</duracionSemanal></sesion></sesionesLectivas>"))["sessions"]
                  .size(),
              40u);
}

}  // namespace
}  // namespace morvalen
