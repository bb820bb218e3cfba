#pragma once

#include <string>

namespace morvalen {

class MVObject;

// Kinds of object event. Compared by identity only; no stored form depends on their order.
// `delete_` carries the underscore because `delete` is a keyword; its text form is still "delete".
enum class MVObjectEventType { create, change, delete_, add };

// "MVObjectEventType." followed by the value's name.
std::string toString(MVObjectEventType type);

// An object event travelling up the parent chain (group lecture → group → course → school).
// The source is the object where the event began; it outlives the synchronous propagation.
struct MVObjectEvent {
    MVObjectEventType type;
    MVObject* source = nullptr;
};

}  // namespace morvalen
