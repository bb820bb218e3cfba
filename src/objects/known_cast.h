#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <type_traits>
#include <typeinfo>

namespace morvalen {

// A dynamic_cast through the model's classes walks their whole hierarchy and compares type names
// on the way; its answer depends on the object's dynamic type alone. This one remembers per type
// (and thread) whether the object is a `To`, and then casts statically. For downcasts along the
// model's single, non-virtual bases (MVObject → Session, Lecture, …), where the static cast gives
// the pointer dynamic_cast would.
template <typename To, typename From>
To* knownCast(From* object) {
    static_assert(std::is_base_of_v<From, To> && std::is_polymorphic_v<From>);
    if (!object) return nullptr;
    struct Seen {
        const std::type_info* type = nullptr;
        bool fits = false;
    };
    thread_local std::array<Seen, 16> seen{};
    thread_local std::size_t next = 0;
    const std::type_info* type = &typeid(*object);
    for (const auto& entry : seen) {
        if (entry.type == type) return entry.fits ? static_cast<To*>(object) : nullptr;
        if (!entry.type) break;
    }
    To* cast = dynamic_cast<To*>(object);
    seen[next] = {type, cast != nullptr};
    next = (next + 1) % seen.size();
    return cast;
}

template <typename To, typename From>
std::shared_ptr<To> knownCast(const std::shared_ptr<From>& object) {
    if (To* cast = knownCast<To>(object.get())) return std::shared_ptr<To>(object, cast);
    return nullptr;
}

}  // namespace morvalen
