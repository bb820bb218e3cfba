/*
 * Checks how choices made through ProfessorOptionsModel reach the professor and what they leave
 * behind. The fixture wires one model to a professor of a school with two profiles. The tests call
 * a choose method, then build the row again and read its selected index, with index 0 standing for
 * no choice. Profile choices add records; seminar choices raise the change count instead.
 */
#include "ui/panels/options/professor_options_model.h"

#include <gtest/gtest.h>

#include "generated/s.h"
#include "objects/professor.h"
#include "objects/profiles/professor_profile.h"
#include "support/options_panel_fixture.h"

namespace morvalen {
namespace {

using testing::OptionsPanelFixture;

struct ProfessorOptionsModelTest : ::testing::Test {
    // Declared first because the initialisers below use its school and environment, and members
    // are initialised in declaration order.
    OptionsPanelFixture fixture;
    std::shared_ptr<Professor> ana = fixture.school->addProfessor(std::make_shared<Professor>("Ana"));
    std::shared_ptr<ProfessorProfile> compact =
        fixture.school->addProfessorProfile(std::make_shared<ProfessorProfile>("Compact"));
    std::shared_ptr<ProfessorProfile> unnamed =
        fixture.school->addProfessorProfile(std::make_shared<ProfessorProfile>(""));
    std::shared_ptr<ProfessorOptionsModel> model =
        fixture.wire(std::make_shared<ProfessorOptionsModel>(fixture.environment, ana));
    S texts = S::of();
};

TEST_F(ProfessorOptionsModelTest, TheProfileRowListsEveryProfileAndNoneClearsIt) {
    auto row = model->profileRow(texts);
    // Three entries are the none entry at 0 plus two profiles, so the unnamed one sits at 2.
    ASSERT_EQ(row.entries.size(), 3u);
    EXPECT_EQ(row.entries[2].label, "Unnamed Profile");
    EXPECT_EQ(row.selected, 0);
    EXPECT_TRUE(row.enabled);

    model->chooseProfile(unnamed->id);
    EXPECT_EQ(ana->getProfile(), unnamed);
    EXPECT_EQ(model->profileRow(texts).selected, 2);
    model->chooseProfile(std::nullopt);
    EXPECT_EQ(ana->getProfile(), nullptr);
    const std::string id = std::to_string(ana->id);
    EXPECT_EQ(fixture.records(), (std::vector<std::string>{"professor | " + id + " | Assigned profile to Ana",
                                                           "professor | " + id + " | Assigned profile to Ana"}));
}

TEST_F(ProfessorOptionsModelTest, ASeminarChoiceMarksTheDocumentChangedWithoutARecord) {
    fixture.school->addSeminar("Maths");
    // Lets queued work from addSeminar finish before the count is read, so that it cannot pass for
    // the effect of the choice.
    fixture.executor.runUntilIdle();
    // The seminar list was changed before: a save starts afresh.
    ASSERT_TRUE(fixture.environment->hasUnsavedChanges());
    const auto before = fixture.environment->changeCount();
    model->chooseSeminar(std::string("Maths"));
    EXPECT_EQ(ana->seminar(), std::optional<std::string>("Maths"));
    EXPECT_EQ(model->seminarRow(texts).selected, 1);
    // The unsaved flag was already set and could show nothing new, so the rising count is the
    // evidence.
    EXPECT_GT(fixture.environment->changeCount(), before);
    model->chooseSeminar(std::nullopt);
    EXPECT_EQ(ana->seminar(), std::nullopt);
    EXPECT_TRUE(fixture.records().empty());
}

TEST(ProfessorOptionsModelNoTeacher, TheProfileRowIsDisabledAndTheSeminarStoresNothing) {
    OptionsPanelFixture fixture;
    fixture.school->addSeminar("Maths");
    // The model gets the school instead of a professor, so there is nobody to store a choice on.
    auto model = fixture.wire(std::make_shared<ProfessorOptionsModel>(fixture.environment, fixture.school));
    EXPECT_FALSE(model->profileRow(S::of()).enabled);
    model->chooseSeminar(std::string("Maths"));
    model->chooseProfile(std::nullopt);
    // Had the choice been stored, Maths would be selected at index 1, as in the test above.
    EXPECT_EQ(model->seminarRow(S::of()).selected, 0);
    EXPECT_TRUE(fixture.records().empty());
}

}  // namespace
}  // namespace morvalen
