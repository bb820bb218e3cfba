/*
 * Keeps the preferences as one JSON object in memory, backed by a single file. The constructor
 * reads the file once, and the getters then answer from memory alone. Setters and remove go
 * through _put, which changes the map, writes the whole file and takes the change back when the
 * write fails. A missing key reads as none, while a value of the wrong kind goes to
 * throwTypeError.
 */
#include "services/storage/json_file_store.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "exceptions/errors.h"
#include "persistence/atomic_file.h"
#include "utils/json_read.h"
#include "utils/log_sink.h"

namespace morvalen {

struct JsonFileStore::Data {
    Json map = Json::object();
};

namespace {

// The pointer leads into the map, so use it before the next change. A stored JSON null gives a
// pointer, not nullptr.
const Json* lookUp(const Json& map, std::string_view key) {
    const auto it = map.find(key);
    return it == map.end() ? nullptr : &*it;
}

// Creates every missing directory of path (owner-only, as preferences are private).
void makeDirectories(const std::string& directory) {
    if (directory.empty()) {
        return;
    }
    std::string partial;
    std::size_t position = 0;
    // Each round takes the path up to the next slash, parents first: /a/b gives /a, then /a/b.
    // Searching from position + 1 skips the leading slash, and the final npos makes substr take
    // the whole path.
    while (position != std::string::npos) {
        position = directory.find('/', position + 1);
        partial = directory.substr(0, position);
        if (partial.empty()) {
            continue;
        }
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
            // Saved at once, because building the message may change errno.
            const int code = errno;
            throw OsFileError("Cannot create directory " + partial + ": " + std::strerror(code), code, partial);
        }
    }
}

}  // namespace

JsonFileStore::JsonFileStore(std::string path) : _path(std::move(path)), _data(std::make_unique<Data>()) {
    if (!fileExists(_path)) {
        return;
    }
    // The map is assigned only after parsing and the object check, so any failure leaves it empty.
    // The file itself stays as it is until the next successful write.
    try {
        Json parsed = Json::parse(readFileCapped(_path, maxFileSize));
        if (!parsed.is_object()) {
            throw FormatError("the file does not hold a JSON object");
        }
        _data->map = std::move(parsed);
    } catch (const std::exception& error) {
        LogSink::write("JsonFileStore: unreadable preferences file, starting empty — " + std::string(error.what()));
    }
}

// Defined here, where Data is complete, as deleting it requires.
JsonFileStore::~JsonFileStore() = default;

std::optional<std::string> JsonFileStore::defaultPath() {
    std::string base;
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // An unset, empty or relative value falls through to HOME, which must be absolute as well.
    if (xdg != nullptr && xdg[0] == '/') {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        if (home == nullptr || home[0] != '/') {
            return std::nullopt;
        }
        base = std::string(home) + "/.config";
    }
    while (base.size() > 1 && base.back() == '/') {
        base.pop_back();
    }
    return base + "/morvalen-timetable/preferences.json";
}

bool JsonFileStore::containsKey(std::string_view key) const {
    return lookUp(_data->map, key) != nullptr;
}

std::optional<std::string> JsonFileStore::getString(std::string_view key) const {
    const Json* value = lookUp(_data->map, key);
    if (value == nullptr) {
        return std::nullopt;
    }
    if (!value->is_string()) {
        throwTypeError(key, *value, "String");
    }
    return value->get<std::string>();
}

std::optional<std::vector<std::string>> JsonFileStore::getStringList(std::string_view key) const {
    const Json* value = lookUp(_data->map, key);
    if (value == nullptr) {
        return std::nullopt;
    }
    if (!value->is_array()) {
        throwTypeError(key, *value, "List<String>");
    }
    std::vector<std::string> list;
    // One element that is not a string fails the whole read; no partial list is returned.
    for (const auto& element : *value) {
        if (!element.is_string()) {
            throwTypeError(key, element, "String");
        }
        list.push_back(element.get<std::string>());
    }
    return list;
}

std::optional<double> JsonFileStore::getDouble(std::string_view key) const {
    const Json* value = lookUp(_data->map, key);
    if (value == nullptr) {
        return std::nullopt;
    }
    // Non-finite reals are kept as text, since JSON has no form for them.
    if (value->is_string()) {
        const auto text = value->get<std::string>();
        if (text == "NaN") {
            return std::numeric_limits<double>::quiet_NaN();
        }
        if (text == "Infinity") {
            return std::numeric_limits<double>::infinity();
        }
        if (text == "-Infinity") {
            return -std::numeric_limits<double>::infinity();
        }
    }
    // Integers pass too, so a stored 250 reads as 250.0. Text other than the three names above
    // ends here as a type error.
    if (!value->is_number()) {
        throwTypeError(key, *value, "double");
    }
    return value->get<double>();
}

std::optional<bool> JsonFileStore::getBool(std::string_view key) const {
    const Json* value = lookUp(_data->map, key);
    if (value == nullptr) {
        return std::nullopt;
    }
    if (!value->is_boolean()) {
        throwTypeError(key, *value, "bool");
    }
    return value->get<bool>();
}

void JsonFileStore::setString(std::string_view key, const std::string& value) {
    _put(key, Json(value));
}

void JsonFileStore::setStringList(std::string_view key, const std::vector<std::string>& value) {
    _put(key, Json(value));
}

void JsonFileStore::setDouble(std::string_view key, double value) {
    // dump would write a non-finite number as null; the names let getDouble restore it.
    if (std::isnan(value)) {
        _put(key, Json("NaN"));
    } else if (std::isinf(value)) {
        _put(key, Json(value > 0 ? "Infinity" : "-Infinity"));
    } else {
        _put(key, Json(value));
    }
}

void JsonFileStore::setBool(std::string_view key, bool value) {
    _put(key, Json(value));
}

void JsonFileStore::remove(std::string_view key) {
    _put(key, OwnedJson());
}

void JsonFileStore::_put(std::string_view key, OwnedJson value) {
    // A full copy, kept so that the handler below can undo the change.
    Json previous = _data->map;
    if (value) {
        _data->map[std::string(key)] = std::move(value.get());
    } else {
        const auto it = _data->map.find(key);
        if (it == _data->map.end()) {
            // Removing an absent key changes nothing, so the file is not rewritten.
            return;
        }
        _data->map.erase(it);
    }
    try {
        const auto slash = _path.find_last_of('/');
        // A bare file name or a file directly under the root has no directory to create.
        if (slash != std::string::npos && slash > 0) {
            makeDirectories(_path.substr(0, slash));
        }
        writeFileAtomically(_path, _data->map.dump());
    } catch (...) {
        _data->map = std::move(previous);
        throw;
    }
}

}  // namespace morvalen
