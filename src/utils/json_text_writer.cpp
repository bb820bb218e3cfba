#include "utils/json_text_writer.h"

#include <charconv>

#include <nlohmann/json.hpp>

namespace morvalen {

namespace {

using Json = nlohmann::ordered_json;

void dumpInto(std::string& out, const Json& value) {
    nlohmann::detail::serializer<Json> serializer(nlohmann::detail::output_adapter<char>(out), ' ',
                                                  nlohmann::detail::error_handler_t::strict);
    serializer.dump(value, false, false, 0);
}

}  // namespace

void JsonTextWriter::integer(std::int64_t number) {
    _separate();
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    _out.append(digits, end);
    _needComma = true;
}

void JsonTextWriter::unsignedInteger(std::uint64_t number) {
    _separate();
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    _out.append(digits, end);
    _needComma = true;
}

void JsonTextWriter::real(double number) {
    _separate();
    dumpInto(_out, Json(number));
    _needComma = true;
}

void JsonTextWriter::json(const Json& value) {
    _separate();
    dumpInto(_out, value);
    _needComma = true;
}

void JsonTextWriter::_appendText(std::string_view value) {
    // Plain ASCII is copied as it is; ASCII needing escapes is escaped here exactly as the
    // library does. Anything beyond ASCII goes through the library, which also checks the UTF-8.
    bool plain = true;
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80) {
            dumpInto(_out, Json(std::string(value)));
            return;
        }
        if (byte < 0x20 || c == '"' || c == '\\') plain = false;
    }
    _out.push_back('"');
    if (plain) {
        _out.append(value);
    } else {
        static constexpr char hex[] = "0123456789abcdef";
        for (const char c : value) {
            switch (c) {
                case '"':
                    _out.append("\\\"");
                    break;
                case '\\':
                    _out.append("\\\\");
                    break;
                case '\b':
                    _out.append("\\b");
                    break;
                case '\f':
                    _out.append("\\f");
                    break;
                case '\n':
                    _out.append("\\n");
                    break;
                case '\r':
                    _out.append("\\r");
                    break;
                case '\t':
                    _out.append("\\t");
                    break;
                default:
                    if (static_cast<unsigned char>(c) < 0x20) {
                        const auto byte = static_cast<unsigned char>(c);
                        _out.append("\\u00");
                        _out.push_back(hex[byte >> 4]);
                        _out.push_back(hex[byte & 0xF]);
                    } else {
                        _out.push_back(c);
                    }
            }
        }
    }
    _out.push_back('"');
}

}  // namespace morvalen
