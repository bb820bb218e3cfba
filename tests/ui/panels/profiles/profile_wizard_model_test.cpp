/*
 * Drives ProfileWizardModel over a school that BoardSchool supplies, with definitions parsed from
 * inline XML. The model is started first and loaded with the parsed steps afterwards; on load it
 * either creates a profile or takes over the one passed in. From then on edits go straight into
 * the profile, while the model keeps the typed texts apart, so the two can differ. Many tests also
 * count the change records in the shared environment, which show whether an action was announced.
 */
#include "ui/panels/profiles/profile_wizard_model.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "objects/profiles/lecture_profile.h"
#include "objects/profiles/professor_profile.h"
#include "objects/school.h"
#include "services/localization/app_strings.h"
#include "support/board_school.h"

namespace morvalen {
namespace {

using testing::BoardSchool;

// Sections 20 (free days, integer from 0), 22 (daily sessions and the weekly field) and 23 (the
// daily stay as a time), the way the shipped definition lays them out.
std::vector<WizardStep> wizardModelSteps() {
    // A top step is a section the user can switch on, and its next names the step that holds the
    // inputs: section 20 leads to step 120, section 22 to step 122 with two inputs.
    return ProfileWizardParser("ProfessorProfile").parse(R"(<wizard class="ProfessorProfile">
        <step top="true" id="20" next="120"/><step top="true" id="22" next="122"/>
        <step top="true" id="23" next="123"/><step top="true" id="24" next="99"/>
        <step id="120"><input target="FreeDaysItem" type="integer"/></step>
        <step id="122"><input target="MaxSessionsDayItem" type="integer" min="1"/>
                       <input field="maxSessions" type="integer" min="1"/></step>
        <step id="123"><input target="MaxDailyStayItem" type="Time"/></step></wizard>)");
}

// Counts the records that carry the type "profile" and neither an id nor a description. Records of
// another shape are left out, so what the setup adds to the history in such a form does not
// disturb the totals.
std::size_t wizardRecords(const DataEnvironment& environment) {
    std::size_t count = 0;
    for (const auto& change : environment.changeHistory()) {
        if (change.entityType() == "profile" && !change.entityId() && !change.description()) ++count;
    }
    return count;
}

struct ProfileWizardModelTest : ::testing::Test {
    BoardSchool s;

    // Runs the calls in the order the model needs, start before load. A null profile asks for a
    // new one; a given profile is edited in place, so a test can check its own pointer afterwards.
    std::unique_ptr<ProfileWizardModel> loaded(std::shared_ptr<Profile> profile,
                                               std::vector<WizardStep> steps = wizardModelSteps()) {
        auto model = std::make_unique<ProfileWizardModel>(*s.environment, "ProfessorProfile", std::move(profile));
        model->start();
        model->load(std::move(steps));
        return model;
    }
};

TEST_F(ProfileWizardModelTest, ANewProfileTakesTheFirstFreeNameAndIsLinkedAndAnnounced) {
    s.school->addProfessorProfile(std::make_shared<ProfessorProfile>("New Professor Profile"));
    // Names are compared ignoring case: the plain name and number 2 are both taken here, the
    // latter in lower case, so the first free one is number 3.
    s.school->addProfessorProfile(std::make_shared<ProfessorProfile>("new professor profile 2"));
    const auto model = loaded(nullptr);
    ASSERT_NE(model->profile(), nullptr);
    EXPECT_EQ(model->profile()->getName(), "New Professor Profile 3");
    EXPECT_EQ(model->nameText(), "New Professor Profile 3");
    EXPECT_EQ(s.school->professorProfiles().back(), model->profile());
    EXPECT_EQ(model->profile()->getSchool(), s.school);
    EXPECT_FALSE(model->isLoading());
    EXPECT_EQ(model->dialogTitle(appStrings()), "New Professor Profile");
    EXPECT_EQ(wizardRecords(*s.environment), 1u);
    // A base name that nobody uses is returned as it is, without a number.
    EXPECT_EQ(ProfileWizardModel::uniqueName("New Lecture Profile", {"other"}), "New Lecture Profile");
}

TEST_F(ProfileWizardModelTest, GoingBackBeforeTheDefinitionArrivesCreatesNothing) {
    ProfileWizardModel model(*s.environment, "ProfessorProfile", nullptr);
    model.start();
    // Disposing between start and load stands for leaving the page early. The late load must then
    // be ignored: the model stays in its loading state and the school gets no profile.
    model.dispose();
    model.load(wizardModelSteps());
    EXPECT_TRUE(model.isLoading());
    EXPECT_TRUE(s.school->professorProfiles().empty());
    EXPECT_EQ(wizardRecords(*s.environment), 0u);
}

TEST_F(ProfileWizardModelTest, EditingSwitchesOnTheSectionsThatHoldValues) {
    auto profile = std::make_shared<ProfessorProfile>("Edited");
    profile->setFreeDays(0);   // 0 is a value: on
    profile->maxSessions = 0;  // a field of 0 is none: off
    const auto model = loaded(profile);
    EXPECT_EQ(model->dialogTitle(appStrings()), "Edit Professor Profile");
    EXPECT_EQ(model->nameText(), "Edited");
    EXPECT_TRUE(model->sectionEnabled(20));
    EXPECT_FALSE(model->sectionEnabled(22));
    // The daily stay of a new profile (23:59) is none, but its field shows it.
    EXPECT_FALSE(model->sectionEnabled(23));
    const auto stay = *model->contentStep(2);
    EXPECT_EQ(model->input({stay, 0}).value, "23:59");
    EXPECT_EQ(model->input({*model->contentStep(0), 0}).value, "0");
    EXPECT_FALSE(model->contentStep(3).has_value());  // next 99 names no step
    EXPECT_EQ(wizardRecords(*s.environment), 0u);

    auto weekly = std::make_shared<ProfessorProfile>("Weekly");
    weekly->maxSessions = 5;
    // One filled input is enough to switch a section on: the weekly field holds 5 while the daily
    // item of the same section was left alone.
    EXPECT_TRUE(loaded(weekly)->sectionEnabled(22));
    auto unset = std::make_shared<ProfessorProfile>("Unset");
    // Free days that were not set differ from free days of 0, which switched this section on
    // above.
    EXPECT_FALSE(loaded(unset)->sectionEnabled(20));
}

TEST_F(ProfileWizardModelTest, SwitchingASectionOffClearsItsItemsAndOnAgainWritesTheTextsBack) {
    auto profile = std::make_shared<ProfessorProfile>("Daily");
    profile->setSchool(s.school);
    const auto model = loaded(profile);
    // contentStep takes the position among the top steps, so 1 means section 22, whereas
    // setSectionEnabled takes the id. Its result is the first half of the address of an input; the
    // second half counts the inputs of that step from 0.
    const std::size_t sessions = *model->contentStep(1);
    // The switch itself is announced too: with the texts "4" and "18" that makes the three records
    // checked below.
    model->setSectionEnabled(22, true);
    model->setInputValue({sessions, 0}, "4");
    model->setInputValue({sessions, 1}, "18");
    EXPECT_EQ(profile->maxDailySessions(), 4);
    EXPECT_EQ(profile->maxSessions, 18);
    EXPECT_TRUE(profile->maxSessionsDayItem()->isEnabled());
    // One record per change.
    EXPECT_EQ(wizardRecords(*s.environment), 3u);

    // Switching off writes -1 to both values and disables the item, but the model keeps the typed
    // text. Without that copy there would be nothing to restore when the section comes on again.
    model->setSectionEnabled(22, false);
    EXPECT_EQ(profile->maxDailySessions(), -1);
    EXPECT_FALSE(profile->maxSessionsDayItem()->isEnabled());
    EXPECT_EQ(profile->maxSessions, -1);
    EXPECT_EQ(model->input({sessions, 0}).value, "4");

    model->setSectionEnabled(22, true);
    EXPECT_EQ(profile->maxDailySessions(), 4);
    EXPECT_EQ(profile->maxSessions, 18);
    EXPECT_TRUE(profile->maxSessionsDayItem()->isEnabled());

    // A time input writes the time it holds.
    model->setSectionEnabled(23, true);
    model->setInputValue({*model->contentStep(2), 0}, "07:30");
    // Times are stored in minutes, despite the name of the getter: 7 * 60 + 30 = 450.
    EXPECT_EQ(profile->maxDailyPermanenceHours(), 450);
}

TEST_F(ProfileWizardModelTest, AnEmptyNameGivesUnnamedProfileAndTheFieldKeepsItsText) {
    auto profile = std::make_shared<ProfessorProfile>("Named");
    const auto model = loaded(profile);
    // The name the profile already has is no change, so no record is sent.
    model->onNameChanged("Named");
    EXPECT_EQ(wizardRecords(*s.environment), 0u);
    // The profile falls back to a substitute name, while the field stays empty; writing the
    // substitute back would put text in front of a user who has just cleared the field to type.
    model->onNameChanged("");
    EXPECT_EQ(profile->getName(), "Unnamed Profile");
    EXPECT_EQ(model->nameText(), "");
    model->onNameChanged("Part time");
    EXPECT_EQ(profile->getName(), "Part time");
    // One record for the emptied name and one for "Part time".
    EXPECT_EQ(wizardRecords(*s.environment), 2u);
}

TEST_F(ProfileWizardModelTest, LabelsAndTitlesFallBackInTheirOrder) {
    const S texts = appStrings();
    // The input is filled step by step, and each new value must win over the one before: no name
    // at all, then the raw field name, then the text of the definition, then the localized label
    // of a known field.
    WizardInput bare;
    bare.min = -1;
    EXPECT_EQ(ProfileWizardModel::inputLabel(texts, bare), "Unknown Field");
    bare.field = "custom";
    EXPECT_EQ(ProfileWizardModel::inputLabel(texts, bare), "custom");
    bare.text = "Custom";
    EXPECT_EQ(ProfileWizardModel::inputLabel(texts, bare), "Custom");
    bare.field = "maxSessions";
    EXPECT_EQ(ProfileWizardModel::inputLabel(texts, bare), "Max. number of sessions (weekly)");
    EXPECT_EQ(texts.profileWizardEnterNumberHint(bare.min), "Enter a number (Min: -1)");

    WizardStep step;
    step.id = 22;
    EXPECT_EQ(ProfileWizardModel::sectionTitle(texts, step), "Define how to distribute the sessions in the timetable.");
    // No localized title exists for id 50, so the number is shown until the step brings a text of
    // its own.
    step.id = 50;
    EXPECT_EQ(ProfileWizardModel::sectionTitle(texts, step), "Section 50");
    step.text = "Own";
    EXPECT_EQ(ProfileWizardModel::sectionTitle(texts, step), "Own");

    // No top steps: nothing to save and no name field.
    const auto model = loaded(std::make_shared<ProfessorProfile>("None"),
                              ProfileWizardParser("ProfessorProfile").parse("<wizard><step id='1'/></wizard>"));
    EXPECT_TRUE(model->topSteps().empty());
}

}  // namespace
}  // namespace morvalen
