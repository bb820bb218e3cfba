/*
 * Describes the professor list and formats the time a professor spends in school. The school is
 * the generator for reading, adding, updating and removing. Columns are first set up with cells
 * and comparators; a loop then adds per-row sort keys to five of them, so that sorting need not
 * recompute names or minutes at each comparison. Each sort key has to give the same order as the
 * comparator of its column.
 */
#include "ui/config/entity_configs/professor_config.h"

#include "environment/data_environment.h"
#include "objects/school.h"
#include "services/localization/app_strings.h"

namespace morvalen {

// Zero and negative minutes give "-". Otherwise 120 gives "2h", 125 gives "2h 05m" and 45 gives
// "0h 45m". Hours don't roll over into days, so 1500 gives "25h".
std::string inSchoolDurationText(std::int64_t minutes) {
    if (minutes <= 0) return "-";
    const std::int64_t hours = minutes / 60;
    const std::int64_t rest = minutes % 60;
    if (rest == 0) return std::to_string(hours) + "h";
    // Minutes below 10 get a leading zero, so they take two digits.
    return std::to_string(hours) + "h " + (rest < 10 ? "0" : "") + std::to_string(rest) + "m";
}

EntityConfiguration<Professor> professorConfig() {
    using Item = std::shared_ptr<Professor>;
    const S s = appStrings();
    EntityConfiguration<Professor> config;
    config.entityName = s.professor();
    config.entityNamePlural = s.professors();
    config.icon = "person";
    config.getGeneratorFromTreeSelection = [](DataEnvironment& environment,
                                              const std::optional<TreeSelectionMessage>&) {
        return std::static_pointer_cast<MVObject>(environment.school());
    };
    config.getList = [](const auto& generator) { return generatorAs<School>(generator, "School")->professors(); };
    config.addObject = [](const auto& generator, const Item& item) {
        // Passes on what addProfessor returns, so the caller sees the school's answer rather than
        // its own item.
        return generatorAs<School>(generator, "School")->addProfessor(item);
    };
    config.updateObject = [](const auto& generator, const Item& item) {
        return generatorAs<School>(generator, "School")->updateProfessor(item);
    };
    config.removeObject = [](const auto& generator, std::int64_t id) {
        return generatorAs<School>(generator, "School")->removeProfessor(id);
    };
    // An absent seminar becomes an empty string and so comes first when ascending. The comparator
    // and the sort key both use this helper, which keeps their orders equal.
    const auto seminarText = [](const Item& p) { return p->seminar() ? text::toLower(*p->seminar()) : std::string(); };
    config.columns = {
        {s.name(), "name", true, false,
         [](const Item& p) { return cells::initialAvatar(p->getName(), 0xFF0D47A1, 0xFFBBDEFB); },
         [](const Item& a, const Item& b) { return cells::compareNames(a->getName(), b->getName()); }},
        {s.professorDialogSeminarLabel(), "seminar", true, false,
         [](const Item& p) { return cells::dashText(p->seminar()); },
         [seminarText](const Item& a, const Item& b) { return text::compareUtf16(seminarText(a), seminarText(b)); }},
        {s.lectures(), "lectures", true, true,
         [](const Item& p) { return cells::count(static_cast<long long>(p->groupLectures().size()), cells::blue700); },
         [](const Item& a, const Item& b) {
             return cells::compareCounts(static_cast<long long>(a->groupLectures().size()),
                                         static_cast<long long>(b->groupLectures().size()));
         }},
        {s.sessions(), "sessions", true, true,
         [](const Item& p) { return cells::count(p->getNumSessionSlots(), cells::blue700); },
         [](const Item& a, const Item& b) {
             return cells::compareCounts(a->getNumSessionSlots(), b->getNumSessionSlots());
         }},
        {s.professorConfigLabelInSchool(), "inSchool", true, true,
         [](const Item& p) {
             // Read once into a local, because the text, colour and weight all depend on it and
             // the minutes are dear to compute.
             const std::int64_t minutes = p->getInSchoolMinutes();
             Cell cell;
             cell.text = inSchoolDurationText(minutes);
             // Follows the rule of cells::count, which can't be used as the text is a duration.
             // For whole minutes, "below 1" here and "0 or less" in inSchoolDurationText are the
             // same test, so "-" is drawn in grey at weight 400.
             cell.color = minutes < 1 ? cells::grey : cells::blue700;
             cell.weight = minutes < 1 ? 400 : 500;
             return cell;
         },
         [](const Item& a, const Item& b) {
             return cells::compareCounts(a->getInSchoolMinutes(), b->getInSchoolMinutes());
         }},
        {s.professorConfigLabelStatus(), "active", true, false,
         [](const Item& p) {
             // Looked up per cell, so the status word is in the language current when the cell is
             // built.
             const S t = appStrings();
             return cells::chip(p->active ? t.groupLectureOptionsPanelActive() : t.professorConfigStatusInactive(),
                                p->active);
         },
         [](const Item& a, const Item& b) { return cells::compareFlagFirst(a->active, b->active); }},
    };
    // Finds columns by key, so the strings here must match those in the list above; a column whose
    // key matches none keeps just its comparator. That is the case for "active", which compares
    // two flags and needs no prepared key.
    for (auto& column : config.columns) {
        if (column.key == "name") {
            // Same lower-casing and UTF-16 order as compareNames, with the conversion done once
            // per row.
            column.sortText = [](const Item& p) { return cells::nameSortKey(p->getName()); };
        } else if (column.key == "seminar") {
            column.sortText = [seminarText](const Item& p) { return text::toUtf16(seminarText(p)); };
        } else if (column.key == "lectures") {
            column.sortCount = [](const Item& p) { return static_cast<long long>(p->groupLectures().size()); };
        } else if (column.key == "sessions") {
            column.sortCount = [](const Item& p) { return static_cast<long long>(p->getNumSessionSlots()); };
        } else if (column.key == "inSchool") {
            // Gains the most from a key: sorting 100 professors reads the minutes 100 times, not
            // twice for each comparison.
            column.sortCount = [](const Item& p) { return static_cast<long long>(p->getInSchoolMinutes()); };
        }
    }
    config.emptyStateMessage = s.professorConfigEmptyState();
    config.addDialogBuilder = [](EntityDialogs& dialogs, DataEnvironment& environment, const auto&) {
        return dialogs.addProfessor(environment);
    };
    config.editDialogBuilder = [](EntityDialogs& dialogs, DataEnvironment& environment, const auto&, const Item& item) {
        return dialogs.editProfessor(environment, item);
    };
    // The email can be searched although no column shows it; an absent seminar is skipped.
    config.searchMatcher = [](const Item& p, const std::string& search) {
        return cells::matches(p->getName(), search) || cells::matches(p->email, search) ||
               (p->seminar() && cells::matches(*p->seminar(), search));
    };
    config.cannotDeleteReason = [](const Item&) { return std::optional<std::string>(); };
    // Looks at assignedLectureIDs(), as the warning below does, while the lectures column counts
    // groupLectures(), so the warning's number can differ from the one in the list.
    config.hasRelationships = [](const Item& p) { return !p->assignedLectureIDs().empty(); };
    config.relationshipWarning = [](const Item& p) {
        const auto count = static_cast<long long>(p->assignedLectureIDs().size());
        // Zero gives an empty text, matching a false hasRelationships.
        return count == 0 ? std::string() : appStrings().professorConfigRelationshipWarning(count);
    };
    return config;
}

}  // namespace morvalen
