/*
 * Covers adding, renaming and deleting the seminars and cycles of a school through
 * SeminarsCyclesModel. Adding and renaming ask for a name in a dialog, which the fixture answers
 * from a prepared list, and then run as tasks to their end; deleting acts directly. Names are
 * trimmed and compared ignoring case, and changes to an entry also reach the professors and
 * courses that use it. The dialogs and messages recorded by the fixture show what the user would
 * have seen.
 */
#include "ui/panels/school/seminars_cycles_model.h"

#include <gtest/gtest.h>

#include "objects/professor.h"
#include "support/options_panel_fixture.h"

namespace morvalen {
namespace {

using Kind = SeminarsCyclesModel::Kind;
using Names = std::vector<std::string>;
using testing::OptionsPanelFixture;

struct SeminarsCyclesModelTest : ::testing::Test {
    OptionsPanelFixture fixture;
    std::shared_ptr<SeminarsCyclesModel> model =
        fixture.wire(std::make_shared<SeminarsCyclesModel>(fixture.environment));

    // Replaces the whole list of answers, so nothing left from an earlier call can be used by
    // mistake. An absent value stands for a cancelled dialog. The answer has to be in place before
    // the task starts, since the task asks for it while running.
    void add(Kind kind, std::optional<std::string> typed) {
        fixture.dialogs->textAnswers = {std::move(typed)};
        fixture.run(model->add(kind));
    }
    void rename(Kind kind, const std::string& old, std::optional<std::string> typed) {
        fixture.dialogs->textAnswers = {std::move(typed)};
        fixture.run(model->rename(kind, old));
    }
};

TEST_F(SeminarsCyclesModelTest, AddsAreTrimmedSortedIgnoringCaseAndDuplicatesAreRefused) {
    EXPECT_TRUE(model->names(Kind::seminar).empty());
    add(Kind::seminar, " Maths ");
    EXPECT_EQ(model->names(Kind::seminar), Names{"Maths"});
    EXPECT_EQ(fixture.dialogs->shown.front(), "Add Seminar | Name |  | Cancel | Add");
    // The same name in another case is refused, and the first spelling stays.
    add(Kind::seminar, "maths");
    EXPECT_EQ(model->names(Kind::seminar), Names{"Maths"});
    EXPECT_EQ(fixture.messages.shown, Names{"warning: A seminar with that name already exists | -"});
    // Blanks trim to nothing and are dropped like a cancelled dialog, without a warning: the count
    // below is still the one from the duplicate.
    add(Kind::seminar, "   ");
    add(Kind::seminar, std::nullopt);
    EXPECT_EQ(fixture.messages.shown.size(), 1u);

    add(Kind::cycle, "Chemistry");
    add(Kind::cycle, "Art");
    add(Kind::cycle, "biology");
    // Plain character order would put "biology" last, as lower-case letters come after the
    // capitals.
    EXPECT_EQ(model->names(Kind::cycle), (Names{"Art", "biology", "Chemistry"}));
    add(Kind::cycle, "ART");
    EXPECT_EQ(fixture.messages.shown.back(), "warning: A cycle with that name already exists | -");
    EXPECT_EQ(fixture.dialogs->shown.back(), "Add Cycle | Name |  | Cancel | Add");
    EXPECT_TRUE(fixture.environment->hasUnsavedChanges());
    // Adding marks the document as changed without leaving a record in the history.
    EXPECT_TRUE(fixture.records().empty());
}

TEST_F(SeminarsCyclesModelTest, RenamingReachesTheHoldersAndOtherCaseOfTheSameNameIsAccepted) {
    fixture.school->addSeminar("Maths");
    fixture.school->addSeminar("Art");
    auto ana = fixture.school->addProfessor(std::make_shared<Professor>("Ana"));
    auto ben = fixture.school->addProfessor(std::make_shared<Professor>("Ben"));
    ana->setSeminar("Maths");
    ben->setSeminar("Maths");

    // The new name equals the old one when case is ignored, so the duplicate check must leave out
    // the entry being renamed. Both professors follow, as they hold the seminar by its name.
    rename(Kind::seminar, "Maths", "maths");
    EXPECT_EQ(fixture.dialogs->shown.back(), "Rename | New name | Maths | Cancel | Rename");
    EXPECT_EQ(ana->seminar(), std::optional<std::string>("maths"));
    EXPECT_EQ(ben->seminar(), std::optional<std::string>("maths"));
    EXPECT_EQ(model->names(Kind::seminar), (Names{"Art", "maths"}));
    EXPECT_TRUE(fixture.messages.shown.empty());

    // To blanks, to itself or cancelled: nothing. To another entry's name: refused.
    for (const auto& typed :
         {std::optional<std::string>("  "), std::optional<std::string>(" maths "), std::optional<std::string>()}) {
        rename(Kind::seminar, "maths", typed);
    }
    EXPECT_TRUE(fixture.messages.shown.empty());
    // Differs from "Art" in case alone, and that is another entry, so the rename is refused and
    // the list stays as it was.
    rename(Kind::seminar, "maths", "ART");
    EXPECT_EQ(fixture.messages.shown, Names{"warning: A seminar with that name already exists | -"});
    EXPECT_EQ(model->names(Kind::seminar), (Names{"Art", "maths"}));
}

TEST_F(SeminarsCyclesModelTest, DeletingLeavesTheHoldersWithoutAtOnce) {
    fixture.school->addSeminar("Maths");
    fixture.school->addCycle("ESO");
    auto ana = fixture.school->addProfessor(std::make_shared<Professor>("Ana"));
    auto ben = fixture.school->addProfessor(std::make_shared<Professor>("Ben"));
    ana->setSeminar("Maths");
    ben->setSeminar("Maths");
    auto course = testing::addOptionsCourse(*fixture.school, {"A"});
    course->setCycle(std::string("ESO"));
    // Counts how often listeners would rebuild. Both removals happen before the executor runs, so
    // they are gathered into a single rebuild.
    const int rebuilds = OptionsPanelFixture::countRebuilds(*model, fixture.executor, [&] {
        model->remove(Kind::seminar, "Maths");
        model->remove(Kind::cycle, "ESO");
    });
    EXPECT_EQ(rebuilds, 1);
    EXPECT_EQ(ana->seminar(), std::nullopt);
    EXPECT_EQ(ben->seminar(), std::nullopt);
    // The two holders end up differently: a professor's seminar becomes absent, while the course
    // keeps a cycle that is present but empty. Code asking whether a course has a cycle has to
    // allow for both.
    EXPECT_EQ(course->cycle, std::optional<std::string>(""));
    EXPECT_TRUE(model->names(Kind::seminar).empty());
    EXPECT_TRUE(model->names(Kind::cycle).empty());
    // Deleting asks for no confirmation, even while professors still use the entry.
    EXPECT_TRUE(fixture.dialogs->shown.empty());
}

}  // namespace
}  // namespace morvalen
