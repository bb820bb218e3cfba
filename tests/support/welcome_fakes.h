/*
 * A test sets the answer fields before the code under test opens a dialog and reads the recording
 * fields afterwards. The school name and the years give the same answer on every call, while
 * recovery answers are used up one per question. Nothing here waits for input.
 */
#pragma once

// A scripted stand-in of the welcome screen's dialogs: answers from queues, records what was shown.

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "objects/school.h"
#include "ui/screens/welcome/welcome_dialogs.h"

namespace morvalen::welcome_testing {

class ScriptedWelcomeDialogs : public WelcomeDialogs {
public:
    // The name the school-name dialog "types"; none: the dialog is cancelled.
    std::optional<std::string> schoolName;
    int schoolNameAsked = 0;
    std::optional<std::vector<SchoolYear>> years;
    std::vector<DemoSchoolResult> setupResults;
    std::vector<std::string> errorBodies;
    std::deque<std::optional<bool>> recoveryAnswers;
    std::vector<std::vector<std::string>> recoveryLines;
    std::vector<std::string> licencePages;

    Task<bool> askSchoolName(std::shared_ptr<School> school) override {
        // Counted before the cancel check, so a cancelled dialog counts too and leaves the
        // school's name untouched.
        ++schoolNameAsked;
        if (!schoolName) co_return false;
        school->setName(*schoolName);
        co_return true;
    }
    Task<std::optional<std::vector<SchoolYear>>> chooseSchoolYears() override { co_return years; }
    Task<void> showSetupDone(DemoSchoolResult result) override {
        setupResults.push_back(result);
        co_return;
    }
    void showOpenError(std::string body) override { errorBodies.push_back(std::move(body)); }
    Task<std::optional<bool>> askRecovery(std::string, std::vector<std::string> lines) override {
        // Recorded before the queue is looked at, so an unanswered question still leaves its
        // lines. An empty queue answers like a queued nullopt.
        recoveryLines.push_back(std::move(lines));
        if (recoveryAnswers.empty()) co_return std::nullopt;
        auto answer = recoveryAnswers.front();
        recoveryAnswers.pop_front();
        co_return answer;
    }
    void showLicenses(std::string version) override { licencePages.push_back(std::move(version)); }
};

}  // namespace morvalen::welcome_testing
