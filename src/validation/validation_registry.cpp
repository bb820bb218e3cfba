/*
 * Keeps the checks in a vector of pairs, one per kind, searched from the front, so the order of
 * first registration is kept without a separate index. The getters return copies of the lists,
 * whose shared pointers keep the checks alive for a caller even if clear runs meanwhile. Nothing
 * here locks.
 */
#include "validation/validation_registry.h"

#include <algorithm>

#include "exceptions/errors.h"

namespace morvalen {

ValidationRegistry& ValidationRegistry::instance() {
    static ValidationRegistry registry;
    return registry;
}

void ValidationRegistry::registerCheck(EntityKind kind, std::shared_ptr<ValidationCheck> check) {
    // A missing check would only fail later, in the middle of a walk.
    if (!check) throw ArgumentError("Cannot register a missing validation check");
    auto entry = std::find_if(_checks.begin(), _checks.end(), [kind](const auto& item) { return item.first == kind; });
    if (entry == _checks.end()) {
        _checks.emplace_back(kind, CheckList{});
        // Adding a pair may move the vector's storage and invalidates the old end iterator, so
        // entry is taken anew.
        entry = std::prev(_checks.end());
    }
    entry->second.push_back(std::move(check));
}

void ValidationRegistry::clear() {
    _checks.clear();
}

ValidationRegistry::CheckList ValidationRegistry::getChecks(EntityKind kind) const {
    for (const auto& [registered, checks] : _checks) {
        if (registered == kind) return checks;
    }
    return {};
}

ValidationRegistry::CheckList ValidationRegistry::getAllChecks() const {
    CheckList all;
    for (const auto& entry : _checks) all.insert(all.end(), entry.second.begin(), entry.second.end());
    return all;
}

std::vector<EntityKind> ValidationRegistry::kinds() const {
    std::vector<EntityKind> result;
    for (const auto& entry : _checks) result.push_back(entry.first);
    return result;
}

}  // namespace morvalen
