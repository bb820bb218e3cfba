/*
 * Describes the course list as data: callbacks that reach the school, columns with their cells and
 * orders, dialogs, search and delete warnings. The generator taken from the environment is handed
 * back to the list, add, update and remove callbacks, which cast it to School. Column lambdas
 * capture their small helpers by value, because they are called after courseConfig() has returned.
 * Headings are read when the configuration is built, while the warning fetches its strings each
 * time it runs.
 */
#include "ui/config/entity_configs/course_config.h"

#include <vector>

#include "environment/data_environment.h"
#include "objects/school.h"
#include "services/localization/app_strings.h"
#include "time/time_collection.h"
#include "ui/config/phrase_warning.h"

namespace morvalen {
namespace {

// A course with no time collection needs 0 slots, so its created count can't fall short.
long long weekSlots(const std::shared_ptr<TimeCollection>& collection) {
    return collection ? collection->getWeekTotalSlots() : 0;
}

}  // namespace

EntityConfiguration<Course> courseConfig() {
    using Item = std::shared_ptr<Course>;
    const S s = appStrings();
    EntityConfiguration<Course> config;
    config.entityName = s.course();
    config.entityNamePlural = s.courses();
    config.icon = "school";
    config.getGeneratorFromTreeSelection = [](DataEnvironment& environment,
                                              const std::optional<TreeSelectionMessage>&) {
        return std::static_pointer_cast<MVObject>(environment.school());
    };
    config.getList = [](const auto& generator) { return generatorAs<School>(generator, "School")->courses(); };
    config.addObject = [](const auto& generator, const Item& item) {
        generatorAs<School>(generator, "School")->addCourse(item);
        return item;
    };
    config.updateObject = [](const auto& generator, const Item& item) {
        return generatorAs<School>(generator, "School")->updateCourse(item);
    };
    config.removeObject = [](const auto& generator, std::int64_t id) {
        return generatorAs<School>(generator, "School")->removeCourse(id);
    };
    // An absent cycle compares as an empty string, so in ascending order it comes before every
    // course with a cycle text.
    const auto lower = [](const std::optional<std::string>& value) {
        return value ? text::toLower(*value) : std::string();
    };
    // Shared by three lambdas: the needed column's cell and order, and the colour of the created
    // column. Change the rule here and all three follow.
    const auto needed = [](const Item& c) { return weekSlots(c->getTimeCollection()); };
    // Counts normalGroups(), whereas the relationship check and warning further down count
    // studentGroups(), so the two figures need not agree.
    const auto normalGroups = [](const Item& c) { return static_cast<long long>(c->normalGroups().size()); };
    // Each entry gives label, key, sortable, numeric, cell builder and comparator in that order,
    // which is the field order of ColumnConfig. The optional sortCount and sortText stay empty, so
    // these columns have only their comparators to sort by.
    config.columns = {
        {s.name(), "name", true, false,
         [](const Item& c) { return cells::initialAvatar(c->getName(), 0xFF4A148C, 0xFFE1BEE7); },
         [](const Item& a, const Item& b) { return cells::compareNames(a->getName(), b->getName()); }},
        {s.courseConfigLabelCode(), "code", true, false,
         [](const Item& c) {
             // courseCode is a plain string, so empty is turned into nullopt here to get the grey
             // "-" from dashText; a code such as "MA1" is drawn as it is.
             Cell cell =
                 cells::dashText(c->courseCode.empty() ? std::nullopt : std::optional<std::string>(c->courseCode));
             cell.monospace = true;
             return cell;
         },
         [](const Item& a, const Item& b) {
             // Orders by the stored code and not by the drawn "-", so courses without a code come
             // first when ascending.
             return text::compareUtf16(text::toLower(a->courseCode), text::toLower(b->courseCode));
         }},
        {s.courseDialogCycleLabel(), "cycle", true, false, [](const Item& c) { return cells::dashText(c->cycle); },
         [lower](const Item& a, const Item& b) { return text::compareUtf16(lower(a->cycle), lower(b->cycle)); }},
        {s.groups(), "groups", true, true,
         [normalGroups](const Item& c) { return cells::count(normalGroups(c), cells::blue700); },
         [normalGroups](const Item& a, const Item& b) {
             return cells::compareCounts(normalGroups(a), normalGroups(b));
         }},
        {s.lectures(), "lectures", true, true,
         [](const Item& c) { return cells::count(c->getNumLectures(), cells::orange700); },
         [](const Item& a, const Item& b) { return cells::compareCounts(a->getNumLectures(), b->getNumLectures()); }},
        {s.columnSessionsNeeded(), "sessionsNeeded", true, true,
         [needed](const Item& c) {
             // Filled by hand instead of through cells::count, so a 0 keeps the blue-grey colour
             // and the default weight of 400.
             Cell cell;
             cell.text = std::to_string(needed(c));
             cell.color = cells::blueGrey700;
             return cell;
         },
         [needed](const Item& a, const Item& b) { return cells::compareCounts(needed(a), needed(b)); }},
        {s.columnSessionsCreated(), "sessionsCreated", true, true,
         [needed](const Item& c) {
             Cell cell;
             const long long created = c->getNumSessions();
             cell.text = std::to_string(created);
             cell.weight = 500;
             // Red only while sessions are short: with 4 needed, 3 created is red, and 4 or 5 is
             // green. A course that needs 0 and has 0 is green too.
             cell.color = created < needed(c) ? cells::red700 : cells::green700;
             return cell;
         },
         [](const Item& a, const Item& b) { return cells::compareCounts(a->getNumSessions(), b->getNumSessions()); }},
    };
    config.emptyStateMessage = s.courseConfigEmptyState();
    config.addDialogBuilder = [](EntityDialogs& dialogs, DataEnvironment& environment, const auto&) {
        return dialogs.addCourse(environment);
    };
    config.editDialogBuilder = [](EntityDialogs& dialogs, DataEnvironment& environment, const auto&, const Item& item) {
        return dialogs.editCourse(environment, item);
    };
    // The description is searched although no column shows it. The cycle is tested for presence
    // before it is dereferenced.
    config.searchMatcher = [](const Item& c, const std::string& search) {
        return cells::matches(c->getName(), search) || cells::matches(c->courseCode, search) ||
               (c->cycle && cells::matches(*c->cycle, search)) || cells::matches(c->descriptionText, search);
    };
    // Gives no reason for any course; existing groups and lectures are reported through the two
    // callbacks below instead.
    config.cannotDeleteReason = [](const Item&) { return std::optional<std::string>(); };
    // True exactly when relationshipWarning collects at least one phrase, so the two conditions
    // must change together.
    config.hasRelationships = [](const Item& c) { return !c->studentGroups().empty() || c->getNumLectures() > 0; };
    config.relationshipWarning = [](const Item& c) {
        const S t = appStrings();
        std::vector<std::string> phrases;
        if (const auto groups = static_cast<long long>(c->studentGroups().size()); groups > 0) {
            phrases.push_back(t.courseConfigGroupsCount(groups));
        }
        if (const auto lectures = c->getNumLectures(); lectures > 0)
            phrases.push_back(t.courseConfigLecturesCount(lectures));
        // Zero counts add no phrase: 2 groups and no lectures pass a single phrase on. The lambda
        // holds t by reference, which is fine as t lives until this function returns.
        return phraseWarning(phrases,
                             [&t](std::string_view joined) { return t.courseConfigRelationshipWarning(joined); });
    };
    return config;
}

}  // namespace morvalen
