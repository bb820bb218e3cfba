/*
 * Sets up the object list for stand-by duties, with the school as generator, and works out the
 * type text shown for a duty. That type is not stored as such: standByType derives it from the
 * additional text or the name whenever a cell, a comparison or a search asks for it. Listing,
 * adding and removing forward to the school, while several other callbacks are constants because a
 * duty reports no sessions or relationships here.
 */
#include "ui/config/entity_configs/stand_by_config.h"

#include <utility>

#include "environment/data_environment.h"
#include "objects/school.h"
#include "services/localization/app_strings.h"
#include "utils/text.h"

namespace morvalen {

// A non-empty additional text wins and is returned unchanged, without a look at the name.
std::string standByType(const StandBy& standBy) {
    if (!standBy.additional().empty()) return standBy.additional();
    // The table order decides, not the position in the name: "Backup room" gives "Room", because
    // "room" is tried before "backup". Keep the words in lower case, since they are compared with
    // a lower-cased name.
    static const std::pair<const char*, const char*> words[] = {
        {"professor", "Professor"}, {"room", "Room"},       {"group", "Group"},   {"lecture", "Lecture"},
        {"session", "Session"},     {"reserve", "Reserve"}, {"backup", "Backup"}, {"substitute", "Substitute"},
    };
    const std::string name = text::toLower(standBy.getName());
    for (const auto& [word, type] : words) {
        // This finds parts of words too, so "Classroom duty" also counts as "Room".
        if (text::contains(name, word)) return type;
    }
    return "-";
}

EntityConfiguration<StandBy> standByConfig() {
    using Item = std::shared_ptr<StandBy>;
    const S s = appStrings();
    EntityConfiguration<StandBy> config;
    config.entityName = s.standByConfigEntityName();
    config.entityNamePlural = s.standByConfigEntityNamePlural();
    config.icon = "access_time";
    config.getGeneratorFromTreeSelection = [](DataEnvironment& environment,
                                              const std::optional<TreeSelectionMessage>&) {
        return std::static_pointer_cast<MVObject>(environment.school());
    };
    config.getList = [](const auto& generator) { return generatorAs<School>(generator, "School")->standBys(); };
    config.addObject = [](const auto& generator, const Item& item) {
        generatorAs<School>(generator, "School")->addStandBy(item);
        return item;
    };
    // updateObject is left unset in this configuration. Calling an empty std::function throws
    // std::bad_function_call, so test it before use.
    config.removeObject = [](const auto& generator, std::int64_t id) {
        return generatorAs<School>(generator, "School")->removeStandBy(id);
    };
    // The sessions column is constant: its cell shows a grey 0 and its comparator calls any two
    // duties equal, so sorting by it tells none of them apart.
    config.columns = {
        {s.name(), "name", true, false,
         [](const Item& d) { return cells::iconAvatar(d->getName(), "access_time", 0xFF1A237E, 0xFFC5CAE9); },
         [](const Item& a, const Item& b) { return cells::compareNames(a->getName(), b->getName()); }},
        {s.standByDialogTypeLabel(), "type", true, false,
         [](const Item& d) {
             Cell cell;
             cell.text = standByType(*d);
             // The dash is the "no type" answer of standByType; change it there and this test must
             // follow.
             if (cell.text == "-") cell.color = cells::grey;
             cell.ellipsis = true;
             return cell;
         },
         [](const Item& a, const Item& b) {
             // Lower-casing both sides makes "Room" and "room" equal, which matters because
             // additional texts are free in their case.
             return text::compareUtf16(text::toLower(standByType(*a)), text::toLower(standByType(*b)));
         }},
        {s.sessions(), "sessions", true, true, [](const Item&) { return cells::count(0, cells::grey); },
         [](const Item&, const Item&) { return 0; }},
        {s.professorConfigLabelStatus(), "status", true, false,
         [](const Item& d) {
             const S t = appStrings();
             // The chip's flag is the negated imported(), and the comparator negates it in the
             // same way, so sorting works on the flag the chip shows.
             return cells::chip(d->imported() ? t.standByConfigStatusImported() : t.groupLectureOptionsPanelActive(),
                                !d->imported());
         },
         [](const Item& a, const Item& b) { return cells::compareFlagFirst(!a->imported(), !b->imported()); }},
    };
    config.emptyStateMessage = s.standByConfigEmptyState();
    config.addDialogBuilder = [](EntityDialogs& dialogs, DataEnvironment& environment, const auto&) {
        return dialogs.addStandBy(environment);
    };
    config.editDialogBuilder = [](EntityDialogs& dialogs, DataEnvironment& environment, const auto&, const Item&) {
        return dialogs.addStandBy(environment);
    };
    config.searchMatcher = [](const Item& d, const std::string& search) {
        // The type is searched as the column shows it, derived anew on each call.
        return cells::matches(d->getName(), search) || cells::matches(standByType(*d), search) ||
               cells::matches(d->additional(), search);
    };
    config.cannotDeleteReason = [](const Item&) { return std::optional<std::string>(); };
    // This constant and the empty warning below belong together; if duties ever gain
    // relationships, both have to change.
    config.hasRelationships = [](const Item&) { return false; };
    config.relationshipWarning = [](const Item&) { return std::string(); };
    return config;
}

}  // namespace morvalen
