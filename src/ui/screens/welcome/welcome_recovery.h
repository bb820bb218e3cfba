#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "generated/s.h"
#include "interfaces/task.h"

namespace morvalen {

class AppPreferencesService;
class GUIEnvironment;
class ScreenContext;

// Unsaved work left behind: the back-ups (document path + ".bak") of recent documents that the
// user has not yet answered for in their current version. GTK-free.
struct RecoveryCheck {
    // Document paths whose back-ups are offered, in the order of the recent-file list.
    std::vector<std::string> recoverable;
    // Back-up path → its modification time (ms since the epoch), one per recoverable document.
    std::map<std::string, std::int64_t> newEntries;
};

class WelcomeRecovery {
public:
    WelcomeRecovery() = delete;

    static constexpr std::size_t listedFiles = 5;

    // The file's last-modification time in whole milliseconds since the epoch (rounded down);
    // none when it does not exist or cannot be read.
    static std::optional<std::int64_t> modificationMillis(const std::string& path);

    // Examines the back-up of every document of the list against "ignored_backups": a back-up
    // without an entry, or modified after it, is offered. Entries whose back-up is gone are
    // removed, and the map is stored then. A document that cannot be examined is skipped.
    static RecoveryCheck findRecoverable(AppPreferencesService& preferences, const std::vector<std::string>& documents);

    // The dialog's lines: the intro, "• " + file name for the first five, "...and N others" for
    // the rest, the question.
    static std::vector<std::string> dialogLines(const S& texts, const std::vector<std::string>& recoverable);

    // Either button answered: the offered back-ups are recorded with their current times.
    static void recordAnswer(AppPreferencesService& preferences, const RecoveryCheck& check);

    // Opens, restores (silently) and shows each document in turn. Stops before a document once
    // isShown turns false; skips documents already open; a failure is logged and the next one
    // tried.
    static Task<void> recover(GUIEnvironment& gui, ScreenContext& screen, std::vector<std::string> documents,
                              std::function<bool()> isShown);
};

}  // namespace morvalen
