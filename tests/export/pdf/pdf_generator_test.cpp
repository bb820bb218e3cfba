/*
 * Runs PDFGenerator against small schools built from JSON and reads the written files back,
 * checking their names, page counts, text and fonts. A typical test gets a generator from the
 * fixture's driver(), adjusts a pdfConfig() and passes it to generatePDFs(), which returns the
 * paths of the written files for the pdf helpers to open. Output and the fake application folders
 * share one scratch directory per test. The refusal, cancel and failed-write tests look at what is
 * left on disk after a run that did not finish. The write fault hook is global state, so the test
 * that sets it has to put the old one back.
 */
#include "export/pdf/pdf_generator.h"

#include <gtest/gtest.h>

#include <fstream>

#include "export/pdf/pdf_image.h"
#include "objects/school.h"
#include "persistence/atomic_file.h"
#include "support/document_testing.h"
#include "support/export_school.h"
#include "support/fake_directories.h"
#include "support/pdf_testing.h"
#include "support/picture_bytes.h"
#include "utils/log_sink.h"

namespace morvalen::pdf {
namespace {

using document_testing::ScratchDirectory;
using testing::pdfConfig;

// The fixture body already holds two teachers, Smith and Jones, so numbering starts at 3: a count
// of 5 adds Teacher 3, Teacher 4 and Teacher 5. A count of 1 or 2 adds nobody and still gives two
// teachers.
std::shared_ptr<School> schoolWithTeachers(int count, const std::string& name = "Morvalen High") {
    auto body = testing::exportSchoolBody();
    body["name"] = name;
    for (int i = 3; i <= count; ++i)
        body["professors"].push_back({{"id", i}, {"name", "Teacher " + std::to_string(i)}});
    return School::fromJson(body);
}

// GoogleTest builds a new fixture for each test, so files written by one test are not seen by the
// next. The generator receives a plain pointer to directories and must therefore not outlive the
// fixture.
class PdfGeneratorTest : public ::testing::Test {
protected:
    PDFGenerator driver(const std::shared_ptr<School>& school) {
        return PDFGenerator(school, PdfStrings::current(), MV_BUILD_DIR, &directories);
    }
    // Declared before directories because members are initialised in declaration order and
    // directories is built from this path. Destruction runs the other way, so the folder outlasts
    // the object that refers to it.
    ScratchDirectory scratch;
    testing::FakeDirectories directories{scratch.path()};
};

PDFGenerationException failureOf(const std::function<void()>& run) {
    try {
        run();
    } catch (const PDFGenerationException& error) {
        return error;
    }
    ADD_FAILURE() << "no failure";
    return PDFGenerationException::data("none");
}

TEST_F(PdfGeneratorTest, RefusesBlankLocationsAndIncompleteSchools) {
    auto generator = driver(testing::exportSchool());
    auto config = pdfConfig(scratch.path() / "out");
    // Three spaces, not an empty string: a location of blanks alone has to be refused with the
    // same message as a missing one.
    config.saveLocation = "   ";
    const auto blank = failureOf([&] { generator.generatePDFs(config); });
    EXPECT_EQ(blank.message(), "Save location cannot be empty");
    EXPECT_EQ(blank.category(), ErrorCategory::configuration);
    EXPECT_FALSE(std::filesystem::exists(scratch.path() / "out"));

    auto unnamed = testing::exportSchool();
    unnamed->setName("");
    auto noName = driver(unnamed);
    // Built anew because the location was blanked above. With a usable location the run gets past
    // the configuration check and reaches the checks on the school. It also gets the folder made,
    // which the loop at the end needs, since directory_iterator throws on a missing folder.
    config = pdfConfig(scratch.path() / "out");
    EXPECT_EQ(failureOf([&] { noName.generatePDFs(config); }).message(), "School name is missing");

    auto empty = testing::exportSchool();
    const auto grid = empty->getTimeCollection();
    // Takes slots away one at a time, day by day, so that the school keeps its grid but has no
    // slot left in it.
    for (int day = 0; day < grid->getDays(); ++day) {
        while (grid->getNumSlots(day) > 0) grid->setNumSlots(day, grid->getNumSlots(day) - 1);
    }
    if (grid->getWeekTotalSlots() == 0) {
        auto noSlots = driver(empty);
        const auto error = failureOf([&] { noSlots.generatePDFs(config); });
        EXPECT_EQ(error.message(), "TimeCollection has no time slots defined. At least one time slot is required.");
        EXPECT_EQ(error.category(), ErrorCategory::data);
    }
    // The configuration check made the folder; no PDF was written into it.
    for (const auto& entry : std::filesystem::directory_iterator(scratch.path() / "out")) {
        EXPECT_NE(entry.path().extension(), ".pdf");
    }
}

TEST_F(PdfGeneratorTest, FileNamesReplaceUnsafeCharacters) {
    // The dot and the apostrophe are kept. The colon and the space after it give one underscore
    // each, hence the double one, while the two spaces before C collapse into a single underscore.
    EXPECT_EQ(PDFGenerator::sanitizeFilename("St. Mary's: A/B  C"), "St._Mary's__A_B_C");
    EXPECT_EQ(PDFGenerator::sanitizeFilename("a<b>c\"d\\e|f?g*h"), "a_b_c_d_e_f_g_h");
    auto generator = driver(schoolWithTeachers(2, "St. Mary's: A/B  C"));
    auto config = pdfConfig(scratch.path());
    // A combined export is named after the school, so the cleaned school name becomes the start of
    // the file name.
    config.combinePdfs = true;
    const auto paths = generator.generatePDFs(config);
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_EQ(std::filesystem::path(paths[0]).filename(), "St._Mary's__A_B_C_Professor_Timetables.pdf");
}

TEST_F(PdfGeneratorTest, CancellingBetweenFilesKeepsWhatWasWritten) {
    auto generator = driver(schoolWithTeachers(5));
    CancellationToken token;
    LogCapture log;
    // The callback cancels once two files are done, and the generator stops before the third. The
    // two finished files stay on disk and are returned as a normal result, with no exception; only
    // the log tells that three items are missing.
    const auto paths = generator.generatePDFs(
        pdfConfig(scratch.path()),
        [&](int done, int) {
            if (done == 2) token.cancel();
        },
        &token);
    ASSERT_EQ(paths.size(), 2u);
    EXPECT_EQ(std::filesystem::path(paths[0]).filename(), "Professor_Smith.pdf");
    EXPECT_TRUE(log.containsSubstring("PDF generation cancelled after 2 of 5 items"));

    auto combined = driver(schoolWithTeachers(5));
    // A fresh token is needed, as the first one is already cancelled and would stop this run too.
    CancellationToken second;
    auto config = pdfConfig(scratch.path() / "combined");
    config.combinePdfs = true;
    const auto one = combined.generatePDFs(
        config,
        [&](int done, int) {
            if (done == 2) second.cancel();
        },
        &second);
    // Cancelling a combined export still writes the one file, holding the pages finished so far:
    // two teachers, two pages.
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(testing::pdfPageCount(one[0]), 2);
}

TEST_F(PdfGeneratorTest, TableOfContentsPagesComeFirst) {
    auto generator = driver(schoolWithTeachers(45));
    auto config = pdfConfig(scratch.path(), ExportType::professors);
    config.orientation = PageOrientation::portrait;
    config.combinePdfs = true;
    config.includeTableOfContents = true;
    // With 30 entries to a page, 45 teachers need two contents pages. One page per teacher
    // follows, which gives the 2 + 45 = 47 pages expected below.
    EXPECT_EQ(PDFGenerator::tocEntriesPerPage(config), 30);
    const auto paths = generator.generatePDFs(config);
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_EQ(testing::pdfPageCount(paths[0]), 47);
    const auto first = testing::pdfText(paths[0], 1);
    EXPECT_NE(first.find("Table of Contents"), std::string::npos);
    EXPECT_NE(first.find("Smith"), std::string::npos);
    // Smith's entry shows page 3, behind the two contents pages.
    const auto line = first.substr(first.find("Smith"), first.find('\n', first.find("Smith")) - first.find("Smith"));
    // The substring starts at the last character that is not a space, which for a one-digit page
    // number is the whole number.
    EXPECT_EQ(line.substr(line.find_last_not_of(' ')), "3");
    // Entries 1 to 30 fill the first contents page, so Teacher 33, the 33rd entry, has to appear
    // on the second.
    EXPECT_NE(testing::pdfText(paths[0], 2).find("Teacher 33"), std::string::npos);

    auto none = driver(schoolWithTeachers(2));
    // The config keeps its combine and contents settings, so an export that finds no meetings
    // still gives one file, made up of a single contents page.
    config.exportType = ExportType::meetings;
    config.saveLocation = (scratch.path() / "none").string();
    const auto empty = none.generatePDFs(config);
    ASSERT_EQ(empty.size(), 1u);
    EXPECT_EQ(testing::pdfPageCount(empty[0]), 1);
    EXPECT_NE(testing::pdfText(empty[0]).find("Table of Contents"), std::string::npos);
}

TEST_F(PdfGeneratorTest, GroupsAreListedWithTheirCourseAndNamedAlone) {
    auto body = testing::exportSchoolBody();
    // This is a copy, so the edits below leave the first course alone. The lectures are emptied
    // and the groups replaced so that the new course does not repeat the ids of the first; only
    // the group name 1A is repeated on purpose.
    auto second = body["courses"][0];
    second["id"] = 2;
    second["name"] = "Year 2";
    second["courseLectures"] = nlohmann::ordered_json::array();
    second["studentGroups"] = nlohmann::ordered_json::array({{{"id", 31}, {"name", "1A"}}});
    body["courses"].push_back(second);
    const auto school = School::fromJson(body);
    auto generator = driver(school);
    const auto paths = generator.generatePDFs(pdfConfig(scratch.path(), ExportType::studentGroups));
    std::vector<std::string> names;
    for (const auto& path : paths) names.push_back(std::filesystem::path(path).filename());
    // Files are named by the group alone, in course order. The second 1A would overwrite the
    // first, so it gets the suffix _2.
    EXPECT_EQ(names, (std::vector<std::string>{"StudentGroup_1A.pdf", "StudentGroup_1B.pdf", "StudentGroup_1A_2.pdf"}));

    auto config = pdfConfig(scratch.path() / "combined", ExportType::studentGroups);
    config.combinePdfs = true;
    config.includeTableOfContents = true;
    const auto combined = driver(school).generatePDFs(config);
    ASSERT_EQ(combined.size(), 1u);
    // In the contents list the course name stands before the group, which tells the two groups
    // called 1A apart.
    EXPECT_NE(testing::pdfText(combined[0], 1).find("Year 1: 1A"), std::string::npos);
    EXPECT_NE(testing::pdfText(combined[0], 1).find("Year 2: 1A"), std::string::npos);
}

TEST_F(PdfGeneratorTest, AFailedWriteKeepsTheEarlierFile) {
    // The same name the export gives to Smith's timetable, so the run has to replace this very
    // file.
    const auto earlier = scratch.path() / "Professor_Smith.pdf";
    {
        // The inner block closes the stream, so the old content is on disk before the generator
        // starts.
        std::ofstream out(earlier, std::ios::binary);
        out << "earlier export";
    }
    auto generator = driver(schoolWithTeachers(1));
    // The hook throws in the step named "write", as a full disk would. It stays set for the whole
    // process, so the previous hook is kept and restored right after the run; otherwise later
    // tests could not write their files.
    const auto previous = setAtomicWriteFaultHook([](std::string_view step, const std::string&) {
        if (step == "write") throw std::runtime_error("disk full");
    });
    const auto error = failureOf([&] { generator.generatePDFs(pdfConfig(scratch.path())); });
    setAtomicWriteFaultHook(previous);
    // The runtime_error from the hook reaches the caller as a PDFGenerationException with this
    // prefix, which is why failureOf can catch it.
    EXPECT_NE(error.message().find("Failed to write PDF file: "), std::string::npos);
    std::ifstream in(earlier, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    EXPECT_EQ(content.str(), "earlier export");
}

TEST_F(PdfGeneratorTest, LogosAreReadOnlyByBareName) {
    // The folder has to exist first, since copy_file does not create missing parent folders.
    std::filesystem::create_directories(directories.applicationSupport() / "logos");
    std::filesystem::copy_file(std::filesystem::path(MV_SOURCE_DIR) / "assets/media/logo.png",
                               directories.applicationSupport() / "logos" / "logo.png");
    auto school = testing::exportSchool();
    auto generator = driver(school);
    school->setLogoPath("logo.png");
    const auto logo = generator.styleManager().loadSchoolLogo(*school);
    ASSERT_TRUE(logo);
    EXPECT_GT(logo->width, 0);
    // This absolute path and the relative one below both lead to the file that was just loaded.
    // They are refused for their form, not because the file is missing.
    school->setLogoPath((directories.applicationSupport() / "logos" / "logo.png").string());
    EXPECT_FALSE(generator.styleManager().loadSchoolLogo(*school));
    school->setLogoPath("../logos/logo.png");
    EXPECT_FALSE(generator.styleManager().loadSchoolLogo(*school));

    // The bare name is set again so that the export really draws a logo; the timetable must still
    // fit on one page with it.
    school->setLogoPath("logo.png");
    auto config = pdfConfig(scratch.path() / "logo");
    config.includeSchoolLogo = true;
    const auto paths = generator.generatePDFs(config);
    ASSERT_FALSE(paths.empty());
    EXPECT_EQ(testing::pdfPageCount(paths[0]), 1);
}

// A logo's size is read from its header before it is decoded: a small file that declares a vast
// picture is left out, and a large picture is embedded scaled to what the page can show.
TEST_F(PdfGeneratorTest, ALogoOfTooManyPixelsIsLeftOutAndALargeOneEmbeddedScaled) {
    const auto folder = directories.applicationSupport() / "logos";
    std::filesystem::create_directories(folder);
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before it is read. The header declares 20000 x 20000 = 400 million pixels, ten times
    // the limit of 40 megapixels.
    std::ofstream(folder / "vast.png", std::ios::binary) << testing::pngHeaderDeclaring(20000, 20000);
    std::ofstream(folder / "wide.png", std::ios::binary) << testing::greyPng(2048, 1024);
    auto school = testing::exportSchool();
    auto generator = driver(school);
    school->setLogoPath("vast.png");
    EXPECT_FALSE(generator.styleManager().loadSchoolLogo(*school));
    try {
        // loadSchoolLogo gives back an empty result for such a picture, while loadImageFile throws
        // and names the size, so the reason is checked here.
        pdf::loadImageFile(folder / "vast.png");
        ADD_FAILURE() << "decoded";
    } catch (const FormatError& error) {
        EXPECT_EQ(std::string(error.what()), "Image has 20000 x 20000 pixels, more than 40 megapixels");
    }
    school->setLogoPath("wide.png");
    const auto logo = generator.styleManager().loadSchoolLogo(*school);
    ASSERT_TRUE(logo);
    // The source is 2048 x 1024, so the longer side shrinks to the limit and the height to half of
    // it, keeping the 2:1 shape.
    EXPECT_EQ(logo->width, pdf::maxEmbeddedSide);
    EXPECT_EQ(logo->height, pdf::maxEmbeddedSide / 2);
    // The buffer holds stride units for each row of the scaled picture, so its size has to follow
    // the reduced height and not the 1024 rows of the source.
    EXPECT_EQ(logo->pixels.size(), static_cast<std::size_t>(logo->stride) * static_cast<std::size_t>(logo->height));
}

TEST_F(PdfGeneratorTest, WithoutTheFontAssetsTheFallbackIsEmbedded) {
    // Does not use driver(), because the third argument, where the fonts are looked up, has to be
    // a folder without any. The export must still succeed and its text must stay searchable.
    PDFGenerator generator(testing::exportSchool(), PdfStrings::current(), scratch.path(), &directories);
    const auto paths = generator.generatePDFs(pdfConfig(scratch.path() / "out"));
    ASSERT_EQ(paths.size(), 2u);
    EXPECT_FALSE(generator.styleManager().usesAssetFonts());
    const auto fonts = testing::pdfFonts(paths[0]);
    EXPECT_EQ(fonts.find("Roboto"), std::string::npos) << fonts;
    EXPECT_NE(fonts.find(" yes "), std::string::npos) << fonts;
    EXPECT_NE(testing::pdfText(paths[0]).find("Smith"), std::string::npos);
}

TEST_F(PdfGeneratorTest, SchoolReportsAreOneFileEach) {
    auto generator = driver(testing::exportSchool());
    auto config = pdfConfig(scratch.path());
    config.reportType = ReportType::schoolProfessorReport;
    const auto teachers = generator.generatePDFs(config);
    ASSERT_EQ(teachers.size(), 1u);
    EXPECT_EQ(std::filesystem::path(teachers[0]).filename(), "Morvalen_High_Professor_Report.pdf");
    const auto text = testing::pdfText(teachers[0]);
    EXPECT_NE(text.find("Professor Schedule Report"), std::string::npos);
    EXPECT_NE(text.find("Jones"), std::string::npos);
    // Only reportType changes between the two runs, so it alone decides which report is made; the
    // export type in the config stays as it was.
    config.reportType = ReportType::schoolStudentGroupReport;
    const auto groups = generator.generatePDFs(config);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(std::filesystem::path(groups[0]).filename(), "Morvalen_High_StudentGroup_Report.pdf");
    EXPECT_NE(testing::pdfText(groups[0]).find("Student Group Schedule Report"), std::string::npos);
}

// One teacher with eight plain lessons and one lesson taught to twelve groups at once: the crowded
// cell shows its first part with a marker, and the box below the grid lists every lesson. As
// imported files do, the group lectures list the multi-session in place of their own sessions.
TEST_F(PdfGeneratorTest, ACrowdedMultiSessionIsMarkedAndListedBelowTheGrid) {
    nlohmann::ordered_json body = nlohmann::ordered_json::parse(R"({
        "name": "Morvalen High", "generateBreakSessions": false, "generateLunchSessions": false,
        "professors": [{"id": 1, "name": "Smith"}], "rooms": [],
        "courses": [{"id": 1, "name": "Year 1", "courseLectures": [], "studentGroups": []}], "sessions": []})");
    // Borrows the grid of a newly created school instead of spelling one out in the JSON.
    body["timeCollections"] = School::create()->toJson()["timeCollections"];
    // Both references are taken after timeCollections was added. An ordered_json object keeps its
    // members in a vector, so adding a key later could move them and leave the references
    // dangling.
    auto& course = body["courses"][0];
    auto& sessions = body["sessions"];
    nlohmann::ordered_json children = nlohmann::ordered_json::array();
    // Each kind of object has its own range of ids, so none collide: group 12 has id 112, its
    // lecture 212 and its child session 312. The plain lectures use 400 to 407, their sessions 500
    // to 507, and the multi-session 600.
    for (int g = 1; g <= 12; ++g) {
        const std::string name = "Group of the long name " + std::to_string(g);
        nlohmann::ordered_json group = {
            {"id", 100 + g}, {"name", name}, {"groupLectures", nlohmann::ordered_json::array()}};
        const int lecture = 200 + g;
        group["groupLectures"].push_back({{"id", lecture},
                                          {"name", "Laboratory practice " + std::to_string(g)},
                                          {"sessionIDs", {"600"}},
                                          {"professorIDs", {"1"}}});
        sessions.push_back({{"id", 300 + g},
                            {"day", 0},
                            {"hour", 0},
                            {"length", 1},
                            {"status", 4},
                            {"lectureID", std::to_string(lecture)},
                            {"type", "SimpleLectureSession"}});
        children.push_back(std::to_string(300 + g));
        // Only the first group gets the eight plain lessons; they are there to fill other cells of
        // the teacher's grid.
        if (g == 1) {
            for (int k = 0; k < 8; ++k) {
                group["groupLectures"].push_back({{"id", 400 + k},
                                                  {"name", "Maths"},
                                                  {"sessionIDs", {std::to_string(500 + k)}},
                                                  {"professorIDs", {"1"}}});
                // Spreads the lessons over days 1 to 4 and hours 0 and 1: k = 5 lands on day 2,
                // hour 1. Day 0 stays free for the multi-session.
                sessions.push_back({{"id", 500 + k},
                                    {"day", 1 + k % 4},
                                    {"hour", k / 4},
                                    {"length", 1},
                                    {"status", 4},
                                    {"lectureID", std::to_string(400 + k)},
                                    {"type", "SimpleLectureSession"}});
            }
        }
        course["studentGroups"].push_back(group);
    }
    // The parent shares day 0, hour 0 with its twelve children and has no lecture of its own; it
    // reaches the lectures through the child ids.
    sessions.push_back({{"id", 600},
                        {"day", 0},
                        {"hour", 0},
                        {"length", 1},
                        {"status", 4},
                        {"type", "MultiSession"},
                        {"childSessionIDs", children}});

    auto generator = driver(School::fromJson(body));
    const auto files = generator.generatePDFs(pdfConfig(scratch.path()));
    ASSERT_EQ(files.size(), 1u);
    const auto text = testing::pdfText(files[0]);
    EXPECT_NE(text.find(" *"), std::string::npos) << text;
    const auto details = text.find("MultiSession details:");
    ASSERT_NE(details, std::string::npos) << text;
    // The search starts at the heading of the box, so a name printed in the grid cell above it
    // does not count. The first, a middle and the last group stand for the twelve.
    for (const int g : {1, 7, 12}) {
        EXPECT_NE(text.find("Laboratory practice " + std::to_string(g), details), std::string::npos)
            << "group " << g << " in the details box";
    }
}

}  // namespace
}  // namespace morvalen::pdf
