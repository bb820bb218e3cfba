/*
 * Works the profile tab in a real window, from the list of cards to the wizard and back. Selecting
 * the professors collection on the message bus leads to the tab, and its view hands out the list's
 * widgets or the wizard. The new button adds a profile to the school at once, and the wizard's
 * fields write straight into it, so the tests compare widgets with the school object. The second
 * test repeats the tree's message during editing and requires the same page and wizard to stay in
 * place. Waits pump the main loop until the expected widgets exist.
 */
#include "ui/panels/profiles/profile_management_panel.h"

#include <gtkmm.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "environment/data_environment.h"
#include "messaging/message_bus.h"
#include "objects/profiles/professor_profile.h"
#include "objects/school.h"
#include "support/demo_fixture.h"
#include "ui/panels/panel_factory.h"
#include "ui/panels/profiles/profile_management_view.h"
#include "ui/panels/profiles/profile_wizard_model.h"
#include "ui/panels/profiles/profile_wizard_view.h"
#include "ui/panels/tab_panel_container.h"
#include "ui/platform/glib_executor.h"
#include "ui/theme/theme_provider.h"
#include "ui/ui_test_support.h"
#include "ui/xtest_input.h"

namespace morvalen {
namespace {

using namespace std::chrono_literals;
using ui_testing::pumpFor;
using ui_testing::pumpUntil;
using ui_testing::screenshot;

// The environment is built from the executor and the school, so these must be declared before it.
struct ProfileManagementUiTest : ::testing::Test {
    GlibExecutor executor;
    std::shared_ptr<School> school = testing::loadPlacedDemoSchool(
        (std::filesystem::path(MV_SOURCE_DIR) / "tests" / "data" / "demo_school_placed.mvx").string());
    std::shared_ptr<DataEnvironment> environment = std::make_shared<DataEnvironment>(executor, "demo.mvx", school);
    std::shared_ptr<MessageBus> bus = MessageBus::local();
    ThemeProvider theme;
    Gtk::Window window;

    ProfileManagementUiTest() {
        // The factory's static state is shared between tests; clearing it here and in the
        // destructor keeps this registration from mixing with others.
        PanelFactory::clearCache();
        // The definition the program ships, from the build tree.
        ProfileManagementPanel::registerPanel((std::filesystem::path(MV_BUILD_DIR) / "assets").string());
        theme.apply(false);
        window.set_default_size(1100, 900);
        window.move(0, 0);
    }
    ~ProfileManagementUiTest() override {
        window.remove();
        PanelFactory::clearCache();
        environment->dispose();
    }
};

TEST_F(ProfileManagementUiTest, ANewProfileIsShapedInTheWizardAndItsCardSummarisesIt) {
    TabPanelContainer container(environment, bus);
    window.add(container);
    window.show_all();
    // The whole professors collection is selected, not one teacher as for a tab about a single
    // person.
    bus->send(treeSelectionTopic, TreeSelectionMessage::collection(TreeNodeType::professors).toMap());
    pumpFor(50ms);
    const auto titles = container.tabTitles();
    const auto tab = std::find(titles.begin(), titles.end(), "Profiles");
    ASSERT_NE(tab, titles.end());
    const int index = static_cast<int>(tab - titles.begin());
    container.selectTab(index);
    auto* view = dynamic_cast<ProfileManagementView*>(container.pageAt(index));
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return view->newButton() != nullptr; }));
    EXPECT_EQ(view->newButton()->get_label(), "New Professor Profile");
    // One card for each profile, checked before the test adds its own.
    ASSERT_EQ(view->cardSummaries().size(), school->professorProfiles().size());
    pumpFor(200ms);
    screenshot(window, "profile_list_light");

    const std::size_t before = school->professorProfiles().size();
    view->newButton()->clicked();
    // The order of the conditions matters: the wizard may still be null, and its section switches
    // are of use only after its model has loaded.
    ASSERT_TRUE(pumpUntil(
        [&] { return view->wizard() && !view->wizard()->model()->isLoading() && view->wizard()->sectionSwitch(22); }));
    auto* wizard = view->wizard();
    // The profile is in the school before anything has been typed or confirmed, and it is the last
    // in the list.
    ASSERT_EQ(school->professorProfiles().size(), before + 1);
    const auto created = school->professorProfiles().back();
    EXPECT_EQ(created->getName(), "New Professor Profile");
    EXPECT_EQ(wizard->nameField()->get_text(), "New Professor Profile");

    wizard->sectionSwitch(22)->set_active(true);
    // The input field is looked up after the section is switched on, and the lookup gives null
    // until the field exists.
    ASSERT_TRUE(pumpUntil([&] { return wizard->inputField("Max. number of sessions (daily)") != nullptr; }));
    auto* field = wizard->inputField("Max. number of sessions (daily)");
    EXPECT_EQ(field->get_placeholder_text(), "Enter a number (Min: 1)");
    field->set_text("4");
    // Read without pumping the loop: the text change must reach the profile directly, with no save
    // step.
    EXPECT_EQ(std::static_pointer_cast<ProfessorProfile>(created)->maxDailySessions(), 4);
    pumpFor(200ms);
    screenshot(window, "profile_wizard_light");
    theme.apply(true);
    pumpFor(300ms);
    screenshot(window, "profile_wizard_dark");
    theme.apply(false);

    // A real click on the caption's words, not its arrow, goes back to the list.
    auto* caption = ui_testing::findWidget<Gtk::Label>(*view->backButton(), "profile-back-caption");
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->get_text(), "Back to List");
    ui_testing::XTestInput input;
    // The click goes through the X server, so the window is given the focus first.
    input.focus(window);
    input.click(*caption);
    ASSERT_TRUE(pumpUntil([&] { return view->newButton() != nullptr; }));
    // The summaries are read again after the return, since the list now has one more card.
    const auto& summaries = view->cardSummaries();
    ASSERT_EQ(summaries.size(), before + 1);
    // The text holds this limit alone, so no other value of the new profile may count as set.
    EXPECT_EQ(summaries.back(), "Max Daily Sessions: 4");
    pumpFor(200ms);
    theme.apply(true);
    pumpFor(300ms);
    screenshot(window, "profile_list_dark");
    theme.apply(false);
    container.dispose();
}

// Guards against a repeated selection message rebuilding the tab, which would throw away the typed
// text and the open section in the middle of an edit.
TEST_F(ProfileManagementUiTest, AWizardKeepsTheTypedNameAndOpenSectionWhileTheTreeSendsItsSelectionAgain) {
    TabPanelContainer container(environment, bus);
    window.add(container);
    window.show_all();
    // The tree sends its selection again after each change record the wizard's edits cause.
    const auto sendSelection = [&] {
        bus->send(treeSelectionTopic, TreeSelectionMessage::collection(TreeNodeType::professors).toMap());
        pumpFor(30ms);
    };
    sendSelection();
    const auto titles = container.tabTitles();
    const auto tab = std::find(titles.begin(), titles.end(), "Profiles");
    ASSERT_NE(tab, titles.end());
    const int index = static_cast<int>(tab - titles.begin());
    container.selectTab(index);
    auto* view = dynamic_cast<ProfileManagementView*>(container.pageAt(index));
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return view->newButton() != nullptr; }));
    view->newButton()->clicked();
    ASSERT_TRUE(pumpUntil(
        [&] { return view->wizard() && !view->wizard()->model()->isLoading() && view->wizard()->sectionSwitch(22); }));
    auto* wizard = view->wizard();
    const auto created = school->professorProfiles().back();

    // The name is emptied first, so the tab also has to survive a message while the field is
    // blank.
    wizard->nameField()->set_text("");
    sendSelection();
    // Compares addresses, as a rebuilt page would be another object. The assertion stops the test
    // before the old view pointer is used again.
    ASSERT_EQ(container.pageAt(index), static_cast<Gtk::Widget*>(view)) << "the tab was built anew";
    // Types one character at a time, so the name passes through A, Al, Ala and Alan, with a
    // repeated selection after each.
    for (const char key : std::string("Alan")) {
        // The current length is the insert position, which appends. It is a variable because
        // insert_text takes it by reference and moves it on.
        int position = wizard->nameField()->get_text_length();
        wizard->nameField()->insert_text(std::string(1, key), 1, position);
        sendSelection();
        ASSERT_EQ(container.pageAt(index), static_cast<Gtk::Widget*>(view)) << "the tab was built anew";
        ASSERT_EQ(view->wizard(), wizard);
    }
    // Opening a section is a change of its own, and the message then arrives twice in a row.
    wizard->sectionSwitch(22)->set_active(true);
    sendSelection();
    sendSelection();

    EXPECT_EQ(container.currentTab(), index);
    ASSERT_EQ(container.pageAt(index), static_cast<Gtk::Widget*>(view));
    // The same wizard object must still be there; an equal one built anew would not do.
    ASSERT_EQ(view->wizard(), wizard);
    EXPECT_EQ(wizard->nameField()->get_text(), "Alan");
    EXPECT_EQ(created->getName(), "Alan");
    ASSERT_NE(wizard->sectionSwitch(22), nullptr);
    EXPECT_TRUE(wizard->sectionSwitch(22)->get_active());
    // No wait here: the section never closed, so its field must already be present.
    EXPECT_NE(wizard->inputField("Max. number of sessions (daily)"), nullptr);
    // Done while the environment still exists, as the fixture's destructor disposes that later.
    container.dispose();
}

}  // namespace
}  // namespace morvalen
