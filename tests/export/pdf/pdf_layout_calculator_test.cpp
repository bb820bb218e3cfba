/*
 * Checks the numbers and orderings behind the PDF layouts without drawing a page. The first suite
 * follows a single timetable from page size to usable area, row height and the time slots that
 * become rows. The second takes the layout of a school report and lets
 * SchoolReportGenerator::paginate cut it into pages. Grids come from equalGrid or are put into the
 * school JSON with setMainGrid, which has to happen before School::fromJson reads it. The tests
 * share no state.
 */
#include "export/pdf/pdf_layout_calculator.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "exceptions/errors.h"
#include "export/pdf/school_report_generator.h"
#include "objects/professor.h"
#include "objects/school.h"
#include "support/export_school.h"
#include "support/pdf_testing.h"

namespace morvalen::pdf {
namespace {

using testing::equalGrid;

TEST(PdfLayoutCalculator, PageFormatsAndUsableSizes) {
    const auto a4 = PDFLayoutCalculator::getPageFormat(PageSize::a4, PageOrientation::landscape);
    EXPECT_DOUBLE_EQ(a4.width, 841.8897637795275);
    EXPECT_DOUBLE_EQ(a4.height, 595.275590551181);
    EXPECT_DOUBLE_EQ(a4.marginLeft, 56.69291338582677);
    // The usable width is the page width less 72 points: 841.89 - 72 = 769.89. The height also
    // loses header and footer: 595.28 - 72 - 60 - 30 = 433.28.
    EXPECT_DOUBLE_EQ(PDFLayoutCalculator::calculateAvailableWidth(a4), 769.8897637795275);
    EXPECT_DOUBLE_EQ(PDFLayoutCalculator::calculateAvailableHeight(a4, 60, 30), 433.275590551181);

    const auto letterPortrait = PDFLayoutCalculator::getPageFormat(PageSize::letter, PageOrientation::portrait);
    EXPECT_EQ(letterPortrait.width, 612);
    EXPECT_EQ(letterPortrait.height, 792);
    const auto letterLandscape = PDFLayoutCalculator::getPageFormat(PageSize::letter, PageOrientation::landscape);
    EXPECT_EQ(letterLandscape.width, 792);
    EXPECT_EQ(letterLandscape.height, 612);
}

TEST(PdfLayoutCalculator, TooSmallPagesFailWithTheirSizes) {
    // Exactly as wide as the margins: nothing is left over, and zero is refused just like a
    // negative width. The low page below falls short by 32, as 100 - 72 - 60 = -32.
    PageFormat narrow{72, 500, 0, 0, 0, 0};
    EXPECT_THAT([&] { PDFLayoutCalculator::calculateAvailableWidth(narrow); },
                ::testing::ThrowsMessage<ArgumentError>(
                    ::testing::StrEq("Page width too small for margins: width=72.0, margins=72.0")));
    PageFormat low{500, 100, 0, 0, 0, 0};
    EXPECT_THAT([&] { PDFLayoutCalculator::calculateAvailableHeight(low, 40, 20); },
                ::testing::ThrowsMessage<ArgumentError>(
                    ::testing::StrEq("Page height too small for margins and header/footer: height=100.0, margins=72.0, "
                                     "header/footer=60.0")));
}

TEST(PdfLayoutCalculator, FittingRowHeight) {
    struct Case {
        int rows;
        double available;
        double expected;
    };
    // Larger heights are rounded down to whole points, 401 / 4 = 100.25 giving 100, so the rows
    // never exceed the space. A height below one point stays a fraction, 0.5 / 5 = 0.1, as
    // rounding would make it zero. No rows, negative space and infinite space give 0.
    for (const auto& c : {Case{0, 500, 0}, Case{5, 0.5, 0.1}, Case{4, 401, 100}, Case{3, -1, 0},
                          Case{2, std::numeric_limits<double>::infinity(), 0}}) {
        EXPECT_DOUBLE_EQ(PDFLayoutCalculator::fittingRowHeight(c.rows, c.available), c.expected)
            << c.rows << " rows in " << c.available;
    }
}

TEST(PdfLayoutCalculator, RowsAreTheSlotsASessionTouchesAndTheOneAfter) {
    auto body = testing::exportSchoolBody();
    testing::setMainGrid(body, 5, 6, 480, 60);
    const auto school = School::fromJson(body);
    const auto smith = school->findProfessorById(1);
    const auto layout =
        PDFLayoutCalculator::calculateIndividualTimetableLayout(*smith, PageSize::a4, PageOrientation::landscape);
    // The grid has six slots a day, but only the one in use and the one after it become rows.
    ASSERT_EQ(layout.timeSlots.size(), 2u);
    EXPECT_EQ(layout.timeSlots[0].label, "08:00-09:00");
    EXPECT_EQ(layout.timeSlots[1].label, "09:00-10:00");
    EXPECT_EQ(layout.workingDays, (std::vector<int>{0, 1, 2, 3, 4}));
    // The width is shared by five days and one further column, the height by two slots and one
    // further row.
    EXPECT_DOUBLE_EQ(layout.dayColumnWidth, 769.8897637795275 / 6);
    EXPECT_DOUBLE_EQ(layout.rowHeight, 433.275590551181 / 3);
    EXPECT_FALSE(layout.hasExtensiveMultiSessions());
}

TEST(PdfLayoutCalculator, UnionOfTwoGridsPutsTheLongerSlotFirst) {
    const auto hourly = equalGrid(1, 1, 1, 480, 60);
    const auto short45 = equalGrid(2, 1, 1, 480, 45);
    const auto rows = PDFLayoutCalculator::uniqueTimeSlotsMulti({hourly, short45}, {0});
    // Both slots start at minute 480, which is 08:00, yet they differ in length and so stay
    // separate rows.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].label, "08:00-09:00");
    EXPECT_EQ(rows[1].label, "08:00-08:45");
    EXPECT_TRUE(rows[1].matchesSlot(0, 0, short45.get()));
    // The same day and slot number on the other grid is no match, so the grid is part of a row's
    // identity. Indexes outside the grid return false and do not throw.
    EXPECT_FALSE(rows[1].matchesSlot(0, 0, hourly.get()));
    EXPECT_FALSE(rows[1].matchesSlot(0, 5, short45.get()));
    EXPECT_FALSE(rows[1].matchesSlot(-1, 0, short45.get()));
}

TEST(PdfLayoutCalculator, CollectionsAreVisitedByIdText) {
    auto body = testing::exportSchoolBody();
    body["timeCollections"][0]["id"] = 2;
    auto second = body["timeCollections"][0];
    second["id"] = 10;
    body["timeCollections"].push_back(second);
    const auto school = School::fromJson(body);
    const auto ten = school->findTimeCollectionById(10);
    const auto two = school->findTimeCollectionById(2);
    ASSERT_TRUE(ten && two);
    // Jones teaches sessions 1 and 4: one on each grid.
    testing::sessionOf(*school, 4)->setTimeCollection(two);
    testing::sessionOf(*school, 1)->setTimeCollection(ten);
    const auto collections = PDFLayoutCalculator::getTimeCollectionsForItem(*school->findProfessorById(2));
    std::vector<std::int64_t> ids;
    for (const auto& collection : collections) ids.push_back(collection->id);
    // The ids are compared as text, where "10" comes before "2"; sorting them as numbers would
    // turn the order round.
    EXPECT_EQ(ids, (std::vector<std::int64_t>{10, 2}));
}

TEST(PdfLayoutCalculator, AnObjectWithoutAnyGridFails) {
    // Built on its own and not through a school, so there is no grid to fall back on.
    Professor loose;
    loose.setName("Loose");
    EXPECT_THAT(
        [&] {
            PDFLayoutCalculator::calculateIndividualTimetableLayout(loose, PageSize::a4, PageOrientation::landscape);
        },
        ::testing::ThrowsMessage<StateError>(::testing::StrEq("Item has no time collection")));
}

// Courses and sessions are emptied because they would refer to teachers replaced here. What
// remains for the layout is the grid and the number of teachers.
nlohmann::ordered_json teachersBody(int count) {
    auto body = testing::exportSchoolBody();
    body["professors"] = nlohmann::ordered_json::array();
    for (int i = 1; i <= count; ++i) body["professors"].push_back({{"id", i}, {"name", "T" + std::to_string(i)}});
    body["courses"] = nlohmann::ordered_json::array();
    body["sessions"] = nlohmann::ordered_json::array();
    return body;
}

TEST(PdfSchoolReportLayout, HundredTeachersOnA4PortraitMakeFifteenPages) {
    auto body = teachersBody(100);
    testing::setMainGrid(body, 5, 8, 480, 60);
    const auto school = School::fromJson(body);
    const auto layout =
        PDFLayoutCalculator::calculateSchoolReportLayout(*school, PageSize::a4, PageOrientation::portrait, true);
    // Five days of eight slots make 40 columns, and each page shows one day. The teachers are
    // split as 0 to 41, 41 to 82 and 82 to 100, so 5 column ranges times 3 teacher ranges give 15
    // pages.
    ASSERT_EQ(layout.timeColumns.size(), 40u);
    EXPECT_EQ(layout.timeColumns[0].label, "Mon\n08:00-09:00");
    const auto pages = SchoolReportGenerator::paginate(layout, 100);
    ASSERT_EQ(pages.size(), 15u);
    EXPECT_EQ(pages[0], (ReportPage{8, 0, 41, 0}));
    // The fifth page still has the first teachers: all columns are gone through before the next
    // block of teachers begins. Each pair gives the end before the start.
    EXPECT_EQ(pages[4], (ReportPage{40, 32, 41, 0}));
    EXPECT_EQ(pages[14], (ReportPage{40, 32, 100, 82}));
}

TEST(PdfSchoolReportLayout, DaysWiderThanAPageAreCutAndNoItemsGiveOnePage) {
    auto body = teachersBody(3);
    testing::setMainGrid(body, 2, 20, 420, 30);  // A4 portrait shows 8 columns
    const auto school = School::fromJson(body);
    const auto layout =
        PDFLayoutCalculator::calculateSchoolReportLayout(*school, PageSize::a4, PageOrientation::portrait, true);
    const auto pages = SchoolReportGenerator::paginate(layout, 3);
    std::vector<std::pair<int, int>> ranges;
    for (const auto& page : pages) ranges.emplace_back(page.colStart, page.colEnd);
    // A day of 20 slots is cut into 8, 8 and 4 columns. The page with 16 to 20 is not filled up
    // from the next day, which starts on a page of its own at column 20.
    EXPECT_EQ(ranges, (std::vector<std::pair<int, int>>{{0, 8}, {8, 16}, {16, 20}, {20, 28}, {28, 36}, {36, 40}}));
    const auto empty = SchoolReportGenerator::paginate(layout, 0);
    // Without items there is still one page, with empty ranges, so the report is never a file
    // without pages.
    ASSERT_EQ(empty.size(), 1u);
    EXPECT_EQ(empty[0], (ReportPage{0, 0, 0, 0}));
}

TEST(PdfSchoolReportLayout, SlotsOfEqualStartGiveTwoColumnsLongerFirst) {
    const auto [columns, slots] =
        PDFLayoutCalculator::calculateUnionTimeColumns({equalGrid(1, 1, 1, 480, 45), equalGrid(2, 1, 1, 480, 60)});
    ASSERT_EQ(columns.size(), 2u);
    EXPECT_EQ(columns[0].durationMinutes, 60);
    EXPECT_EQ(columns[1].durationMinutes, 45);
    // The key joins grid id, day and slot, and the value is the column index. Grid 1 was passed
    // first, but its 45-minute slot goes to column 1, behind the 60-minute slot of grid 2.
    EXPECT_EQ(slots.at("1|0|0"), 1);
    EXPECT_EQ(slots.at("2|0|0"), 0);
}

}  // namespace
}  // namespace morvalen::pdf
