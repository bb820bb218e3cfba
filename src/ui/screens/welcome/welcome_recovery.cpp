/*
 * Finds the ".bak" files beside recent documents that the user has not answered for yet, words the
 * question about them and reopens the documents to restore. The lasting state is the preferences'
 * map from back-up path to modification time: findRecoverable compares it with the disk, and
 * recordAnswer merges the check's new times into it. Until recordAnswer runs, the same back-ups
 * are found again by the next check.
 */
#include "ui/screens/welcome/welcome_recovery.h"

#include <sys/stat.h>

#include <exception>

#include "environment/data_environment.h"
#include "environment/gui_environment.h"
#include "environment/screen_context.h"
#include "services/storage/app_preferences_service.h"
#include "utils/error_logger.h"
#include "utils/log_sink.h"

namespace morvalen {

namespace {

std::string fileNameOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::optional<std::int64_t> WelcomeRecovery::modificationMillis(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return std::nullopt;
    }
    const std::int64_t seconds = info.st_mtim.tv_sec;
    const std::int64_t nanos = info.st_mtim.tv_nsec;
    // Floor division keeps times before 1970 rounded down too.
    std::int64_t millis = seconds * 1000 + nanos / 1000000;
    // A time of -1.5 s is held as -2 s plus 500000000 ns, which gives -2000 + 500 = -1500 without
    // this branch. It acts only on negative nanoseconds, where division truncates towards zero:
    // -1500000 / 1000000 is -1 and becomes -2.
    if (nanos < 0 && nanos % 1000000 != 0) {
        --millis;
    }
    return millis;
}

RecoveryCheck WelcomeRecovery::findRecoverable(AppPreferencesService& preferences,
                                               const std::vector<std::string>& documents) {
    auto ignored = preferences.getIgnoredBackups();
    RecoveryCheck check;
    bool changed = false;
    for (const auto& document : documents) {
        const std::string backup = document + ".bak";
        try {
            const auto modified = modificationMillis(backup);
            const auto entry = ignored.find(backup);
            if (modified) {
                // With an entry of 5000, a back-up dated 5000 counts as answered and one dated
                // 5001 is offered.
                if (entry == ignored.end() || entry->second < *modified) {
                    check.recoverable.push_back(document);
                    check.newEntries[backup] = *modified;
                }
            } else if (entry != ignored.end()) {
                // With the entry gone, a later back-up at this path is offered whatever its time.
                ignored.erase(entry);
                changed = true;
            }
        } catch (...) {
            // A document whose back-up cannot be examined is not offered.
        }
    }
    if (changed) {
        preferences.setIgnoredBackups(ignored);
    }
    return check;
}

std::vector<std::string> WelcomeRecovery::dialogLines(const S& texts, const std::vector<std::string>& recoverable) {
    std::vector<std::string> lines{texts.welcomeScreenUnsavedBackupDataMessage()};
    // Seven documents give five names and then the line for the other 7 - 5 = 2; exactly five give
    // no such line.
    for (std::size_t i = 0; i < recoverable.size() && i < listedFiles; ++i) {
        lines.push_back("• " + fileNameOf(recoverable[i]));
    }
    if (recoverable.size() > listedFiles) {
        lines.push_back(texts.welcomeScreenAndOthers(static_cast<long long>(recoverable.size() - listedFiles)));
    }
    lines.push_back(texts.welcomeScreenRestoreNowPrompt());
    return lines;
}

void WelcomeRecovery::recordAnswer(AppPreferencesService& preferences, const RecoveryCheck& check) {
    // Reads the map afresh and merges into it, so entries for other back-ups stay as they are.
    auto ignored = preferences.getIgnoredBackups();
    for (const auto& [backup, modified] : check.newEntries) {
        ignored[backup] = modified;
    }
    preferences.setIgnoredBackups(ignored);
}

Task<void> WelcomeRecovery::recover(GUIEnvironment& gui, ScreenContext& screen, std::vector<std::string> documents,
                                    std::function<bool()> isShown) {
    for (const auto& path : documents) {
        if (!isShown()) {
            break;
        }
        if (gui.isFileOpen(path)) {
            continue;
        }
        std::exception_ptr failure;
        try {
            auto opening = gui.openFile(path);
            auto document = co_await opening;
            // The screen may have gone while the file was opening; continue leads back to the
            // loop's own check, which ends the recovery.
            if (!isShown()) {
                continue;
            }
            // A recovered back-up is saved under a new name: the document of that name is the one shown.
            auto restoring = gui.promptForRestore(screen, document, true);
            document = co_await restoring;
            // Asked again for each document: true only while no document window exists, so it
            // turns false once one is up.
            const bool first = gui.documentWindows().empty();
            auto creating = gui.createDocumentWindow(document, WindowType::document, first);
            co_await creating;
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            LogSink::write("Error recovering " + path + ": " + ErrorLogger::errorText(failure));
        }
    }
}

}  // namespace morvalen
