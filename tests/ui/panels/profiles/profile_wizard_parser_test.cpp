/*
 * Checks how ProfileWizardParser turns XML into a flat list of steps, from strings with parse and
 * from an assets folder with go. Wizards are filtered by class, and inputs are attached to the
 * step read last before them. Bad input does not throw to the caller: it yields fallback numbers,
 * dropped inputs or an empty list, with log lines for the last two cases checked here. The last
 * test joins parser and model labels to check the shipped definition as a whole.
 */
#include "ui/panels/profiles/profile_wizard_parser.h"

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "services/localization/app_strings.h"
#include "ui/panels/profiles/profile_wizard_model.h"
#include "utils/log_sink.h"

namespace morvalen {
namespace {

std::vector<WizardStep> wizardParse(const std::string& wizardClass, const std::string& text) {
    return ProfileWizardParser(wizardClass).parse(text);
}

TEST(ProfileWizardParserTest, WizardsOfAnotherClassAreSkippedAndOnesWithoutClassServeBoth) {
    const std::string lectureOnly = R"(<wizard class="LectureProfile"><step top="true" id="0" next="100"/></wizard>)";
    EXPECT_TRUE(wizardParse("ProfessorProfile", lectureOnly).empty());
    EXPECT_EQ(wizardParse("LectureProfile", lectureOnly).size(), 1u);

    // The third wizard has no class and carries a namespace prefix, which is ignored when elements
    // are matched. The steps of all matching wizards join one list in document order, so the
    // professor gets 20 and then 9.
    const std::string both = R"(<root xmlns:w="urn:w">
        <wizard class="ProfessorProfile"><step id="20"/></wizard>
        <wizard class="LectureProfile"><step id="0"/></wizard>
        <w:wizard><w:step id="9"/></w:wizard></root>)";
    const auto teacher = wizardParse("ProfessorProfile", both);
    ASSERT_EQ(teacher.size(), 2u);
    EXPECT_EQ(teacher[0].id, 20);
    EXPECT_EQ(teacher[1].id, 9);
    const auto lecture = wizardParse("LectureProfile", both);
    ASSERT_EQ(lecture.size(), 2u);
    EXPECT_EQ(lecture[0].id, 0);
}

TEST(ProfileWizardParserTest, AttributesAreReadByTheirRules) {
    // Each element shows one rule: blanks around numbers are dropped, val becomes the value, and
    // top counts only when it is exactly "true". Absent and unreadable numbers differ for id and
    // min, where a missing one gives -1 and "x" gives 0; an unreadable next gives -1.
    const auto steps = wizardParse("ProfessorProfile", R"(<wizard>
        <step top="true" id="20" next="120" text="Free"/>
        <step id="120">
          <input target="FreeDaysItem" field="maxSessions" type="integer" min=" 2 " val="1" text="Days"/>
          <input field="maxSessions" type="time"/>
          <input type="Time"/>
        </step>
        <input target="MaxDailyStayItem" type="Time" min="x"/>
        <step top="TRUE" id="x" next="end"/>
        <step id=" 7 " next="-1"/>
        <step/>
      </wizard>)");
    ASSERT_EQ(steps.size(), 5u);
    EXPECT_TRUE(steps[0].top);
    EXPECT_EQ(steps[0].next, 120);
    EXPECT_EQ(steps[0].text, "Free");
    // Four inputs are written but three are kept: the one with neither target nor field is
    // dropped, which makes the daily stay item number 2.
    ASSERT_EQ(steps[1].inputs.size(), 3u);  // the one outside the step still belongs to 120
    const auto& days = steps[1].inputs[0];
    EXPECT_EQ(days.target, "FreeDaysItem");
    EXPECT_FALSE(days.field.has_value());  // the target wins
    // Types become numbers: "integer" is 0, "Time" is 1 and other spellings are -1. The match
    // depends on case.
    EXPECT_EQ(days.type, 0);
    EXPECT_EQ(days.min, 2);
    EXPECT_EQ(days.value, "1");
    EXPECT_EQ(days.text, "Days");
    EXPECT_EQ(steps[1].inputs[1].field, "maxSessions");
    EXPECT_EQ(steps[1].inputs[1].type, -1);  // lower-case "time" is text
    EXPECT_EQ(steps[1].inputs[1].min, -1);
    EXPECT_EQ(steps[1].inputs[2].type, 1);
    // This is the input with min="x".
    EXPECT_EQ(steps[1].inputs[2].min, 0);
    EXPECT_FALSE(steps[2].top);
    EXPECT_EQ(steps[2].id, 0);
    EXPECT_EQ(steps[2].next, -1);
    EXPECT_EQ(steps[3].id, 7);
    EXPECT_EQ(steps[3].next, -1);
    EXPECT_EQ(steps[4].id, -1);
    EXPECT_EQ(steps[4].next, -1);
}

TEST(ProfileWizardParserTest, OrphanInputsAreDroppedAndMalformedDefinitionsGiveNothing) {
    // Captures the log, as the dropped inputs show up nowhere in the result.
    LogCapture log;
    const auto steps = wizardParse("ProfessorProfile", R"(<wizard><input target="FreeDaysItem"/>
        <input field="maxSessions"/><step id="3"/></wizard>)");
    // Both inputs come before step 3, so no step is current yet and the messages name step -1.
    // They are not held back for the step that follows.
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_TRUE(steps[0].inputs.empty());
    EXPECT_TRUE(log.contains("Step -1 not found for input FreeDaysItem"));
    EXPECT_TRUE(log.contains("Step -1 not found for inputField maxSessions"));

    log.clear();
    // The step is not closed, so the whole text is refused; what was read before the error is not
    // returned.
    EXPECT_TRUE(wizardParse("ProfessorProfile", "<wizard><step id='1'></wizard>").empty());
    EXPECT_TRUE(log.containsSubstring("Error parsing XML: "));
    EXPECT_TRUE(log.containsSubstring("error: ProfileWizardParser error: "));

    log.clear();
    // A folder that does not exist ends the same way as broken XML, with an empty list and a log
    // line.
    EXPECT_TRUE(ProfileWizardParser("ProfessorProfile").go("/nonexistent-assets").empty());
    EXPECT_TRUE(log.containsSubstring("Error parsing XML: "));
}

TEST(ProfileWizardParserTest, TheShippedDefinitionOffersEveryItemOnceAllLocalized) {
    const std::string assets = (std::filesystem::path(MV_SOURCE_DIR) / "assets").string();
    const S texts = appStrings();
    auto inputsOf = [&](const std::string& wizardClass) {
        const auto steps = ProfileWizardParser(wizardClass).go(assets);
        // A multiset keeps repeated names, so an item offered in two sections would make the
        // comparison fail.
        std::multiset<std::string> names;
        for (const auto& step : steps) {
            if (!step.top) continue;
            // rfind with position 0 tests the beginning only: a title that starts with "Section "
            // is the fallback for an id without a localized title.
            EXPECT_NE(ProfileWizardModel::sectionTitle(texts, step).rfind("Section ", 0), 0u) << step.id;
            for (const auto& content : steps) {
                // Follows the link from the section to its content step and stops at the first
                // step with that id.
                if (content.id != step.next) continue;
                for (const auto& input : content.inputs) {
                    const std::string name = input.target ? *input.target : input.field.value_or("");
                    names.insert(name);
                    // A localized label, not the raw name; no starting value.
                    EXPECT_NE(ProfileWizardModel::inputLabel(texts, input), name);
                    EXPECT_FALSE(input.value.has_value()) << name;
                    // The daily stay is the one time input; the others must be integers.
                    EXPECT_EQ(input.type, name == "MaxDailyStayItem" ? 1 : 0) << name;
                }
                break;
            }
        }
        return names;
    };
    EXPECT_EQ(inputsOf("ProfessorProfile"),
              (std::multiset<std::string>{"FreeAfternoonsItem", "FreeDaysItem", "FreeMorningsItem", "MaxGapsItem",
                                          "MinGapsItem", "StayMaxItem", "StayMinItem", "MaxDailyStayItem",
                                          "MaxContinuousSessionsItem", "MaxSessionsDayItem", "MinSessionsDayItem",
                                          "maxSessions"}));
    EXPECT_EQ(inputsOf("LectureProfile"),
              (std::multiset<std::string>{"MaxConsecutiveDaysItem", "MaxAfternoonsItem", "MaxMorningsItem",
                                          "MinDaysBetweenSessionsItem", "SessionDistanceItem"}));
}

}  // namespace
}  // namespace morvalen
