// The demo school and small schools through the whole PDF export, read back by poppler.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>

#include "export/pdf/individual_timetable_generator.h"
#include "export/pdf/pdf_generator.h"
#include "export/pdf/pdf_style_manager.h"
#include "objects/meeting.h"
#include "objects/professor.h"
#include "objects/school.h"
#include "support/demo_fixture.h"
#include "support/document_testing.h"
#include "support/export_school.h"
#include "support/fake_directories.h"
#include "support/pdf_testing.h"
#include "utils/text.h"

namespace morvalen::pdf {
namespace {

using document_testing::ScratchDirectory;

// Rendered pages are kept in the build tree, outside the scratch directory, so that they can be
// looked at after a run.
const std::filesystem::path screenshots = std::filesystem::path(MV_BUILD_DIR) / "screenshots";

// Member order matters here: members are initialised in the order they are declared, and the fake
// directories take their path from the scratch directory.
class PdfDemoRenderTest : public ::testing::Test {
protected:
    ScratchDirectory scratch;
    testing::FakeDirectories directories{scratch.path()};
};

TEST_F(PdfDemoRenderTest, OnePageOfA4LandscapePerObjectInRoboto) {
    const auto school = testing::loadPlacedDemoSchool(std::string(MV_TEST_DATA_DIR) + "/demo_school_placed.mvx");
    PDFGenerator generator(school, PdfStrings::current(), MV_BUILD_DIR, &directories);
    const auto paths = generator.generatePDFs(testing::pdfConfig(scratch.path(), ExportType::professors));
    ASSERT_EQ(paths.size(), school->professors().size());
    const auto& first = paths.front();
    EXPECT_EQ(testing::pdfPageCount(first), 1);
    // 841.89 x 595.276 points is A4 on its side, 297 x 210 mm. Only the first 18 characters are
    // compared, up to the "p" of the unit, so whatever follows is ignored.
    EXPECT_EQ(testing::pdfPageSize(first).substr(0, 18), "841.89 x 595.276 p");
    const auto fonts = testing::pdfFonts(first);
    EXPECT_NE(fonts.find("Roboto-Regular"), std::string::npos) << fonts;
    EXPECT_NE(fonts.find("Roboto-Bold"), std::string::npos) << fonts;
    const auto text = testing::pdfText(first);
    // Relies on the files coming in the order of the school's professors, so that the first path
    // belongs to the first professor.
    EXPECT_NE(text.find(school->professors().front()->getName()), std::string::npos);
    EXPECT_NE(text.find("Professor Timetable"), std::string::npos);
    EXPECT_NE(text.find("by Morvalen Timetable"), std::string::npos);
    EXPECT_NE(text.find("Page 1 of 1"), std::string::npos);
    EXPECT_NE(text.find(school->getName()), std::string::npos);
    testing::renderPage(first, 1, 60, screenshots / "pdf_professor_timetable.png");

    // The second export gets its own folder, apart from the professor files.
    auto config = testing::pdfConfig(scratch.path() / "groups", ExportType::studentGroups);
    config.combinePdfs = true;
    config.includeTableOfContents = true;
    const auto combined = generator.generatePDFs(config);
    ASSERT_EQ(combined.size(), 1u);
    // A4 landscape holds 16 contents entries a page.
    const int groups = static_cast<int>(school->studentGroups().size());
    EXPECT_EQ(PDFGenerator::tocEntriesPerPage(config), 16);
    // Adding 15 before dividing rounds the number of contents pages up: 17 groups would need (17 +
    // 15) / 16 = 2 of them, 19 pages in all with one page per group.
    EXPECT_EQ(testing::pdfPageCount(combined[0]), (groups + 15) / 16 + groups);
    testing::renderPage(combined[0], 1, 60, screenshots / "pdf_table_of_contents.png");
    // Page 3 shows a timetable as long as the contents fill at most two pages, that is up to 32
    // groups.
    testing::renderPage(combined[0], 3, 60, screenshots / "pdf_group_timetable.png");
    EXPECT_EQ(PDFStyleManager::fontLoadCount() > 0, true);
}

TEST_F(PdfDemoRenderTest, BlackLecturesPrintAsDarkGrey) {
    auto body = testing::exportSchoolBody();
    // The colour is changed in the JSON, so it passes through loading as a saved school's would.
    body["courses"][0]["courseLectures"][0]["color"] = "#000000";
    const auto school = School::fromJson(body);
    PDFGenerator generator(school, PdfStrings::current(), MV_BUILD_DIR, &directories);
    const auto paths = generator.generatePDFs(testing::pdfConfig(scratch.path(), ExportType::professors));
    ASSERT_FALSE(paths.empty());
    const auto image = testing::renderPage(paths[0], 1, 50);
    ASSERT_GT(image.width, 0);
    int grey = 0;
    int black = 0;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const auto [r, g, b] = image.at(x, y);
            // 0.1 of 255 is 25.5, and the range from 24 to 27 leaves room for rounding in the
            // renderer.
            if (r == g && g == b && r >= 24 && r <= 27) ++grey;
            if (r < 5 && g < 5 && b < 5) ++black;
        }
    }
    // The Maths cell is a block of 0.1 grey (black text on it is only a few pixels).
    EXPECT_GT(grey, 400);
    // A cell filled with plain black would turn this comparison round, so it separates the fill
    // from the few black pixels of text.
    EXPECT_LT(black, grey);
}

TEST_F(PdfDemoRenderTest, MeetingPagesNameEveryTeacherInNothingSmallerThanSixPoints) {
    const auto school = testing::loadPlacedDemoSchool(std::string(MV_TEST_DATA_DIR) + "/demo_school_placed.mvx");
    const auto meetings = school->meetings();
    // The demo leaves its meetings unplaced: each on its own day and hour.
    for (std::size_t m = 0; m < meetings.size(); ++m) {
        // Sessions of one meeting share a slot. Since 5 and 6 have no common factor, the pair (m %
        // 5, m % 6) repeats only after 30 meetings: meeting 7 gets (2, 1).
        for (const auto& session : meetings[m]->getSessions())
            session->setLocation(static_cast<std::int64_t>(m % 5), static_cast<std::int64_t>(m % 6));
    }
    PDFGenerator generator(school, PdfStrings::current(), MV_BUILD_DIR, &directories);
    const auto paths = generator.generatePDFs(testing::pdfConfig(scratch.path(), ExportType::meetings));
    // The loop below matches files to meetings by index, so the counts have to agree before it
    // starts.
    ASSERT_EQ(paths.size(), meetings.size());
    std::size_t largest = 0;
    for (std::size_t m = 0; m < paths.size(); ++m) {
        const auto& meeting = meetings[m];
        SCOPED_TRACE(meeting->getName());
        const auto sizes = testing::pdfTextSizes(paths[m]);
        ASSERT_EQ(sizes.size(), 1u);
        // Must stop the test when it fails: min_element returns the end iterator for an empty
        // list, which may not be dereferenced.
        ASSERT_FALSE(sizes[0].empty());
        EXPECT_GE(*std::min_element(sizes[0].begin(), sizes[0].end()), IndividualTimetableGenerator::smallestFontSize);
        // Every teacher of the meeting is printed, on the grid or in the details below it.
        const std::string text = text::collapseWhitespace(testing::pdfText(paths[m]));
        // The page text has had its white space collapsed, so a name broken over two lines is
        // still found.
        for (const auto& teacher : meeting->getProfessors()) {
            EXPECT_NE(text.find(teacher->getName()), std::string::npos) << teacher->getName();
        }
        if (meeting->getProfessors().size() > meetings[largest]->getProfessors().size()) largest = m;
    }
    // Guards the test data: without a meeting of at least six teachers, the crowded cells that
    // make small type likely would go untested.
    EXPECT_GE(meetings[largest]->getProfessors().size(), 6u);
    testing::renderPage(paths[largest], 1, 80, screenshots / "pdf_meeting_timetable.png");
    // Overwriting is needed because a copy from an earlier run may still be there, and copy_file
    // would then report an error.
    std::filesystem::copy_file(paths[largest], screenshots / "pdf_meeting_timetable.pdf",
                               std::filesystem::copy_options::overwrite_existing);
}

TEST_F(PdfDemoRenderTest, SchoolReportsCutTheirCellTextsRatherThanPrintThemBelowSixPoints) {
    const auto school = testing::loadPlacedDemoSchool(std::string(MV_TEST_DATA_DIR) + "/demo_school_placed.mvx");
    PDFGenerator generator(school, PdfStrings::current(), MV_BUILD_DIR, &directories);
    for (const auto type : {ReportType::schoolProfessorReport, ReportType::schoolStudentGroupReport}) {
        auto config = testing::pdfConfig(scratch.path());
        config.reportType = type;
        const auto paths = generator.generatePDFs(config);
        ASSERT_EQ(paths.size(), 1u);
        SCOPED_TRACE(paths[0]);
        const auto pages = testing::pdfTextSizes(paths[0]);
        // Requires several pages, so that the size check covers the pages after the first as well.
        ASSERT_GT(pages.size(), 1u);
        for (std::size_t p = 0; p < pages.size(); ++p) {
            ASSERT_FALSE(pages[p].empty()) << "page " << p + 1;
            EXPECT_GE(*std::min_element(pages[p].begin(), pages[p].end()),
                      IndividualTimetableGenerator::smallestFontSize)
                << "page " << p + 1;
        }
        // A lesson's name that the cell cannot hold whole is cut and marked.
        EXPECT_NE(testing::pdfText(paths[0], 1).find("\u2026"), std::string::npos);
        // The two reports need different image names, or the second would replace the first.
        testing::renderPage(paths[0], 1, 80,
                            screenshots / (type == ReportType::schoolProfessorReport ? "pdf_professor_report.png"
                                                                                     : "pdf_group_report.png"));
    }
}

TEST(PdfSessionLabels, BlackOrWhiteWhicheverReadsBetterOnTheFill) {
    struct Case {
        unsigned fill;
        unsigned label;
    };
    // The last two greys lie on either side of the point where the better label changes. On
    // 0x777777 black reaches about 4.69 : 1 and white 4.48; on 0x747474 white reaches about 4.67
    // and black 4.49.
    for (const auto& c : {Case{0x000000, 0xFFFFFF}, Case{0xFFFFFF, 0x000000}, Case{0x1A237E, 0xFFFFFF},
                          Case{0xB71C1C, 0xFFFFFF}, Case{0x2E7D32, 0xFFFFFF}, Case{0xFFEB3B, 0x000000},
                          Case{0xE3F2FD, 0x000000}, Case{0x777777, 0x000000}, Case{0x747474, 0xFFFFFF}}) {
        const PdfColor fill = PdfColor::fromHex(c.fill);
        const PdfColor label = IndividualTimetableGenerator::labelColorOn(fill);
        EXPECT_EQ(label, PdfColor::fromHex(c.label)) << std::hex << c.fill;
    }
    // Over the whole range of greys and a walk through the colours, never below 4.5 : 1.
    for (unsigned value = 0; value <= 0xFFFFFF; value += 0x050709) {
        // The step adds 5 to red, 7 to green and 9 to blue, with carries between them, which gives
        // 51 fills. The bound can be met on each: where black and white read equally well, both
        // reach the square root of 21, about 4.58.
        const PdfColor fill = PdfColor::fromHex(value);
        EXPECT_GE(IndividualTimetableGenerator::contrastRatio(fill, IndividualTimetableGenerator::labelColorOn(fill)),
                  4.5)
            << std::hex << value;
    }
    // With 0.05 added to both luminances, white on black gives 1.05 / 0.05 = 21, the largest ratio
    // there is.
    EXPECT_NEAR(IndividualTimetableGenerator::contrastRatio(PdfColor::fromHex(0), PdfColor::fromHex(0xFFFFFF)), 21,
                1e-9);
}

// The pixels of the page inside the block of one fill colour, by brightness.
struct FillBlock {
    // Light and dark need not add up to the area: the fill and the blended edges of letters can
    // fall in neither class.
    int area = 0;
    int light = 0;
    int dark = 0;
};

// Works in two passes: the first finds the box around the pixels close to the fill, the second
// counts all pixels in that box, which brings in the letters. Blocks of the same colour in
// different places would be joined into one box, along with what lies between them.
FillBlock labelPixelsIn(const testing::PageImage& image, std::array<int, 3> fill) {
    // The limits start inverted, so if no pixel matches, the second pass does not run and the area
    // stays 0.
    int left = image.width, top = image.height, right = -1, bottom = -1;
    const auto near = [&fill](const std::array<int, 3>& pixel) {
        // Each channel may differ by up to 3, which absorbs rounding in the renderer.
        for (int i = 0; i < 3; ++i)
            if (std::abs(pixel[i] - fill[i]) > 3) return false;
        return true;
    };
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            if (!near(image.at(x, y))) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    FillBlock block;
    for (int y = top; y <= bottom; ++y) {
        for (int x = left; x <= right; ++x) {
            const auto [r, g, b] = image.at(x, y);
            ++block.area;
            if (r > 200 && g > 200 && b > 200) ++block.light;
            if (r < 60 && g < 60 && b < 60) ++block.dark;
        }
    }
    return block;
}

TEST_F(PdfDemoRenderTest, DarkLecturesGetWhiteLabelsAndLightOnesBlack) {
    struct Case {
        const char* colour;
        std::array<int, 3> fill;
        bool whiteLabel;
    };
    // Neither fill counts as label pixels itself: blue is 126 in the first, too bright for dark,
    // and 157 in the second, too dim for light.
    for (const auto& c : {Case{"#1A237E", {0x1A, 0x23, 0x7E}, true}, Case{"#FFF59D", {0xFF, 0xF5, 0x9D}, false}}) {
        SCOPED_TRACE(c.colour);
        auto body = testing::exportSchoolBody();
        body["courses"][0]["courseLectures"][0]["color"] = c.colour;  // Maths, Smith's only lecture
        const auto school = School::fromJson(body);
        PDFGenerator generator(school, PdfStrings::current(), MV_BUILD_DIR, &directories);
        const auto paths =
            generator.generatePDFs(testing::pdfConfig(scratch.path() / (c.colour + 1), ExportType::professors));
        ASSERT_FALSE(paths.empty());
        const auto image = testing::renderPage(paths.front(), 1, 100,
                                               screenshots / (std::string("pdf_label_on_") + (c.colour + 1) + ".png"));
        ASSERT_GT(image.width, 0);
        const FillBlock block = labelPixelsIn(image, c.fill);
        // Fails first when the fill is not on the page, before the label counts are compared on an
        // empty box.
        ASSERT_GT(block.area, 400);
        if (c.whiteLabel) {
            EXPECT_GT(block.light, 20) << "white letters on the dark fill";
            // Comparing the two counts, and not just asking for some white, also catches a label
            // printed mostly in the wrong colour.
            EXPECT_LT(block.dark, block.light);
        } else {
            EXPECT_GT(block.dark, 20) << "black letters on the light fill";
            EXPECT_LT(block.light, block.dark);
        }
    }
}

}  // namespace
}  // namespace morvalen::pdf
