/*
 * Describes the meeting list, and derives a type word for a meeting from its additional text or
 * its name. The school serves as generator, and the callbacks cast it back to School before they
 * read or change meetings. Adding has a second step, which gives a newly stored meeting its
 * session. The participant and session counters are shared by columns, relationship check and
 * warning, so these agree on the numbers.
 */
#include "ui/config/entity_configs/meeting_config.h"

#include <utility>
#include <vector>

#include "environment/data_environment.h"
#include "objects/school.h"
#include "services/localization/app_strings.h"
#include "ui/config/phrase_warning.h"

namespace morvalen {

std::string meetingType(const Meeting& meeting) {
    // The additional text wins as it stands, and the name is then not looked at.
    if (!meeting.additional().empty()) return meeting.additional();
    // Table order decides when a name holds several words: "Faculty Board" gives "Faculty",
    // because that entry comes before "board". The left words must stay lower-case, as they are
    // looked for in a lower-cased name.
    static const std::pair<const char*, const char*> words[] = {
        {"department", "Department"}, {"faculty", "Faculty"}, {"committee", "Committee"}, {"board", "Board"},
        {"council", "Council"},       {"seminar", "Seminar"}, {"workshop", "Workshop"},   {"conference", "Conference"},
    };
    const std::string name = text::toLower(meeting.getName());
    for (const auto& [word, type] : words) {
        // Finds the word anywhere, even inside a longer one: "Onboarding" gives "Board".
        if (text::contains(name, word)) return type;
    }
    return "-";
}

EntityConfiguration<Meeting> meetingConfig() {
    using Item = std::shared_ptr<Meeting>;
    const S s = appStrings();
    EntityConfiguration<Meeting> config;
    config.entityName = s.meeting();
    config.entityNamePlural = s.meetings();
    config.icon = "event";
    config.getGeneratorFromTreeSelection = [](DataEnvironment& environment,
                                              const std::optional<TreeSelectionMessage>&) {
        return std::static_pointer_cast<MVObject>(environment.school());
    };
    config.getList = [](const auto& generator) { return generatorAs<School>(generator, "School")->meetings(); };
    config.addObject = [](const auto& generator, const Item& item) {
        const auto school = generatorAs<School>(generator, "School");
        // addMeeting can hand back a different meeting from the one passed, so the pointers are
        // compared before a session is ensured. The session step comes after the add because it
        // works on the stored meeting.
        auto stored = school->addMeeting(item);
        // An older meeting of that name given back keeps its sessions as they are.
        if (stored == item) school->ensureSessionForMeeting(stored);
        // Returns the meeting addMeeting gave back, not item, so the caller goes on with that
        // object.
        return stored;
    };
    config.updateObject = [](const auto& generator, const Item& item) {
        return generatorAs<School>(generator, "School")->updateMeeting(item);
    };
    config.removeObject = [](const auto& generator, std::int64_t id) {
        return generatorAs<School>(generator, "School")->removeMeeting(id);
    };
    // The counts are cast to long long here, once, because size() is unsigned and both
    // cells::count and compareCounts take signed values.
    const auto participants = [](const Item& m) { return static_cast<long long>(m->participants().size()); };
    const auto sessions = [](const Item& m) { return static_cast<long long>(m->getSessions().size()); };
    config.columns = {
        {s.name(), "name", true, false,
         [](const Item& m) { return cells::iconAvatar(m->getName(), "event", 0xFFFF6F00, 0xFFFFECB3); },
         [](const Item& a, const Item& b) { return cells::compareNames(a->getName(), b->getName()); }},
        {s.meetingConfigLabelParticipants(), "participants", true, true,
         [participants](const Item& m) { return cells::count(participants(m), cells::blue700); },
         [participants](const Item& a, const Item& b) {
             return cells::compareCounts(participants(a), participants(b));
         }},
        {s.sessions(), "sessions", true, true,
         [sessions](const Item& m) { return cells::count(sessions(m), cells::green700); },
         [sessions](const Item& a, const Item& b) { return cells::compareCounts(sessions(a), sessions(b)); }},
    };
    config.emptyStateMessage = s.meetingConfigEmptyState();
    config.addDialogBuilder = [](EntityDialogs& dialogs, DataEnvironment& environment, const auto&) {
        return dialogs.addMeeting(environment);
    };
    config.editDialogBuilder = [](EntityDialogs& dialogs, DataEnvironment&, const auto&, const Item& item) {
        return dialogs.editMeeting(item);
    };
    config.searchMatcher = [](const Item& m, const std::string& search) {
        // Also searches the derived type, which has no column: a meeting named "Onboarding" with
        // no additional text is found by "board" through either test. Room requirements are looked
        // at only when both tests fail.
        if (cells::matches(m->getName(), search) || cells::matches(meetingType(*m), search)) return true;
        for (const auto& requirement : m->roomRequirements) {
            if (cells::matches(requirement, search)) return true;
        }
        return false;
    };
    // No meeting gets a refusal reason; sessions and participants lead to a warning text instead.
    config.cannotDeleteReason = [](const Item&) { return std::optional<std::string>(); };
    // Must stay true for the same meetings that yield a phrase in relationshipWarning, or a
    // confirmation could have an empty or unused text.
    config.hasRelationships = [participants, sessions](const Item& m) {
        return sessions(m) > 0 || participants(m) > 0;
    };
    config.relationshipWarning = [participants, sessions](const Item& m) {
        const S t = appStrings();
        std::vector<std::string> phrases;
        // The order of the two pushes is the order handed to phraseWarning: sessions, then
        // participants. With 3 sessions and no participants, only the first phrase is added.
        if (const auto count = sessions(m); count > 0) phrases.push_back(t.meetingConfigSessionsCount(count));
        if (const auto count = participants(m); count > 0) phrases.push_back(t.meetingConfigParticipantsCount(count));
        return phraseWarning(phrases,
                             [&t](std::string_view joined) { return t.meetingConfigRelationshipWarning(joined); });
    };
    return config;
}

}  // namespace morvalen
