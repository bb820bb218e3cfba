/*
 * Sets up the object list for the student groups of one course. Unlike a list owned by the school,
 * it takes its generator from the tree selection, which courseOfSelection turns into a course or
 * null. Listing, adding, removing and the dialogs then work on that course, while an update only
 * notifies the school's listeners. The session columns compare what a group's time collection asks
 * for with what has been created. Trace lines follow selection and listing, and the log sink
 * records the outcome of adding.
 */
#include "ui/config/entity_configs/student_group_config.h"

#include <variant>
#include <vector>

#include "environment/data_environment.h"
#include "objects/course.h"
#include "objects/school.h"
#include "services/localization/app_strings.h"
#include "time/time_collection.h"
#include "utils/developer_log.h"
#include "utils/log_sink.h"
#include "utils/text.h"

namespace morvalen {
namespace {

// A group without a time collection needs 0 slots. With no sessions created either, it counts as
// complete and its created cell turns green.
long long neededSlots(const StudentGroup& group) {
    const auto collection = group.getTimeCollection();
    return collection ? collection->getWeekTotalSlots() : 0;
}

// Only a course node or a groups node with at least one selected entity leads to a course, and
// just the first entity is used. No message, another node type or an empty selection gives null.
// Check for that before using the other callbacks, as generatorAs throws TypeError on null.
std::shared_ptr<MVObject> courseOfSelection(const std::optional<TreeSelectionMessage>& message) {
    // Asked on every build of the list: trace lines for the developer log.
    DeveloperLog::trace("StudentGroupConfig.getGeneratorFromTreeSelection called:");
    DeveloperLog::trace("  treeSelection: " + (message ? message->toString() : std::string("null")));
    DeveloperLog::trace("  nodeType: " + (message ? toString(message->nodeType()) : std::string("null")));
    // The collection is dereferenced without a null test, here and in both cases below, so a
    // message has to carry one even when nothing is selected.
    DeveloperLog::trace("  selectedEntities count: " +
                        (message ? std::to_string(message->selectedEntities()->size()) : std::string("null")));
    // The emptiness test must stay ahead of front(), which is undefined on an empty container.
    if (message && message->nodeType() == TreeNodeType::course && !message->selectedEntities()->empty()) {
        DeveloperLog::trace("  -> Returning course from TreeNodeType.course");
        return generatorAs<Course>(message->selectedEntities()->front(), "Course");
    }
    if (message && message->nodeType() == TreeNodeType::groups && !message->selectedEntities()->empty()) {
        const auto& first = message->selectedEntities()->front();
        DeveloperLog::trace("  -> Returning course from TreeNodeType.groups");
        DeveloperLog::trace("  -> First entity type: " + (first ? first->className() : std::string("null")));
        // Under a groups node the first entity is expected to be the owning course, not a group.
        // Anything that is not a Course, null included, throws TypeError.
        return generatorAs<Course>(first, "Course");
    }
    DeveloperLog::trace("  -> Returning null (no valid course selected)");
    return nullptr;
}

}  // namespace

EntityConfiguration<StudentGroup> studentGroupConfig() {
    using Item = std::shared_ptr<StudentGroup>;
    const S s = appStrings();
    EntityConfiguration<StudentGroup> config;
    config.entityName = s.studentGroup();
    config.entityNamePlural = s.studentGroups();
    config.icon = "group";
    config.getGeneratorFromTreeSelection = [](DataEnvironment&, const std::optional<TreeSelectionMessage>& message) {
        return courseOfSelection(message);
    };
    config.getList = [](const auto& generator) {
        const auto course = generatorAs<Course>(generator, "Course");
        // A local copy of the list, so the traced count and names describe exactly what is
        // returned.
        auto groups = course->studentGroups();
        DeveloperLog::trace("StudentGroupConfig.getList() called");
        DeveloperLog::trace("  Course: " + course->getName() + " (ID: " + std::to_string(course->id) + ")");
        DeveloperLog::trace("  Number of groups: " + std::to_string(groups.size()));
        if (!groups.empty()) {
            std::vector<std::string> names;
            for (const auto& group : groups) names.push_back(group->getName());
            DeveloperLog::trace("  Groups: " + text::join(names, ", "));
        }
        return groups;
    };
    config.addObject = [](const auto& generator, const Item& item) {
        // The answer holds either a group or a bool. The group has to be tested for first, because
        // std::get<bool> throws std::bad_variant_access while the variant holds a group.
        const auto answer = generatorAs<Course>(generator, "Course")->addGroup(item);
        // A taken name gives back the course's group of that name, which the list reports.
        if (const auto* existing = std::get_if<std::shared_ptr<StudentGroup>>(&answer)) {
            LogSink::write("Failed to add student group: " + item->getName());
            return *existing;
        }
        if (!std::get<bool>(answer)) {
            LogSink::write("Failed to add student group: " + item->getName());
            // A plain refusal has no group to give back, and returning the item would look like
            // success to the caller, hence the exception.
            throw StateError("Add failed");
        }
        LogSink::write("Student group added successfully: " + item->getName() + " (ID: " + std::to_string(item->id) +
                       ")");
        return item;
    };
    config.updateObject = [](const auto& generator, const Item&) {
        // The dialog has already changed the group in place, so there is nothing left to store and
        // the item is not needed. What remains is to tell the school's listeners; a course without
        // a school has none to tell and answers false.
        const auto school = generatorAs<Course>(generator, "Course")->getSchool();
        if (!school) return false;
        school->notifyListeners();
        return true;
    };
    config.removeObject = [](const auto& generator, std::int64_t id) {
        const auto course = generatorAs<Course>(generator, "Course");
        for (const auto& group : course->studentGroups()) {
            if (group->id == id) {
                course->deleteGroup(group);
                // Returning at once matters: the loop must not step on after deleteGroup may have
                // changed the course's list.
                return true;
            }
        }
        // An unknown id throws instead of answering false, so a caller has to handle the exception
        // and not just the result.
        throw StateError("Group not found");
    };
    // The lectures column, hasRelationships and the warning all use this one count, so they cannot
    // disagree about whether a group is in use.
    const auto lectureCount = [](const Item& g) { return static_cast<long long>(g->getLectures().size()); };
    config.columns = {
        {s.name(), "name", true, false,
         [](const Item& g) { return cells::initialAvatar(g->getName(), 0xFF4A148C, 0xFFE1BEE7); },
         [](const Item& a, const Item& b) { return cells::compareNames(a->getName(), b->getName()); }},
        {s.lectures(), "lectures", true, true,
         [lectureCount](const Item& g) { return cells::count(lectureCount(g), cells::orange700); },
         [lectureCount](const Item& a, const Item& b) {
             return cells::compareCounts(lectureCount(a), lectureCount(b));
         }},
        {s.columnSessionsNeeded(), "sessionsNeeded", true, true,
         [](const Item& g) {
             Cell cell;
             cell.text = std::to_string(neededSlots(*g));
             cell.color = cells::blueGrey700;
             return cell;
         },
         [](const Item& a, const Item& b) { return cells::compareCounts(neededSlots(*a), neededSlots(*b)); }},
        {s.columnSessionsCreated(), "sessionsCreated", true, true,
         [](const Item& g) {
             Cell cell;
             const long long created = g->getNumSessions();
             cell.text = std::to_string(created);
             cell.weight = 500;
             // Green means an exact match, so too many sessions are as red as too few: with 6
             // needed, 6 is green while 5 and 7 are red. Sorting looks at the created number
             // alone, so 4 of 10 ranks with 4 of 4.
             cell.color = created == neededSlots(*g) ? cells::green700 : cells::red700;
             return cell;
         },
         [](const Item& a, const Item& b) { return cells::compareCounts(a->getNumSessions(), b->getNumSessions()); }},
    };
    config.emptyStateMessage = s.studentGroupConfigEmptyState();
    config.addDialogBuilder = [](EntityDialogs& dialogs, DataEnvironment& environment, const auto& generator) {
        // The finished group reaches the course only through addObject, so the caller must pass it
        // on, after checking for the null of a cancelled dialog.
        return dialogs.studentGroup(environment, generatorAs<Course>(generator, "Course"), nullptr);
    };
    config.editDialogBuilder = [](EntityDialogs& dialogs, DataEnvironment& environment, const auto& generator,
                                  const Item& item) {
        return dialogs.studentGroup(environment, generatorAs<Course>(generator, "Course"), item);
    };
    config.searchMatcher = [](const Item& g, const std::string& search) {
        return cells::matches(g->getName(), search);
    };
    config.cannotDeleteReason = [](const Item&) { return std::optional<std::string>(); };
    config.hasRelationships = [lectureCount](const Item& g) { return lectureCount(g) > 0; };
    config.relationshipWarning = [lectureCount](const Item& g) {
        const long long count = lectureCount(g);
        // Zero lectures give the empty text, matching hasRelationships being false; from one
        // lecture on there is a warning with the count.
        return count == 0 ? std::string() : appStrings().studentGroupConfigRelationshipWarning(count);
    };
    return config;
}

}  // namespace morvalen
