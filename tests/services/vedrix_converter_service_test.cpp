/*
 * Exercises the Vedrix import at two levels: the reader alone, turning text or archive bytes into
 * names, JSON and warnings, and the conversion service, turning a file into a saved document. The
 * service tests share a fixture that keeps source files and one output path in a temporary
 * directory and runs conversions on a manual executor. A converted document is judged by its JSON,
 * then by whether it opens, validates and can be solved. Because a test's conversions write to the
 * same path, a result is read back before the next one, and a text put there beforehand shows
 * whether a failed conversion touched it.
 */
#include "services/vedrix_converter_service.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "import_export/converted_document.h"
#include "import_export/vedrix/vedrix_reader.h"
#include "objects/school.h"
#include "support/document_testing.h"
#include "support/import_solving.h"
#include "support/import_testing.h"
#include "support/validation_testing.h"
#include "utils/log_sink.h"

namespace morvalen {
namespace {

using Json = nlohmann::ordered_json;

const std::string horFixture = std::string(MV_TEST_DATA_DIR) + "/vedrix/colegio.xml";

TEST(VedrixReading, NamesDecodeInTableOrder) {
    // Both spellings of an entity, with "_" or "&" in front, give the same UTF-8 bytes.
    EXPECT_EQ(denormalize("Jos_eacute; &eacute;"), "Jos\xC3\xA9 \xC3\xA9");
    // One pass over the table can still decode twice: "&amp;lt;" first becomes "&lt;", which the
    // later entry for "&lt;" then turns into "<".
    EXPECT_EQ(denormalize("&amp;lt;"), "<") << "the ampersand's replacement forms a later entry";
    EXPECT_EQ(denormalize("&amp;eacute;"), "&eacute;") << "but not an earlier one";
    // Underscores that start no known name, and numeric references, have to come through
    // untouched.
    EXPECT_EQ(denormalize("a_b &#233; _x;"), "a_b &#233; _x;");
    EXPECT_EQ(denormalize(""), "");
    // Every "&" of the file reaches the names as written.
    const Json school = VedrixReader::parseXmlToSchool("<s><name>A &amp;lt; &amp;eacute; _uuml;</name></s>");
    // If the XML parser resolved "&amp;" itself, denormalize would be handed "&eacute;" and would
    // return the accented letter. Keeping "&eacute;" here proves that the table is the only
    // decoder.
    EXPECT_EQ(school["name"], "A < &eacute; \xC3\xBC");
}

TEST(VedrixReading, SectionsNotReadAreNamedWithTheirEntries) {
    std::vector<std::string> warnings;
    VedrixReader::parseXmlToSchool(
        "<s><name>A</name><room id=\"1\"><name>R</name></room>"
        "<relations><r/><r/></relations><guards><g/></guards></s>",
        &warnings);
    // Entries are summed over the skipped sections: two in relations and one in guards make 3. The
    // room section is read, so it is not named.
    EXPECT_EQ(warnings, std::vector<std::string>{"2 section(s) of the Vedrix file were not imported, with 3 "
                                                 "entr(ies): relations (2), guards (1)."});
    // Emptied first, so that the check below speaks of the second file only.
    warnings.clear();
    VedrixReader::parseXmlToSchool("<s><name>A</name></s>", &warnings);
    EXPECT_TRUE(warnings.empty());
}

TEST(VedrixReading, TheFirstMatchingEntryOfAnArchiveIsRead) {
    const std::string bytes = import_testing::zipOf({{"readme.txt", "x"},
                                                     {"data/plan.xml", "<s><name>xml</name></s>"},
                                                     {"horario.hor", "<s><name>hor</name></s>"}});
    // Position decides, not extension or folder: readme.txt does not match, and data/plan.xml is
    // listed before horario.hor.
    EXPECT_EQ(VedrixReader::sourceText(bytes), "<s><name>xml</name></s>");
    // Names match in their case only; a plain file is read as Latin-1 text.
    const std::string upper = import_testing::zipOf({{"HORARIO.HOR", "<s/>"}});
    // The upper-case entry name does not match, so the archive is not unpacked and its own bytes
    // come back decoded as Latin-1.
    EXPECT_EQ(VedrixReader::sourceText(upper), decodeLatin1(upper));
    EXPECT_EQ(VedrixReader::sourceText("<s>\xE9</s>"), "<s>\xC3\xA9</s>");
}

// Members are built in the order declared: directory has to come before output, whose initializer
// asks it for the path.
struct VedrixConversion : ::testing::Test {
    validation_testing::TemporaryDirectory directory;
    validation_testing::CleanRegistry registry;
    ManualExecutor executor;
    std::string output = (directory.path() / "imported.mvx").string();

    VedrixConversion() { ValidationSetup::configure(*registry); }

    std::string source(const std::string& name, const std::string& bytes) {
        const auto path = (directory.path() / name).string();
        document_testing::writeAll(path, bytes);
        return path;
    }
    // Each call writes to the same output, so a test that converts twice must parse the first
    // document before the second call.
    import_testing::Converted<VedrixConversionResult> convert(const std::string& path) {
        return import_testing::runConversion(executor, VedrixConverterService::convertFile(executor, path, output));
    }
};

// Returns the first lecture of that name in a group of that name, or null. The pointer leads into
// school, so it is valid only while that document lives unchanged. The keys read here must exist,
// because operator[] on a const object does not add missing ones.
const Json* vedrixGroupLecture(const Json& school, const std::string& group, const std::string& name) {
    for (const auto& course : school["courses"]) {
        for (const auto& g : course["studentGroups"]) {
            if (g["name"] != group) continue;
            for (const auto& lecture : g["groupLectures"]) {
                if (lecture["name"] == name) return &lecture;
            }
        }
    }
    return nullptr;
}

TEST_F(VedrixConversion, SchoolFileConvertsOpensValidatesAndSolves) {
    // Installed before the conversion so that it catches the success message checked below.
    LogCapture log;
    // The fixture is plain XML; wrapping it in an archive takes the conversion through unpacking
    // as well.
    const std::string zipped =
        source("colegio.hor", import_testing::zipOf({{"horario.hor", document_testing::readAll(horFixture)}}));
    const auto converted = convert(zipped);
    ASSERT_TRUE(converted.value) << converted.error;
    EXPECT_EQ(converted.value->outputPath, output);
    EXPECT_TRUE(log.contains("VedrixConverterService: Successfully converted to " + output));
    const Json first = Json::parse(document_testing::readAll(output));
    const Json& school = first["school"];
    EXPECT_EQ(school["id"], 7);
    EXPECT_EQ(school["name"], "Colegio San Jos\xC3\xA9");
    EXPECT_EQ(school["professors"][0]["name"],
              "Mar\xC3\xAD"
              "a");
    EXPECT_EQ(school["courses"][0]["name"], "1\xC2\xBA ESO");
    EXPECT_EQ(school["courses"][0]["courseLectures"][0]["color"], "#4200FF");
    EXPECT_EQ(school["courses"][0]["courseLectures"][1]["color"], "#C8C8C8");
    // Indexed by day, then slot: the third slot of the fourth day starts at minute 590, which is
    // 09:50.
    EXPECT_EQ(school["timeCollections"][0]["intervals"][3][2]["startMinutes"], 590) << "every day copies day 0";
    EXPECT_EQ(school["timeCollections"][0]["slotTypes"][3], Json::array({0, 0, 1, 0, 0}));

    // The synchronised pair: one multi-session over both, its children free.
    const Json& multi = school["sessions"].back();
    EXPECT_EQ(multi["type"], "MultiSession");
    // Session 500, the fixed one checked below, is in the file, so the new id has to start past it
    // at 501.
    EXPECT_EQ(multi["id"], 501) << "above every session id of the file";
    EXPECT_EQ(multi["childSessionIDs"], Json::array({"111", "121"}));
    for (const auto& session : school["sessions"]) {
        if (session["id"] == 111 || session["id"] == 121) {
            EXPECT_EQ(session["status"], 4);
        }
        if (session["id"] == 101) {
            EXPECT_EQ(session["status"], 4) << "status 0 is free";
        }
        if (session["id"] == 500) {
            EXPECT_EQ(session["status"], 0) << "status 2 is fixed";
        }
    }
    for (const char* group : {"1A", "1B"}) {
        const Json* lecture = vedrixGroupLecture(school, group, "Educaci\xC3\xB3n F\xC3\xADsica");
        ASSERT_TRUE(lecture) << group;
        EXPECT_EQ((*lecture)["numSynchronisations"], 1);
        // Lectures refer to sessions by string, while a session's own id is a number; hence "501"
        // here and 501 above.
        EXPECT_EQ((*lecture)["sessionIDs"].back(), "501");
        // One entry besides the shared multi-session.
        EXPECT_EQ((*lecture)["sessionIDs"].size(), 2u);
    }
    EXPECT_EQ(vedrixGroupLecture(school, "1A", "Matem\xC3\xA1ticas")->at("id"), 1) << "ids of this conversion, from 1";

    // A second conversion of the same file writes the same document but for the time.
    ASSERT_TRUE(convert(zipped).value);
    // The second conversion has replaced the file; the first document survives because it was
    // parsed into memory before.
    Json second = Json::parse(document_testing::readAll(output));
    Json firstCopy = first;
    // The time of writing is the one field allowed to differ. An ordered_json comparison also
    // takes key order into account, so the order of the fields has to be reproducible too.
    firstCopy["metadata"].erase("lastModified");
    second["metadata"].erase("lastModified");
    EXPECT_EQ(firstCopy, second);

    const auto opened = import_testing::openAndValidate(executor, output);
    EXPECT_EQ(opened->errors, std::vector<std::string>{});
    const auto& model = opened->environment->school();
    // Counting both children of the synchronised pair separately would give one lesson more.
    EXPECT_EQ(import_solving::lessonsOf(*model).size(), 10u) << "the pair once";
    std::size_t total = 0;
    const auto schedule = import_solving::solveHeuristically(model, total);
    ASSERT_TRUE(schedule);
    EXPECT_EQ(total, 9u);
    import_solving::expectPlacedOnceWithoutDoubleBooking(*model, *schedule);
}

// Each of these once converted "successfully" into a document the program then refused to open.
TEST_F(VedrixConversion, AConversionEitherOpensOrFailsClearly) {
    const std::string original = document_testing::readAll(horFixture);
    // Each variant starts from a fresh copy of the fixture, so changes do not add up, and only the
    // first occurrence is replaced. If the fixture no longer holds the pattern, the expectation
    // names it before replace throws std::out_of_range.
    const auto changed = [&](const std::string& from, const std::string& to) {
        std::string text = original;
        const auto at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return text.replace(at, from.size(), to);
    };
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"shared id.hor", changed("<professor id=\"1\">", "<professor id=\"2\">")},
        {"no days.hor", changed("<days>5</days>", "<days>0</days>")},
        {"meeting without id.hor", changed("<meeting id=\"50\">", "<meeting>")},
    };
    for (const auto& c : cases) {
        // Written again for each case, because an earlier case that converts replaces it.
        document_testing::writeAll(output, "previous document");
        const auto converted = convert(source(c.name, c.text));
        // Either result is accepted: a document that opens, or a refusal that says why and leaves
        // the old file as it was. Success with a document that does not open is what must not
        // happen.
        if (converted.value) {
            const auto opened = import_testing::openAndValidate(executor, output);
            EXPECT_TRUE(opened->environment->school()) << c.name;
        } else {
            EXPECT_NE(converted.error.find("Error parsing file: The converted document would not open: "),
                      std::string::npos)
                << c.name << ": " << converted.error;
            EXPECT_EQ(document_testing::readAll(output), "previous document") << c.name;
        }
    }
}

TEST_F(VedrixConversion, HostileFilesFailClearlyAndWriteNothing) {
    document_testing::writeAll(output, "previous document");
    const std::string refused = "Error parsing file: XML documents that declare entities are not accepted";
    // One byte over the limit, and all spaces, so the archive itself stays small while its entry
    // unpacks to too much.
    const std::string bomb(maxImportSourceBytes + 1, ' ');
    std::vector<std::pair<std::string, std::string>> many;
    // The inclusive bound gives 10001 entries, one more than are read.
    for (int i = 0; i <= 10000; ++i) many.emplace_back("e" + std::to_string(i), "");
    const struct {
        const char* name;
        std::string bytes;
        std::string error;
    } cases[] = {
        {"truncated.hor", "<school><name>", "Error parsing file: XML parse error at line 1: "},
        {"entities.hor", "<!DOCTYPE s [<!ENTITY x \"y\">]><s>&x;</s>", refused},
        {"laughs.hor", import_testing::billionLaughs("s", "<s><name>&lol9;</name></s>"), refused},
        {"attributes.hor", "<s>\n" + import_testing::attributeFlood("name", 100000) + "</name></s>",
         "Error parsing file: XML parse error at line 2: element <name> has more than 512 attributes"},
        {"zipped laughs.hor",
         import_testing::zipOf({{"horario.hor", import_testing::billionLaughs("s", "<s>&lol9;</s>")}}), refused},
        {"bomb.hor", import_testing::zipOf({{"horario.hor", bomb}}),
         "Error parsing file: The archive is refused: the entry \"horario.hor\" unpacks to more than 67108864 bytes."},
        {"lying bomb.hor", import_testing::withDeclaredSizes(import_testing::zipOf({{"horario.hor", bomb}}), 100),
         "Error parsing file: "},
        {"many.hor", import_testing::zipOf(many),
         "Error parsing file: The archive holds 10001 entries; at most 10000 are read."},
        {"days.hor", "<s><timeCollection><days>1000000000</days></timeCollection></s>",
         "Error parsing file: The file's week has 1000000000 days; at most 1000 are imported."},
        {"slots.hor",
         "<s><timeCollection><days>1</days><matrix><slotsPerDay>1000000000</slotsPerDay></matrix></timeCollection>"
         "<professor id=\"1\"/></s>",
         "Error parsing file: The file's days have 1000000000 slots; at most 288 a day are imported."},
        {"wishes.hor",
         "<s><timeCollection><days>1000</days><matrix><slotsPerDay>" +
             [] {
                 // 1000 days of 288 slots sit exactly on the separate limits for days and slots,
                 // so only the limit on the total number of cells can refuse this file.
                 std::string list = "288";
                 for (int i = 1; i < 1000; ++i) list += ",288";
                 return list;
             }() +
             "</slotsPerDay></matrix></timeCollection>" +
             [] {
                 // Each room needs a grid of 1000 * 288 = 288000 cells, so 80 rooms need 23040000,
                 // above the 20000000 allowed; 69 rooms would still fit.
                 std::string rooms;
                 for (int i = 0; i < 80; ++i) rooms += "<room id=\"" + std::to_string(i) + "\"/>";
                 return rooms;
             }() +
             "</s>",
         "Error parsing file: The file's wish grids would hold more than 20000000 cells."},
        {"negative.hor", "<s><timeCollection><days>-1</days></timeCollection><room id=\"1\"/></s>",
         "Error parsing file: A time collection of the file has a negative number of days."},
    };
    for (const auto& c : cases) {
        const auto converted = convert(source(c.name, c.bytes));
        EXPECT_FALSE(converted.value) << c.name;
        // A substring match, so a case may give only the start of its message, as the archive with
        // false sizes does.
        EXPECT_NE(converted.error.find(c.error), std::string::npos) << c.name << ": " << converted.error;
        // The text was written once before the loop, so it has to outlast every case in turn.
        EXPECT_EQ(document_testing::readAll(output), "previous document") << c.name;
    }
}

}  // namespace
}  // namespace morvalen
