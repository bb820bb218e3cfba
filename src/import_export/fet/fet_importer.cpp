#include "import_export/fet/fet_importer.h"

#include <algorithm>
#include <set>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "utils/text.h"

namespace morvalen {

using Json = nlohmann::ordered_json;

namespace {

using Grid = std::vector<std::vector<std::int64_t>>;

Grid freshWishes(std::int64_t days, std::int64_t slots) {
    return Grid(static_cast<std::size_t>(days), std::vector<std::int64_t>(static_cast<std::size_t>(slots), 0));
}

Json gridJson(const Grid& grid) {
    Json out = Json::array();
    for (const auto& row : grid) out.push_back(Json(row));
    return out;
}

Json wisherOf(const Json& grid) {
    Json wisher = Json::object();
    wisher["wishes"] = grid;
    return wisher;
}

std::int64_t indexOf(const std::vector<std::string>& list, const std::string& value) {
    const auto it = std::find(list.begin(), list.end(), value);
    return it == list.end() ? -1 : static_cast<std::int64_t>(it - list.begin());
}

std::int64_t hourIndexOf(const std::vector<FetHour>& hours, const std::string& value) {
    for (std::size_t i = 0; i < hours.size(); ++i) {
        if (hours[i].name == value) return static_cast<std::int64_t>(i);
    }
    return -1;
}

std::string count(std::int64_t n) { return std::to_string(n); }

}  // namespace

Json FetImporter::_buildTimeCollection(const FetData& data, std::int64_t id, std::int64_t days,
                                       std::int64_t slots) const {
    Json intervals = Json::array();
    Json slotTypes = Json::array();
    Json slotsPerDay = Json::array();
    const auto startOf = [&](std::int64_t j) -> std::optional<std::int64_t> {
        if (j < 0 || j >= static_cast<std::int64_t>(data.hours.size())) return std::nullopt;
        return data.hours[static_cast<std::size_t>(j)].startMinutes;
    };
    for (std::int64_t day = 0; day < days; ++day) {
        Json daySlots = Json::array();
        Json dayTypes = Json::array();
        std::int64_t running = 480;
        for (std::int64_t j = 0; j < slots; ++j) {
            const std::int64_t start = startOf(j).value_or(running);
            std::int64_t duration = 60;
            if (const auto own = startOf(j), next = startOf(j + 1); own && next && *next - start > 0) {
                duration = *next - start;
            }
            running = start + duration;
            Json slot = Json::object();
            slot["day"] = day;
            slot["startMinutes"] = start;
            slot["durationMinutes"] = duration;
            daySlots.push_back(std::move(slot));
            dayTypes.push_back(0);
        }
        intervals.push_back(std::move(daySlots));
        slotTypes.push_back(std::move(dayTypes));
        slotsPerDay.push_back(slots);
    }
    Json collection = Json::object();
    collection["id"] = id;
    collection["name"] = "FET";
    collection["days"] = days;
    collection["slotsPerDay"] = std::move(slotsPerDay);
    collection["intervals"] = std::move(intervals);
    collection["slotTypes"] = std::move(slotTypes);
    return collection;
}

void FetImporter::_applyNotAvailable(Grid& grid, const FetOrderedSet* keys) {
    if (!keys) return;
    for (const auto& key : keys->items()) {
        const auto parts = text::split(key, ':');
        if (parts.size() != 2) continue;
        const auto day = text::parseDecimal(parts[0]);
        const auto slot = text::parseDecimal(parts[1]);
        if (!day || !slot || *day < 0 || *day >= static_cast<std::int64_t>(grid.size())) continue;
        auto& row = grid[static_cast<std::size_t>(*day)];
        if (*slot < 0 || *slot >= static_cast<std::int64_t>(row.size())) continue;
        row[static_cast<std::size_t>(*slot)] = 2;
    }
}

void FetImporter::_emitConstraintWarnings(const FetData& data, std::int64_t optionalCount) {
    const auto t = static_cast<std::int64_t>(data.teacherNotAvailable.size());
    const auto s = static_cast<std::int64_t>(data.studentsNotAvailable.size());
    const auto r = static_cast<std::int64_t>(data.preferredRooms.size());
    std::int64_t l = 0;
    for (const auto& [id, time] : data.preferredTimes.entries()) {
        if (time.locked) ++l;
    }
    if (t + s + r + l > 0) {
        _warnings.warnOnce("mapped", "Mapped constraints: " + count(t) + " teacher + " + count(s) +
                                         " student availability blocks, " + count(r) + " preferred rooms, " +
                                         count(l) + " locked placements.");
    }
    if (optionalCount > 0) {
        _warnings.warnOnce("optional", count(optionalCount) +
                                           " subject(s) are taught to only some classes of their year; imported as "
                                           "optional lectures.");
    }
    if (!data.unmappedConstraints.empty()) {
        std::int64_t total = 0;
        for (const auto& [name, n] : data.unmappedConstraints.entries()) total += n;
        auto kinds = data.unmappedConstraints.entries();
        std::stable_sort(kinds.begin(), kinds.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
        if (kinds.size() > 6) kinds.resize(6);
        std::vector<std::string> named;
        for (auto [name, n] : kinds) {
            if (const auto at = name.find("Constraint"); at != std::string::npos) name.erase(at, 10);
            named.push_back(name + " (" + count(n) + ")");
        }
        _warnings.warnOnce("unmapped", count(total) + " FET constraint(s) of " +
                                           count(static_cast<std::int64_t>(data.unmappedConstraints.size())) +
                                           " type(s) were not imported and need review in Morvalen: " +
                                           text::join(named, ", ") + ".");
    }
}

FetImportResult FetImporter::build(const FetData& data, const std::string& schoolName) {
    const std::int64_t days = std::max<std::int64_t>(1, static_cast<std::int64_t>(data.days.size()));
    const std::int64_t slots = std::max<std::int64_t>(1, static_cast<std::int64_t>(data.hours.size()));

    const std::int64_t collectionId = _id();
    const std::string collectionRef = idText(collectionId);
    Json timeCollection = _buildTimeCollection(data, collectionId, days, slots);

    FetOrderedMap<std::string, std::string> teacherIds;
    Json professors = Json::array();
    for (const auto& name : data.teachers) {
        const std::int64_t id = _id();
        teacherIds.set(name, idText(id));
        Grid wishes = freshWishes(days, slots);
        _applyNotAvailable(wishes, data.teacherNotAvailable.find(name));
        Json record = Json::object();
        record["id"] = id;
        record["name"] = name;
        record["wisher"] = wisherOf(gridJson(wishes));
        professors.push_back(std::move(record));
    }

    FetOrderedMap<std::string, std::string> roomIds;
    Json rooms = Json::array();
    for (const auto& room : data.rooms) {
        const std::int64_t id = _id();
        roomIds.set(room.name, idText(id));
        Json record = Json::object();
        record["id"] = id;
        record["name"] = room.name;
        record["capacity"] = room.capacity.value_or(0);
        record["wisher"] = wisherOf(freshWishGrid(days, slots));
        rooms.push_back(std::move(record));
    }

    // Student structure: which (year, group) pairs every student-set name stands for.
    FetOrderedMap<std::string, YearAgg> years;
    FetOrderedMap<std::string, std::vector<GroupRef>> standsFor;
    std::set<std::string> subgroupNames;
    std::set<std::string> wholeNames;  // names of years and groups
    for (const auto& year : data.years) {
        YearAgg& agg = years[year.name];
        agg.name = year.name;
        std::vector<GroupRef> own;
        for (const auto& group : year.groups) {
            GroupAgg& groupAgg = agg.groups[group.name];
            if (groupAgg.name.empty()) {
                groupAgg.name = group.name;
                groupAgg.wishes = freshWishes(days, slots);
            }
            const GroupRef pair{year.name, group.name};
            standsFor[group.name].push_back(pair);
            wholeNames.insert(group.name);
            for (const auto& subgroup : group.subgroups) {
                standsFor[subgroup].push_back(pair);
                subgroupNames.insert(subgroup);
            }
            own.push_back(pair);
        }
        standsFor.set(year.name, own);
        wholeNames.insert(year.name);
    }
    const auto groupOf = [&](const GroupRef& pair) -> GroupAgg& { return (*years.find(pair.first)->groups.find(pair.second)); };

    for (const auto& [name, keys] : data.studentsNotAvailable.entries()) {
        const auto* pairs = standsFor.find(name);
        if (!pairs) continue;
        for (const auto& pair : *pairs) _applyNotAvailable(groupOf(pair).wishes, &keys);
    }

    // Activities.
    std::int64_t subgroupActivities = 0;
    for (std::size_t a = 0; a < data.activities.size(); ++a) {
        const FetActivity& activity = data.activities[a];
        if (!activity.active || activity.subject.empty()) continue;
        std::vector<std::string> teachers;
        for (const auto& name : activity.teachers) {
            if (const auto* id = teacherIds.find(name)) teachers.push_back(*id);
        }
        std::vector<GroupRef> pairs;
        bool viaSubgroup = false;
        for (const auto& name : activity.students) {
            if (const auto* found = standsFor.find(name)) pairs.insert(pairs.end(), found->begin(), found->end());
            if (subgroupNames.contains(name) && !wholeNames.contains(name)) viaSubgroup = true;
        }
        if (pairs.empty()) {
            _warnings.warnOnce("activity_no_group", "Some activities referenced an unknown student set and were skipped.");
            continue;
        }
        if (viaSubgroup) ++subgroupActivities;

        Sess session;
        session.length = std::max<std::int64_t>(1, activity.duration);
        session.activity = a;
        if (const auto* preferred = data.preferredTimes.find(activity.id); preferred && preferred->locked) {
            const auto day = indexOf(data.days, preferred->day);
            const auto hour = hourIndexOf(data.hours, preferred->hour);
            if (day >= 0 && hour >= 0) {
                session.day = day;
                session.hour = hour;
            }
        }
        std::set<GroupRef> distinct(pairs.begin(), pairs.end());
        const bool shared = distinct.size() >= 2;
        std::set<GroupRef> joined;
        for (const auto& pair : pairs) {
            SubjReq& request = groupOf(pair).subjects[activity.subject];
            for (const auto& id : teachers) request.teachers.insert(id);
            Sess own = session;
            // One lesson: each group's first session of it joins the others'.
            own.joins = shared && joined.insert(pair).second;
            request.sessions.push_back(own);
        }
    }

    // Courses.
    struct Lesson {
        std::vector<std::string> childIds;
        Sess placement;
        std::optional<std::string> roomId;
        std::string firstLectureId;
    };
    std::unordered_map<std::size_t, Lesson> lessons;
    std::vector<std::size_t> lessonOrder;
    Json sessions = Json::array();
    Json courses = Json::array();
    std::int64_t classCount = 0;
    std::int64_t lectureCount = 0;
    std::int64_t optionalCount = 0;
    std::int64_t crowdedSubjects = 0;
    for (const auto& [yearName, year] : years.entries()) {
        Json course = Json::object();
        course["id"] = _id();
        course["name"] = yearName;
        course["courseCode"] = "";
        course["timeCollectionID"] = collectionRef;
        course["courseLectures"] = Json::array();
        course["studentGroups"] = Json::array();
        Json& studentGroups = course["studentGroups"];
        for (const auto& [groupName, group] : year.groups.entries()) {
            Json record = Json::object();
            record["id"] = _id();
            record["name"] = groupName;
            record["groupLectures"] = Json::array();
            record["professorIDs"] = Json::array();
            record["tutorProfessorID"] = nullptr;
            record["roomIDs"] = Json::array();
            record["color"] = "#00FF00";
            record["timeCollectionID"] = collectionRef;
            record["wisher"] = wisherOf(gridJson(group.wishes));
            studentGroups.push_back(std::move(record));
            ++classCount;
        }

        std::vector<std::string> subjects;
        std::set<std::string> seenSubjects;
        for (const auto& [groupName, group] : year.groups.entries()) {
            for (const auto& [subject, request] : group.subjects.entries()) {
                if (seenSubjects.insert(subject).second) subjects.push_back(subject);
            }
        }
        const auto groupEntries = year.groups.entries();
        for (const auto& subject : subjects) {
            std::size_t having = 0;
            std::size_t most = 0;
            for (const auto& [groupName, group] : groupEntries) {
                if (const auto* request = group.subjects.find(subject)) {
                    ++having;
                    most = std::max(most, request->sessions.size());
                    if (static_cast<std::int64_t>(request->sessions.size()) > days) ++crowdedSubjects;
                }
            }
            const bool optional = having < groupEntries.size();
            const std::int64_t perWeek = std::max<std::int64_t>(1, static_cast<std::int64_t>(most));
            Json roomList = Json::array();
            if (const auto* roomName = data.preferredRooms.find(subject)) {
                if (const auto* roomId = roomIds.find(*roomName)) roomList.push_back(*roomId);
            }

            const std::int64_t courseLectureId = _id();
            Json courseLecture = Json::object();
            courseLecture["id"] = courseLectureId;
            courseLecture["name"] = subject;
            courseLecture["type"] = "simple";
            courseLecture["optional"] = optional;
            courseLecture["color"] = colorTextForName(subject);
            courseLecture["distribution"] = Json(std::vector<std::int64_t>(static_cast<std::size_t>(perWeek), 1));
            courseLecture["sessionsPerWeek"] = perWeek;
            courseLecture["groupLectureIDs"] = Json::array();
            courseLecture["roomIDs"] = Json::array();
            courseLecture["sessionIDs"] = Json::array();
            courseLecture["wisher"] = wisherOf(Json::array());

            for (std::size_t g = 0; g < groupEntries.size(); ++g) {
                const GroupAgg& group = groupEntries[g].second;
                const std::int64_t groupLectureId = _id();
                const std::string lectureRef = idText(groupLectureId);
                const SubjReq* request = group.subjects.find(subject);
                Json sessionIds = Json::array();
                if (request) {
                    for (const Sess& sess : request->sessions) {
                        const std::int64_t sessionId = _id();
                        const bool placed = sess.day >= 0 && sess.hour >= 0;
                        Json record = Json::object();
                        record["id"] = sessionId;
                        record["type"] = "SimpleLectureSession";
                        // A joined session is placed through its multi-session, which carries the position.
                        record["day"] = sess.joins ? -1 : sess.day;
                        record["hour"] = sess.joins ? -1 : sess.hour;
                        record["length"] = sess.length;
                        record["status"] = placed && !sess.joins ? 0 : 4;
                        if (!roomList.empty()) record["roomID"] = roomList[0];
                        record["lectureID"] = lectureRef;
                        sessions.push_back(std::move(record));
                        sessionIds.push_back(idText(sessionId));
                        placed ? ++_placedCount : ++_unplacedCount;
                        if (sess.joins) {
                            auto [it, isNew] = lessons.try_emplace(sess.activity);
                            if (isNew) {
                                lessonOrder.push_back(sess.activity);
                                it->second.placement = sess;
                                it->second.firstLectureId = lectureRef;
                                if (!roomList.empty()) it->second.roomId = roomList[0].get<std::string>();
                            }
                            it->second.childIds.push_back(idText(sessionId));
                        }
                    }
                }
                Json groupLecture = Json::object();
                groupLecture["id"] = groupLectureId;
                groupLecture["name"] = subject;
                groupLecture["type"] = "simple";
                groupLecture["courseLectureID"] = idText(courseLectureId);
                groupLecture["studentGroupID"] = idText(studentGroups[g]["id"].get<std::int64_t>());
                groupLecture["doOptional"] = request != nullptr;
                Json teacherList = Json::array();
                if (request) {
                    for (const auto& id : request->teachers.items()) teacherList.push_back(id);
                }
                groupLecture["professorIDs"] = std::move(teacherList);
                groupLecture["roomIDs"] = request ? roomList : Json::array();
                groupLecture["sessionIDs"] = std::move(sessionIds);
                studentGroups[g]["groupLectures"].push_back(std::move(groupLecture));
                courseLecture["groupLectureIDs"].push_back(lectureRef);
            }
            course["courseLectures"].push_back(std::move(courseLecture));
            ++lectureCount;
            if (optional) ++optionalCount;
        }
        courses.push_back(std::move(course));
    }

    // One multi-session per shared lesson; each group lecture lists it in place of its own session.
    std::unordered_map<std::string, std::string> multiOf;
    std::sort(lessonOrder.begin(), lessonOrder.end());
    for (const std::size_t activity : lessonOrder) {
        const Lesson& lesson = lessons.at(activity);
        const std::int64_t id = _id();
        const bool placed = lesson.placement.day >= 0 && lesson.placement.hour >= 0;
        Json record = Json::object();
        record["id"] = id;
        record["type"] = "MultiSession";
        record["day"] = lesson.placement.day;
        record["hour"] = lesson.placement.hour;
        record["length"] = lesson.placement.length;
        record["status"] = placed ? 0 : 4;
        if (lesson.roomId) record["roomID"] = *lesson.roomId;
        record["lectureID"] = lesson.firstLectureId;
        record["weekPattern"] = 2;
        record["evenOdd"] = false;
        record["childSessionIDs"] = Json(lesson.childIds);
        sessions.push_back(std::move(record));
        for (const auto& child : lesson.childIds) multiOf.emplace(child, idText(id));
    }
    if (!multiOf.empty()) {
        for (auto& course : courses) {
            for (auto& group : course["studentGroups"]) {
                for (auto& lecture : group["groupLectures"]) {
                    for (auto& sessionId : lecture["sessionIDs"]) {
                        if (const auto it = multiOf.find(sessionId.get<std::string>()); it != multiOf.end()) {
                            sessionId = it->second;
                        }
                    }
                }
            }
        }
    }

    _emitConstraintWarnings(data, optionalCount);
    if (subgroupActivities > 0) {
        _warnings.warnOnce("subgroups", count(subgroupActivities) +
                                            " activity(ies) of FET subgroups were charged to their whole group; "
                                            "lessons that subgroups had in parallel now follow one another.");
    }
    if (crowdedSubjects > 0) {
        _warnings.warnOnce("more_than_days", count(crowdedSubjects) +
                                                 " class subject(s) have more sessions than the week has days; the "
                                                 "solvers never place two of them on one day, so the extra ones stay "
                                                 "unplaced.");
    }

    Json school = Json::object();
    school["id"] = 0;
    school["name"] = schoolName;
    school["workingDays"] = days;
    school["generateLunchSessions"] = true;
    school["generateBreakSessions"] = true;
    school["timeCollections"] = Json::array({std::move(timeCollection)});
    school["courses"] = std::move(courses);
    school["rooms"] = std::move(rooms);
    school["professors"] = std::move(professors);
    school["roomCategories"] = Json::array();
    school["meetings"] = Json::array();
    school["sessions"] = std::move(sessions);

    FetImportResult result;
    result.teacherCount = static_cast<std::int64_t>(data.teachers.size());
    result.roomCount = static_cast<std::int64_t>(data.rooms.size());
    result.yearCount = static_cast<std::int64_t>(years.size());
    result.classCount = classCount;
    result.lectureCount = lectureCount;
    result.optionalCount = optionalCount;
    result.placedCount = _placedCount;
    result.unplacedCount = _unplacedCount;
    result.warnings = _warnings.texts();
    result.school = std::move(school);
    return result;
}

}  // namespace morvalen
