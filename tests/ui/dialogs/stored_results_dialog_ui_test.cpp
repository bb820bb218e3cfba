/*
 * Runs the stored results dialog against a local back end started for each test, with real GTK
 * windows and an executor on the GLib main loop. Searches and uploads finish asynchronously, so
 * each test starts an action, pumps the main loop until the model or a callback reports the end,
 * and only then checks the outcome. One test compares what a teacher and an administrator get from
 * the same search. The other uploads a solve, finds it through the dialog and loads it, following
 * the file from the private temporary folder to the path the save picker answers with.
 */
#include "ui/dialogs/stored_results_dialog.h"

#include <gtkmm.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "config/api_config.h"
#include "environment/data_environment.h"
#include "environment/document_window.h"
#include "environment/gui_environment.h"
#include "objects/school.h"
#include "persistence/document_file.h"
#include "services/solver/solver_upload_service.h"
#include "services/solver_results/stored_results_import.h"
#include "services/storage/json_file_store.h"
#include "support/local_backend.h"
#include "support/shell_fakes.h"
#include "ui/platform/glib_executor.h"
#include "ui/theme/theme_provider.h"
#include "ui/ui_test_support.h"

namespace morvalen {
namespace {

using namespace std::chrono_literals;
using ui_testing::pumpFor;
using ui_testing::pumpUntil;
using ui_testing::screenshot;

struct StoredResultsDialogUiTest : ::testing::Test {
    // Declared before the temporary folder because members initialise in declaration order and
    // that one's path is built from this. The process id keeps test processes running at the same
    // time apart.
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("mv-results-dialog-" + std::to_string(::getpid()));
    // The loaded result's file goes to the private folder made inside this one.
    shell_testing::TemporaryFolderAt temporary{(folder / "tmp").string()};
    testing::LocalBackend backend;
    GlibExecutor executor;
    Gtk::Window window;
    shell_testing::QueuedSavePicker picker;
    std::unique_ptr<GUIEnvironment> gui;
    ThemeProvider theme;

    void SetUp() override {
        std::filesystem::create_directories(folder);
        // The folder has to exist by now, as the back end is started in it; its base URL is read
        // only after this start.
        ASSERT_TRUE(backend.start(folder, {"--admin", "head@alder.test"}));
        setApiBaseUrlForTesting(backend.baseUrl);
        window.set_default_size(900, 700);
        window.show_all();
        gui = std::make_unique<GUIEnvironment>(
            executor, [this] { return std::make_shared<JsonFileStore>((folder / "p.json").string()); }, picker);
    }
    // The environment is disposed while the back end still runs, and the folder is removed last,
    // once the back end started in it has stopped.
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
    // Converting both ends to sys_days makes the difference a plain count of days, so 28 January
    // to 4 February gives 7 across the month's end.
    EXPECT_EQ(std::chrono::sys_days(dialog->model().to()) - std::chrono::sys_days(dialog->model().from()),
              std::chrono::days(7));
    dialog->search();
    ASSERT_TRUE(pumpUntil([&] { return !dialog->model().searching(); }, 30s));
    // Only the head's address was passed with --admin at start, so the teacher's token is refused
    // and the refusal's text ends up in the model.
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
    // The streamed text is evaluated only when the expectation fails, which is when there is a
    // message to dereference.
    EXPECT_FALSE(adminDialog->model().errorMessage().has_value()) << *adminDialog->model().errorMessage();
    EXPECT_TRUE(adminDialog->model().resultsShown());
    // Nothing has been uploaded in this test, so a permitted search shows an empty list, which is
    // distinct from an error.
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

// A solve's upload, as the program sends it, comes back through the dialog as a document of its own.
TEST_F(StoredResultsDialogUiTest, LoadOpensTheOnlySchoolsResultInAWindowAndAsksWhereToSaveIt) {
    const std::string admin = backend.signedInToken("head@alder.test");
    const std::string teacher = backend.signedInToken("teacher@alder.test");
    ASSERT_FALSE(admin.empty());
    std::ifstream demo(MV_SOURCE_DIR "/tests/data/demo_school_placed.mvx", std::ios::binary);
    std::stringstream demoText;
    demoText << demo.rdbuf();
    const auto envelope = parseDocumentText(demoText.str());
    // The object id carries path parts on purpose: of "../../x" only "x" may reach the file name,
    // which the "aws_import_x_" checks below confirm.
    const nlohmann::ordered_json payload{
        {"schoolId", "Alder"}, {"schoolObjectId", "../../x"}, {"school", envelope}, {"stats", {{"sessionsPlaced", 1}}}};
    BackendSolverUploadService::Platform platform;
    platform.temporaryDirectory = [this] { return folder; };
    BackendSolverUploadService uploads(executor, std::move(platform));
    std::optional<SolverUploadResult> uploaded;
    // The teacher uploads, while the search below uses the administrator's token. The optional
    // stays empty until the callback runs, which is what the wait tests.
    startTask(uploads.uploadSolverResult("1_abcdef01", payload, teacher, "Alder"),
              [&uploaded](TaskOutcome<SolverUploadResult> outcome) { uploaded = outcome.value(); });
    ASSERT_TRUE(pumpUntil([&] { return uploaded.has_value(); }, 60s));
    ASSERT_TRUE(uploaded->succeeded) << uploaded->toString();

    const std::string saved = (folder / "alder-week.mvx").string();
    // Queued before Load is clicked, because the picker takes its answer from this list while the
    // result is being opened.
    picker.answers.push_back(saved);
    bool closed = false;
    auto* dialog = StoredResultsDialog::open(window, executor, *gui, admin);
    // The dialog is owned by this raw pointer and deletes itself on closing. Deleting it also
    // destroys this closure, so the flag is set first, and nothing after the close may use the
    // pointer.
    dialog->onClosed = [dialog, &closed] {
        closed = true;
        delete dialog;
    };
    dialog->search();
    ASSERT_TRUE(pumpUntil([&] { return !dialog->model().searching(); }, 30s));
    ASSERT_FALSE(dialog->model().errorMessage().has_value()) << *dialog->model().errorMessage();
    // The only school is chosen already: its one result is listed with its Load button.
    EXPECT_EQ(dialog->model().selectedSchool(), "Alder");
    ASSERT_EQ(dialog->model().filteredItems().size(), 1u);
    pumpFor(150ms);
    screenshot(dialog->dialog(), "stored-results-listed-light");
    // The button's name ends in the id the upload returned, so this finds the row of exactly that
    // result.
    auto* load = ui_testing::findWidget<Gtk::Button>(dialog->dialog(), "results-load-" + uploaded->id);
    ASSERT_NE(load, nullptr);
    load->clicked();

    // Waits for all three effects of the load: the dialog gone, one document window open and the
    // queued answer used up. The condition reads no dialog state, since the dialog is deleted
    // along the way.
    ASSERT_TRUE(
        pumpUntil([&] { return closed && gui->documentWindows().size() == 1u && picker.answers.empty(); }, 60s));
    // Asked where to go, then in its place under the chosen name; the temporary copy stayed private.
    ASSERT_EQ(picker.proposals.size(), 1u);
    EXPECT_EQ(picker.proposals[0].rfind("aws_import_x_", 0), 0u) << picker.proposals[0];
    // A separate wait, because the picker's answer can be taken before the document is registered
    // under the chosen path.
    ASSERT_TRUE(pumpUntil([&] { return gui->getEnvironmentByFilePath(saved) != nullptr; }, 30s));
    EXPECT_TRUE(std::filesystem::exists(saved));
    const auto windows = gui->documentWindows();
    EXPECT_EQ(windows.front()->dataEnvironment(), gui->getEnvironmentByFilePath(saved));
    EXPECT_EQ(windows.front()->dataEnvironment()->school()->getName(), envelope["school"].value("name", ""));
    const auto privateFolder = std::filesystem::path(temporaryDocumentsDirectory());
    EXPECT_TRUE(privateFolder.string().starts_with((folder / "tmp").string()));
    // The rest of the file name is not fixed here, so one entry with the expected prefix is
    // enough.
    bool inPrivateFolder = false;
    for (const auto& entry : std::filesystem::directory_iterator(privateFolder)) {
        inPrivateFolder |= entry.path().filename().string().rfind("aws_import_x_", 0) == 0;
    }
    EXPECT_TRUE(inPrivateFolder);
}

}  // namespace
}  // namespace morvalen
