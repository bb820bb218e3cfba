#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace morvalen {

class JsonTextWriter;

// A short note on one cell of the week grid (a day and a slot) of a teacher, a room or a course.
// Immutable: owners write their comments back exactly as they read them.
class Comment {
public:
    // Throws ArgumentError "Day must be non-negative", then "Hour must be non-negative".
    Comment(std::string comment, std::int64_t day, std::int64_t hour);

    std::int64_t day() const noexcept { return _day; }
    std::int64_t hour() const noexcept { return _hour; }
    const std::string& comment() const noexcept { return _comment; }

    friend bool operator==(const Comment& a, const Comment& b) {
        return a._day == b._day && a._hour == b._hour && a._comment == b._comment;
    }
    std::size_t hashCode() const;
    // "Comment(day: 1, hour: 2, comment: 'text')"
    std::string toString() const;

    // "day", "hour", "comment", in this order.
    nlohmann::ordered_json toJson() const;
    // Strict: a missing field, a field of the wrong type or a negative day or hour fails.
    // Missing and type failures are FormatError; a negative day or hour is the constructor's ArgumentError.
    static Comment fromJson(const nlohmann::ordered_json& map);

private:
    std::int64_t _day;
    std::int64_t _hour;
    std::string _comment;
};

// The "comments" member of an owner of comments: the list of their records, as the tree and as
// streamed text.
nlohmann::ordered_json commentsToJson(const std::vector<Comment>& comments);
void writeCommentsMember(JsonTextWriter& out, const std::vector<Comment>& comments);
// Each record of the map's "comments" list (none when it is missing), read as Comment::fromJson.
std::vector<Comment> commentsFromJson(const nlohmann::ordered_json& map);

}  // namespace morvalen

template <>
struct std::hash<morvalen::Comment> {
    std::size_t operator()(const morvalen::Comment& comment) const noexcept { return comment.hashCode(); }
};
