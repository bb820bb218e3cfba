// The demo school and small schools through the whole PDF export, read back by poppler.

#include <gtest/gtest.h>

#include "export/pdf/individual_timetable_generator.h"
#include "export/pdf/pdf_generator.h"
#include "export/pdf/pdf_style_manager.h"
#include "objects/professor.h"
#include "objects/school.h"
#include "support/demo_fixture.h"
#include "support/document_testing.h"
#include "support/export_school.h"
#include "support/fake_directories.h"
#include "support/pdf_testing.h"

namespace morvalen::pdf {
namespace {

using document_testing::ScratchDirectory;

const std::filesystem::path screenshots = std::filesystem::path(MV_BUILD_DIR) / "screenshots";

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
    EXPECT_EQ(testing::pdfPageSize(first).substr(0, 18), "841.89 x 595.276 p");
    const auto fonts = testing::pdfFonts(first);
    EXPECT_NE(fonts.find("Roboto-Regular"), std::string::npos) << fonts;
    EXPECT_NE(fonts.find("Roboto-Bold"), std::string::npos) << fonts;
    const auto text = testing::pdfText(first);
    EXPECT_NE(text.find(school->professors().front()->getName()), std::string::npos);
    EXPECT_NE(text.find("Professor Timetable"), std::string::npos);
    EXPECT_NE(text.find("by Morvalen Timetable"), std::string::npos);
    EXPECT_NE(text.find("Page 1 of 1"), std::string::npos);
    EXPECT_NE(text.find(school->getName()), std::string::npos);
    testing::renderPage(first, 1, 60, screenshots / "pdf_professor_timetable.png");

    auto config = testing::pdfConfig(scratch.path() / "groups", ExportType::studentGroups);
    config.combinePdfs = true;
    config.includeTableOfContents = true;
    const auto combined = generator.generatePDFs(config);
    ASSERT_EQ(combined.size(), 1u);
    // A4 landscape holds 16 contents entries a page.
    const int groups = static_cast<int>(school->studentGroups().size());
    EXPECT_EQ(PDFGenerator::tocEntriesPerPage(config), 16);
    EXPECT_EQ(testing::pdfPageCount(combined[0]), (groups + 15) / 16 + groups);
    testing::renderPage(combined[0], 1, 60, screenshots / "pdf_table_of_contents.png");
    testing::renderPage(combined[0], 3, 60, screenshots / "pdf_group_timetable.png");
    EXPECT_EQ(PDFStyleManager::fontLoadCount() > 0, true);
}

TEST_F(PdfDemoRenderTest, BlackLecturesPrintAsDarkGrey) {
    auto body = testing::exportSchoolBody();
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
            if (r == g && g == b && r >= 24 && r <= 27) ++grey;
            if (r < 5 && g < 5 && b < 5) ++black;
        }
    }
    // The Maths cell is a block of 0.1 grey (black text on it is only a few pixels).
    EXPECT_GT(grey, 400);
    EXPECT_LT(black, grey);
}

}  // namespace
}  // namespace morvalen::pdf
