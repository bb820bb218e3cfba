/*
 * Checks, hashes and serialises notes on grid cells. Reading from JSON ends in the same
 * constructor that code uses, so neither way yields a Comment with a negative day or hour; the
 * list helpers work record by record on top of toJson and fromJson.
 */
#include "objects/comment.h"

#include <limits>
#include <utility>
#include <nlohmann/json.hpp>

#include "exceptions/errors.h"
#include "utils/json_read.h"
#include "utils/json_text_writer.h"

namespace morvalen {
namespace {

std::int64_t requireNonNegative(std::int64_t value, const char* message) {
    if (value < 0) throw ArgumentError(message);
    return value;
}

// Integers that fit 64 bits; a real such as 1.0 is not an integer.
bool isInteger(const Json& value) {
    // The JSON library also reports unsigned values as integers, and its parser stores
    // non-negative numbers as unsigned, so those need their own limit: 9223372036854775807 passes,
    // one more does not.
    if (value.is_number_integer() && !value.is_number_unsigned()) return true;
    return value.is_number_unsigned() &&
           value.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
}

}  // namespace

Comment::Comment(std::string comment, std::int64_t day, std::int64_t hour)
    : _day(requireNonNegative(day, "Day must be non-negative")),
      _hour(requireNonNegative(hour, "Hour must be non-negative")),
      _comment(std::move(comment)) {}

// Built from the same three fields operator== compares, so equal comments hash alike; a field
// hashed here must also be compared there.
std::size_t Comment::hashCode() const {
    std::size_t h = std::hash<std::int64_t>{}(_day);
    h = h * 31 + std::hash<std::int64_t>{}(_hour);
    h = h * 31 + std::hash<std::string>{}(_comment);
    return h;
}

std::string Comment::toString() const {
    return "Comment(day: " + std::to_string(_day) + ", hour: " + std::to_string(_hour) + ", comment: '" + _comment +
           "')";
}

nlohmann::ordered_json Comment::toJson() const {
    Json out = Json::object();
    out["day"] = _day;
    out["hour"] = _hour;
    out["comment"] = _comment;
    return out;
}

Comment Comment::fromJson(const nlohmann::ordered_json& map) {
    if (!map.is_object()) {
        throw FormatError("Expected a map but got " + jsonTypeName(map));
    }
    // Presence first, for all three fields; a null value counts as present.
    for (const char* key : {"day", "hour", "comment"}) {
        if (!map.contains(key)) throw FormatError(std::string("Missing required field: ") + key);
    }
    const Json& day = map.at("day");
    const Json& hour = map.at("hour");
    const Json& comment = map.at("comment");
    // Types are checked before signs: a day of -1 passes here as an integer and is refused by the
    // constructor at the end.
    for (const auto& [key, value] : {std::pair<const char*, const Json*>{"day", &day}, {"hour", &hour}}) {
        if (isInteger(*value)) continue;
        // A whole number past 64 bits is an integer in the text: say so, not "got int".
        if (value->is_number_unsigned()) {
            throw FormatError(std::string("Field \"") + key + "\": the number " + value->dump() +
                              " is outside the 64-bit integer range");
        }
        throw FormatError(std::string("Field \"") + key + "\" must be an integer, got " + jsonTypeName(*value));
    }
    if (!comment.is_string()) {
        throw FormatError("Field \"comment\" must be a string, got " + jsonTypeName(comment));
    }
    return Comment(comment.get<std::string>(), day.get<std::int64_t>(), hour.get<std::int64_t>());
}

Json commentsToJson(const std::vector<Comment>& comments) {
    Json list = Json::array();
    for (const auto& comment : comments) list.push_back(comment.toJson());
    return list;
}

void writeCommentsMember(JsonTextWriter& out, const std::vector<Comment>& comments) {
    out.key("comments");
    out.beginArray();
    // Streams the same records commentsToJson collects, in the same order.
    for (const auto& comment : comments) out.json(comment.toJson());
    out.endArray();
}

std::vector<Comment> commentsFromJson(const Json& map) {
    std::vector<Comment> comments;
    if (const Json* list = readList(map, "comments")) {
        // One malformed record throws out of the loop, so the caller gets no partial list.
        for (const auto& element : *list) comments.push_back(Comment::fromJson(element));
    }
    return comments;
}

}  // namespace morvalen
