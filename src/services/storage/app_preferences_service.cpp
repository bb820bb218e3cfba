/*
 * Wraps a key-value store in typed reads and writes, so that callers mostly meet defaults instead
 * of store exceptions. Structured values travel as JSON text under a string key, while the recent
 * files use the store's own string list. Reads check what they find, since stored text may be
 * damaged or of another shape. The panel width goes another way: its store comes from a provider
 * on each call, and one range check guards both reading and writing.
 */
#include "services/storage/app_preferences_service.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "persistence/atomic_file.h"
#include "utils/json_read.h"
#include "utils/log_sink.h"
#include "utils/text.h"

namespace morvalen {

// A later call swaps the store, and a null pointer brings back the uninitialised answers. Nothing
// stored is read or checked here.
void AppPreferencesService::initialize(std::shared_ptr<KeyValueStore> store) {
    _store = std::move(store);
}

void AppPreferencesService::saveSession(const SessionState& state) {
    if (!_store) {
        return;
    }
    try {
        // dump throws on text that is not valid UTF-8; setString is then not reached and the
        // stored session stays as it was.
        _store->setString(sessionStateKey, state.toJson().dump());
        LogSink::write("AppPreferencesService: session saved");
    } catch (const std::exception& error) {
        LogSink::write(std::string("AppPreferencesService: saveSession error — ") + error.what());
        throw;
    }
}

std::optional<SessionState> AppPreferencesService::loadSession() {
    if (!_store) {
        return std::nullopt;
    }
    try {
        const auto text = _store->getString(sessionStateKey);
        // Empty text returns before the parse, which would throw on it and have it logged as
        // corrupted.
        if (!text || text->empty()) {
            return std::nullopt;
        }
        const Json parsed = Json::parse(*text);
        if (!parsed.is_object()) {
            // Valid JSON such as [1,2] is still no session; throwing sends it to the same handler
            // as a syntax error.
            throw FormatError("Expected a map but got " + jsonTypeName(parsed));
        }
        return SessionState::fromJson(parsed);
    } catch (const std::exception& error) {
        LogSink::write(std::string("AppPreferencesService: corrupted session data — ") + error.what());
        // Removing can fail too. Its own try keeps that second exception inside, so the caller
        // still gets none.
        try {
            _store->remove(sessionStateKey);
        } catch (const std::exception& removeError) {
            LogSink::write(std::string("AppPreferencesService: could not remove session data — ") + removeError.what());
        }
        return std::nullopt;
    }
}

// Looks only for non-empty text and does not parse it. A damaged session answers true here while
// loadSession gives none, so callers must handle none even after a true.
bool AppPreferencesService::hasSessionToRestore() const {
    if (!_store) {
        return false;
    }
    try {
        const auto text = _store->getString(sessionStateKey);
        return text && !text->empty();
    } catch (const std::exception&) {
        return false;
    }
}

void AppPreferencesService::clearSession() {
    if (!_store) {
        return;
    }
    try {
        _store->remove(sessionStateKey);
    } catch (const std::exception& error) {
        LogSink::write(std::string("AppPreferencesService: clearSession error — ") + error.what());
    }
}

// Uses _store unchecked and lets its exceptions through, so call it only after the null check and
// inside a try.
std::vector<std::string> AppPreferencesService::_readRecentFiles() const {
    return _store->getStringList(recentFilesKey).value_or(std::vector<std::string>{});
}

void AppPreferencesService::addRecentFile(const std::string& path) {
    if (!_store) {
        return;
    }
    try {
        auto list = _readRecentFiles();
        // Erasing first moves a known path to the front instead of listing it twice: adding a to
        // [b, a, c] gives [a, b, c]. Paths are compared as exact text.
        if (const auto it = std::find(list.begin(), list.end(), path); it != list.end()) {
            list.erase(it);
        }
        list.insert(list.begin(), path);
        // Ten entries and a new path make eleven; the resize then drops the last one, which was
        // added longest ago.
        if (list.size() > maxRecentFiles) {
            list.resize(maxRecentFiles);
        }
        _store->setStringList(recentFilesKey, list);
        LogSink::write("AppPreferencesService: addRecentFile → " + std::to_string(list.size()) + " entries");
    } catch (const std::exception& error) {
        LogSink::write(std::string("AppPreferencesService: addRecentFile error — ") + error.what());
    }
}

void AppPreferencesService::removeRecentFile(const std::string& path) {
    if (!_store) {
        return;
    }
    try {
        auto list = _readRecentFiles();
        const auto it = std::find(list.begin(), list.end(), path);
        // An unknown path returns before the write, so the store is not touched for nothing.
        if (it == list.end()) {
            return;
        }
        list.erase(it);
        _store->setStringList(recentFilesKey, list);
    } catch (const std::exception& error) {
        LogSink::write(std::string("AppPreferencesService: removeRecentFile error — ") + error.what());
    }
}

void AppPreferencesService::clearRecentFiles() {
    if (!_store) {
        return;
    }
    try {
        _store->remove(recentFilesKey);
        LogSink::write("AppPreferencesService: recent files cleared");
    } catch (const std::exception& error) {
        LogSink::write(std::string("AppPreferencesService: clearRecentFiles error — ") + error.what());
    }
}

std::vector<std::string> AppPreferencesService::getRecentFiles() const {
    if (!_store) {
        return {};
    }
    try {
        std::vector<std::string> existing;
        // Paths left out here keep their place in the stored list and count towards its limit; a
        // file that comes back is listed again.
        for (const auto& path : _readRecentFiles()) {
            if (fileExists(path)) {
                existing.push_back(path);
            }
        }
        LogSink::write("AppPreferencesService: " + std::to_string(existing.size()) + " recent files");
        return existing;
    } catch (const std::exception& error) {
        LogSink::write(std::string("AppPreferencesService: getRecentFiles error — ") + error.what());
        return {};
    }
}

std::optional<std::string> AppPreferencesService::getAppSchoolName() const {
    if (!_store) {
        return std::nullopt;
    }
    try {
        return _store->getString(appSchoolNameKey);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool AppPreferencesService::setAppSchoolName(const std::string& name) {
    if (!_store) {
        return false;
    }
    try {
        _store->setString(appSchoolNameKey, name);
        LogSink::write("AppPreferencesService: school name saved");
        return true;
    } catch (const std::exception& error) {
        LogSink::write(std::string("AppPreferencesService: setAppSchoolName error — ") + error.what());
        return false;
    }
}

// All or nothing: one value that is not a number in range empties the whole answer. Unlike an
// unreadable session, the stored text is not removed, and nothing is logged.
std::map<std::string, std::int64_t> AppPreferencesService::getIgnoredBackups() const {
    if (!_store) {
        return {};
    }
    try {
        const auto text = _store->getString(ignoredBackupsKey);
        if (!text || text->empty()) {
            return {};
        }
        const Json parsed = Json::parse(*text);
        if (!parsed.is_object()) {
            return {};
        }
        std::map<std::string, std::int64_t> backups;
        for (const auto& [path, value] : parsed.items()) {
            if (!value.is_number()) {
                return {};
            }
            // Serves the range check and fractions only. Whole numbers are read again as int64_t
            // below, because a double holds every integer exactly only up to 2^53.
            const double number = value.get<double>();
            // The bound lies just under the int64_t maximum of about 9.223e18, since converting a
            // double beyond it is undefined behaviour. So 1e19 empties the answer, while 1500.9
            // becomes 1500 and -1500.9 becomes -1500.
            if (!std::isfinite(number) || std::fabs(number) > 9.2e18) {
                return {};
            }
            // A fraction is cut off, as an integer conversion does.
            backups[path] =
                value.is_number_float() ? static_cast<std::int64_t>(std::trunc(number)) : value.get<std::int64_t>();
        }
        return backups;
    } catch (const std::exception&) {
        return {};
    }
}

void AppPreferencesService::setIgnoredBackups(const std::map<std::string, std::int64_t>& backups) {
    if (!_store) {
        return;
    }
    try {
        // Starting from an object stores an empty map as {} and not as null. The text replaces the
        // earlier one, so paths absent from backups are forgotten.
        Json map = Json::object();
        for (const auto& [path, time] : backups) {
            map[path] = time;
        }
        _store->setString(ignoredBackupsKey, map.dump());
    } catch (const std::exception& error) {
        LogSink::write(std::string("AppPreferencesService: setIgnoredBackups error — ") + error.what());
    }
}

bool AppPreferencesService::solverResultUploadOptOut() const {
    if (!_store) {
        return false;
    }
    try {
        return _store->getBool(uploadOptOutKey).value_or(false);
    } catch (const std::exception&) {
        return false;
    }
}

void AppPreferencesService::setSolverResultUploadOptOut(bool optOut) {
    if (!_store) {
        return;
    }
    try {
        _store->setBool(uploadOptOutKey, optOut);
    } catch (const std::exception& error) {
        LogSink::write(std::string("AppPreferencesService: setSolverResultUploadOptOut error — ") + error.what());
    }
}

namespace {

// Zero passes. The finite check is there for positive infinity, which the comparison alone would
// let through.
bool validWidth(double width) {
    return std::isfinite(width) && width >= 0.0;
}

}  // namespace

std::optional<double> PanelSizePersistence::loadTreePanelWidth() const {
    std::shared_ptr<KeyValueStore> store;
    try {
        store = _provider ? _provider() : nullptr;
        if (!store) {
            return std::nullopt;
        }
        const auto width = store->getDouble(treeWidthKey);
        // A store can hand back such a width: JsonFileStore turns the stored text "NaN" into a
        // real NaN. Removing the entry spares later loads the same log line.
        if (width && !validWidth(*width)) {
            LogSink::write("PanelSizePersistence: Invalid saved tree panel width: " + text::doubleText(*width) +
                           ", removing");
            try {
                store->remove(treeWidthKey);
            } catch (const std::exception& error) {
                LogSink::write(std::string("PanelSizePersistence: Failed to remove invalid entry ") + treeWidthKey +
                               ": " + error.what());
            }
            return std::nullopt;
        }
        return width;
    } catch (const std::exception& error) {
        LogSink::write(std::string("PanelSizePersistence: Failed to load tree panel width: ") + error.what());
        return std::nullopt;
    }
}

bool PanelSizePersistence::saveTreePanelWidth(double width) const {
    // Checked before the store is asked for, so a refused width leaves the earlier one in place.
    if (!validWidth(width)) {
        LogSink::write("PanelSizePersistence: Invalid tree panel width: " + text::doubleText(width));
        return false;
    }
    try {
        const auto store = _provider ? _provider() : nullptr;
        if (!store) {
            return false;
        }
        store->setDouble(treeWidthKey, width);
        return true;
    } catch (const std::exception& error) {
        LogSink::write(std::string("PanelSizePersistence: Failed to save tree panel width: ") + error.what());
        return false;
    }
}

}  // namespace morvalen
