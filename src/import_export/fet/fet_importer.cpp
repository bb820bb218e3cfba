#include "import_export/fet/fet_importer.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "objects/import_markers.h"
#include "objects/profiles/lecture_profile.h"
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

}  // namespace

FetWeekLayout::FetWeekLayout(const FetData& data)
    : _paired(data.morningsAfternoons && data.days.size() > 1),
      _fetDays(std::max<std::int64_t>(1, static_cast<std::int64_t>(data.days.size()))),
      _fetHours(std::max<std::int64_t>(1, static_cast<std::int64_t>(data.hours.size()))) {}

std::int64_t FetWeekLayout::gridDays() const {
    return _paired ? (_fetDays + 1) / 2 : _fetDays;
}

std::int64_t FetWeekLayout::gridHours() const {
    return _paired ? 2 * _fetHours + 1 : _fetHours;
}

std::pair<std::int64_t, std::int64_t> FetWeekLayout::gridTimeOf(std::int64_t fetDay, std::int64_t fetHour) const {
    if (!_paired) return {fetDay, fetHour};
    return {fetDay / 2, fetDay % 2 == 0 ? fetHour : _fetHours + 1 + fetHour};
}

std::optional<std::pair<std::int64_t, std::int64_t>> FetWeekLayout::fetTimeOf(std::int64_t day,
                                                                              std::int64_t hour) const {
    if (!_paired) return std::pair{day, hour};
    if (hour < _fetHours) return std::pair{2 * day, hour};
    if (hour == _fetHours || 2 * day + 1 >= _fetDays) return std::nullopt;
    return std::pair{2 * day + 1, hour - _fetHours - 1};
}

bool FetWeekLayout::fits(std::int64_t hour, std::int64_t length) const {
    if (hour < 0 || length < 1) return false;
    if (!_paired || hour < _fetHours) return hour + length <= _fetHours;
    return hour > _fetHours && hour + length <= gridHours();
}

FetData FetWeekLayout::onGrid(const FetData& data) const {
    FetData grid = data;
    const auto moveKey = [&](const std::string& key) -> std::string {
        const auto parts = text::split(key, ':');
        const auto day = parts.size() == 2 ? text::parseDecimal(parts[0]) : std::nullopt;
        const auto hour = parts.size() == 2 ? text::parseDecimal(parts[1]) : std::nullopt;
        // A time outside the file stays outside the grid.
        if (!day || !hour || *day < 0 || *day >= _fetDays || *hour < 0 || *hour >= _fetHours) return "-1:-1";
        const auto [d, h] = gridTimeOf(*day, *hour);
        return std::to_string(d) + ":" + std::to_string(h);
    };
    const auto moveSet = [&](const OrderedSet& keys) {
        OrderedSet moved;
        for (const auto& key : keys.items()) moved.insert(moveKey(key));
        return moved;
    };
    const auto moveMap = [&](OrderedMap<std::string, OrderedSet>& map) {
        OrderedMap<std::string, OrderedSet> moved;
        for (const auto& [name, keys] : map.entries()) moved.set(name, moveSet(keys));
        map = std::move(moved);
    };
    grid.days.clear();
    for (std::int64_t d = 0; d < gridDays(); ++d) grid.days.push_back(data.days[static_cast<std::size_t>(2 * d)]);
    // Names stay unique: a control character no FET name holds marks the break and the afternoon.
    grid.hours = data.hours;
    grid.hours.push_back(FetHour{"\x1f", std::nullopt, std::nullopt});
    for (const auto& hour : data.hours)
        grid.hours.push_back(FetHour{hour.name + "\x1f", hour.startMinutes, hour.endMinutes});
    moveMap(grid.teacherNotAvailable);
    moveMap(grid.studentsNotAvailable);
    moveMap(grid.teacherNotAvailableInactive);
    moveMap(grid.studentsNotAvailableInactive);
    grid.breakTimes = moveSet(data.breakTimes);
    for (std::int64_t d = 0; d < gridDays(); ++d) {
        for (std::int64_t h = 0; h < gridHours(); ++h) {
            if (!fetTimeOf(d, h)) grid.breakTimes.insert(std::to_string(d) + ":" + std::to_string(h));
        }
    }
    for (auto& allowed : grid.allowedTimes) allowed.slots = moveSet(allowed.slots);
    for (const auto& [id, time] : data.preferredTimes.entries()) {
        const auto day = indexOf(data.days, time.day);
        const auto hour = hourIndexOf(data.hours, time.hour);
        if (day < 0 || hour < 0) continue;
        const auto [d, h] = gridTimeOf(day, hour);
        FetPreferredTime moved = time;
        moved.day = grid.days[static_cast<std::size_t>(d)];
        moved.hour = grid.hours[static_cast<std::size_t>(h)].name;
        grid.preferredTimes.set(id, std::move(moved));
    }
    return grid;
}

Json FetImporter::_buildTimeCollection(const FetData& data, std::int64_t id, std::int64_t days,
                                       std::int64_t slots) const {
    const auto hourAt = [&](std::int64_t j) -> const FetHour* {
        if (j < 0 || j >= static_cast<std::int64_t>(data.hours.size())) return nullptr;
        return &data.hours[static_cast<std::size_t>(j)];
    };
    const auto startOf = [&](std::int64_t j) -> std::optional<std::int64_t> {
        const auto* hour = hourAt(j);
        return hour ? hour->startMinutes : std::nullopt;
    };
    std::vector<ImportedSlot> daySlots;
    std::optional<std::int64_t> previousEnd;
    for (std::int64_t j = 0; j < slots; ++j) {
        // Hour names are free texts: a time in one that lies before the end of the hour before it
        // ("09:15 esp" after three unnamed hours from 08:00) is not taken, or the slots would overlap.
        std::int64_t start = previousEnd.value_or(480);
        const auto own = startOf(j);
        if (own && (!previousEnd || *own >= *previousEnd)) start = *own;
        std::int64_t duration = 60;
        if (const auto next = startOf(j + 1); own && next && *next - start > 0) {
            duration = *next - start;
        } else if (const auto* hour = hourAt(j); own && hour->endMinutes && *hour->endMinutes - start > 0) {
            duration = *hour->endMinutes - start;
        }
        previousEnd = start + duration;
        daySlots.push_back({start, duration});
    }
    Json collection = importedTimeCollection(id, "FET", days, daySlots);
    // FET's break times are hours in which nobody has a lesson: break slots of the grid.
    for (const auto& key : data.breakTimes.items()) {
        const auto parts = text::split(key, ':');
        if (parts.size() != 2) continue;
        const auto day = text::parseDecimal(parts[0]);
        const auto slot = text::parseDecimal(parts[1]);
        if (!day || !slot || *day < 0 || *day >= days || *slot < 0 || *slot >= slots) continue;
        collection["slotTypes"][static_cast<std::size_t>(*day)][static_cast<std::size_t>(*slot)] = 1;
    }
    return collection;
}

void FetImporter::_applyNotAvailable(Grid& grid, const OrderedSet* keys, std::int64_t wish) {
    if (!keys) return;
    for (const auto& key : keys->items()) {
        const auto parts = text::split(key, ':');
        if (parts.size() != 2) continue;
        const auto day = text::parseDecimal(parts[0]);
        const auto slot = text::parseDecimal(parts[1]);
        if (!day || !slot || *day < 0 || *day >= static_cast<std::int64_t>(grid.size())) continue;
        auto& row = grid[static_cast<std::size_t>(*day)];
        if (*slot < 0 || *slot >= static_cast<std::int64_t>(row.size())) continue;
        auto& cell = row[static_cast<std::size_t>(*slot)];
        cell = std::max(cell, wish);
    }
}

void FetImporter::_emitConstraintWarnings(const FetData& data, const OrderedMap<std::string, std::int64_t>& notImported,
                                          std::int64_t optionalSubjects) {
    const auto t = static_cast<std::int64_t>(data.teacherNotAvailable.size());
    const auto s = static_cast<std::int64_t>(data.studentsNotAvailable.size());
    const auto r = static_cast<std::int64_t>(data.preferredRooms.size() + data.preferredTagRooms.size());
    std::int64_t l = 0;
    for (const auto& [id, time] : data.preferredTimes.entries()) {
        if (time.locked) ++l;
    }
    if (t + s + r + l > 0) {
        _warnings.warnOnce("mapped", "Mapped constraints: " + std::to_string(t) + " teacher + " + std::to_string(s) +
                                         " student availability blocks, " + std::to_string(r) + " preferred rooms, " +
                                         std::to_string(l) + " locked placements.");
    }
    if (optionalSubjects > 0) {
        _warnings.warnOnce("optional", std::to_string(optionalSubjects) +
                                           " subject(s) are taught to only some classes of their year; imported as "
                                           "optional lectures.");
    }
    if (!notImported.empty()) {
        std::int64_t total = 0;
        for (const auto& [name, n] : notImported.entries()) total += n;
        auto kinds = notImported.entries();
        std::stable_sort(kinds.begin(), kinds.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
        // Every kind is named: a rule left behind unnamed would look carried.
        std::vector<std::string> named;
        for (auto [name, n] : kinds) {
            if (const auto at = name.find("Constraint"); at != std::string::npos) name.erase(at, 10);
            named.push_back(name + " (" + std::to_string(n) + ")");
        }
        _warnings.warnOnce(
            "unmapped", std::to_string(total) + " FET constraint(s) of " +
                            std::to_string(static_cast<std::int64_t>(notImported.size())) +
                            " type(s) were not imported and need review in Morvalen: " + text::join(named, ", ") + ".");
    }
}

namespace {

// One FET subgroup, or a group without subgroups, or a year without groups: the finest student
// sets the file names.
struct Atom {
    std::string name;
    std::size_t year = 0;
    std::size_t group = 0;  // the student group (class) it ends up in
};

struct ClassAgg {
    std::string name;
    std::size_t year = 0;
    Grid wishes;
    // Lecture key → indices of the lessons this class takes in that lecture.
    OrderedMap<std::string, std::vector<std::size_t>> lectures;
};

struct CourseLectureAgg {
    std::string subject;
    std::vector<std::string> teachers;
    // The file's activities name no teacher at all (FET allows that), as opposed to naming only
    // teachers it does not define.
    bool withoutTeachers = false;
    // The activity tag whose room these lessons take ("" when none), and the room's id text.
    std::string tag;
    std::string roomId;
    // An activity of these lessons: all share its forbidden times.
    std::size_t activity = 0;
};

struct YearAgg {
    std::string name;
    std::vector<std::size_t> atoms;
    std::vector<std::size_t> classes;
    OrderedMap<std::string, CourseLectureAgg> lectures;
};

struct LessonAgg {
    std::size_t activity = 0;
    std::int64_t day = -1;
    std::int64_t hour = -1;
    std::int64_t length = 1;
    bool locked = false;
    std::vector<std::size_t> classes;
    // The lecture of each class, by its key.
    std::vector<std::pair<std::size_t, std::string>> lectureKeys;
    // Filled while writing: the sessions of the lesson's groups, and their lectures.
    std::vector<std::string> sessionIds;
    std::vector<std::string> lectureIds;
    std::optional<std::string> roomId;
};

void appendUnique(std::vector<std::size_t>& list, std::size_t value) {
    if (std::find(list.begin(), list.end(), value) == list.end()) list.push_back(value);
}

std::vector<std::size_t> sortedCopy(std::vector<std::size_t> list) {
    std::sort(list.begin(), list.end());
    return list;
}

}  // namespace

FetImportResult FetImporter::build(const FetData& source, const std::string& schoolName) {
    const FetWeekLayout layout(source);
    const FetData paired = layout.paired() ? layout.onGrid(source) : FetData{};
    const FetData& data = layout.paired() ? paired : source;
    const std::int64_t days = std::max<std::int64_t>(1, static_cast<std::int64_t>(data.days.size()));
    const std::int64_t slots = std::max<std::int64_t>(1, static_cast<std::int64_t>(data.hours.size()));
    ImportBudget::checkGrid(days, slots);

    const std::int64_t collectionId = _id();
    const std::string collectionRef = idText(collectionId);
    _budget.takeEntries("timeCollections", 1);
    Json timeCollection = _buildTimeCollection(data, collectionId, days, slots);

    OrderedMap<std::string, std::string> teacherIds;
    std::unordered_map<std::string, Grid> teacherWishes;  // by id text
    Json professors = Json::array();
    for (const auto& name : data.teachers) {
        if (teacherIds.contains(name)) continue;
        const std::int64_t id = _takeWisherEntry("professors", days * slots);
        teacherIds.set(name, idText(id));
        Grid wishes = freshWishes(days, slots);
        _applyNotAvailable(wishes, data.teacherNotAvailable.find(name));
        _applyNotAvailable(wishes, data.teacherNotAvailableInactive.find(name), 1);
        Json record = Json::object();
        record["id"] = id;
        record["name"] = name;
        record["wisher"] = wisherOf(gridJson(wishes));
        professors.push_back(std::move(record));
        teacherWishes.emplace(idText(id), std::move(wishes));
    }

    OrderedMap<std::string, std::string> roomIds;
    Json rooms = Json::array();
    for (const auto& room : data.rooms) {
        if (roomIds.contains(room.name)) continue;
        const std::int64_t id = _takeWisherEntry("rooms", days * slots);
        roomIds.set(room.name, idText(id));
        Json record = Json::object();
        record["id"] = id;
        record["name"] = room.name;
        record["capacity"] = room.capacity.value_or(0);
        record["wisher"] = wisherOf(freshWishGrid(days, slots));
        rooms.push_back(std::move(record));
    }
    // Rooms take part in planning only when some lesson asks for one.
    bool roomsUsed = false;
    for (const auto* preferred : {&data.preferredRooms, &data.preferredTagRooms}) {
        for (const auto& [key, room] : preferred->entries()) {
            if (roomIds.contains(room)) roomsUsed = true;
        }
    }
    // An activity's required room: the one of its subject and one of its tags, else its subject's.
    const auto preferredRoomOf = [&](const FetActivity& activity) -> std::pair<std::string, std::string> {
        for (const auto& tag : activity.tags) {
            if (const auto* room = data.preferredTagRooms.find(activity.subject + '\x1f' + tag)) {
                if (const auto* id = roomIds.find(*room)) return {tag, *id};
            }
        }
        if (const auto* room = data.preferredRooms.find(activity.subject)) {
            if (const auto* id = roomIds.find(*room)) return {"", *id};
        }
        return {"", ""};
    };

    // Student structure: the atoms every student-set name stands for.
    std::vector<Atom> atoms;
    OrderedMap<std::string, std::size_t> atomOf;
    std::vector<YearAgg> years;
    OrderedMap<std::string, std::size_t> yearOf;
    OrderedMap<std::string, std::vector<std::size_t>> standsFor;
    std::vector<int> memberships;  // groups an atom belongs to
    const auto addAtom = [&](const std::string& name, std::size_t year) {
        if (const auto* known = atomOf.find(name)) return *known;
        const std::size_t index = atoms.size();
        atoms.push_back(Atom{name, year, 0});
        atomOf.set(name, index);
        years[year].atoms.push_back(index);
        return index;
    };
    for (const auto& year : data.years) {
        if (!yearOf.contains(year.name)) {
            yearOf.set(year.name, years.size());
            years.push_back(YearAgg{year.name, {}, {}, {}});
        }
        const std::size_t y = *yearOf.find(year.name);
        std::vector<std::size_t> own;
        if (year.groups.empty()) own.push_back(addAtom(year.name, y));
        for (const auto& group : year.groups) {
            std::vector<std::size_t> groupAtoms;
            if (group.subgroups.empty()) {
                groupAtoms.push_back(addAtom(group.name, y));
            } else {
                for (const auto& subgroup : group.subgroups) {
                    const std::size_t atom = addAtom(subgroup, y);
                    appendUnique(groupAtoms, atom);
                    appendUnique(standsFor[subgroup], atom);
                }
            }
            auto& named = standsFor[group.name];
            for (const auto atom : groupAtoms) {
                if (memberships.size() <= atom) memberships.resize(atom + 1, 0);
                ++memberships[atom];
                appendUnique(named, atom);
                appendUnique(own, atom);
            }
        }
        standsFor.set(year.name, own);
    }

    // Atoms that no student-set name of an activity or an unavailability tells apart are one
    // student group.
    memberships.resize(atoms.size(), 0);
    std::vector<std::vector<std::size_t>> signature(atoms.size());
    std::size_t usedName = 0;
    const auto markUsed = [&](const std::string& name) {
        const auto* found = standsFor.find(name);
        if (!found) return;
        for (const auto atom : *found) {
            auto& sig = signature[atom];
            if (sig.empty() || sig.back() != usedName) sig.push_back(usedName);
        }
        ++usedName;
    };
    for (const auto& activity : data.activities) {
        if (!activity.active) continue;
        for (const auto& name : activity.students) markUsed(name);
    }
    for (const auto& [name, keys] : data.studentsNotAvailable.entries()) markUsed(name);
    for (const auto& [name, keys] : data.studentsNotAvailableInactive.entries()) markUsed(name);

    std::vector<ClassAgg> classes;
    std::vector<std::vector<std::size_t>> classAtoms;
    for (std::size_t y = 0; y < years.size(); ++y) {
        std::map<std::vector<std::size_t>, std::size_t> bySignature;
        for (const auto atom : years[y].atoms) {
            auto [it, isNew] = bySignature.try_emplace(signature[atom], classes.size());
            if (isNew) {
                classes.push_back(ClassAgg{"", y, freshWishes(days, slots), {}});
                classAtoms.emplace_back();
                years[y].classes.push_back(it->second);
            }
            atoms[atom].group = it->second;
            classAtoms[it->second].push_back(atom);
        }
    }
    // A student group takes the name of the first group, subgroup or year that it is exactly,
    // else of its atoms.
    std::map<std::vector<std::size_t>, std::string> firstNameOf;
    for (const auto& [setName, setAtoms] : standsFor.entries()) firstNameOf.emplace(sortedCopy(setAtoms), setName);
    for (std::size_t c = 0; c < classes.size(); ++c) {
        const auto mine = sortedCopy(classAtoms[c]);
        if (const auto it = firstNameOf.find(mine); it != firstNameOf.end()) {
            classes[c].name = it->second;
            continue;
        }
        classes[c].name = atoms[classAtoms[c].front()].name;
        if (mine.size() > 1)
            classes[c].name += " (+" + std::to_string(static_cast<std::int64_t>(mine.size() - 1)) + ")";
    }
    std::set<std::size_t> overlappingYears;
    for (std::size_t atom = 0; atom < atoms.size(); ++atom) {
        if (memberships[atom] > 1) overlappingYears.insert(atoms[atom].year);
    }
    const auto subgroupYears = static_cast<std::int64_t>(overlappingYears.size());
    const auto classesOf = [&](const std::string& name) {
        std::vector<std::size_t> found;
        if (const auto* set = standsFor.find(name)) {
            for (const auto atom : *set) appendUnique(found, atoms[atom].group);
        }
        return found;
    };

    // Unavailable times of a teacher or students set that the file does not define reach no one.
    std::int64_t unavailableOfUnknown = 0;
    for (const auto& [name, keys] : data.studentsNotAvailable.entries()) {
        if (!standsFor.contains(name)) ++unavailableOfUnknown;
        for (const auto c : classesOf(name)) _applyNotAvailable(classes[c].wishes, &keys);
    }
    for (const auto& [name, keys] : data.teacherNotAvailable.entries()) {
        if (!teacherIds.contains(name)) ++unavailableOfUnknown;
    }
    for (const auto& [name, keys] : data.studentsNotAvailableInactive.entries()) {
        for (const auto c : classesOf(name)) _applyNotAvailable(classes[c].wishes, &keys, 1);
    }

    // Activities: each becomes one lesson.
    std::vector<LessonAgg> lessons;
    // Class and lecture base → how many chunks of the base the class has (#0, #1, …).
    std::unordered_map<std::string, std::size_t> chunksOf;
    std::vector<LessonAgg> duties;
    std::vector<std::string> emptyActivities;
    std::int64_t carriedLocked = 0;
    std::int64_t carriedMovable = 0;
    // Names of an activity that the file does not define: they are left out, and said.
    std::set<std::string> unknownTeachers;
    std::set<std::string> unknownSets;
    std::int64_t activitiesWithUnknownTeachers = 0;
    std::int64_t activitiesOfUnknownSets = 0;    // no set known: not imported
    std::int64_t activitiesWithUnknownSets = 0;  // imported for their known sets
    for (const auto& idTextValue : data.unreadableActivityIds) {
        _warnings.warnOnce("bad_id:" + idTextValue,
                           "An activity with the id \"" + idTextValue + "\" could not be read and was not imported.");
    }
    // What is not carried, by kind: the reader's unmapped kinds, the soft constraints of the kinds
    // carried, and the hard ones that the model cannot hold.
    OrderedMap<std::string, std::int64_t> notImported = data.unmappedConstraints;
    // A teacher who may teach a morning and its afternoon on few real days or none: the grid of
    // half days has no rule for that.
    if (!data.teacherHalfDays.empty())
        notImported["Mornings_Afternoons_Behavior"] += static_cast<std::int64_t>(data.teacherHalfDays.size());
    // Block planning keeps everyone to one activity an hour across the days; the grid keeps them
    // to one a cell.
    if (data.blockPlanning) ++notImported["Mode Block_Planning"];
    const auto soft = [&](const std::string& kind) { ++notImported[kind + " below 100%"]; };
    std::vector<std::int64_t> carried = data.availabilityOrdinals;
    std::unordered_map<std::int64_t, std::size_t> activityAt;  // active activity id → index
    for (std::size_t a = 0; a < data.activities.size(); ++a) {
        if (data.activities[a].active) activityAt.emplace(data.activities[a].id, a);
    }
    for (const auto& [id, time] : data.preferredTimes.entries()) {
        if (time.active && time.weight < 100.0 && time.weight > 0.0) soft("ConstraintActivityPreferredStartingTime");
    }

    // FET keeps two activities off one day only where a min-days constraint names them both; a
    // lecture's sessions always lie on different days, so only such lessons share a lecture. A
    // constraint below 100 % binds nothing: FET breaks those where it must.
    std::vector<std::size_t> hardApart;
    for (std::size_t k = 0; k < data.minDaysBetween.size(); ++k) {
        if (data.minDaysBetween[k].weight >= 100.0)
            hardApart.push_back(k);
        else
            soft("ConstraintMinDaysBetweenActivities");
    }
    std::unordered_map<std::int64_t, std::vector<std::size_t>> apartIn;  // activity id → constraints
    for (const auto k : hardApart) {
        for (const auto id : data.minDaysBetween[k].activityIds) {
            auto& list = apartIn[id];
            if (list.empty() || list.back() != k) list.push_back(k);
        }
    }
    // The days FET keeps two activities apart: the most of the constraints naming both, 0 for
    // none. The grid's days are real days, as FET's "MinDays" counts them in every mode.
    const auto daysApart = [&](std::int64_t a, std::int64_t b) {
        const auto first = apartIn.find(a);
        const auto second = apartIn.find(b);
        std::int64_t most = 0;
        if (first == apartIn.end() || second == apartIn.end()) return most;
        // Both lists ascend.
        auto i = first->second.begin();
        auto j = second->second.begin();
        while (i != first->second.end() && j != second->second.end()) {
            if (*i == *j) {
                most = std::max(most, data.minDaysBetween[*i].minDays);
                ++i;
                ++j;
            } else {
                *i < *j ? ++i : ++j;
            }
        }
        return most;
    };

    // Preferred time slots and starting times: the cells of the week each activity may not use.
    // A starting-time form is carried only where the slots it leaves a lesson allow no other
    // start; its lesson then keeps to exactly those starts.
    std::vector<std::set<std::int64_t>> forbiddenOf(data.activities.size());
    const auto cell = [&](std::int64_t day, std::int64_t hour) { return day * slots + hour; };
    const auto keyCell = [&](const std::string& key) -> std::optional<std::int64_t> {
        const auto parts = text::split(key, ':');
        if (parts.size() != 2) return std::nullopt;
        const auto day = text::parseDecimal(parts[0]);
        const auto hour = text::parseDecimal(parts[1]);
        if (!day || !hour || *day < 0 || *day >= days || *hour < 0 || *hour >= slots) return std::nullopt;
        return cell(*day, *hour);
    };
    const auto lengthOf = [&](const FetActivity& activity) { return std::max<std::int64_t>(1, activity.duration); };
    // The cells a lesson may use, or none when the form cannot be held by cells alone.
    const auto allowedCells = [&](const FetAllowedTimes& allowed,
                                  const FetActivity& activity) -> std::optional<std::set<std::int64_t>> {
        std::set<std::int64_t> listed;
        for (const auto& key : allowed.slots.items())
            if (const auto c = keyCell(key)) listed.insert(*c);
        if (!allowed.startingTimes) return listed;
        const std::int64_t length = lengthOf(activity);
        std::set<std::int64_t> usable;
        for (const auto start : listed) {
            if (!layout.fits(start % slots, length)) continue;
            for (std::int64_t h = 0; h < length; ++h) usable.insert(start + h);
        }
        for (std::int64_t day = 0; day < days; ++day) {
            for (std::int64_t hour = 0; hour < slots; ++hour) {
                if (!layout.fits(hour, length)) continue;
                bool inside = true;
                for (std::int64_t h = 0; h < length && inside; ++h) inside = usable.contains(cell(day, hour + h));
                if (inside && !listed.contains(cell(day, hour))) return std::nullopt;
            }
        }
        return usable;
    };
    // FET selects an activity whose students share some students with the set named.
    const auto sharesStudents = [&](const std::vector<std::string>& names, const std::set<std::size_t>& wanted) {
        for (const auto& name : names) {
            if (const auto* set = standsFor.find(name)) {
                for (const auto atom : *set)
                    if (wanted.contains(atom)) return true;
            }
        }
        return false;
    };
    std::int64_t carriedTimes = 0;
    for (const auto& allowed : data.allowedTimes) {
        if (!(allowed.weight > 0.0)) continue;
        if (allowed.weight < 100.0) {
            soft(allowed.kind);
            continue;
        }
        std::vector<std::size_t> selected;
        const auto has = [](const std::vector<std::string>& list, const std::string& value) {
            return std::find(list.begin(), list.end(), value) != list.end();
        };
        if (allowed.activityId) {
            if (const auto it = activityAt.find(*allowed.activityId); it != activityAt.end())
                selected.push_back(it->second);
        } else {
            std::set<std::size_t> wanted;
            if (allowed.students) {
                if (const auto* set = standsFor.find(*allowed.students)) wanted.insert(set->begin(), set->end());
            }
            for (const auto& [id, index] : activityAt) {
                const FetActivity& activity = data.activities[index];
                if (allowed.teacher && !has(activity.teachers, *allowed.teacher)) continue;
                if (allowed.students && !sharesStudents(activity.students, wanted)) continue;
                if (allowed.subject && activity.subject != *allowed.subject) continue;
                if (allowed.tag && !has(activity.tags, *allowed.tag)) continue;
                if (allowed.duration && activity.duration != *allowed.duration) continue;
                selected.push_back(index);
            }
        }
        std::vector<std::set<std::int64_t>> cellsOf;
        bool exact = !allowed.unknownTimes;
        for (const auto index : selected) {
            if (!exact) break;
            auto cells = allowedCells(allowed, data.activities[index]);
            if (!cells)
                exact = false;
            else
                cellsOf.push_back(std::move(*cells));
        }
        if (!exact) {
            ++notImported[allowed.kind];
            continue;
        }
        for (std::size_t i = 0; i < selected.size(); ++i) {
            auto& forbidden = forbiddenOf[selected[i]];
            for (std::int64_t c = 0; c < days * slots; ++c)
                if (!cellsOf[i].contains(c)) forbidden.insert(c);
        }
        carried.push_back(allowed.ordinal);
        ++carriedTimes;
    }
    // A starting time of 100 % that FET does not lock is still a rule: the lesson starts there.
    for (const auto& [id, time] : data.preferredTimes.entries()) {
        if (!time.active || time.weight < 100.0) continue;
        const auto it = activityAt.find(id);
        const auto day = indexOf(data.days, time.day);
        const auto hour = hourIndexOf(data.hours, time.hour);
        if (it == activityAt.end() || day < 0 || hour < 0 ||
            !layout.fits(hour, lengthOf(data.activities[it->second]))) {
            ++notImported["ConstraintActivityPreferredStartingTime"];
            continue;
        }
        carried.push_back(time.ordinal);
        if (time.locked) continue;
        auto& forbidden = forbiddenOf[it->second];
        for (std::int64_t c = 0; c < days * slots; ++c) {
            if (c / slots != day || c % slots < hour || c % slots >= hour + lengthOf(data.activities[it->second]))
                forbidden.insert(c);
        }
    }
    // Lessons with other forbidden cells are other lectures; each set gets a short name in the key.
    std::map<std::set<std::int64_t>, std::size_t> forbiddenSetIds;
    const auto forbiddenKey = [&](std::size_t activity) -> std::string {
        const auto& forbidden = forbiddenOf[activity];
        if (forbidden.empty()) return "";
        const auto [it, isNew] = forbiddenSetIds.try_emplace(forbidden, forbiddenSetIds.size());
        return "\x1f!" + std::to_string(static_cast<std::int64_t>(it->second));
    };
    const auto forbiddenGrid = [&](Grid grid, std::size_t activity) {
        for (const auto c : forbiddenOf[activity])
            grid[static_cast<std::size_t>(c / slots)][static_cast<std::size_t>(c % slots)] = 2;
        return grid;
    };
    for (std::size_t a = 0; a < data.activities.size(); ++a) {
        const FetActivity& activity = data.activities[a];
        if (!activity.active) continue;
        const std::string name = "Activity " + std::to_string(activity.id);
        std::int64_t length = std::max<std::int64_t>(1, activity.duration);
        if (!activity.durationValid || activity.duration < 0) {
            _warnings.warnOnce("bad_duration:" + std::to_string(activity.id),
                               name + ": the duration \"" + activity.durationText +
                                   "\" is not a number of hours; imported as 1 hour.");
            length = 1;
        } else if (length > layout.fetHours()) {
            _warnings.warnOnce("long_duration:" + std::to_string(activity.id),
                               name + " lasts " + std::to_string(activity.duration) + " hours, longer than a day of " +
                                   std::to_string(layout.fetHours()) + " hours; it was not imported.");
            continue;
        }
        std::vector<std::string> teachers;
        for (const auto& teacher : activity.teachers) {
            if (const auto* id = teacherIds.find(teacher)) {
                if (std::find(teachers.begin(), teachers.end(), *id) == teachers.end()) teachers.push_back(*id);
            } else {
                unknownTeachers.insert(teacher);
                ++activitiesWithUnknownTeachers;
            }
        }
        std::vector<std::size_t> reached;
        bool someUnknownSet = false;
        for (const auto& students : activity.students) {
            if (!standsFor.contains(students)) {
                unknownSets.insert(students);
                someUnknownSet = true;
            }
            for (const auto c : classesOf(students)) appendUnique(reached, c);
        }
        LessonAgg lesson;
        lesson.activity = a;
        lesson.length = length;
        if (const auto* preferred = data.preferredTimes.find(activity.id);
            preferred && preferred->active && preferred->weight >= 100.0) {
            const auto day = indexOf(data.days, preferred->day);
            const auto hour = hourIndexOf(data.hours, preferred->hour);
            if (day >= 0 && hour >= 0 && layout.fits(hour, length)) {
                lesson.day = day;
                lesson.hour = hour;
                lesson.locked = preferred->locked;
                preferred->locked ? ++carriedLocked : ++carriedMovable;
            }
        }
        if (someUnknownSet) ++(reached.empty() ? activitiesOfUnknownSets : activitiesWithUnknownSets);
        if (reached.empty()) {
            if (!activity.students.empty()) continue;
            // FET uses activities of no one as place holders (a room or a time kept free, tied to
            // other activities): they stay one lesson each, a meeting without participants.
            if (activity.teachers.empty()) emptyActivities.push_back(std::to_string(activity.id));
            duties.push_back(std::move(lesson));
            continue;
        }
        lesson.classes = reached;
        const std::size_t index = lessons.size();
        const std::string subject = activity.subject.empty() ? std::string("(no subject)") : activity.subject;
        // One lecture per subject and teachers, and no lecture with more sessions than there are
        // days on which it can take place (the solvers spread a lecture's sessions over
        // different days). Lessons that FET lets share a day go to different lectures.
        std::string base = subject + '\x1f' + text::join(teachers, ",");
        const bool withoutTeachers = activity.teachers.empty();
        if (teachers.empty() && !withoutTeachers) base += "\x1f?";
        // Lessons of a subject that need another room are another lecture.
        const auto [roomTag, roomId] = preferredRoomOf(activity);
        if (!roomTag.empty()) base += '\x1f' + roomTag;
        // Lessons kept to other times are another lecture, whose wishes forbid the other times.
        base += forbiddenKey(a);
        const auto& forbidden = forbiddenOf[a];
        for (const auto c : reached) {
            ClassAgg& group = classes[c];
            // The days on which the class and every teacher are free for the whole lesson, outside breaks.
            std::int64_t freeDays = 0;
            for (std::int64_t d = 0; d < days; ++d) {
                bool fits = false;
                for (std::int64_t start = 0; start + length <= slots && !fits; ++start) {
                    fits = true;
                    for (std::int64_t h = start; h < start + length && fits; ++h) {
                        const auto at = [&](const Grid& grid) {
                            return grid[static_cast<std::size_t>(d)][static_cast<std::size_t>(h)];
                        };
                        if (at(group.wishes) == 2 || forbidden.contains(cell(d, h))) fits = false;
                        // Nobody has a lesson in a break.
                        if (data.breakTimes.contains(std::to_string(d) + ":" + std::to_string(h))) fits = false;
                        for (const auto& id : teachers)
                            if (at(teacherWishes.at(id)) == 2) fits = false;
                    }
                }
                if (fits) ++freeDays;
            }
            const std::int64_t perLecture = std::max<std::int64_t>(1, freeDays);
            std::size_t chunk = 0;
            std::string key = base + "#0";
            // A lesson joins where FET keeps it apart from every lesson there by the same number of
            // days as those are kept from each other: the lecture's one distance.
            const auto joins = [&](const std::vector<std::size_t>& present) {
                if (present.empty()) return true;
                const std::int64_t apart =
                    daysApart(activity.id, data.activities[lessons[present.front()].activity].id);
                if (apart < 1) return false;
                // No more sessions than days on which they fit, that many days apart.
                const std::int64_t fitting = std::min(perLecture, (days - 1) / apart + 1);
                if (static_cast<std::int64_t>(present.size()) >= fitting) return false;
                if (present.size() > 1 && daysApart(data.activities[lessons[present[0]].activity].id,
                                                    data.activities[lessons[present[1]].activity].id) != apart)
                    return false;
                return std::all_of(present.begin(), present.end(), [&](std::size_t other) {
                    return daysApart(activity.id, data.activities[lessons[other].activity].id) == apart;
                });
            };
            // A lesson that no min-days constraint names joins no lesson already there: it opens
            // the next chunk at once, without trying each of them (a file of thousands of equal
            // activities has thousands of chunks).
            std::size_t& chunks = chunksOf[std::to_string(c) + '\x1e' + base];
            if (!apartIn.contains(activity.id) && chunks > 0) {
                chunk = chunks;
                key = base + "#" + std::to_string(static_cast<std::int64_t>(chunk));
            }
            while (const auto* present = group.lectures.find(key)) {
                if (joins(*present)) break;
                key = base + "#" + std::to_string(static_cast<std::int64_t>(++chunk));
            }
            chunks = std::max(chunks, chunk + 1);
            group.lectures[key].push_back(index);
            lesson.lectureKeys.emplace_back(c, key);
            auto& courseLecture = years[group.year].lectures[key];
            if (courseLecture.subject.empty())
                courseLecture = CourseLectureAgg{subject, teachers, withoutTeachers, roomTag, roomId, a};
        }
        lessons.push_back(std::move(lesson));
    }

    // A course lecture asks each of its groups for as many sessions as it has entries: a class
    // that takes fewer lessons of a lecture than another class of its year takes them in a
    // lecture of its own, so no group lecture lacks a session that no lesson stands for (the
    // boards would offer it, and the solver, the check and the statistics never see it).
    for (auto& year : years) {
        OrderedMap<std::string, CourseLectureAgg> split;
        std::map<std::size_t, std::map<std::string, std::string>> renamed;  // class → key → its own key
        for (const auto& [key, lecture] : year.lectures.entries()) {
            std::size_t most = 0;
            for (const auto c : year.classes) {
                if (const auto* taken = classes[c].lectures.find(key)) most = std::max(most, taken->size());
            }
            split.set(key, lecture);
            for (const auto c : year.classes) {
                const auto* taken = classes[c].lectures.find(key);
                if (!taken || taken->size() == most) continue;
                std::string own = key + "~" + std::to_string(static_cast<std::int64_t>(taken->size()));
                if (!split.contains(own)) split.set(own, lecture);
                renamed[c].emplace(key, std::move(own));
            }
        }
        if (renamed.empty()) continue;
        year.lectures = std::move(split);
        for (const auto& [c, keys] : renamed) {
            OrderedMap<std::string, std::vector<std::size_t>> lectures;
            for (const auto& [key, taken] : classes[c].lectures.entries()) {
                const auto it = keys.find(key);
                lectures.set(it == keys.end() ? key : it->second, taken);
            }
            classes[c].lectures = std::move(lectures);
        }
        for (auto& lesson : lessons) {
            for (auto& [c, key] : lesson.lectureKeys) {
                const auto of = renamed.find(c);
                if (of == renamed.end()) continue;
                if (const auto it = of->second.find(key); it != of->second.end()) key = it->second;
            }
        }
    }

    // The solvers keep a lesson of several groups (one multi-session) apart only from the
    // sessions of the one lecture its multi-session names: the first of its lectures written,
    // in the order of the writing below (year, lecture, class).
    std::map<std::pair<std::size_t, std::string>, std::size_t> writtenAt;
    for (const auto& year : years) {
        for (const auto& [key, lecture] : year.lectures.entries()) {
            for (const auto c : year.classes) {
                if (classes[c].lectures.contains(key)) writtenAt.emplace(std::pair{c, key}, writtenAt.size());
            }
        }
    }
    const auto solversLecture = [&](const LessonAgg& lesson) {
        return *std::min_element(lesson.lectureKeys.begin(), lesson.lectureKeys.end(),
                                 [&](const auto& a, const auto& b) { return writtenAt.at(a) < writtenAt.at(b); });
    };

    // A min-days constraint of 100 % is carried where each pair of its lessons shares a lecture
    // in which the solvers keep them apart (whose distance is then at least its own); one that
    // ties a teacher's duty, or lessons of different lectures, is named instead.
    std::unordered_map<std::int64_t, std::size_t> lessonOf;  // activity id → lesson
    for (std::size_t i = 0; i < lessons.size(); ++i) lessonOf.emplace(data.activities[lessons[i].activity].id, i);
    std::set<std::int64_t> dutyActivities;
    for (const auto& duty : duties) dutyActivities.insert(data.activities[duty.activity].id);
    std::int64_t carriedApart = 0;
    std::int64_t carriedFar = 0;
    for (const auto k : hardApart) {
        const FetMinDaysBetween& apart = data.minDaysBetween[k];
        std::vector<std::size_t> members;
        bool held = true;
        for (const auto id : apart.activityIds) {
            if (dutyActivities.contains(id)) held = false;
            if (const auto it = lessonOf.find(id); it != lessonOf.end()) members.push_back(it->second);
        }
        for (std::size_t i = 0; i < members.size() && held; ++i) {
            for (std::size_t j = i + 1; j < members.size() && held; ++j) {
                if (members[i] == members[j]) continue;
                const LessonAgg& first = lessons[members[i]];
                const LessonAgg& second = lessons[members[j]];
                // Two lessons whose starting times of 100 % pin their days far enough apart keep the
                // rule wherever their lectures are (a saved timetable pins every lesson so).
                if (first.day >= 0 && second.day >= 0 && std::abs(first.day - second.day) >= apart.minDays) continue;
                held = solversLecture(first) == solversLecture(second);
            }
        }
        if (!held) {
            ++notImported["ConstraintMinDaysBetweenActivities"];
            continue;
        }
        carried.push_back(apart.ordinal);
        ++carriedApart;
        if (apart.minDays > 1) ++carriedFar;
    }

    // One lecture profile per distance of two days or more, shared by the lectures that keep it.
    std::map<std::int64_t, std::int64_t> profileOfDistance;
    const auto profileFor = [&](std::int64_t distance) {
        if (const auto it = profileOfDistance.find(distance); it != profileOfDistance.end()) return it->second;
        const std::int64_t id = _id();
        profileOfDistance.emplace(distance, id);
        return id;
    };
    // The distance between the sessions of a class's lecture: that of its first two lessons.
    const auto lectureDistance = [&](const std::vector<std::size_t>& taken) -> std::int64_t {
        if (taken.size() < 2) return 0;
        return daysApart(data.activities[lessons[taken[0]].activity].id,
                         data.activities[lessons[taken[1]].activity].id);
    };

    // Courses.
    Json sessions = Json::array();
    Json courses = Json::array();
    std::int64_t classCount = 0;
    std::int64_t lectureCount = 0;
    std::int64_t optionalCount = 0;
    // Subjects (by teachers and room) that some class of their year does not take at all; a
    // subject split into several lectures is counted once.
    std::int64_t optionalSubjects = 0;
    std::int64_t placedCount = 0;
    std::int64_t unplacedCount = 0;
    std::vector<std::pair<std::int64_t, std::int64_t>> lessonActivities;
    const auto sessionRecord = [&](std::int64_t id, const char* type, const LessonAgg& lesson, bool positioned,
                                   std::string roomId, std::string lectureRef) {
        return importedSession({.id = id,
                                .type = type,
                                .day = positioned ? lesson.day : -1,
                                .hour = positioned ? lesson.hour : -1,
                                .length = lesson.length,
                                .status = positioned && lesson.locked && lesson.day >= 0 ? 0 : 4,
                                .roomId = std::move(roomId),
                                .lectureRef = std::move(lectureRef)});
    };
    const auto countPlacement = [&](const LessonAgg& lesson) {
        lesson.day >= 0 && lesson.hour >= 0 ? ++placedCount : ++unplacedCount;
    };
    // A subject taught by several sets of teachers names its lectures after them, the same way in
    // every course, so one lesson's lectures carry one name.
    std::map<std::string, std::set<std::vector<std::string>>> teacherSetsOf;
    for (const auto& year : years)
        for (const auto& [key, lecture] : year.lectures.entries())
            teacherSetsOf[lecture.subject + '\x1f' + lecture.tag].insert(lecture.teachers);
    for (auto& year : years) {
        // A year whose students all belong to the classes of other years (an option year drawn
        // from them) has no class of its own: its lessons are in those classes' courses.
        if (year.classes.empty()) continue;
        _budget.takeEntries("courses", 1);
        // Every class of the year gets a group lecture of each of the year's lectures: counted
        // before any is built, since the product can be far larger than the file.
        const auto classTotal = static_cast<std::int64_t>(year.classes.size());
        const auto lectureTotal = static_cast<std::int64_t>(year.lectures.size());
        _budget.takeRecords(classTotal);
        _budget.takeRecords(lectureTotal * (classTotal + 1));
        Json course = importedCourse(_id(), year.name, collectionRef);
        Json& studentGroups = course["studentGroups"];
        for (const auto c : year.classes) {
            _budget.takeWishCells(days * slots);
            studentGroups.push_back(
                importedStudentGroup(_id(), classes[c].name, collectionRef, std::nullopt, gridJson(classes[c].wishes)));
            ++classCount;
        }

        std::map<std::string, std::set<std::size_t>> classesOfSubject;
        for (const auto c : year.classes) {
            for (const auto& [key, taken] : classes[c].lectures.entries())
                classesOfSubject[key.substr(0, key.rfind('#'))].insert(c);
        }
        for (const auto& [subject, having] : classesOfSubject)
            if (having.size() < year.classes.size()) ++optionalSubjects;

        for (const auto& [key, lecture] : year.lectures.entries()) {
            std::size_t having = 0;
            std::size_t most = 0;
            for (const auto c : year.classes) {
                if (const auto* taken = classes[c].lectures.find(key)) {
                    ++having;
                    most = std::max(most, taken->size());
                }
            }
            const bool optional = having < year.classes.size();
            const std::int64_t perWeek = std::max<std::int64_t>(1, static_cast<std::int64_t>(most));
            ImportBudget::checkListLength("sessions a week in one subject", perWeek);
            Json roomList = Json::array();
            if (!lecture.roomId.empty()) roomList.push_back(lecture.roomId);
            if (roomList.empty() && roomsUsed) roomList.push_back(idText(-10));
            std::string lectureName = lecture.subject;
            if (!lecture.tag.empty())
                lectureName += lecture.tag.front() == '(' ? " " + lecture.tag : " (" + lecture.tag + ")";
            if (teacherSetsOf[lecture.subject + '\x1f' + lecture.tag].size() > 1) {
                std::vector<std::string> names;
                for (const auto& id : lecture.teachers) {
                    for (const auto& [teacherName, teacherId] : teacherIds.entries()) {
                        if (teacherId == id) names.push_back(teacherName);
                    }
                }
                if (!names.empty()) lectureName += " (" + text::join(names, ", ") + ")";
            }

            const std::int64_t courseLectureId = _id();
            Json lectureWishes = forbiddenOf[lecture.activity].empty()
                                     ? Json::array()
                                     : gridJson(forbiddenGrid(freshWishes(days, slots), lecture.activity));
            Json courseLecture =
                importedCourseLecture(courseLectureId, lectureName, optional, perWeek, std::move(lectureWishes));
            // Lectures of one subject with different teachers keep the subject's colour.
            courseLecture["color"] = colorTextForName(lecture.subject);

            for (std::size_t g = 0; g < year.classes.size(); ++g) {
                const ClassAgg& group = classes[year.classes[g]];
                const std::int64_t groupLectureId = _id();
                const std::string lectureRef = idText(groupLectureId);
                const auto* taken = group.lectures.find(key);
                Json sessionIds = Json::array();
                if (taken) {
                    for (const auto index : *taken) {
                        LessonAgg& lesson = lessons[index];
                        const bool joint = lesson.classes.size() > 1;
                        _budget.takeEntries("sessions", 1);
                        const std::int64_t sessionId = _id();
                        // A joined session is placed through its multi-session, which carries the position.
                        const bool realRoom = !roomList.empty() && roomList[0] != idText(-10);
                        // A joined lesson books its room once, through the multi-session.
                        sessions.push_back(sessionRecord(sessionId, "SimpleLectureSession", lesson, !joint,
                                                         realRoom && !joint ? roomList[0].get<std::string>() : "",
                                                         lectureRef));
                        sessionIds.push_back(idText(sessionId));
                        if (joint) {
                            lesson.sessionIds.push_back(idText(sessionId));
                            lesson.lectureIds.push_back(lectureRef);
                            if (realRoom && !lesson.roomId) lesson.roomId = roomList[0].get<std::string>();
                        } else {
                            countPlacement(lesson);
                            lessonActivities.emplace_back(sessionId, data.activities[lesson.activity].id);
                        }
                    }
                }
                Json groupLecture = importedGroupLecture(groupLectureId, lectureName, courseLectureId,
                                                         studentGroups[g]["id"].get<std::int64_t>(), taken != nullptr,
                                                         taken ? Json(lecture.teachers) : Json::array(),
                                                         taken ? roomList : Json::array(), std::move(sessionIds));
                // Sessions FET keeps two or more days apart keep that distance through a lecture profile.
                if (taken) {
                    if (const auto distance = lectureDistance(*taken); distance > 1)
                        groupLecture["lectureProfileID"] = idText(profileFor(distance));
                }
                // A lesson the file gives no teacher is one the school planned that way.
                if (taken && lecture.withoutTeachers) {
                    groupLecture["importParameters"] =
                        Json::object({{importParameterProfessors, importedWithoutProfessors}});
                }
                studentGroups[g]["groupLectures"].push_back(std::move(groupLecture));
                courseLecture["groupLectureIDs"].push_back(lectureRef);
            }
            course["courseLectures"].push_back(std::move(courseLecture));
            ++lectureCount;
            if (optional) ++optionalCount;
        }
        courses.push_back(std::move(course));
    }

    // One multi-session per lesson of several groups; each group lecture lists it in place of its
    // own session.
    std::unordered_map<std::string, std::string> multiOf;
    for (const auto& lesson : lessons) {
        if (lesson.sessionIds.size() < 2) continue;
        _budget.takeEntries("sessions", 1);
        const std::int64_t id = _id();
        Json record =
            sessionRecord(id, "MultiSession", lesson, true, lesson.roomId.value_or(""), lesson.lectureIds.front());
        record["weekPattern"] = 2;
        record["evenOdd"] = false;
        record["childSessionIDs"] = Json(lesson.sessionIds);
        sessions.push_back(std::move(record));
        countPlacement(lesson);
        lessonActivities.emplace_back(id, data.activities[lesson.activity].id);
        for (const auto& child : lesson.sessionIds) multiOf.emplace(child, idText(id));
    }
    listMultiSessionsInPlaceOfChildren(courses, multiOf);

    // Activities without students keep their teachers busy: one meeting each.
    Json meetings = Json::array();
    for (const auto& duty : duties) {
        const FetActivity& activity = data.activities[duty.activity];
        _budget.takeEntries("meetings", 1);
        _budget.takeEntries("sessions", 1);
        _budget.takeWishCells(days * slots);
        const std::int64_t meetingId = _id();
        const std::int64_t sessionId = _id();
        Json session = sessionRecord(sessionId, "MeetingSession", duty, true, "", "");
        session["meetingID"] = idText(meetingId);
        sessions.push_back(std::move(session));
        countPlacement(duty);
        lessonActivities.emplace_back(sessionId, activity.id);
        Json teacherList = Json::array();
        for (const auto& name : activity.teachers) {
            if (const auto* id = teacherIds.find(name)) teacherList.push_back(*id);
        }
        Json meeting = Json::object();
        meeting["id"] = meetingId;
        meeting["name"] = activity.subject.empty() ? "Activity " + std::to_string(activity.id) : activity.subject;
        meeting["professorIDs"] = std::move(teacherList);
        // A duty FET gives no room takes any room, as lessons without one do: it books none and
        // counts towards no room's demand.
        meeting["roomIDs"] = roomsUsed ? Json::array({idText(-10)}) : Json::array();
        meeting["roomRequirements"] = Json::array();
        meeting["sessionIDs"] = Json::array({idText(sessionId)});
        meeting["duration"] = duty.length * 60;
        meeting["wisher"] = wisherOf(gridJson(forbiddenGrid(freshWishes(days, slots), duty.activity)));
        // A place holder has no teacher by design, not by loss on the way in.
        if (activity.teachers.empty())
            meeting["importParameters"] = Json::object({{importParameterProfessors, importedWithoutProfessors}});
        meetings.push_back(std::move(meeting));
    }

    _emitConstraintWarnings(data, notImported, optionalSubjects);
    if (carriedApart + carriedTimes > 0) {
        _warnings.warnOnce(
            "rules", std::to_string(carriedApart + carriedTimes) +
                         " FET constraint(s) of weight 100% were carried as rules: " + std::to_string(carriedApart) +
                         " min-days (" + std::to_string(carriedFar) + " of them two or more days apart), " +
                         std::to_string(carriedTimes) + " preferred times as forbidden slots of their lessons.");
    }
    if (!emptyActivities.empty()) {
        const std::size_t shown = std::min<std::size_t>(emptyActivities.size(), 20);
        std::string ids =
            text::join(std::vector<std::string>(emptyActivities.begin(), emptyActivities.begin() + shown), ", ");
        if (shown < emptyActivities.size()) ids += ", …";
        _warnings.warnOnce(
            "no_one",
            std::to_string(static_cast<std::int64_t>(emptyActivities.size())) +
                " activity(ies) name neither students nor teachers; imported as meetings without participants: " + ids +
                ".");
    }
    if (duties.size() > emptyActivities.size()) {
        _warnings.warnOnce("teacher_duties",
                           std::to_string(static_cast<std::int64_t>(duties.size() - emptyActivities.size())) +
                               " activity(ies) without students were imported as meetings of "
                               "their teachers.");
    }
    if (carriedLocked + carriedMovable > 0) {
        _warnings.warnOnce("starts", std::to_string(carriedLocked + carriedMovable) +
                                         " FET starting time(s) of weight 100% were carried as placements: " +
                                         std::to_string(carriedLocked) + " locked (fixed), " +
                                         std::to_string(carriedMovable) + " placed but free to move.");
    }
    const auto someNames = [](const std::set<std::string>& names) {
        std::vector<std::string> shown;
        for (const auto& name : names) {
            if (shown.size() == 10) {
                shown.push_back("…");
                break;
            }
            shown.push_back("\"" + name + "\"");
        }
        return text::join(shown, ", ");
    };
    if (activitiesWithUnknownTeachers > 0) {
        _warnings.warnOnce("unknown_teachers", std::to_string(activitiesWithUnknownTeachers) + " activity(ies) name " +
                                                   std::to_string(static_cast<std::int64_t>(unknownTeachers.size())) +
                                                   " teacher(s) that the file does not define (" +
                                                   someNames(unknownTeachers) + "); they were imported without them.");
    }
    if (activitiesOfUnknownSets + activitiesWithUnknownSets > 0) {
        _warnings.warnOnce("activity_no_group",
                           std::to_string(activitiesOfUnknownSets + activitiesWithUnknownSets) +
                               " activity(ies) name " + std::to_string(static_cast<std::int64_t>(unknownSets.size())) +
                               " students set(s) that the file does not define (" + someNames(unknownSets) +
                               "): " + std::to_string(activitiesOfUnknownSets) + " of them were not imported, " +
                               std::to_string(activitiesWithUnknownSets) + " imported for their other sets only.");
    }
    if (unavailableOfUnknown > 0) {
        _warnings.warnOnce("unavailable_unknown",
                           std::to_string(unavailableOfUnknown) +
                               " FET not-available time constraint(s) name a teacher or students set that the file "
                               "does not define; they were not imported.");
    }
    if (data.inactiveConstraints > 0) {
        _warnings.warnOnce("switched_off", std::to_string(data.inactiveConstraints) +
                                               " FET constraint(s) are switched off in the file and were left out, "
                                               "as FET leaves them out.");
    }
    if (data.inactiveNotAvailable > 0) {
        _warnings.warnOnce("inactive_unavailable",
                           std::to_string(data.inactiveNotAvailable) +
                               " FET not-available time constraint(s) are switched off in the file; their times were "
                               "imported as discouraged, not as unavailable.");
    }
    if (layout.paired()) {
        _warnings.warnOnce("half_days", "FET's " + std::to_string(static_cast<std::int64_t>(source.days.size())) +
                                            " mornings and afternoons were joined into " + std::to_string(days) +
                                            " days, each afternoon after a break slot.");
    }
    // The file's own breaks, not those between a morning and its afternoon.
    if (!source.breakTimes.items().empty()) {
        _warnings.warnOnce("breaks", std::to_string(static_cast<std::int64_t>(source.breakTimes.size())) +
                                         " FET break time(s) were imported as break slots of the week grid.");
    }
    if (subgroupYears > 0) {
        _warnings.warnOnce("subgroups", std::to_string(subgroupYears) +
                                            " year(s) have groups that share FET subgroups; their student groups are "
                                            "the subgroups that the lessons tell apart, so lessons of overlapping "
                                            "groups never run at the same time.");
    }

    Json lectureProfiles = Json::array();
    for (const auto& [distance, id] : profileOfDistance) {
        LectureProfile profile("FET: " + std::to_string(distance) + " days apart");
        profile.id = id;
        const auto& item = profile.minDaysBetweenSessionsItem();
        // The solvers and the check read the value as the least distance in days between two sessions.
        item->setValue(ProfileValue(distance));
        item->isMust = true;
        item->setEnabled(true);
        lectureProfiles.push_back(profile.toJson());
    }

    const auto courseCount = static_cast<std::int64_t>(courses.size());
    Json school = importedSchool({.name = schoolName,
                                  .workingDays = days,
                                  .useRooms = roomsUsed ? std::nullopt : std::optional<bool>(false),
                                  .timeCollection = std::move(timeCollection),
                                  .courses = std::move(courses),
                                  .rooms = std::move(rooms),
                                  .professors = std::move(professors),
                                  .meetings = std::move(meetings),
                                  .sessions = std::move(sessions)});

    if (!lectureProfiles.empty()) school["lectureProfiles"] = std::move(lectureProfiles);

    FetImportResult result;
    result.yearCount = courseCount;
    result.classCount = classCount;
    result.lectureCount = lectureCount;
    result.optionalCount = optionalCount;
    result.lessonCount = static_cast<std::int64_t>(lessons.size() + duties.size());
    result.meetingCount = static_cast<std::int64_t>(duties.size());
    result.placedCount = placedCount;
    result.unplacedCount = unplacedCount;
    std::sort(lessonActivities.begin(), lessonActivities.end());
    result.lessonActivities = std::move(lessonActivities);
    std::sort(carried.begin(), carried.end());
    carried.erase(std::unique(carried.begin(), carried.end()), carried.end());
    result.carriedConstraints = std::move(carried);
    result.layout = layout;
    _finish(result, std::move(school));
    return result;
}

}  // namespace morvalen
