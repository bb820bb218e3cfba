#include <gtest/gtest.h>

#include <limits>

#include "export/pdf/individual_timetable_generator.h"
#include "objects/sessions/simple_lecture_session.h"
#include "utils/text.h"

namespace morvalen::pdf {
namespace {

using Generator = IndividualTimetableGenerator;

TEST(PdfCellFitting, CellPadding) {
    struct Case {
        double rowHeight;
        double padding;
    };
    for (const auto& c : {Case{12, 5}, Case{7, 3}, Case{0.5, 0}, Case{0, 0},
                          Case{std::numeric_limits<double>::infinity(), 0}, Case{-4, 0}}) {
        EXPECT_DOUBLE_EQ(Generator::cellPadding(c.rowHeight), c.padding) << c.rowHeight;
    }
}

TEST(PdfCellFitting, EstimatedFontSizes) {
    // Five characters (2.5 em) in 80 x 40: by width 28, by height 30 / 1.45: the cap of 10.
    EXPECT_DOUBLE_EQ(Generator::fittingFontSize("Maths", nullptr, 80, 40), 10);
    // Lines of 5 and 18 characters: by width 70 / 9, by height 30 / 2.9.
    EXPECT_NEAR(Generator::fittingFontSize("Maths\nabcdefghijklmnopqr", nullptr, 80, 40), 70.0 / 9, 1e-9);
    EXPECT_DOUBLE_EQ(Generator::fittingFontSize("   ", nullptr, 80, 40), 10);
    EXPECT_DOUBLE_EQ(Generator::fittingFontSize("Maths", nullptr, 80, std::numeric_limits<double>::infinity()), 6);
    // Narrower than the 10 pt of side insets: negative by width, with no floor here.
    EXPECT_LT(Generator::fittingFontSize("Maths", nullptr, 8, 40), 0);
}

TEST(PdfCellFitting, ArrangementsOfLessons) {
    const auto three = Generator::arrangementsOf({{"A", "B", "C"}});
    EXPECT_EQ(three, (std::vector<std::string>{"A\nB\nC", "A\nB \u00B7 C", "A \u00B7 B \u00B7 C"}));
    EXPECT_EQ(Generator::arrangementsOf({{"A", "B"}}).size(), 2u);
    EXPECT_EQ(Generator::arrangementsOf({{"Maths"}}), (std::vector<std::string>{"Maths"}));
    EXPECT_EQ(Generator::arrangementsOf({{"A", "B"}, {"C", "D"}}),
              (std::vector<std::string>{"A\nB\nC\nD", "A \u00B7 B\nC \u00B7 D"}));
    EXPECT_EQ(Generator::arrangementsOf({{"A"}, {"B"}}), (std::vector<std::string>{"A\nB"}));
}

std::vector<std::pair<std::shared_ptr<Session>, double>> sized(const std::vector<double>& sizes) {
    std::vector<std::pair<std::shared_ptr<Session>, double>> out;
    for (const double size : sizes) out.emplace_back(std::make_shared<SimpleLectureSession>(), size);
    return out;
}

TEST(PdfCellFitting, OutliersAndThePageFontSize) {
    const auto nine = sized({10, 9, 10, 4, 10, 9.5, 10, 10, 10});
    const auto smallest = nine[3].first;
    const auto second = nine[1].first;
    const auto plan = Generator::planFromSizes(nine);
    EXPECT_EQ(plan.outliers, (std::vector<std::shared_ptr<Session>>{smallest, second}));
    EXPECT_DOUBLE_EQ(plan.fontSize, 9.5);

    // Sessions that would need less than 6 pt are all set aside, whatever their share.
    const auto flat = Generator::planFromSizes(sized({2, 2, 2}));
    EXPECT_EQ(flat.outliers.size(), 3u);
    EXPECT_DOUBLE_EQ(flat.fontSize, 6);
    const auto mixed = Generator::planFromSizes(sized({5.9, 8, 5, 8, 8}));
    EXPECT_EQ(mixed.outliers.size(), 2u);
    EXPECT_DOUBLE_EQ(mixed.fontSize, 8);

    const auto none = Generator::planFromSizes({});
    EXPECT_TRUE(none.outliers.empty());
    EXPECT_DOUBLE_EQ(none.fontSize, 10);
}

TEST(PdfCellFitting, AnEarlierArrangementWinsANearTie) {
    const std::string wide(200, 'x');    // 100 em
    const std::string narrow(199, 'x');  // 99.5 em
    // 150 / 100 = 1.5 against 150 / 99.5 = 1.5075: a gain under 0.01 keeps the first.
    EXPECT_EQ(Generator::bestArrangement({wide, narrow}, nullptr, 160, 100).second, wide);
    // 400 / 100 = 4 against 400 / 99.5 = 4.0201: replaced.
    const auto best = Generator::bestArrangement({wide, narrow}, nullptr, 410, 100);
    EXPECT_EQ(best.second, narrow);
    EXPECT_NEAR(best.first, 400 / 99.5, 1e-9);
    // At a page size the first arrangement that reaches it is shown.
    EXPECT_EQ(Generator::arrangementAt({wide, narrow}, nullptr, 410, 100, 4.0), wide);
    EXPECT_EQ(Generator::arrangementAt({wide, narrow}, nullptr, 410, 100, 4.02), narrow);
    // Too long at the page's size even wrapped: cut, and the cut marked.
    const std::string cut = Generator::arrangementAt({wide, narrow}, nullptr, 410, 100, 9);
    EXPECT_TRUE(text::endsWith(cut, "\u2026")) << cut;
    EXPECT_GE(Generator::fittingFontSize(cut, nullptr, 410, 100), 9 - 0.01);
}

TEST(PdfCellFitting, LongListsWrapBetweenNamesBeforeTheyShrinkBelowSixPoints) {
    const std::string names = "Anna Schmidt, Jordi Puig, Laura Marti, Thomas Muller, Emma Wilson, Ines Carvalho";
    // On one line 80 characters (40 em) in a cell 130 wide: 3 pt. Wrapped between the names it
    // holds 6 pt or more, and every name stays whole on its line.
    EXPECT_LT(Generator::fittingFontSize(names, nullptr, 130, 80), 6);
    const auto [size, wrapped] = Generator::bestArrangement({names}, nullptr, 130, 80);
    EXPECT_GE(size, Generator::smallestFontSize);
    EXPECT_GE(Generator::fittingFontSize(wrapped, nullptr, 130, 80), size - 0.01);
    EXPECT_EQ(text::collapseWhitespace(wrapped), names);
    for (const auto& name : {"Anna Schmidt,", "Jordi Puig,", "Thomas Muller,", "Ines Carvalho"})
        EXPECT_NE(wrapped.find(name), std::string::npos) << wrapped;

    // A cell too low for the wrapped list at 6 pt keeps the lines it holds and marks the cut.
    const std::string shortened = Generator::shortenToFit(names, nullptr, 130, 22, 6);
    EXPECT_TRUE(text::endsWith(shortened, "\u2026")) << shortened;
    EXPECT_GE(Generator::fittingFontSize(shortened, nullptr, 130, 22), 6 - 0.01);

    // The separator dot stays at the end of a line, never at the start of the next.
    const std::string parts = Generator::wrapToWidth("Mathematics \u00B7 Year 1: 5A \u00B7 R101", nullptr, 60, 8);
    EXPECT_EQ(parts.find("\n\u00B7"), std::string::npos) << parts;
}

}  // namespace
}  // namespace morvalen::pdf
