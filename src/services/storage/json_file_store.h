#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "interfaces/key_value_store.h"
#include "utils/owned_json.h"

namespace morvalen {

// The headless preferences store: one JSON object in a file, read once when opened and
// rewritten atomically after every change, so a crash never leaves a half-written file.
class JsonFileStore : public KeyValueStore {
public:
    // Larger preference files are not read (they are not ours).
    static constexpr std::size_t maxFileSize = 16 * 1024 * 1024;

    // Opens the store at path. A missing file is an empty store; a file that cannot be read or
    // is not a JSON object is logged and treated as empty (the next change replaces it).
    explicit JsonFileStore(std::string path);
    ~JsonFileStore() override;

    // $XDG_CONFIG_HOME/morvalen-timetable/preferences.json, where an unset or relative
    // XDG_CONFIG_HOME means ~/.config; none when neither it nor HOME is usable.
    static std::optional<std::string> defaultPath();

    const std::string& path() const noexcept { return _path; }

    bool containsKey(std::string_view key) const override;
    std::optional<std::string> getString(std::string_view key) const override;
    std::optional<std::vector<std::string>> getStringList(std::string_view key) const override;
    std::optional<double> getDouble(std::string_view key) const override;
    std::optional<bool> getBool(std::string_view key) const override;

    void setString(std::string_view key, const std::string& value) override;
    void setStringList(std::string_view key, const std::vector<std::string>& value) override;
    void setDouble(std::string_view key, double value) override;
    void setBool(std::string_view key, bool value) override;
    void remove(std::string_view key) override;

private:
    struct Data;
    // Sets (or, for an empty holder, removes) one key and writes the whole map; on failure the map
    // in memory is put back as it was and the error passed on, so memory and file never disagree.
    void _put(std::string_view key, OwnedJson value);

    std::string _path;
    std::unique_ptr<Data> _data;
};

}  // namespace morvalen
