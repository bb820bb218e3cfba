#pragma once

#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "feedback/timetable_problem.h"
#include "objects/known_cast.h"

namespace morvalen {

class MVObject;
class ValidationContext;

// One rule of validation: looks at one entity and returns the problems it finds there.
class ValidationCheck {
public:
    virtual ~ValidationCheck() = default;

    // The check's class name ("TooFewSessionsCheck").
    virtual std::string name() const = 0;
    // A fixed English sentence saying what the check looks for.
    virtual std::string description() const = 0;
    // Called once at the start of every run, before any check; checks that cache per run reset here.
    virtual void beginRun() {}
    // The problems found on this one entity; empty when there is nothing to report or the entity
    // is not one the check handles. The context holds the school and the run's shared indexes.
    virtual std::vector<TimetableProblem> check(const std::shared_ptr<MVObject>& entity,
                                                ValidationContext& context) = 0;
    // The same problems appended to `found`, in the same order: the walk collects every check's
    // problems into its one list this way. A check that throws may leave some appended; the
    // walk takes those back.
    virtual void checkInto(const std::shared_ptr<MVObject>& entity, ValidationContext& context,
                           std::vector<TimetableProblem>& found) {
        auto own = check(entity, context);
        found.insert(found.end(), std::make_move_iterator(own.begin()), std::make_move_iterator(own.end()));
    }
};

// A check of one class of entity: entities of any other class get an empty list, so the check
// itself only handles its own type. Subclasses implement checkEntity.
template <typename Entity>
class EntityCheck : public ValidationCheck {
public:
    std::vector<TimetableProblem> check(const std::shared_ptr<MVObject>& entity, ValidationContext& context) final {
        auto typed = knownCast<Entity>(entity);
        if (!typed) return {};
        return checkEntity(typed, context);
    }
    // The same on an entity already known to be of the class: the walk calls this with the
    // school's own pointer, so no pointer is copied or cast per check and entity.
    std::vector<TimetableProblem> checkTyped(const std::shared_ptr<Entity>& entity, ValidationContext& context) {
        return checkEntity(entity, context);
    }
    // The same appended to `found`, as checkInto does.
    void checkTypedInto(const std::shared_ptr<Entity>& entity, ValidationContext& context,
                        std::vector<TimetableProblem>& found) {
        checkEntityInto(entity, context, found);
    }
    void checkInto(const std::shared_ptr<MVObject>& entity, ValidationContext& context,
                   std::vector<TimetableProblem>& found) final {
        auto typed = knownCast<Entity>(entity);
        if (typed) checkEntityInto(typed, context, found);
    }

protected:
    virtual std::vector<TimetableProblem> checkEntity(const std::shared_ptr<Entity>& entity,
                                                      ValidationContext& context) = 0;
    // Appends what checkEntity returns; a check making many problems writes them in place instead,
    // and its checkEntity then returns what this appends.
    virtual void checkEntityInto(const std::shared_ptr<Entity>& entity, ValidationContext& context,
                                 std::vector<TimetableProblem>& found) {
        auto own = checkEntity(entity, context);
        found.insert(found.end(), std::make_move_iterator(own.begin()), std::make_move_iterator(own.end()));
    }
};

}  // namespace morvalen
