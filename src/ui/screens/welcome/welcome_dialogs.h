#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "config/demo_school_builder.h"
#include "config/school_system_data.h"
#include "interfaces/task.h"

namespace morvalen {

class School;

// The dialogs the welcome screen puts up. The GTK layer shows them over the main window;
// tests answer them from a script.
class WelcomeDialogs {
public:
    virtual ~WelcomeDialogs() = default;

    // The school-name dialog for a new school (not dismissed by a click outside): true when
    // the user confirmed, the school then bearing the name.
    virtual Task<bool> askSchoolName(std::shared_ptr<School> school) = 0;
    // The quick set-up dialog: the chosen school years, or none when cancelled.
    virtual Task<std::optional<std::vector<SchoolYear>>> chooseSchoolYears() = 0;
    // What the quick set-up created; completes when the dialog is closed.
    virtual Task<void> showSetupDone(DemoSchoolResult result) = 0;
    // The error dialog of the file-opening actions; not awaited, dismissed by a click outside.
    virtual void showOpenError(std::string body) = 0;
    // The recovery dialog: its title and lines; true for Recover, false for Ignore, none when it
    // was dismissed without a button.
    virtual Task<std::optional<bool>> askRecovery(std::string title, std::vector<std::string> lines) = 0;
    // The open-source licence page with the application's version.
    virtual void showLicenses(std::string version) = 0;
};

}  // namespace morvalen
