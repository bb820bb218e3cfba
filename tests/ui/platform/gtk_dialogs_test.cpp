#include "ui/platform/gtk_dialogs.h"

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

}  // namespace
}  // namespace morvalen
