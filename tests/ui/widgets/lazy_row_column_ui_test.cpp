#include "ui/widgets/lazy_row_column.h"

#include <gtkmm.h>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ui/ui_test_support.h"

namespace morvalen {
namespace {

using namespace std::chrono_literals;
using ui_testing::pumpFor;

// Row 3 is five lines high, every other row one line; estimates say 30 for all.
Gtk::Widget* lazyColumnTestRow(std::size_t row, int) {
    std::string text = "Row " + std::to_string(row);
    if (row == 3) text += "\nsecond\nthird\nfourth\nfifth";
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_name("row:" + std::to_string(row));
    return label;
}

struct LazyRowColumnUiTest : ::testing::Test {
    Gtk::Window window;
    LazyRowColumn column{6, 10, 10, 12};

    LazyRowColumnUiTest() {
        window.set_default_size(400, 300);
        window.add(column);
        column.setRows(
            500, [](std::size_t, int) { return 30; }, lazyColumnTestRow);
        window.show_all();
        pumpFor(150ms);
    }
    ~LazyRowColumnUiTest() override { window.remove(); }

    int topOf(std::size_t row) {
        int x = 0, y = 0;
        column.rowWidget(row)->translate_coordinates(*column.rowWidget(0), 0, 0, x, y);
        return y;
    }
};

TEST_F(LazyRowColumnUiTest, BuildsOnlyTheRowsInViewAndStacksThemByTheirMeasuredHeights) {
    EXPECT_EQ(column.rowCount(), 500u);
    ASSERT_NE(column.rowWidget(0), nullptr);
    EXPECT_LT(column.builtRowCount(), 40u);
    EXPECT_EQ(column.rowWidget(499), nullptr);
    // Each row starts where the one above it ends, the tall one included; rows span the width
    // less the side margins.
    for (std::size_t row = 1; row < 6; ++row) {
        ASSERT_NE(column.rowWidget(row), nullptr) << row;
        EXPECT_EQ(topOf(row), topOf(row - 1) + column.rowWidget(row - 1)->get_allocated_height() + 6) << row;
    }
    EXPECT_GT(column.rowWidget(3)->get_allocated_height(), 2 * column.rowWidget(2)->get_allocated_height());
    EXPECT_EQ(column.rowWidget(0)->get_allocated_width(), column.get_allocated_width() - 24);

    column.scrollTo(480);
    pumpFor(100ms);
    ASSERT_NE(column.rowWidget(480), nullptr);
    EXPECT_EQ(column.rowWidget(0), nullptr);
    EXPECT_LT(column.builtRowCount(), 40u);

    // New rows replace the old ones' widgets.
    column.setRows(
        2, [](std::size_t, int) { return 30; }, lazyColumnTestRow);
    pumpFor(100ms);
    EXPECT_EQ(column.builtRowCount(), 2u);
    EXPECT_EQ(column.rowWidget(480), nullptr);
    EXPECT_NE(column.rowWidget(1), nullptr);
}

TEST_F(LazyRowColumnUiTest, KeyedRowsKeepTheirWidgetsWhereverTheyNowStandAndOnlyChangedRowsAreBuilt) {
    // Rows keyed by the text they show: "a0" … "a9" (row 3 five lines high), then one new key in
    // front and row 5's key changed.
    auto shown = std::make_shared<std::vector<std::string>>();
    for (int i = 0; i < 10; ++i) shown->push_back("a" + std::to_string(i));
    int built = 0;
    const auto setKeyed = [&] {
        column.setRows(
            shown->size(), [](std::size_t, int) { return 30; },
            [shown, &built](std::size_t row, int) -> Gtk::Widget* {
                ++built;
                std::string text = (*shown)[row];
                if (text == "a3") text += "\nsecond\nthird\nfourth\nfifth";
                auto* label = Gtk::make_managed<Gtk::Label>(text);
                label->set_name("keyed:" + (*shown)[row]);
                return label;
            },
            [shown](std::size_t row) { return (*shown)[row]; });
        pumpFor(100ms);
    };
    setKeyed();
    EXPECT_EQ(built, 10);
    std::vector<Gtk::Widget*> before;
    for (std::size_t row = 0; row < 10; ++row) before.push_back(column.rowWidget(row));
    const int tallHeight = before[3]->get_allocated_height();

    shown->insert(shown->begin(), "new");
    (*shown)[6] = "a5 renamed";
    built = 0;
    setKeyed();
    // Only the new row and the changed one are built; the others moved down one place.
    EXPECT_EQ(built, 2);
    for (std::size_t old = 0; old < 10; ++old) {
        if (old == 5) continue;
        EXPECT_EQ(column.rowWidget(old + 1), before[old]) << old;
    }
    EXPECT_NE(column.rowWidget(6), before[5]);
    EXPECT_EQ(column.rowWidget(6)->get_name(), "keyed:a5 renamed");
    // The kept tall row keeps its height and the rows below it stack under it.
    EXPECT_EQ(column.rowWidget(4)->get_allocated_height(), tallHeight);
    for (std::size_t row = 1; row < 8; ++row) {
        EXPECT_EQ(topOf(row), topOf(row - 1) + column.rowWidget(row - 1)->get_allocated_height() + 6) << row;
    }

    // Unkeyed rows again: every widget is built anew.
    column.setRows(
        3, [](std::size_t, int) { return 30; }, lazyColumnTestRow);
    pumpFor(100ms);
    EXPECT_EQ(column.builtRowCount(), 3u);
    EXPECT_EQ(column.rowWidget(1)->get_name(), "row:1");
}

}  // namespace
}  // namespace morvalen
