/*
 * Keeps preferences in a map that tests can fill and inspect directly. The getters share one typed
 * lookup, and setters and remove pass through one gate that can fail the change before the map is
 * touched.
 */
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "exceptions/errors.h"
#include "interfaces/key_value_store.h"

namespace morvalen::testing {

// A preferences store in memory. onWrite runs before each change (it may throw to fail it);
// failWrites makes every change throw.
class MemoryKeyValueStore : public KeyValueStore {
public:
    using Value = std::variant<std::string, std::vector<std::string>, double, bool>;

    // The transparent comparison lets find take a string_view without building a string.
    std::map<std::string, Value, std::less<>> values;
    std::function<void(const std::string& key)> onWrite;
    bool failWrites = false;
    // Counts the changes that got past failWrites and onWrite, including a remove of an absent
    // key.
    int writeCount = 0;

    bool containsKey(std::string_view key) const override { return values.find(key) != values.end(); }
    std::optional<std::string> getString(std::string_view key) const override { return _get<std::string>(key); }
    std::optional<std::vector<std::string>> getStringList(std::string_view key) const override {
        return _get<std::vector<std::string>>(key);
    }
    std::optional<double> getDouble(std::string_view key) const override { return _get<double>(key); }
    std::optional<bool> getBool(std::string_view key) const override { return _get<bool>(key); }

    void setString(std::string_view key, const std::string& value) override { _set(key, value); }
    void setStringList(std::string_view key, const std::vector<std::string>& value) override { _set(key, value); }
    void setDouble(std::string_view key, double value) override { _set(key, value); }
    void setBool(std::string_view key, bool value) override { _set(key, value); }
    void remove(std::string_view key) override {
        _beforeWrite(key);
        if (const auto it = values.find(key); it != values.end()) {
            values.erase(it);
        }
    }

private:
    template <typename T>
    std::optional<T> _get(std::string_view key) const {
        const auto it = values.find(key);
        if (it == values.end()) {
            return std::nullopt;
        }
        // An absent key gives no value, but a key holding another type throws: a stored bool read
        // with getDouble is an error, not an empty result.
        if (!std::holds_alternative<T>(it->second)) {
            throw TypeError("Wrong type under " + std::string(key));
        }
        return std::get<T>(it->second);
    }
    // failWrites is tested first, so onWrite does not run for a change that fails that way. When
    // onWrite does run, the map still holds the old value, and a throw from it leaves both map and
    // count as they were.
    void _beforeWrite(std::string_view key) {
        if (failWrites) {
            throw FileSystemError("The store cannot be written");
        }
        if (onWrite) {
            onWrite(std::string(key));
        }
        ++writeCount;
    }
    void _set(std::string_view key, Value value) {
        _beforeWrite(key);
        // Replaces the old value whatever its type, so a key may change from string to bool.
        values.insert_or_assign(std::string(key), std::move(value));
    }
};

}  // namespace morvalen::testing
