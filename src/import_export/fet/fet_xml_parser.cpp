/*
 * Turns the text of a FET project into one FetData by walking a strictly parsed XML tree from top
 * to bottom. Small helpers read the text of elements, look up day and hour names as positions, and
 * settle how teacher and student names are spelled. The order inside parse matters: days and hours
 * come first because later times are stored as positions in those lists, the mode is known before
 * teachers are read, every name is defined before one is resolved, and virtual rooms are collected
 * before the room constraints. Constraints come last and are sorted by element name into rules,
 * wishes and counts of what was not taken over. The quick recognition test and the clock-time
 * readers work on plain text and need no tree.
 */
#include "import_export/fet/fet_xml_parser.h"

#include <charconv>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "utils/text.h"
#include "xml/strict_xml.h"

namespace morvalen {

namespace {

constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";

// White space at both ends, the byte-order mark counted as white space.
std::string trimmed(std::string_view s) {
    // Blanks and marks can be nested, so one pass of each is not enough. For a mark, a blank, a
    // second mark and then "Mo", the first round drops the outer mark and the blank, and the
    // second round drops the inner mark. The loop ends because a round that changes something also
    // shortens the text.
    std::string out = text::trim(s);
    for (;;) {
        std::string_view view = out;
        bool changed = false;
        while (text::startsWith(view, byteOrderMark)) {
            view.remove_prefix(byteOrderMark.size());
            changed = true;
        }
        while (text::endsWith(view, byteOrderMark)) {
            view.remove_suffix(byteOrderMark.size());
            changed = true;
        }
        if (!changed) return out;
        out = text::trim(view);
    }
}

using xml::children;
using xml::firstChild;
using xml::nameOf;

// Walks in document order and joins the pieces without a separator, so "8" followed by a nested
// element holding ":00" reads as "8:00". Text and CDATA count alike, while comments and processing
// instructions add nothing. Appending to the caller's string lets the recursion build one result.
void appendText(const xmlNode* node, std::string& out) {
    for (const xmlNode* child = node->children; child; child = child->next) {
        if (child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) {
            if (child->content) out += reinterpret_cast<const char*>(child->content);
        } else if (child->type == XML_ELEMENT_NODE) {
            appendText(child, out);
        }
    }
}

// All text inside the element at any depth, trimmed; "" for no element.
std::string textOf(const xmlNode* element) {
    if (!element) return {};
    std::string out;
    appendText(element, out);
    return trimmed(out);
}

// A missing child and an empty one both read as "", so a caller that has to tell them apart must
// look at the node itself.
std::string childText(const xmlNode* element, std::string_view name) {
    return textOf(firstChild(element, name));
}

// A filter of a constraint: none when its text is empty as written, else the trimmed text.
std::optional<std::string> filterText(const xmlNode* element, std::string_view name) {
    // Emptiness is tested before trimming. An empty element means no filter, but an element
    // holding a single blank gives a filter that is present with the value "".
    const xmlNode* child = firstChild(element, name);
    if (!child) return std::nullopt;
    std::string raw;
    appendText(child, raw);
    if (raw.empty()) return std::nullopt;
    return trimmed(raw);
}

std::optional<std::int64_t> integerOf(const std::string& textValue) {
    return text::parseDecimal(textValue);
}

// Compares exactly and returns the first match, so of two days with the same name the earlier
// position is used. The result counts from 0 and is -1 for an unknown name, which callers must
// test before building a slot key.
std::int64_t idx(const std::vector<std::string>& list, const std::string& value) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i] == value) return static_cast<std::int64_t>(i);
    }
    return -1;
}

// Same contract as idx, but matched on the full hour name, not on the minutes derived from it:
// "8:00" does not find an hour named "08:00".
std::int64_t hIdx(const std::vector<FetHour>& hours, const std::string& value) {
    for (std::size_t i = 0; i < hours.size(); ++i) {
        if (hours[i].name == value) return static_cast<std::int64_t>(i);
    }
    return -1;
}

// The text of an element as written, untrimmed.
std::string textAsWritten(const xmlNode* element) {
    std::string out;
    if (element) appendText(element, out);
    return out;
}

// FET tells teachers and student sets apart by their names as written. Names are read trimmed,
// except where two names of one kind differ only in white space at their ends ("1" and " 1"): those
// stay as written, so that they name two sets, as in FET.
class FetNames {
public:
    // Collects the distinct spellings under their trimmed form. Being a set, it counts a spelling
    // that appears many times, such as a subgroup listed in several groups, as one, so mere
    // repetition never makes a name ambiguous.
    void define(const std::string& raw) { _byTrimmed[trimmed(raw)].insert(raw); }
    // With "1" and " 1" both defined, " 1" comes back as " 1" and "1" as "1". A spelling that was
    // never defined, such as "1 ", falls back to the trimmed "1". The answer depends on everything
    // defined so far, so all define calls must come before the first lookup.
    std::string operator()(const std::string& raw) const {
        std::string name = trimmed(raw);
        const auto it = _byTrimmed.find(name);
        if (it != _byTrimmed.end() && it->second.size() > 1 && it->second.contains(raw)) return raw;
        return name;
    }

private:
    std::map<std::string, std::set<std::string>> _byTrimmed;
};

// Several constraints for one name add to the same set, so their times are united and repeated
// slots collapse. Keys are "day:hour" counted from 0: the second day's third hour is "1:2". A time
// whose day or hour is not in the file's lists is left out. Days and hours must already be in
// data.
void readNotAvailable(const xmlNode* constraint, OrderedMap<std::string, OrderedSet>& map, std::string_view childName,
                      const FetData& data, const FetNames& names) {
    const xmlNode* named = firstChild(constraint, childName);
    const std::string name = named ? names(textAsWritten(named)) : std::string();
    if (name.empty()) return;
    OrderedSet& keys = map[name];
    for (const xmlNode* time : children(constraint, "Not_Available_Time")) {
        const auto day = idx(data.days, childText(time, "Day"));
        const auto hour = hIdx(data.hours, childText(time, "Hour"));
        if (day >= 0 && hour >= 0) keys.insert(std::to_string(day) + ":" + std::to_string(hour));
    }
}

// A weight percentage; 100 when missing or not a finite number.
double weightOf(const std::string& textValue) {
    // The whole text has to be a number: "95.5" gives 95.5, while "95%" leaves a character unread
    // and gives 100. Spelled-out infinities and NaN do parse, which is why finiteness is checked
    // separately. The range is not limited here, so callers compare against 0 and 100 themselves.
    if (textValue.empty()) return 100.0;
    double value = 0;
    const char* end = textValue.data() + textValue.size();
    const auto [ptr, ec] = std::from_chars(textValue.data(), end, value);
    if (ec != std::errc() || ptr != end || !std::isfinite(value)) return 100.0;
    return value;
}

}  // namespace

bool FetXmlParser::looksLikeFet(std::string_view textValue) {
    // The first 4000 characters: count code points, not bytes.
    std::size_t end = 0;
    // In UTF-8 the bytes after the first one of a character have the top bits 10. Stepping over
    // them counts characters and also makes the cut fall between two characters, never inside one.
    std::size_t characters = 0;
    while (end < textValue.size() && characters < 4000) {
        ++end;
        while (end < textValue.size() && (static_cast<unsigned char>(textValue[end]) & 0xC0) == 0x80) ++end;
        ++characters;
    }
    const std::string_view head = textValue.substr(0, end);
    if (!text::contains(head, "<fet")) return false;
    return text::contains(head, "<Days_List") || text::contains(head, "Institution_Name") ||
           text::contains(head, "Activities_List");
}

// The digit test includes the bounds check, so short names fail without reading past the end, and
// the conversions below see digits alone. For "12:45" the separator is at position 2 and the
// result is 12 * 60 + 45 = 765. A plain period number such as "3" has no separator and gives none.
// Whatever follows the two minute digits is ignored, which lets the start of a range be read.
std::optional<std::int64_t> FetXmlParser::_minutes(std::string_view hourName) {
    const std::string name = trimmed(hourName);
    const auto digit = [&](std::size_t i) { return i < name.size() && name[i] >= '0' && name[i] <= '9'; };
    if (!digit(0)) return std::nullopt;
    std::size_t pos = digit(1) ? 2 : 1;
    if (pos >= name.size() || (name[pos] != ':' && name[pos] != '.')) return std::nullopt;
    if (!digit(pos + 1) || !digit(pos + 2)) return std::nullopt;
    const std::int64_t hours = std::stoll(name.substr(0, pos));
    const std::int64_t minutes = std::stoll(name.substr(pos + 1, 2));
    return hours * 60 + minutes;
}

std::optional<std::int64_t> FetXmlParser::_endMinutes(std::string_view hourName) {
    const std::string name = trimmed(hourName);
    // This check also makes the arithmetic below valid: a separator exists and two digits follow
    // it, so adding 3 lands just behind the start time. In "07:50 - 08:18" the separator is at 2,
    // the position becomes 5, the dash is at 6, and the end time is read from 8.
    if (!_minutes(name)) return std::nullopt;
    // Past the start time ("7:50" or "07:50"), a dash between optional blanks, then the end time.
    std::size_t pos = name.find_first_of(":.") + 3;
    while (pos < name.size() && name[pos] == ' ') ++pos;
    if (pos >= name.size() || name[pos] != '-') return std::nullopt;
    ++pos;
    while (pos < name.size() && name[pos] == ' ') ++pos;
    return _minutes(std::string_view(name).substr(pos));
}

FetData FetXmlParser::parse(std::string_view textValue) {
    const XmlDocument doc = parseStrictXml(textValue);
    const xmlNode* root = doc.root();
    FetData data;
    // Without a root element the caller gets the default FetData rather than an error.
    if (!root) return data;

    for (const xmlNode* day : children(firstChild(root, "Days_List"), "Day")) {
        // Unnamed days are skipped, so a day's position counts the named days alone. Slot keys and
        // the lookups by idx both use this numbering.
        if (auto name = childText(day, "Name"); !name.empty()) data.days.push_back(std::move(name));
    }
    for (const xmlNode* hour : children(firstChild(root, "Hours_List"), "Hour")) {
        if (auto name = childText(hour, "Name"); !name.empty()) {
            // Both times are taken from the name before it is moved into the hour.
            const auto start = _minutes(name);
            const auto end = _endMinutes(name);
            data.hours.push_back(FetHour{std::move(name), start, end});
        }
    }
    // FET reads the mode from its "Mode" element, or from the version of the FET 5 build that
    // wrote the file ("-mathmake" is the terms build, not "-ma").
    const std::string version = xml::attributeOr(root, "version");
    // FET 5's Morocco build lists the teachers allowed a morning and its afternoon on one, two or
    // three real days; every other teacher is exclusive. FET reads such a file by these lists,
    // whatever its version says.
    std::map<std::string, std::string> moroccoExceptions;
    const bool moroccoVersion = text::contains(version, "-morocco");
    bool moroccoLists = false;
    for (const auto& [list, behavior] : {std::pair{"Exception_Teachers_One_Day_List", "One day exception"},
                                         std::pair{"Exception_Teachers_Two_Days_List", "Two days exception"},
                                         std::pair{"Exception_Teachers_Three_Days_List", "Three days exception"}}) {
        // The mere presence of a section counts, even an empty one: it switches on the
        // mornings-afternoons mode and makes every teacher found in none of the lists "Exclusive".
        // As emplace keeps the first entry, a teacher named in two lists gets the behavior of the
        // earlier one, so one day wins over two days.
        const xmlNode* section = firstChild(root, list);
        if (!section) continue;
        moroccoLists = true;
        for (const xmlNode* teacher : children(section, "Teacher"))
            moroccoExceptions.emplace(textOf(teacher), behavior);
    }
    data.blockPlanning = childText(root, "Mode") == "Block_Planning" || text::contains(version, "-bp");
    data.morningsAfternoons = childText(root, "Mode") == "Mornings_Afternoons" || moroccoLists || moroccoVersion ||
                              text::contains(version, "-algeria") ||
                              (text::contains(version, "-ma") && !text::contains(version, "-mathmake"));
    // Names are gathered in a full pass before any is resolved. If " 1" were resolved before "1"
    // had been defined, it would become "1" there and " 1" in a later constraint, and the two
    // would no longer match.
    FetNames teacherNames;
    FetNames studentNames;  // years, groups and subgroups: one kind in FET
    for (const xmlNode* teacher : children(firstChild(root, "Teachers_List"), "Teacher"))
        teacherNames.define(textAsWritten(firstChild(teacher, "Name")));
    for (const xmlNode* yearNode : children(firstChild(root, "Students_List"), "Year")) {
        studentNames.define(textAsWritten(firstChild(yearNode, "Name")));
        for (const xmlNode* groupNode : children(yearNode, "Group")) {
            studentNames.define(textAsWritten(firstChild(groupNode, "Name")));
            for (const xmlNode* subgroup : children(groupNode, "Subgroup"))
                studentNames.define(textAsWritten(firstChild(subgroup, "Name")));
        }
    }
    const auto nameIn = [](const xmlNode* element, const char* child, const FetNames& names) {
        const xmlNode* named = firstChild(element, child);
        return named ? names(textAsWritten(named)) : std::string();
    };
    for (const xmlNode* teacher : children(firstChild(root, "Teachers_List"), "Teacher")) {
        auto name = nameIn(teacher, "Name", teacherNames);
        if (name.empty()) continue;
        // Half-day behavior is recorded in this mode alone. A teacher absent from teacherHalfDays
        // is one without a restriction, whether the file says "Unrestricted" or nothing.
        if (data.morningsAfternoons) {
            std::string behavior = childText(teacher, "Mornings_Afternoons_Behavior");
            // The exception lists outrank the teacher's own behavior element. Without lists, a
            // Morocco version merely supplies "Exclusive" where that element is missing or empty.
            if (moroccoLists) {
                const auto exception = moroccoExceptions.find(name);
                behavior = exception == moroccoExceptions.end() ? "Exclusive" : exception->second;
            } else if (behavior.empty() && moroccoVersion) {
                behavior = "Exclusive";
            }
            if (!behavior.empty() && behavior != "Unrestricted") data.teacherHalfDays.set(name, std::move(behavior));
        }
        // The name is moved last because the behavior entry above still needs it as a key.
        data.teachers.push_back(std::move(name));
    }
    for (const xmlNode* yearNode : children(firstChild(root, "Students_List"), "Year")) {
        FetYear year{nameIn(yearNode, "Name", studentNames), {}};
        for (const xmlNode* groupNode : children(yearNode, "Group")) {
            FetGroup group{nameIn(groupNode, "Name", studentNames), {}};
            for (const xmlNode* subgroup : children(groupNode, "Subgroup")) {
                if (auto name = nameIn(subgroup, "Name", studentNames); !name.empty())
                    group.subgroups.push_back(std::move(name));
            }
            // A group without a name is dropped together with its subgroups, and a year without a
            // name together with its groups, because activities refer to student sets by name.
            if (!group.name.empty()) year.groups.push_back(std::move(group));
        }
        if (!year.name.empty()) data.years.push_back(std::move(year));
    }
    // FET's virtual rooms: each of its activities takes real rooms of its own, so several take
    // place in one at once.
    std::set<std::string> virtualRooms;
    for (const xmlNode* roomNode : children(firstChild(root, "Rooms_List"), "Room")) {
        auto name = childText(roomNode, "Name");
        if (name.empty()) continue;
        // Remembered here for the preferred-room constraints. The virtual room still joins
        // data.rooms like the others, and the insert has to precede the move of its name.
        if (text::toLower(childText(roomNode, "Virtual")) == "true") virtualRooms.insert(name);
        data.rooms.push_back(FetRoom{std::move(name), integerOf(childText(roomNode, "Capacity"))});
    }
    for (const xmlNode* activityNode : children(firstChild(root, "Activities_List"), "Activity")) {
        const std::string idText = childText(activityNode, "Id");
        const auto id = integerOf(idText);
        // 0 is reserved for "no activity" when constraints are read below, so an activity cannot
        // carry it. The text of a zero or unreadable id is kept for reporting, while an activity
        // with no id text is passed over without an entry.
        if (!id || *id == 0) {
            if (!idText.empty()) data.unreadableActivityIds.push_back(idText);
            continue;
        }
        FetActivity activity;
        activity.id = *id;
        for (const xmlNode* teacher : children(activityNode, "Teacher"))
            activity.teachers.push_back(teacherNames(textAsWritten(teacher)));
        for (const xmlNode* students : children(activityNode, "Students"))
            activity.students.push_back(studentNames(textAsWritten(students)));
        for (const xmlNode* tag : children(activityNode, "Activity_Tag")) activity.tags.push_back(textOf(tag));
        activity.subject = childText(activityNode, "Subject");
        activity.durationText = childText(activityNode, "Duration");
        // Three cases stay distinct: no text leaves the defaults of FetActivity, "2" gives a valid
        // 2, and "two" gives length 1 with durationValid false. The original text is kept beside
        // the number in each case.
        if (!activity.durationText.empty()) {
            const auto duration = integerOf(activity.durationText);
            activity.durationValid = duration.has_value();
            activity.duration = duration.value_or(1);
        }
        // An activity is on unless the file says "false" in some letter case, so a missing element
        // means active. Switched-off activities are still added, with the flag cleared.
        activity.active = text::toLower(childText(activityNode, "Active")) != "false";
        data.activities.push_back(std::move(activity));
    }

    for (const char* listName : {"Time_Constraints_List", "Space_Constraints_List"}) {
        const xmlNode* list = firstChild(root, listName);
        if (!list) continue;
        const bool timeList = std::string_view(listName) == "Time_Constraints_List";
        std::int64_t position = -1;
        for (const xmlNode* constraint = list->children; constraint; constraint = constraint->next) {
            if (constraint->type != XML_ELEMENT_NODE) continue;
            // Counts every constraint element before one can be skipped, so positions match the
            // file. If the second of three time constraints is inactive, the third still has
            // ordinal 2. Comments and white space between elements do not count, and space
            // constraints get -1.
            ++position;
            const std::int64_t ordinal = timeList ? position : -1;
            const std::string name(nameOf(constraint));
            const bool active = text::toLower(childText(constraint, "Active")) != "false";
            const bool unavailability =
                name == "ConstraintTeacherNotAvailableTimes" || name == "ConstraintStudentsSetNotAvailableTimes";
            // FET leaves a constraint that the file switches off out of account; of those only the
            // unavailable times are read, as the school's wishes.
            if (!active && !unavailability) {
                ++data.inactiveConstraints;
                continue;
            }
            // Active and switched-off unavailability go into separate maps, so a wish cannot turn
            // into a rule by being merged. The ordinal is recorded for active time constraints
            // alone.
            if (unavailability) {
                const bool teacher = name == "ConstraintTeacherNotAvailableTimes";
                // FET leaves a constraint that the file switches off out of account.
                auto& map = teacher ? (active ? data.teacherNotAvailable : data.teacherNotAvailableInactive)
                                    : (active ? data.studentsNotAvailable : data.studentsNotAvailableInactive);
                readNotAvailable(constraint, map, teacher ? "Teacher" : "Students", data,
                                 teacher ? teacherNames : studentNames);
                if (!active)
                    ++data.inactiveNotAvailable;
                else if (timeList)
                    data.availabilityOrdinals.push_back(ordinal);
            } else if (name == "ConstraintBreakTimes") {
                // FET requires breaks at 100 %; an inactive list is not used.
                if (!active) continue;
                if (timeList) data.availabilityOrdinals.push_back(ordinal);
                // Breaks apply to the whole school, so they share one set with the same "day:hour"
                // keys as unavailable times.
                for (const xmlNode* time : children(constraint, "Break_Time")) {
                    const auto day = idx(data.days, childText(time, "Day"));
                    const auto hour = hIdx(data.hours, childText(time, "Hour"));
                    if (day >= 0 && hour >= 0) data.breakTimes.insert(std::to_string(day) + ":" + std::to_string(hour));
                }
            } else if (name == "ConstraintActivityPreferredStartingTime") {
                const auto activityId = integerOf(childText(constraint, "Activity_Id")).value_or(0);
                auto day = childText(constraint, "Preferred_Day");
                auto hour = childText(constraint, "Preferred_Hour");
                // Day and hour are kept here as names, unlike the slot keys of the other
                // constraints, so whoever uses the entry has to look up the positions.
                if (activityId != 0 && !day.empty() && !hour.empty()) {
                    const bool locked = text::toLower(childText(constraint, "Permanently_Locked")) == "true";
                    FetPreferredTime time{std::move(day), std::move(hour), locked};
                    time.weight = weightOf(childText(constraint, "Weight_Percentage"));
                    time.active = active;
                    time.ordinal = ordinal;
                    // A later starting time stands in for an earlier one, but a preference never
                    // for a rule: the rule is kept and the preference named.
                    const auto binds = [](const FetPreferredTime& t) { return t.active && t.weight >= 100.0; };
                    const auto* kept = data.preferredTimes.find(activityId);
                    // Each activity keeps one starting time. After a 100 % Monday, a 95 % Tuesday
                    // is refused and counted as below 100 %. In the opposite order Tuesday is
                    // replaced and counted instead. Between two times of equal standing the later
                    // one wins.
                    if (!kept || binds(time) || !binds(*kept)) {
                        // The time stood in for is named, unless it is the same one.
                        if (kept && (kept->day != time.day || kept->hour != time.hour)) {
                            // When the kept time binds, the condition above lets in only a new
                            // time that binds too, so here one rule replaces another. Otherwise a
                            // preference gives way, and one of weight 0 is not worth naming
                            // because it asks for nothing.
                            if (binds(*kept))
                                ++data.unmappedConstraints[name + " replaced by a later one of its activity"];
                            else if (kept->weight > 0.0)
                                ++data.unmappedConstraints[name + " below 100%"];
                        }
                        // Done after the comparison and counting, since it overwrites the entry
                        // that kept points to and moves the new day and hour away.
                        data.preferredTimes.set(activityId, std::move(time));
                    } else if (time.weight > 0.0) {
                        ++data.unmappedConstraints[name + " below 100%"];
                    }
                }
            } else if (name == "ConstraintSubjectActivityTagPreferredRoom" ||
                       name == "ConstraintSubjectPreferredRoom") {
                auto subject = childText(constraint, "Subject");
                auto room = childText(constraint, "Room");
                if (!active) continue;
                // A room preferred below 100 % is a wish the solvers have no means to weigh.
                if (weightOf(childText(constraint, "Weight_Percentage")) < 100.0) {
                    ++data.unmappedConstraints[name];
                    continue;
                }
                if (subject.empty() || room.empty()) continue;
                // A virtual room would be one room that each of the subject's lessons books alone.
                if (virtualRooms.contains(room)) {
                    ++data.unmappedConstraints[name + " to a virtual room"];
                    continue;
                }
                // A tagged room is only for the subject's activities with that tag (its labs, say).
                const bool tagged = name == "ConstraintSubjectActivityTagPreferredRoom";
                // The separator is a control character that XML 1.0 text cannot contain, so
                // subject "A" with tag "BC" and subject "AB" with tag "C" get different keys.
                // Tagged and untagged rooms live in separate maps, so a tag's room never displaces
                // the subject's general one.
                const std::string key = tagged ? subject + '\x1f' + childText(constraint, "Activity_Tag") : subject;
                auto& rooms = tagged ? data.preferredTagRooms : data.preferredRooms;
                // Here the first room wins, in contrast to the starting times above, where a later
                // one does. Repeating the same room is harmless and not counted.
                if (const auto* first = rooms.find(key); !first) {
                    rooms.set(key, std::move(room));
                } else if (*first != room) {
                    // The lessons take the first room required for them; a second is named.
                    ++data.unmappedConstraints[name + " beyond the first room of its subject"];
                }
            } else if (name == "ConstraintMinDaysBetweenActivities") {
                // FET leaves an inactive constraint, one of weight 0 and one of no days out of account.
                if (!active) continue;
                FetMinDaysBetween apart;
                apart.weight = weightOf(childText(constraint, "Weight_Percentage"));
                apart.minDays = integerOf(childText(constraint, "MinDays")).value_or(0);
                apart.ordinal = ordinal;
                // Weights between 0 and 100 pass and are stored with the entry, so the later stage
                // must check the weight before treating the distance as a rule. A missing or
                // unreadable MinDays was read as 0 and ends here.
                if (!(apart.weight > 0.0) || apart.minDays < 1) continue;
                for (const xmlNode* id : children(constraint, "Activity_Id")) {
                    if (const auto value = integerOf(textOf(id)); value && *value != 0)
                        apart.activityIds.push_back(*value);
                }
                // A distance needs at least two activities. The ids 12, 0 and 15 leave 12 and 15
                // and are kept, while a single usable id drops the constraint.
                if (apart.activityIds.size() > 1) data.minDaysBetween.push_back(std::move(apart));
            } else if (name == "ConstraintActivitiesPreferredTimeSlots" ||
                       name == "ConstraintActivityPreferredTimeSlots" ||
                       name == "ConstraintActivitiesPreferredStartingTimes" ||
                       name == "ConstraintActivityPreferredStartingTimes") {
                if (!active) continue;
                FetAllowedTimes allowed;
                allowed.kind = name;
                allowed.ordinal = ordinal;
                allowed.weight = weightOf(childText(constraint, "Weight_Percentage"));
                allowed.startingTimes = text::endsWith(name, "StartingTimes");
                // The prefix separates the single-activity kinds from the
                // "ConstraintActivities..." ones, which differ from it at the "y". The first
                // select by id, the others by filters.
                if (name.starts_with("ConstraintActivityPreferred")) {
                    allowed.activityId = integerOf(childText(constraint, "Activity_Id")).value_or(0);
                } else {
                    allowed.teacher = filterText(constraint, "Teacher_Name");
                    allowed.students = filterText(constraint, "Students_Name");
                    // filterText decides whether the filter exists, and the name table then
                    // supplies its spelling. The value must go through the same table as the
                    // activities' teachers and students, or a name kept with its outer blanks
                    // would match nothing.
                    if (allowed.teacher)
                        allowed.teacher = teacherNames(textAsWritten(firstChild(constraint, "Teacher_Name")));
                    if (allowed.students)
                        allowed.students = studentNames(textAsWritten(firstChild(constraint, "Students_Name")));
                    allowed.subject = filterText(constraint, "Subject_Name");
                    allowed.tag = filterText(constraint, "Activity_Tag_Name");
                    allowed.duration = integerOf(childText(constraint, "Duration"));
                }
                // The two kinds hold the same data under different element names. Choosing the
                // names once lets a single loop read both.
                const char* timeName = allowed.startingTimes ? "Preferred_Starting_Time" : "Preferred_Time_Slot";
                const char* dayName = allowed.startingTimes ? "Preferred_Starting_Day" : "Preferred_Day";
                const char* hourName = allowed.startingTimes ? "Preferred_Starting_Hour" : "Preferred_Hour";
                for (const xmlNode* time : children(constraint, timeName)) {
                    const auto day = idx(data.days, childText(time, dayName));
                    const auto hour = hIdx(data.hours, childText(time, hourName));
                    // A time that cannot be found is flagged, not silently dropped. With two known
                    // times and one unknown, slots holds two keys and unknownTimes tells the user
                    // of this entry that the list of allowed times is incomplete.
                    if (day >= 0 && hour >= 0)
                        allowed.slots.insert(std::to_string(day) + ":" + std::to_string(hour));
                    else
                        allowed.unknownTimes = true;
                }
                data.allowedTimes.push_back(std::move(allowed));
            } else if (name == "ConstraintBasicCompulsoryTime" || name == "ConstraintBasicCompulsorySpace") {
                // FET's own rules of every timetable (no double booking), which the solvers keep anyway.
            } else {
                // Other kinds are counted under their bare element name. The branches above add a
                // suffix such as " below 100%" where a supported kind could not be taken over,
                // which keeps the two apart in the same map.
                ++data.unmappedConstraints[name];
            }
        }
    }
    data.institutionName = childText(root, "Institution_Name");
    return data;
}

}  // namespace morvalen
