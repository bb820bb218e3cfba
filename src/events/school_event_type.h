#pragma once

#include <string>

namespace morvalen {

// What happened to an entity of the school. Compared by identity only.
// `delete_` carries the underscore because `delete` is a keyword; its text form is still "delete".
enum class SchoolEventType { create, update, delete_ };

// "SchoolEventType." followed by the value's name.
std::string toString(SchoolEventType type);

}  // namespace morvalen
