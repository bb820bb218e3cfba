/*
 * Keeps the list of the school's lecture or professor profiles, sums up a profile in one line,
 * copies and deletes profiles, and remembers whether the list or the wizard is shown. Listing and
 * deletion go by the type given at construction, while summaries and copies go by the class of the
 * profile passed in. The school is fetched from the environment on each call, and without one the
 * list is empty and changes return false. The model notifies nobody: the caller has to redraw
 * after a change.
 */
#include "ui/panels/profiles/profile_management_model.h"

#include <algorithm>
#include <cstdio>
#include <exception>

#include <nlohmann/json.hpp>

#include "environment/data_environment.h"
#include "generated/s.h"
#include "objects/profiles/lecture_profile.h"
#include "objects/profiles/professor_profile.h"
#include "objects/school.h"
#include "utils/log_sink.h"
#include "utils/text.h"

namespace morvalen {

namespace {

// Both sides of a name comparison go through this, so " Ana Copy" and "ana copy" count as the same
// name.
std::string profileMgmtFold(const std::string& name) {
    return text::toLower(text::trim(name));
}

std::string profileMgmtJoin(const std::vector<std::string>& parts) {
    std::string joined;
    for (const auto& part : parts) {
        if (!joined.empty()) joined += " \u2022 ";
        joined += part;
    }
    return joined;
}

// A value that holds no integer, such as a time, becomes -1. The summaries drop whatever is not
// above 0, so it leaves no part behind.
std::int64_t profileMgmtInt(const ProfileValue& value) {
    if (const auto* number = std::get_if<std::int64_t>(&value)) return *number;
    return -1;
}

std::string profileMgmtProfessorSummary(const S& texts, const ProfessorProfile& profile) {
    std::vector<std::string> parts;
    // Adds a part for values above 0 only: 2 free days appear, while 0 or the -1 that the wizard
    // writes for a switched-off section do not. The order of the calls below is the order of the
    // parts on the card.
    auto add = [&](std::int64_t value, auto format) {
        if (value > 0) parts.push_back(format(static_cast<long long>(value)));
    };
    add(profile.freeAfternoons(), [&](long long n) { return texts.profileMgmtPanelFreeAfternoons(n); });
    add(profile.freeDays(), [&](long long n) { return texts.profileMgmtPanelFreeDays(n); });
    add(profile.freeMornings(), [&](long long n) { return texts.profileMgmtPanelFreeMornings(n); });
    add(profile.maxGaps(), [&](long long n) { return texts.profileMgmtPanelMaxGaps(n); });
    add(profile.minGaps(), [&](long long n) { return texts.profileMgmtPanelMinGaps(n); });
    add(profile.maxDailySessions(), [&](long long n) { return texts.profileMgmtPanelMaxDailySessions(n); });
    add(profile.maxSessions, [&](long long n) { return texts.profileMgmtPanelMaxWeeklySessions(n); });
    add(profile.minDailySessions(), [&](long long n) { return texts.profileMgmtPanelMinDailySessions(n); });
    add(profileMgmtInt(profile.maxContinuousSessionsItem()->getValue()),
        [&](long long n) { return texts.profileMgmtPanelMaxContinuous(n); });
    add(profileMgmtInt(profile.stayMaxItem()->getValue()),
        [&](long long n) { return texts.profileMgmtPanelMaxStay(n); });
    add(profileMgmtInt(profile.stayMinItem()->getValue()),
        [&](long long n) { return texts.profileMgmtPanelMinStay(n); });
    // Kept in a local because get_if returns a pointer into it, which must stay valid while the
    // duration is formatted.
    const ProfileValue dailyStay = profile.maxDailyStayItem()->getValue();
    if (const auto* time = std::get_if<MVTime>(&dailyStay)) {
        // 450 minutes become "07:30". Both ends are left out, so the shortest stay shown is
        // "00:01" and the longest "23:58".
        const int minutes = time->getDayMinute();
        // 23:59 is the value of an item nobody set.
        if (minutes > 0 && minutes < 1439) {
            char duration[16];
            std::snprintf(duration, sizeof duration, "%02d:%02d", minutes / 60, minutes % 60);
            parts.push_back(texts.profileMgmtPanelMaxDailyStay(duration));
        }
    }
    return parts.empty() ? texts.profileMgmtPanelNoActiveConstraints() : profileMgmtJoin(parts);
}

std::string profileMgmtLectureSummary(const S& texts, const LectureProfile& profile) {
    std::vector<std::string> parts;
    // Items are looked up by name here, so a name has to match the profile's own item name for its
    // part to appear.
    auto add = [&](const char* name, auto format) {
        const std::int64_t value = profileMgmtInt(profile.getValue(name));
        if (value > 0) parts.push_back(format(static_cast<long long>(value)));
    };
    add("MaxDaysConsecutiveItem", [&](long long n) { return texts.profileMgmtPanelMaxConsec(n); });
    add("MaxAfternoonsItem", [&](long long n) { return texts.profileMgmtPanelMaxAfternoons(n); });
    add("MaxMorningsItem", [&](long long n) { return texts.profileMgmtPanelMaxMornings(n); });
    add("MinDaysBetweenSessionsItem", [&](long long n) { return texts.profileMgmtPanelMinDaysBetween(n); });
    add("SessionDistanceItem", [&](long long n) { return texts.profileMgmtPanelMinDistance(n); });
    // The two times are shown whenever the profile returns one; the test for values above 0 does
    // not apply to them.
    if (const auto afternoon = profile.getAfternoonStart())
        parts.push_back(texts.profileMgmtPanelAfternoon(afternoon->toString()));
    if (const auto morningEnd = profile.getMorningEnd())
        parts.push_back(texts.profileMgmtPanelMorningEnd(morningEnd->toString()));
    return parts.empty() ? texts.profileMgmtPanelNoSpecificConstraints() : profileMgmtJoin(parts);
}

}  // namespace

ProfileManagementModel::ProfileManagementModel(DataEnvironment& environment, std::string profileType)
    : _environment(environment), _profileType(std::move(profileType)) {}

// Returns a new vector that shares ownership of the profiles, so a caller can go on using it after
// the school's own list has changed.
std::vector<std::shared_ptr<Profile>> ProfileManagementModel::profiles() const {
    std::vector<std::shared_ptr<Profile>> list;
    const auto& school = _environment.school();
    if (!school) return list;
    if (lectureMode()) {
        for (const auto& profile : school->lectureProfiles()) list.push_back(profile);
    } else {
        for (const auto& profile : school->professorProfiles()) list.push_back(profile);
    }
    return list;
}

std::string ProfileManagementModel::typeName(const S& texts) const {
    return lectureMode() ? texts.profileMgmtPanelLectureProfile() : texts.profileMgmtPanelProfessorProfile();
}

// The class of the profile decides, not the model's type, which is why this can be static. A
// profile of neither class gets the general text for no constraints.
std::string ProfileManagementModel::summary(const S& texts, const Profile& profile) {
    if (const auto* teacher = dynamic_cast<const ProfessorProfile*>(&profile))
        return profileMgmtProfessorSummary(texts, *teacher);
    if (const auto* lecture = dynamic_cast<const LectureProfile*>(&profile))
        return profileMgmtLectureSummary(texts, *lecture);
    return texts.profileMgmtPanelNoActiveConstraints();
}

// With "A copy" and "A copy 2" taken, "A" gives "A copy", then "A copy 2", then "A copy 3". Each
// clash raises the number and the list is finite, so the search ends.
std::string ProfileManagementModel::duplicateName(const std::string& name, const std::vector<std::string>& taken) {
    std::string candidate = name + " copy";
    int counter = 1;
    for (std::size_t i = 0; i < taken.size(); ++i) {
        if (profileMgmtFold(taken[i]) != profileMgmtFold(candidate)) continue;
        ++counter;
        candidate = name + " copy " + std::to_string(counter);
        // The loop's ++i wraps this largest value round to 0. Without the restart, a new candidate
        // could equal a name that was already passed, as the names come in no particular order.
        i = static_cast<std::size_t>(-1);  // the scan starts again from the first name
    }
    return candidate;
}

bool ProfileManagementModel::duplicateProfile(const std::shared_ptr<Profile>& profile) {
    const auto& school = _environment.school();
    if (!profile || !school) return false;
    try {
        // Only names of the same kind are collected, so a lecture profile and a professor profile
        // may share a name.
        std::vector<std::string> taken;
        const bool teacher = dynamic_cast<const ProfessorProfile*>(profile.get()) != nullptr;
        if (teacher) {
            for (const auto& other : school->professorProfiles()) taken.push_back(other->getName());
        } else {
            for (const auto& other : school->lectureProfiles()) taken.push_back(other->getName());
        }
        // The JSON form holds every value, flag and setting; only id and name are the copy's own.
        auto form = profile->toJson();
        // Overwritten so that the copy does not carry the id of its source into the school.
        form["id"] = 0;
        form["name"] = duplicateName(profile->getName(), taken);
        if (teacher) {
            auto copy = ProfessorProfile::fromJson(form);
            copy->setSchool(school);
            // This call hands back a profile, so success means getting this very copy back. The
            // lecture call below gives its result directly.
            return school->addProfessorProfile(copy) == copy;
        }
        auto copy = LectureProfile::fromJson(form);
        copy->setSchool(school);
        return school->addLectureProfile(copy);
    } catch (const std::exception& error) {
        // An exception from the JSON conversion or from the school ends here as a log entry and
        // false, so it does not reach the click handler.
        LogSink::write(std::string("Error duplicating profile: ") + error.what());
        return false;
    }
}

// The id is looked up among the profiles of the model's own type, so it has to come from
// profiles() of a model of that type.
bool ProfileManagementModel::deleteProfile(std::int64_t id) {
    const auto& school = _environment.school();
    if (!school) return false;
    try {
        return lectureMode() ? school->removeLectureProfile(id) : school->removeProfessorProfile(id);
    } catch (const std::exception& error) {
        LogSink::write(std::string("Error removing profile: ") + error.what());
        return false;
    }
}

void ProfileManagementModel::openNew() {
    _showWizard = true;
    _editingProfile.reset();
}

// A null profile would leave the same state as openNew(), and the wizard would then open for a new
// profile.
void ProfileManagementModel::openEdit(std::shared_ptr<Profile> profile) {
    _editingProfile = std::move(profile);
    _showWizard = true;
}

// Drops only the model's reference to the profile. Changes already written to it remain.
void ProfileManagementModel::backToList() {
    _showWizard = false;
    _editingProfile.reset();
}

}  // namespace morvalen
