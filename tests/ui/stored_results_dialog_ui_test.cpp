/*
 * Drives the stored-results dialog against a locally started back end, once with a teacher's token
 * and once with an administrator's. The fixture starts the back end, points the API base URL at it
 * and keeps a host window on the screen for the dialogs. A search answers later, so the test turns
 * the main loop until the model stops searching and then reads the error or the result from the
 * model.
 */
#include "ui/dialogs/stored_results_dialog.h"

#include <gtkmm.h>

#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "config/api_config.h"
#include "environment/gui_environment.h"
#include "services/solver_results/stored_results_import.h"
#include "services/storage/json_file_store.h"
#include "support/local_backend.h"
#include "ui/platform/glib_executor.h"
#include "ui/platform/gtk_dialogs.h"
#include "ui/theme/theme_provider.h"
#include "ui/ui_test_support.h"

namespace morvalen {
namespace {

using namespace std::chrono_literals;
using ui_testing::pumpFor;
using ui_testing::pumpUntil;
using ui_testing::screenshot;

struct StoredResultsDialogUiTest : ::testing::Test {
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("mv-results-dialog-" + std::to_string(::getpid()));
    testing::LocalBackend backend;
    GlibExecutor executor;
    Gtk::Window window;
    std::unique_ptr<GtkSaveFilePicker> picker;
    std::unique_ptr<GUIEnvironment> gui;
    ThemeProvider theme;

    void SetUp() override {
        std::filesystem::create_directories(folder);
        // The address given with --admin is the account the test later signs in as administrator;
        // the base URL is taken from the back end once it has started.
        ASSERT_TRUE(backend.start(folder, {"--admin", "head@alder.test"}));
        setApiBaseUrlForTesting(backend.baseUrl);
        window.set_default_size(900, 700);
        window.show_all();
        picker = std::make_unique<GtkSaveFilePicker>(executor, window);
        gui = std::make_unique<GUIEnvironment>(
            executor, [this] { return std::make_shared<JsonFileStore>((folder / "p.json").string()); }, *picker);
    }
    void TearDown() override {
        gui->dispose();
        setApiBaseUrlForTesting("");
        backend.stop();
        std::filesystem::remove_all(folder);
    }
};

TEST_F(StoredResultsDialogUiTest, AnAdministratorSearchesTheLastWeekAndOthersSeeTheBackEndsRefusal) {
    const std::string admin = backend.signedInToken("head@alder.test");
    const std::string teacher = backend.signedInToken("teacher@alder.test");
    ASSERT_FALSE(admin.empty());
    ASSERT_FALSE(teacher.empty());

    bool closed = false;
    auto dialog = std::make_unique<StoredResultsDialog>(window, executor, *gui, teacher);
    dialog->onClosed = [&closed] { closed = true; };
    // sys_days turns both ends into day counts, so the distance is exact across a month's end:
    // from the 28th of a 30-day month to the 5th is 7.
    EXPECT_EQ(std::chrono::sys_days(dialog->model().to()) - std::chrono::sys_days(dialog->model().from()),
              std::chrono::days(7));
    dialog->search();
    ASSERT_TRUE(pumpUntil([&] { return !dialog->model().searching(); }, 30s));
    EXPECT_EQ(dialog->model().errorMessage(), "Administrators only.");
    pumpFor(150ms);
    for (const bool dark : {false, true}) {
        theme.apply(dark);
        pumpFor(150ms);
        screenshot(dialog->dialog(), std::string("stored-results-refused-") + (dark ? "dark" : "light"));
    }
    dialog.reset();

    auto adminDialog = std::make_unique<StoredResultsDialog>(window, executor, *gui, admin);
    adminDialog->search();
    ASSERT_TRUE(pumpUntil([&] { return !adminDialog->model().searching(); }, 30s));
    // The streamed dereference runs just when the expectation fails, that is when there is a
    // message to read.
    EXPECT_FALSE(adminDialog->model().errorMessage().has_value()) << *adminDialog->model().errorMessage();
    EXPECT_TRUE(adminDialog->model().resultsShown());
    // Zero items together with resultsShown() tells an empty answer from a search that never
    // arrived.
    EXPECT_EQ(adminDialog->model().itemCount(), 0u);
    pumpFor(150ms);
    for (const bool dark : {false, true}) {
        theme.apply(dark);
        pumpFor(150ms);
        screenshot(adminDialog->dialog(), std::string("stored-results-empty-") + (dark ? "dark" : "light"));
    }
    theme.apply(false);
    (void)closed;
}

}  // namespace
}  // namespace morvalen
