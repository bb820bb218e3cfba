/*
 * Checks two helpers of the save dialog: the filter name shown for a file extension and the folder
 * the dialog starts in. The folder test creates a scratch folder and changes the working directory
 * of the whole process, so it puts both back at the end.
 */
#include "ui/platform/gtk_dialogs.h"

#include <glibmm.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace morvalen {
namespace {

TEST(GtkSaveFilePickerFilter, NamesTheKindOfFileOfTheAllowedExtension) {
    const std::pair<const char*, const char*> cases[] = {
        {"mvx", "Timetable (*.mvx)"},
        {"xlsx", "Excel Workbook (*.xlsx)"},
        {"csv", "CSV File (*.csv)"},
    };
    for (const auto& [extension, name] : cases) {
        EXPECT_EQ(GtkSaveFilePicker::filterName(extension), name) << extension;
    }
}

TEST(GtkSaveFilePickerFolder, OpensInTheNamesFolderOrTheDocumentsFolderNeverTheProgramsOwn) {
    const auto folder = std::filesystem::temp_directory_path() / "mv-save-start";
    std::filesystem::create_directories(folder);
    // Only the folder part has to exist; no file called Week plan is ever created.
    EXPECT_EQ(GtkSaveFilePicker::startFolder((folder / "Week plan").string()), folder.string());

    std::string documents = Glib::get_user_special_dir(Glib::USER_DIRECTORY_DOCUMENTS);
    // Expects the home folder where no documents folder is configured or the configured one does
    // not exist.
    if (documents.empty() || !Glib::file_test(documents, Glib::FILE_TEST_IS_DIR)) documents = Glib::get_home_dir();
    // The working folder is where the program was started: a name without a folder, or with one
    // that is gone, opens in the documents folder instead.
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    for (const std::string& name : std::vector<std::string>{"Untitled", (folder / "gone" / "Week plan").string()}) {
        EXPECT_EQ(GtkSaveFilePicker::startFolder(name), documents) << name;
        EXPECT_NE(GtkSaveFilePicker::startFolder(name), folder.string()) << name;
    }
    // The working directory is moved back before the removal, so the process does not stay in a
    // deleted folder.
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace morvalen
