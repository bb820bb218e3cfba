/*
 * Keeps a session's teachers, groups and rooms in lists that the add methods hold free of null and
 * duplicate entries. Adding and membership tests share one linear search over shared pointers, so
 * two objects with equal ids still count as different. Writing through the mutable getters skips
 * these checks.
 */
#include "objects/sessions/resources.h"

#include <algorithm>

namespace morvalen {
namespace {

template <typename T>
void addOnce(std::vector<std::shared_ptr<T>>& list, const std::shared_ptr<T>& object) {
    if (!object) return;
    if (std::find(list.begin(), list.end(), object) == list.end()) list.push_back(object);
}

template <typename T>
bool holds(const std::vector<std::shared_ptr<T>>& list, const std::shared_ptr<T>& object) {
    // The null test comes first, so a null query is false even if a list holds a null.
    return object && std::find(list.begin(), list.end(), object) != list.end();
}

}  // namespace

void Resources::addProfessor(const std::shared_ptr<Professor>& professor) {
    addOnce(_professors, professor);
}

void Resources::addGroup(const std::shared_ptr<StudentGroup>& group) {
    addOnce(_groups, group);
}

void Resources::addRoom(const std::shared_ptr<RoomInstance>& room) {
    addOnce(_rooms, room);
}

bool Resources::hasProfessor(const std::shared_ptr<Professor>& professor) const {
    return holds(_professors, professor);
}

bool Resources::hasRoom(const std::shared_ptr<RoomInstance>& room) const {
    return holds(_rooms, room);
}

void Resources::deleteProfessor(const std::shared_ptr<Professor>& professor) {
    // An absent pointer changes nothing; the remaining entries keep their order.
    std::erase(_professors, professor);
}

void Resources::deleteRoom(const std::shared_ptr<RoomInstance>& room) {
    std::erase(_rooms, room);
}

}  // namespace morvalen
