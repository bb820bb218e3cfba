#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace morvalen {

// Writes JSON text straight into a string, token by token, in the compact form
// nlohmann::ordered_json::dump() gives (no spaces, the same escapes and number forms), so a
// large document can be written without first building its tree. The caller keeps the
// structure well formed: keys only inside objects, each begin matched by its end.
class JsonTextWriter {
public:
    explicit JsonTextWriter(std::string& out) : _out(out) {}

    void beginObject() {
        _separate();
        _out.push_back('{');
        _needComma = false;
    }
    void endObject() {
        _out.push_back('}');
        _needComma = true;
    }
    void beginArray() {
        _separate();
        _out.push_back('[');
        _needComma = false;
    }
    void endArray() {
        _out.push_back(']');
        _needComma = true;
    }
    // A member's key; its value follows.
    void key(std::string_view name) {
        _separate();
        _appendText(name);
        _out.push_back(':');
        _needComma = false;
    }

    void integer(std::int64_t number);
    void boolean(bool flag) {
        _separate();
        _out.append(flag ? "true" : "false");
        _needComma = true;
    }
    void null() {
        _separate();
        _out.append("null");
        _needComma = true;
    }
    void text(std::string_view value) {
        _separate();
        _appendText(value);
        _needComma = true;
    }
    // Throws nlohmann's type_error for text that is not valid UTF-8, as dump() does.
    void real(double number);
    // Any value held as a tree, written as dump() writes it.
    void json(const nlohmann::ordered_json& value);

private:
    void _separate() {
        if (_needComma) _out.push_back(',');
    }
    void _appendText(std::string_view value);

    std::string& _out;
    bool _needComma = false;
};

}  // namespace morvalen
