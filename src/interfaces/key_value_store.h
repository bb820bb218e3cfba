#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morvalen {

// The platform's key-value preferences store: text, list-of-text, real-number and flag values
// and key removal. A read of a key that holds another kind of value throws TypeError; a write
// that cannot be stored throws (FileSystemError for a file-backed store).
class KeyValueStore {
public:
    virtual ~KeyValueStore() = default;

    virtual bool containsKey(std::string_view key) const = 0;
    virtual std::optional<std::string> getString(std::string_view key) const = 0;
    virtual std::optional<std::vector<std::string>> getStringList(std::string_view key) const = 0;
    virtual std::optional<double> getDouble(std::string_view key) const = 0;
    virtual std::optional<bool> getBool(std::string_view key) const = 0;

    virtual void setString(std::string_view key, const std::string& value) = 0;
    virtual void setStringList(std::string_view key, const std::vector<std::string>& value) = 0;
    virtual void setDouble(std::string_view key, double value) = 0;
    virtual void setBool(std::string_view key, bool value) = 0;
    virtual void remove(std::string_view key) = 0;
};

}  // namespace morvalen
