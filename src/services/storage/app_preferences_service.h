#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "interfaces/key_value_store.h"
#include "persistence/session_state.h"

namespace morvalen {

// The few values the program keeps between runs: the window session, the recent files, the
// school name of the account, the back-ups already offered and the solver-result upload opt-out.
// Until initialize has given it a store, every operation does nothing and answers its default.
// Failures are logged and answered with the defaults, except those of saveSession.
class AppPreferencesService {
public:
    static constexpr const char* sessionStateKey = "session_state";
    static constexpr const char* recentFilesKey = "recent_files";
    static constexpr const char* appSchoolNameKey = "app_school_name";
    static constexpr const char* ignoredBackupsKey = "ignored_backups";
    static constexpr const char* uploadOptOutKey = "solver_result_upload_opt_out";
    static constexpr std::size_t maxRecentFiles = 10;

    void initialize(std::shared_ptr<KeyValueStore> store);
    bool isInitialized() const { return static_cast<bool>(_store); }
    // The store given to initialize (none before); other preferences read it too.
    const std::shared_ptr<KeyValueStore>& store() const noexcept { return _store; }

    // Stores the session's JSON text under "session_state"; a store failure is logged and thrown.
    void saveSession(const SessionState& state);
    // None when absent or empty; a stored session that cannot be read is logged and removed.
    std::optional<SessionState> loadSession();
    bool hasSessionToRestore() const;
    void clearSession();

    // Most recent first, at most ten, without duplicates.
    void addRecentFile(const std::string& path);
    void removeRecentFile(const std::string& path);
    void clearRecentFiles();
    // The stored list filtered to files that exist now; the stored list stays as it is.
    std::vector<std::string> getRecentFiles() const;

    std::optional<std::string> getAppSchoolName() const;
    bool setAppSchoolName(const std::string& name);

    // Back-up file path → last-modification time (ms since the epoch) when it was offered.
    std::map<std::string, std::int64_t> getIgnoredBackups() const;
    void setIgnoredBackups(const std::map<std::string, std::int64_t>& backups);

    bool solverResultUploadOptOut() const;
    void setSolverResultUploadOptOut(bool optOut);

private:
    std::vector<std::string> _readRecentFiles() const;

    std::shared_ptr<KeyValueStore> _store;
};

// Reads and writes the width of the school-tree panel; obtains the store on every call.
class PanelSizePersistence {
public:
    static constexpr const char* treeWidthKey = "panel_tree_width";
    using StoreProvider = std::function<std::shared_ptr<KeyValueStore>()>;

    explicit PanelSizePersistence(StoreProvider provider) : _provider(std::move(provider)) {}

    // The stored width, or none; an invalid stored width (negative, not finite) is removed.
    std::optional<double> loadTreePanelWidth() const;
    // Stores a finite, non-negative width; answers whether it was stored.
    bool saveTreePanelWidth(double width) const;

private:
    StoreProvider _provider;
};

}  // namespace morvalen
