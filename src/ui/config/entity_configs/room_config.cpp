/*
 * Builds the set of texts and callbacks through which a generic object list shows, searches, adds,
 * edits and deletes rooms. The first callback picks the school as generator; the list, add, update
 * and remove callbacks get that generator back, narrow it to School and forward to it. The dialog
 * callbacks go through EntityDialogs and the environment instead. Columns, search and the
 * relationship check read the room itself, so they need no generator.
 */
#include "ui/config/entity_configs/room_config.h"

#include <vector>

#include "environment/data_environment.h"
#include "objects/school.h"
#include "services/localization/app_strings.h"
#include "ui/config/phrase_warning.h"

namespace morvalen {

EntityConfiguration<RoomInstance> roomConfig() {
    using Item = std::shared_ptr<RoomInstance>;
    const S s = appStrings();
    EntityConfiguration<RoomInstance> config;
    config.entityName = s.room();
    config.entityNamePlural = s.rooms();
    config.icon = "meeting_room";
    config.getGeneratorFromTreeSelection = [](DataEnvironment& environment,
                                              const std::optional<TreeSelectionMessage>&) {
        // The tree selection is ignored, so the same school answers for whatever node is selected.
        // A null school passes through the cast as null, and generatorAs then throws TypeError in
        // the callbacks that use it.
        return std::static_pointer_cast<MVObject>(environment.school());
    };
    config.getList = [](const auto& generator) { return generatorAs<School>(generator, "School")->rooms(); };
    config.addObject = [](const auto& generator, const Item& item) {
        return generatorAs<School>(generator, "School")->addRoom(item);
    };
    config.updateObject = [](const auto& generator, const Item& item) {
        return generatorAs<School>(generator, "School")->updateRoom(item);
    };
    config.removeObject = [](const auto& generator, std::int64_t id) {
        return generatorAs<School>(generator, "School")->removeRoom(id);
    };
    // Cell and comparator share this count, so the order follows the number shown. The column
    // lambdas capture it by copy because they outlive this function.
    const auto lectureCount = [](const Item& r) { return static_cast<long long>(r->getLectures().size()); };
    config.columns = {
        {s.name(), "name", true, false,
         [](const Item& r) { return cells::initialAvatar(r->getName(), 0xFF004D40, 0xFFB2DFDB); },
         [](const Item& a, const Item& b) { return cells::compareNames(a->getName(), b->getName()); }},
        {s.lectures(), "lectures", true, true,
         [lectureCount](const Item& r) { return cells::count(lectureCount(r), cells::blue700); },
         [lectureCount](const Item& a, const Item& b) {
             return cells::compareCounts(lectureCount(a), lectureCount(b));
         }},
        {s.sessions(), "sessions", true, true,
         [](const Item& r) { return cells::count(r->getNumSessionSlots(), cells::blue700); },
         [](const Item& a, const Item& b) {
             // Sorts by the session slots the cell shows. The relationship warning below counts
             // with getNumSessionsInternal instead, so its number need not equal this column's.
             return cells::compareCounts(a->getNumSessionSlots(), b->getNumSessionSlots());
         }},
    };
    config.emptyStateMessage = s.roomConfigEmptyState();
    config.addDialogBuilder = [](EntityDialogs& dialogs, DataEnvironment& environment, const auto&) {
        return dialogs.addRoom(environment);
    };
    config.editDialogBuilder = [](EntityDialogs& dialogs, DataEnvironment& environment, const auto&, const Item& item) {
        return dialogs.editRoom(environment, item);
    };
    config.searchMatcher = [](const Item& r, const std::string& search) {
        // The room type is searched although no column shows it, so a hit may have no visible
        // match in its row.
        return cells::matches(r->getName(), search) || cells::matches(r->roomType, search);
    };
    config.cannotDeleteReason = [](const Item&) { return std::optional<std::string>(); };
    config.hasRelationships = [](const Item& r) {
        try {
            return r->getNumSessionsInternal() > 0 || r->getNumAssignments() > 0;
        } catch (const std::exception&) {
            // A count that throws is answered as no relationships; relationshipWarning answers the
            // same case with an empty text, so the two stay in step.
            return false;
        }
    };
    config.relationshipWarning = [](const Item& r) {
        try {
            const S t = appStrings();
            std::vector<std::string> phrases;
            // Phrases are added only for counts above zero, sessions first. With 3 sessions and 0
            // assignments there is one phrase and no join word; with 3 and 2 there are two.
            if (const auto sessions = r->getNumSessionsInternal(); sessions > 0)
                phrases.push_back(t.roomConfigSessionsCount(sessions));
            if (const auto assignments = r->getNumAssignments(); assignments > 0) {
                phrases.push_back(t.roomConfigAssignmentsCount(assignments));
            }
            // Capturing t by reference is enough here, because phraseWarning calls the lambda
            // before it returns, while t is still alive.
            return phraseWarning(phrases,
                                 [&t](std::string_view joined) { return t.roomConfigRelationshipWarning(joined); });
        } catch (const std::exception&) {
            return std::string();
        }
    };
    return config;
}

}  // namespace morvalen
