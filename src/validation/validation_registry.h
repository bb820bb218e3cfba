#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "validation/entity_kind.h"
#include "validation/validation_check.h"

namespace morvalen {

// The checks by entity kind. One instance serves the whole process (every open document runs the
// same checks); kinds keep the order of their first registration, checks their registration order.
class ValidationRegistry {
public:
    using CheckList = std::vector<std::shared_ptr<ValidationCheck>>;

    // The process-wide registry, created at its first use.
    static ValidationRegistry& instance();

    // Appends the check to the kind's list (the same object may be registered more than once);
    // throws ArgumentError for a missing check.
    void registerCheck(EntityKind kind, std::shared_ptr<ValidationCheck> check);
    void clear();
    // The kind's checks, or an empty list.
    CheckList getChecks(EntityKind kind) const;
    // Every registration, kinds in first-registration order.
    CheckList getAllChecks() const;
    // The kinds that have checks, in first-registration order.
    std::vector<EntityKind> kinds() const;

private:
    std::vector<std::pair<EntityKind, CheckList>> _checks;
};

}  // namespace morvalen
