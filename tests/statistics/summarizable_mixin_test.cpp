/*
 * Checks that the mixin builds a table by calling the overrides of the object it belongs to, and
 * that minutes are written as hours and minutes. Two small subclasses feed getTableData: one
 * supplies a row and no figures, the other figures and no rows, so each part is tested without the
 * other.
 */
#include "statistics/summarizable_mixin.h"

#include <gtest/gtest.h>

namespace morvalen {
namespace {

// A summarizable object that shows rows only, like a student group.
class RowsOnly : public SummarizableMixin {
public:
    std::vector<std::string> getSummaryHeaders() const override { return studentGroupHeaders(); }
    std::vector<SummaryRow> getSummaryContent() override {
        ++contentCalls;
        return {{std::string("—"), std::string("—"), std::int64_t{4}, std::int64_t{30}}};
    }
    int contentCalls = 0;
};

// One that also answers summary figures, like a course.
class WithFigures : public SummarizableMixin {
public:
    std::vector<std::string> getSummaryHeaders() const override { return courseHeaders(); }
    std::vector<SummaryRow> getSummaryContent() override { return {}; }
    std::optional<SummaryData> getSummaryData() override {
        // 275 minutes are 4 hours and 35 minutes, so the second figure reads "4:35".
        return SummaryData{{"Lective sessions", std::int64_t{5}}, {"Lective minutes", formatMinutes(275)}};
    }
};

TEST(SummarizableMixin, TableAsksTheObject) {
    RowsOnly group;
    const auto table = group.getTableData();
    EXPECT_EQ(table.headers, (std::vector<std::string>{"Tutor", "Main Room", "Sessions", "Slots"}));
    // Stops the test here on a wrong row count, since the next check indexes the first row.
    ASSERT_EQ(table.rows.size(), 1u);
    EXPECT_EQ(table.rows[0][2], SummaryValue(std::int64_t{4}));
    // RowsOnly does not override getSummaryData, so the inherited answer must leave the summary
    // unset.
    EXPECT_FALSE(table.summary.has_value());
    EXPECT_FALSE(table.isEmpty());
    EXPECT_EQ(group.contentCalls, 1);

    WithFigures course;
    const auto courseTable = course.getTableData();
    EXPECT_EQ(courseTable.headers, (std::vector<std::string>{"Name", "Color", "Sessions", "Optional", "Type"}));
    // Emptiness depends on rows alone: this table still carries two summary figures.
    EXPECT_TRUE(courseTable.isEmpty());
    ASSERT_TRUE(courseTable.summary.has_value());
    EXPECT_EQ(courseTable.summary->at(1),
              (std::pair<std::string, SummaryValue>{"Lective minutes", std::string("4:35")}));
    EXPECT_EQ(SummarizableMixin::professorHeaders(),
              (std::vector<std::string>{"Course", "Group", "Lecture", "Room", "Sessions"}));
}

TEST(SummarizableMixin, FormatMinutes) {
    // -30 needs its sign written separately, as its hour part is zero; INT64_MIN has no positive
    // int64 counterpart, so plain negation would overflow.
    const std::vector<std::pair<std::int64_t, std::string>> cases = {
        {90, "1:30"},   {45, "0:45"},   {600, "10:00"}, {5, "0:05"},    {0, "0:00"},
        {825, "13:45"}, {-90, "-1:30"}, {-30, "-0:30"}, {-61, "-1:01"}, {INT64_MIN, "-153722867280912930:08"},
    };
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(SummarizableMixin::formatMinutes(in), out) << in;
    }
}

}  // namespace
}  // namespace morvalen
