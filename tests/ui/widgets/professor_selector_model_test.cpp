/*
 * Checks a two-list professor selector by tapping its rows and pressing its arrows under a clock
 * that moves when a test advances it. The model's callbacks run the harness's move, which notes
 * the move, shifts the professor from one vector to the other and hands both vectors back through
 * setLists, so the model gets its new lists before the tap or press returns. Tests then compare
 * the noted moves with the selection the model is left with. The last test reads titles, empty
 * texts and seminar lines without moving anyone.
 */
#include "ui/widgets/professor_selector_model.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "interfaces/manual_executor.h"
#include "objects/professor.h"

namespace morvalen {
namespace {

using namespace std::chrono_literals;
using Side = ProfessorSelectorModel::Side;

// A selector whose moves really move the teacher between two lists, as its callers do.
struct ProfessorSelectorHarness {
    // Members are initialised in the order they are declared, so the clock must stay above the
    // model that is built from it.
    VirtualClock clock;
    std::vector<std::shared_ptr<Professor>> available;
    std::vector<std::shared_ptr<Professor>> assigned;
    // One entry a move, the sign and then the name: "+Ada" when she is assigned, "-Ada" when she
    // is taken back.
    std::vector<std::string> moves;
    std::shared_ptr<Professor> ada = teacher(1, "Ada");
    std::shared_ptr<Professor> bo = teacher(2, "Bo");
    // Both callbacks capture this, so a copied harness would still change the lists of the one it
    // was copied from; build each one in place.
    ProfessorSelectorModel model{clock, [this](const auto& professor) { move(professor, available, assigned, "+"); },
                                 [this](const auto& professor) { move(professor, assigned, available, "-"); }};

    ProfessorSelectorHarness() {
        available = {ada, bo};
        model.setLists(available, assigned);
    }
    static std::shared_ptr<Professor> teacher(std::int64_t id, const std::string& name) {
        auto professor = std::make_shared<Professor>(name);
        professor->id = id;
        return professor;
    }
    // The two vectors are the harness's own lists, passed in the order the move goes. The
    // professor joins the end of the other list, so row numbers change with each move.
    void move(const std::shared_ptr<Professor>& professor, std::vector<std::shared_ptr<Professor>>& from,
              std::vector<std::shared_ptr<Professor>>& to, const char* sign) {
        moves.push_back(sign + professor->getName());
        from.erase(std::remove(from.begin(), from.end(), professor), from.end());
        to.push_back(professor);
        // Without this the model would go on listing the professor on the old side.
        model.setLists(available, assigned);
    }
    // Gives the list's size when the professor isn't in it, so ask only for one who is on that
    // side.
    std::size_t indexOf(Side side, const std::shared_ptr<Professor>& professor) const {
        const auto& list = model.list(side);
        return static_cast<std::size_t>(std::find(list.begin(), list.end(), professor) - list.begin());
    }
};

// Inheriting the harness lets a test name model, clock and moves directly, and each test starts
// with its own.
struct ProfessorSelectorModelTest : ::testing::Test, ProfessorSelectorHarness {};

TEST_F(ProfessorSelectorModelTest, TwoTapsOnOneRowMoveItOnlyWithinTheLimit) {
    struct Case {
        std::chrono::milliseconds gap;
        bool moved;
    };
    // The limit itself is already too late: a gap of 399 ms moves Ada, one of 400 ms doesn't.
    for (const Case& c : {Case{0ms, true}, Case{399ms, true}, Case{400ms, false}, Case{1s, false}}) {
        SCOPED_TRACE(c.gap.count());
        // A harness for each case, so that no move, selection or clock time carries over from the
        // case before.
        ProfessorSelectorHarness fresh;
        fresh.model.tap(Side::available, 0);
        EXPECT_EQ(fresh.model.selected(Side::available), fresh.ada);
        fresh.clock.advance(c.gap);
        fresh.model.tap(Side::available, 0);
        EXPECT_EQ(fresh.moves, c.moved ? std::vector<std::string>{"+Ada"} : std::vector<std::string>{});
        // Moved: the selection went with the move; else the second tap deselected.
        EXPECT_EQ(fresh.model.selected(Side::available), nullptr);
        EXPECT_EQ(fresh.model.size(Side::assigned), c.moved ? 1u : 0u);
    }
}

TEST_F(ProfessorSelectorModelTest, TapsOnTwoRowsSelectTheSecondAndMoveNothing) {
    model.tap(Side::available, 0);
    clock.advance(100ms);
    // At 100 ms this is well inside the limit, so what keeps it from being a double tap is the
    // different row.
    model.tap(Side::available, 1);
    EXPECT_TRUE(moves.empty());
    EXPECT_EQ(model.selected(Side::available), bo);
    EXPECT_TRUE(model.row(Side::available, 1).selected);
    EXPECT_FALSE(model.row(Side::available, 0).selected);
}

TEST_F(ProfessorSelectorModelTest, ATapAfterAMoveStartsAfreshInTheOtherList) {
    // Tap Ada, move her with the arrow, tap her in the assigned list at once: she stays assigned.
    model.tap(Side::available, indexOf(Side::available, ada));
    // The arrow must also make the model forget the tap on Ada. The next tap comes 50 ms later,
    // inside the limit, and counted as a second tap it would send her back as "-Ada".
    model.pressAssign();
    clock.advance(50ms);
    model.tap(Side::assigned, indexOf(Side::assigned, ada));
    EXPECT_EQ(moves, std::vector<std::string>{"+Ada"});
    EXPECT_EQ(model.selected(Side::assigned), ada);

    // The same after a double tap: the next tap within the limit selects her only.
    model.tap(Side::available, indexOf(Side::available, bo));
    model.tap(Side::available, indexOf(Side::available, bo));
    model.tap(Side::assigned, indexOf(Side::assigned, bo));
    EXPECT_EQ(moves, (std::vector<std::string>{"+Ada", "+Bo"}));
    EXPECT_EQ(model.selected(Side::assigned), bo);
}

TEST_F(ProfessorSelectorModelTest, EachArrowNeedsASelectionOnItsSide) {
    EXPECT_FALSE(model.canAssign());
    EXPECT_FALSE(model.canUnassign());
    model.pressAssign();
    model.pressUnassign();
    EXPECT_TRUE(moves.empty());

    model.tap(Side::available, 0);
    EXPECT_TRUE(model.canAssign());
    EXPECT_FALSE(model.canUnassign());
    model.pressAssign();
    // The selection left with Ada, so the arrow is shut again until another row is tapped.
    EXPECT_FALSE(model.canAssign());

    model.tap(Side::assigned, 0);
    EXPECT_FALSE(model.canAssign());
    EXPECT_TRUE(model.canUnassign());
    model.pressUnassign();
    EXPECT_EQ(moves, (std::vector<std::string>{"+Ada", "-Ada"}));
    EXPECT_FALSE(model.canUnassign());

    // Not editable: the lists show, but nothing moves, by arrow or double tap.
    model.setEditable(false);
    // Ada went and came back to the end, so row 0 is now Bo. The clock stands still, so these taps
    // would hold a double tap if editing were on.
    model.tap(Side::available, 0);
    model.tap(Side::available, 0);
    model.tap(Side::available, 0);
    EXPECT_FALSE(model.canAssign());
    model.pressAssign();
    EXPECT_EQ(moves.size(), 2u);
}

TEST_F(ProfessorSelectorModelTest, EmptyListsAndSeminarLines) {
    EXPECT_EQ(model.title(Side::available), "Available Professors");
    EXPECT_EQ(model.emptyText(Side::assigned), "No assigned professors");

    VirtualClock tutorClock;
    // The callbacks are null, as nothing here is tapped. The empty text is "No " and the title in
    // lower case: "Assigned Tutors" gives "No assigned tutors".
    ProfessorSelectorModel tutors(tutorClock, nullptr, nullptr, std::string("Available Tutors"),
                                  std::string("Assigned Tutors"));
    EXPECT_EQ(tutors.emptyText(Side::assigned), "No assigned tutors");
    // Lower-casing is not ASCII-only.
    ProfessorSelectorModel unicode(tutorClock, nullptr, nullptr, std::string("ÉQUIPE"), std::nullopt);
    EXPECT_EQ(unicode.emptyText(Side::available), "No équipe");

    EXPECT_EQ(model.row(Side::available, 0).seminar, "");
    // An unset seminar and an empty one read the same. The row shows changes to the professor
    // without another setLists.
    ada->setSeminar(std::string(""));
    EXPECT_EQ(model.row(Side::available, 0).seminar, "");
    ada->setSeminar(std::string("Sciences"));
    EXPECT_EQ(model.row(Side::available, 0).name, "Ada");
    EXPECT_EQ(model.row(Side::available, 0).seminar, "Sciences");
}

}  // namespace
}  // namespace morvalen
