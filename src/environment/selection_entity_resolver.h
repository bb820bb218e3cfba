#pragma once

#include <memory>
#include <optional>
#include <string>

namespace morvalen {

class MVObject;
class School;

// The object a school-tree selection names: the first object of the type's list whose id text
// equals id. None for a branch node (no id or an empty one), an unknown type, an id that matches
// nothing or a lookup that fails. A room category is looked up among the room categories (its ids
// are its own, so the room of the same id is another object).
std::shared_ptr<MVObject> resolveSelectionEntity(const School& school, const std::string& type,
                                                 const std::optional<std::string>& id);

}  // namespace morvalen
