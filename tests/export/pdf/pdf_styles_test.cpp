/*
 * Checks the values and texts a PDF export relies on: colours turned into print components,
 * English words and day names, the text form of the configuration and its errors, and the written
 * export date. The tests share no state, so their order does not matter. Most texts are compared
 * whole, so even a changed separator fails here.
 */
#include <gtest/gtest.h>

#include "export/pdf/pdf_branding.h"
#include "export/pdf/pdf_export_config.h"
#include "export/pdf/pdf_strings.h"
#include "export/pdf/pdf_style_manager.h"
#include "objects/mv_color.h"

namespace morvalen::pdf {
namespace {

TEST(PdfStyles, NearBlackIsLiftedForPrintAndNoColourIsWhite) {
    // #05 is 5 / 255 = 0.0196. All three components are below 0.04, so each is raised by 0.1,
    // which gives 0.1196.
    const auto dark = PDFStyleManager::convertColor(MVColor::fromHex("#050505"));
    EXPECT_NEAR(dark.red, 0.1196, 1e-4);
    EXPECT_NEAR(dark.green, 0.1196, 1e-4);
    EXPECT_NEAR(dark.blue, 0.1196, 1e-4);
    const auto black = PDFStyleManager::convertColor(MVColor::fromHex("#000000"));
    EXPECT_DOUBLE_EQ(black.red, 0.1);
    // One component at 0.04 or above leaves the colour as it is.
    const auto blue = PDFStyleManager::convertColor(MVColor::fromHex("#00000B"));
    EXPECT_DOUBLE_EQ(blue.red, 0);
    EXPECT_NEAR(blue.blue, 11.0 / 255, 1e-12);
    // An absent colour becomes full white, not the lifted black.
    EXPECT_EQ(PDFStyleManager::convertColor(std::optional<MVColor>()), (PdfColor{1, 1, 1}));
}

TEST(PdfStrings, EnglishWordsAndDayNumbersPastTheWeek) {
    const auto strings = PdfStrings::current();
    EXPECT_EQ(strings.dayNameShort(0), "Mon");
    EXPECT_EQ(strings.dayNameShort(6), "Sun");
    // Day numbers start at 0 for Monday, so 7 lies past Sunday and gets a name built from the
    // number plus one.
    EXPECT_EQ(strings.dayNameShort(7), "Day 8");
    EXPECT_EQ(strings.pageOf(1, 1), "Page 1 of 1");
    EXPECT_EQ(strings.professorSchedule, "Professor Timetable");
    EXPECT_EQ(strings.tableOfContents, "Table of Contents");
    EXPECT_EQ(strings.multiLabel, "MULTI");
}

TEST(PdfExportConfig, TextForms) {
    PDFExportConfig config;
    config.exportType = ExportType::rooms;
    config.reportType = ReportType::individualTimetables;
    config.pageSize = PageSize::letter;
    config.orientation = PageOrientation::portrait;
    EXPECT_EQ(config.toString(),
              "PDFExportConfig(exportType: ExportType.rooms, reportType: ReportType.individualTimetables, "
              "pageSize: PageSize.letter, orientation: PageOrientation.portrait, includeSchoolLogo: false, "
              "saveLocation: null, combinePdfs: false, includeTableOfContents: false)");
    EXPECT_EQ(PDFGenerationException::data("School name is missing").toString(),
              "PDFGenerationException: School name is missing (category: ErrorCategory.data)");
    EXPECT_EQ(PDFGenerationException::generation("Failed", "Exception: broken", "#0 here").toString(),
              "PDFGenerationException: Failed (category: ErrorCategory.generation)\nCaused by: Exception: broken\n"
              "Stack trace:\n#0 here");
    CancellationToken token;
    EXPECT_FALSE(token.isCancelled());
    token.cancel();
    EXPECT_TRUE(token.isCancelled());
}

TEST(PdfBranding, ExportDateHasTwoDigitMonthAndDay) {
    std::tm local{};
    // tm_year counts from 1900 and tm_mon from 0, so month 2 is March.
    local.tm_year = 2025 - 1900;
    local.tm_mon = 2;
    local.tm_mday = 7;
    // Noon leaves hours of room before the date could change, and tm_isdst = -1 lets mktime work
    // out daylight saving itself.
    local.tm_hour = 12;
    local.tm_isdst = -1;
    const auto when = std::chrono::system_clock::from_time_t(std::mktime(&local));
    EXPECT_EQ(formatExportDate(when), "2025-03-07");
}

}  // namespace
}  // namespace morvalen::pdf
