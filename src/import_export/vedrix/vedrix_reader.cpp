/*
 * Converts a timetable file, either plain XML or a zip archive that holds it, into the JSON
 * document of one school. sourceText yields the decoded text, parseXmlToSchool parses it strictly
 * and hands the root element to a Builder, and denormalize turns named letters back into real
 * ones. The Builder reads time collections first, because wish grids take their shape from them,
 * then rooms, professors, meetings and courses. Meetings and course groups add their sessions to
 * one shared list and note which are synchronised; a last step joins those and rewrites the ids
 * the group lectures hold.
 */
#include "import_export/vedrix/vedrix_reader.h"

#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "archive/capped_zip_reader.h"
#include "import_export/converted_document.h"
#include "import_export/import_budget.h"
#include "utils/ordered_map.h"
#include "utils/text.h"
#include "xml/strict_xml.h"

namespace morvalen {

using Json = nlohmann::ordered_json;

namespace {

// One named letter: the name without its lead character and semicolon, and the code point it
// stands for. The table's stated size must match its entries, since a missing one would be filled
// with a null name, which denormalize adds to a std::string.
struct Conversion {
    const char* name;
    char32_t letter;
};

// Order matters: a replacement can form a later entry's name, never an earlier one's.
constexpr std::array<Conversion, 84> conversions = {{
    {"apostroph", U'\''}, {"aacute", U'\xE1'}, {"agrave", U'\xE0'}, {"auml", U'\xE4'},   {"acirc", U'\xE2'},
    {"eacute", U'\xE9'},  {"egrave", U'\xE8'}, {"euml", U'\xEB'},   {"ecirc", U'\xEA'},  {"iacute", U'\xED'},
    {"igrave", U'\xEC'},  {"iuml", U'\xEF'},   {"icirc", U'\xEE'},  {"oacute", U'\xF3'}, {"ograve", U'\xF2'},
    {"ouml", U'\xF6'},    {"ocirc", U'\xF4'},  {"uacute", U'\xFA'}, {"ugrave", U'\xF9'}, {"uuml", U'\xFC'},
    {"ucirc", U'\xFB'},   {"Aacute", U'\xC1'}, {"Agrave", U'\xC0'}, {"Auml", U'\xC4'},   {"Acirc", U'\xC2'},
    {"Eacute", U'\xC9'},  {"Egrave", U'\xC8'}, {"Euml", U'\xCB'},   {"Ecirc", U'\xCA'},  {"Iacute", U'\xCD'},
    {"Igrave", U'\xCC'},  {"Iuml", U'\xCF'},   {"Icirc", U'\xCE'},  {"Oacute", U'\xD3'}, {"Ograve", U'\xD2'},
    {"Ouml", U'\xD6'},    {"Ocirc", U'\xD4'},  {"Uacute", U'\xDA'}, {"Ugrave", U'\xD9'}, {"Uuml", U'\xDC'},
    {"Ucirc", U'\xDB'},   {"ordm", U'\xBA'},   {"ordf", U'\xAA'},   {"quot", U'\x22'},   {"middot", U'\xB7'},
    {"amp", U'\x26'},     {"iquest", U'\xBF'}, {"iexcl", U'\xA1'},  {"lt", U'\x3C'},     {"gt", U'\x3E'},
    {"Ccedil", U'\xC7'},  {"ccedil", U'\xE7'}, {"copy", U'\xA9'},   {"reg", U'\xAE'},    {"cent", U'\xA2'},
    {"pound", U'\xA3'},   {"yen", U'\xA5'},    {"brvbar", U'\xA6'}, {"sect", U'\xA7'},   {"uml", U'\xA8'},
    {"laquo", U'\xAB'},   {"raquo", U'\xBB'},  {"deg", U'\xB0'},    {"plusmn", U'\xB1'}, {"times", U'\xD7'},
    {"divide", U'\xF7'},  {"sup1", U'\xB9'},   {"sup2", U'\xB2'},   {"sup3", U'\xB3'},   {"micro", U'\xB5'},
    {"para", U'\xB6'},    {"curren", U'\xA4'}, {"frac14", U'\xBC'}, {"frac12", U'\xBD'}, {"frac34", U'\xBE'},
    {"not", U'\xAC'},     {"macr", U'\xAF'},   {"cedil", U'\xB8'},  {"acute", U'\xB4'},  {"aelig", U'\xE6'},
    {"ntilde", U'\xF1'},  {"Ntilde", U'\xD1'}, {"szlig", U'\xDF'},  {"AElig", U'\xC6'},
}};

// Text and CDATA below the element, joined; "" for none.
std::string rawTextOf(const xmlNode* element) {
    return element ? xml::rawText(element) : std::string();
}

std::optional<std::int64_t> integerOf(const std::string& value) {
    return text::parseDecimalTrimmed(value);
}

std::string childText(const xmlNode* element, std::string_view name) {
    return rawTextOf(xml::firstChild(element, name));
}

// Names are the only texts here that go through denormalize; ids, times and colours are used as
// they stand in the XML.
std::string nameOf(const xmlNode* element) {
    const xmlNode* name = xml::firstChild(element, "name");
    return name ? denormalize(rawTextOf(name)) : std::string();
}

Json textsOf(const xmlNode* element, std::string_view name) {
    Json list = Json::array();
    for (const xmlNode* e : xml::children(element, name)) list.push_back(rawTextOf(e));
    return list;
}

// Writes the value in base 16, padded to at least two digits: 5 gives 05, 200 gives C8 (12 times
// 16 plus 8) and 300 gives 12C. A negative value keeps its sign in front, so -5 gives -05.
std::string hex2(std::int64_t value) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    // Negating the smallest 64-bit value would overflow, so one is added before the negation and
    // one more after the cast to unsigned.
    auto magnitude = value < 0 ? static_cast<std::uint64_t>(-(value + 1)) + 1 : static_cast<std::uint64_t>(value);
    do {
        out.insert(out.begin(), digits[magnitude % 16]);
        magnitude /= 16;
    } while (magnitude > 0);
    while (out.size() < 2) out.insert(out.begin(), '0');
    return value < 0 ? "-" + out : out;
}

// Three comma-separated numbers become one colour: 200,200,200 gives #C8C8C8. Another count of
// pieces, or one piece that is no whole number, gives #CCCCCC for the whole value instead of a
// partly read colour.
std::string rgbToHex(const std::string& value) {
    const auto pieces = text::split(value, ',');
    if (pieces.size() != 3) return "#CCCCCC";
    std::string out = "#";
    for (const auto& piece : pieces) {
        const auto number = integerOf(piece);
        if (!number) return "#CCCCCC";
        out += hex2(*number);
    }
    return out;
}

// Builds one document and is then spent: build moves the time collections and sessions out at its
// end, while counters, used ids and the budget are never reset. A second file needs a new Builder.
class Builder {
public:
    Json build(const xmlNode* root);

private:
    // New ids lie above the session ids read from the file, because build first raises the counter
    // to the largest one. With ids 3, 7 and 7 the second 7 becomes 8. The limit is tested before
    // the increment, as signed overflow is undefined in C++.
    std::int64_t _newSessionId() {
        if (_sessionCounter == std::numeric_limits<std::int64_t>::max()) {
            throw FormatError("The file's session ids leave no room for new ones.");
        }
        return ++_sessionCounter;
    }
    Json _wisher(const xmlNode* element, std::int64_t collectionId);
    Json _timeCollection(const xmlNode* element);
    Json _extractSessions(const xmlNode* element, const std::optional<std::string>& lectureId,
                          const std::optional<std::string>& meetingId, bool meeting);
    void _multiSessions(Json& courses);

    ImportBudget _budget;
    std::int64_t _sessionCounter = 0;
    std::unordered_set<std::int64_t> _usedSessionIds;
    OrderedMap<std::string, std::vector<std::string>> _synchronisations;
    std::int64_t _nextGroupLectureId = 1;
    std::int64_t _nextSubLectureId = 1;
    Json _timeCollections = Json::array();
    Json _sessions = Json::array();
};

// Builds the wish grid of one element: one row per day, one cell per slot, 0 where no wish stands.
// The shape comes from the time collection with the given id, else from the first one, else it is
// 7 days of 20 slots. build therefore has to fill _timeCollections before the first call.
Json Builder::_wisher(const xmlNode* element, std::int64_t collectionId) {
    const Json* collection = nullptr;
    for (const auto& tc : _timeCollections) {
        if (tc["id"].get<std::int64_t>() == collectionId) {
            collection = &tc;
            break;
        }
    }
    if (!collection && !_timeCollections.empty()) collection = &_timeCollections.front();
    const std::int64_t rows = collection ? (*collection)["days"].get<std::int64_t>() : 7;
    // Zero days are allowed and give an empty grid.
    if (rows < 0) throw FormatError("A time collection of the file has a negative number of days.");
    std::vector<std::int64_t> lengths;
    for (std::int64_t i = 0; i < rows; ++i) {
        std::int64_t length = 20;
        if (collection && collection->contains("slotsPerDay")) {
            const Json& perDay = (*collection)["slotsPerDay"];
            // slotsPerDay wins over intervals, and days past its end keep the 20 set above: with 5
            // days and 6,6,4 the rows have 6, 6, 4, 20 and 20 cells.
            if (i < static_cast<std::int64_t>(perDay.size()))
                length = perDay[static_cast<std::size_t>(i)].get<std::int64_t>();
        } else if (collection && collection->contains("intervals")) {
            // The index is in range because _timeCollection writes one intervals entry per day
            // whenever there is at least one day.
            length = static_cast<std::int64_t>((*collection)["intervals"][static_cast<std::size_t>(i)].size());
        }
        if (length < 0) throw FormatError("A time collection of the file has a negative number of slots a day.");
        _budget.takeWishCells(length);
        lengths.push_back(length);
    }
    std::vector<std::vector<std::int64_t>> grid;
    grid.reserve(lengths.size());
    for (const auto length : lengths) grid.emplace_back(static_cast<std::size_t>(length), 0);
    // Wishes are found at any depth below the element. Day and hour count from 0, and a wish whose
    // day or hour is missing, unreadable or outside the grid is passed over. If two name the same
    // cell, the later one stands.
    for (const xmlNode* wish : xml::descendants(element, "wish")) {
        const auto dayText = xml::attribute(wish, "day");
        const auto hourText = xml::attribute(wish, "hour");
        if (!dayText || !hourText) continue;
        const std::int64_t day = integerOf(*dayText).value_or(-1);
        const std::int64_t hour = integerOf(*hourText).value_or(-1);
        if (day < 0 || day >= rows) continue;
        auto& row = grid[static_cast<std::size_t>(day)];
        if (hour < 0 || hour >= static_cast<std::int64_t>(row.size())) continue;
        row[static_cast<std::size_t>(hour)] = integerOf(rawTextOf(wish)).value_or(0);
    }
    Json wisher = Json::object();
    wisher["wishes"] = Json(grid);
    return wisher;
}

// Reads one time grid: slotsPerDay from a matrix element, intervals and slotTypes from day and
// slot elements. A collection can have both forms. intervals and slotTypes run in parallel, so the
// same day and slot index in each describe the same slot.
Json Builder::_timeCollection(const xmlNode* element) {
    _budget.takeEntries("timeCollections", 1);
    Json record = Json::object();
    record["id"] = integerOf(xml::attributeOr(element, "id")).value_or(0);
    record["name"] = nameOf(element);
    const std::int64_t days = integerOf(childText(element, "days")).value_or(5);
    record["days"] = days;
    if (const xmlNode* matrix = xml::firstChild(element, "matrix")) {
        Json perDay = Json::array();
        const std::string listText = childText(matrix, "slotsPerDay");
        for (const auto& piece : text::split(listText, ',')) perDay.push_back(integerOf(piece).value_or(0));
        std::int64_t widest = 0;
        for (const auto& n : perDay) widest = std::max(widest, n.get<std::int64_t>());
        ImportBudget::checkGrid(days, widest);
        record["slotsPerDay"] = std::move(perDay);
    }
    if (days >= 1) {
        const auto dayElements = xml::descendants(element, "day");
        std::int64_t widest = 0;
        for (const xmlNode* day : dayElements) {
            widest = std::max(widest, static_cast<std::int64_t>(xml::children(day, "slot").size()));
        }
        // Checked ahead of the loop, since one day element can be copied into many days and the
        // output grows as days times slots.
        ImportBudget::checkGrid(days, widest);
        Json intervals = Json::array();
        Json slotTypes = Json::array();
        for (std::int64_t d = 0; d < days; ++d) {
            const xmlNode* chosen = nullptr;
            // Days are matched by num as text, counting from 0. A day without its own element
            // takes the first day element, so a file that describes one day and asks for 5 gets
            // that day five times. Without day elements each day has an empty list.
            const std::string number = std::to_string(d);
            for (const xmlNode* day : dayElements) {
                if (xml::attribute(day, "num") == number) {
                    chosen = day;
                    break;
                }
            }
            if (!chosen && !dayElements.empty()) chosen = dayElements.front();
            Json daySlots = Json::array();
            Json dayTypes = Json::array();
            if (chosen) {
                const xmlNode* startElement = xml::firstChild(chosen, "start");
                const auto pieces = text::split(startElement ? rawTextOf(startElement) : std::string("08:00"), ':');
                // A missing start means 08:00, and an unreadable hour means 8. 7:45 gives 7 * 60 +
                // 45 = 465 minutes after midnight. The clamps keep the arithmetic below far inside
                // 64 bits.
                const std::int64_t hours = std::clamp<std::int64_t>(
                    pieces.empty() ? 8 : integerOf(pieces[0]).value_or(8), -1'000'000'000, 1'000'000'000);
                const std::int64_t minutes = std::clamp<std::int64_t>(
                    pieces.size() >= 2 ? integerOf(pieces[1]).value_or(0) : 0, -1'000'000'000, 1'000'000'000);
                std::int64_t start = hours * 60 + minutes;
                for (const xmlNode* slot : xml::children(chosen, "slot")) {
                    const std::int64_t duration = std::clamp<std::int64_t>(
                        integerOf(xml::attributeOr(slot, "duration")).value_or(60), -1'000'000'000, 1'000'000'000);
                    Json interval = Json::object();
                    interval["day"] = d;
                    interval["startMinutes"] = start;
                    interval["durationMinutes"] = duration;
                    daySlots.push_back(std::move(interval));
                    dayTypes.push_back(integerOf(xml::attributeOr(slot, "type")).value_or(0));
                    // Slots follow one another without gaps: from 480, durations of 50, 10 and 50
                    // start at 480, 530 and 540. The sum is clamped each time so that a long list
                    // of huge durations can't overflow.
                    start = std::clamp<std::int64_t>(start + duration, -1'000'000'000'000, 1'000'000'000'000);
                }
            }
            intervals.push_back(std::move(daySlots));
            slotTypes.push_back(std::move(dayTypes));
        }
        record["intervals"] = std::move(intervals);
        record["slotTypes"] = std::move(slotTypes);
    }
    return record;
}

// Adds the element's sessions to _sessions and returns their final ids as text, which the caller
// stores in its own record. Sessions without an id attribute are skipped. A nonzero file id that
// is not yet taken in this document is kept; otherwise the session gets a new one.
Json Builder::_extractSessions(const xmlNode* element, const std::optional<std::string>& lectureId,
                               const std::optional<std::string>& meetingId, bool meeting) {
    Json ids = Json::array();
    std::unordered_map<std::string, std::string> renumbered;
    std::vector<std::string> mine;
    for (const xmlNode* session : xml::children(element, "session")) {
        const auto idAttribute = xml::attribute(session, "id");
        if (!idAttribute) continue;
        const std::int64_t fileId = integerOf(*idAttribute).value_or(0);
        std::int64_t id = fileId;
        if (fileId != 0 && !_usedSessionIds.contains(fileId)) {
            _usedSessionIds.insert(fileId);
        } else {
            id = _newSessionId();
            renumbered[std::to_string(fileId)] = std::to_string(id);
        }
        const std::int64_t status = integerOf(childText(session, "status")).value_or(4);
        const auto sync = xml::children(session, "synchronise");
        if (!sync.empty()) {
            // Stored under the final id, since two sessions may share one file id.
            auto& targets = _synchronisations[std::to_string(id)];
            for (const xmlNode* s : sync) {
                std::string target = text::trim(rawTextOf(s));
                if (!target.empty()) targets.push_back(std::move(target));
            }
            mine.push_back(std::to_string(id));
        }
        _budget.takeEntries("sessions", 1);
        Json record = Json::object();
        record["id"] = id;
        record["type"] = meetingId ? "MeetingSession" : "SimpleLectureSession";
        const xmlNode* day = xml::firstChild(session, "day");
        const xmlNode* hour = xml::firstChild(session, "hour");
        record["day"] = day ? integerOf(rawTextOf(day)).value_or(-1) : -1;
        record["hour"] = hour ? integerOf(rawTextOf(hour)).value_or(-1) : -1;
        // Statuses 1 to 3 become 0; other values, a missing one included, become 4.
        record["status"] = status >= 1 && status <= 3 ? 0 : 4;
        if (const xmlNode* room = xml::firstChild(session, "room")) record["roomID"] = rawTextOf(room);
        if (lectureId) record["lectureID"] = *lectureId;
        if (meetingId) record["meetingID"] = *meetingId;
        _sessions.push_back(std::move(record));
        ids.push_back(std::to_string(id));
        // A meeting with an id takes just its first session that has one; the rest are not read.
        if (meeting && meetingId) break;
    }
    // A target may stand before or after the session it names, so targets are rewritten once the
    // whole element is read. If session 7 was already taken and became 21, a sibling that names 7
    // now names 21. Targets stored by other elements are left alone.
    if (!renumbered.empty()) {
        for (const auto& key : mine) {
            auto* targets = _synchronisations.find(key);
            if (!targets) continue;
            for (auto& target : *targets) {
                if (const auto it = renumbered.find(target); it != renumbered.end()) target = it->second;
            }
        }
    }
    return ids;
}

// Makes one MultiSession for each set of synchronised sessions and puts its id in place of theirs
// in the group lectures. It needs the finished courses and the full _sessions, so build calls it
// after reading everything. The joined sessions stay in the list as children, and the id lists of
// meetings are not changed.
void Builder::_multiSessions(Json& courses) {
    if (_synchronisations.empty()) return;
    std::vector<std::vector<std::string>> groups;
    std::vector<std::set<std::string>> members;
    for (const auto& [key, targets] : _synchronisations.entries()) {
        // The value groups.size() means no group found yet. An entry joins the earliest group that
        // already holds its id or one of its targets: with 1 naming 2 and then 3 naming 2, the
        // second entry shares 2 and the group becomes 1, 2, 3.
        std::size_t found = groups.size();
        for (std::size_t g = 0; g < groups.size() && found == groups.size(); ++g) {
            if (members[g].contains(key)) found = g;
            for (const auto& target : targets) {
                if (members[g].contains(target)) found = g;
            }
        }
        if (found == groups.size()) {
            groups.emplace_back();
            members.emplace_back();
        }
        const auto add = [&](const std::string& id) {
            if (members[found].insert(id).second) groups[found].push_back(id);
        };
        add(key);
        for (const auto& target : targets) add(target);
    }
    // Positions are taken before the first MultiSession is added, so those can't become children.
    // They are indexes, not references, because _sessions grows below.
    std::unordered_map<std::string, std::size_t> firstRecord;
    for (std::size_t i = 0; i < _sessions.size(); ++i) {
        firstRecord.emplace(std::to_string(_sessions[i]["id"].get<std::int64_t>()), i);
    }
    for (std::size_t g = 0; g < groups.size(); ++g) {
        // A session that names just itself has nothing to be joined with.
        if (members[g].size() < 2) continue;
        std::vector<std::size_t> children;
        for (const auto& [id, index] : firstRecord) {
            if (members[g].contains(id)) children.push_back(index);
        }
        if (children.empty()) continue;
        // The hash map yields positions in no fixed order; sorting makes the earliest session in
        // the list the one that sets day, hour and status.
        std::sort(children.begin(), children.end());
        _budget.takeEntries("sessions", 1);
        const std::int64_t multiId = _newSessionId();
        // This reference has to be read before the push_back into _sessions, which may move the
        // elements, and before the children's status is overwritten: a first child with status 0
        // passes 0 on and is then set to 4 itself.
        const Json& first = _sessions[children.front()];
        Json record = Json::object();
        record["id"] = multiId;
        record["type"] = "MultiSession";
        record["day"] = first.value("day", -1);
        record["hour"] = first.value("hour", -1);
        record["status"] = first.value("status", 4);
        Json childIds = Json::array();
        std::vector<std::string> childTexts;
        for (const auto index : children) {
            _sessions[index]["status"] = 4;
            childTexts.push_back(std::to_string(_sessions[index]["id"].get<std::int64_t>()));
            childIds.push_back(childTexts.back());
        }
        record["childSessionIDs"] = std::move(childIds);
        _sessions.push_back(std::move(record));
        for (auto& course : courses) {
            for (auto& group : course["studentGroups"]) {
                for (auto& lecture : group["groupLectures"]) {
                    // With sessions 5, 6 and 7, children 5 and 6 and the new id 30, the lecture
                    // ends up with 7 and 30. The work is done on a copy, so a lecture with none of
                    // the children stays as it is.
                    Json copy = lecture["sessionIDs"];
                    bool removed = false;
                    for (const auto& child : childTexts) {
                        for (auto it = copy.begin(); it != copy.end(); ++it) {
                            if (*it == child) {
                                copy.erase(it);
                                removed = true;
                                break;
                            }
                        }
                    }
                    if (!removed) continue;
                    copy.push_back(std::to_string(multiId));
                    lecture["sessionIDs"] = std::move(copy);
                    // Goes up by one for each MultiSession, however many of the lecture's sessions
                    // went into it.
                    lecture["numSynchronisations"] = lecture.value("numSynchronisations", 0) + 1;
                }
            }
        }
    }
}

struct SubSetting {
    std::int64_t id = 0;
    Json professors;
    Json rooms;
};

// A group's own settings for one course lecture. Empty professors or rooms mean that the course's
// list applies; subs is keyed by the sub-lecture id from the file, while SubSetting holds the id
// the group's copy will carry.
struct LectureSetting {
    std::int64_t groupLectureId = 0;
    Json professors;
    Json rooms;
    std::unordered_map<std::int64_t, SubSetting> subs;
    Json sessionIds = Json::array();
};

// The order of the steps matters: highest session id, time collections, the elements with wishes,
// and synchronised sessions last. Json is the ordered kind, so keys come out in the order they are
// set here.
Json Builder::build(const xmlNode* root) {
    // Covers sessions at any depth, as a meeting may need a new id before the courses are read.
    for (const xmlNode* session : xml::descendants(root, "session")) {
        _sessionCounter = std::max(_sessionCounter, integerOf(xml::attributeOr(session, "id")).value_or(0));
    }
    Json school = Json::object();
    school["id"] = integerOf(xml::attributeOr(root, "id")).value_or(0);
    school["name"] = xml::firstChild(root, "name") ? nameOf(root) : std::string("Converted School");
    school["generateLunchSessions"] = true;
    school["generateBreakSessions"] = true;
    // Room planning starts off, as for every import: few lessons of a source ask for a room.
    school["isUseRooms"] = false;

    for (const xmlNode* element : xml::children(root, "timeCollection"))
        _timeCollections.push_back(_timeCollection(element));

    Json rooms = Json::array();
    for (const xmlNode* element : xml::children(root, "room")) {
        _budget.takeEntries("rooms", 1);
        Json record = Json::object();
        record["id"] = integerOf(xml::attributeOr(element, "id")).value_or(0);
        record["name"] = nameOf(element);
        record["capacity"] = integerOf(childText(element, "capacity")).value_or(0);
        // Rooms, professors and meetings are not tied to a time collection here. They ask for id
        // 0, which falls back to the first collection if none has that id.
        record["wisher"] = _wisher(element, 0);
        rooms.push_back(std::move(record));
    }
    Json professors = Json::array();
    for (const xmlNode* element : xml::children(root, "professor")) {
        _budget.takeEntries("professors", 1);
        Json record = Json::object();
        record["id"] = integerOf(xml::attributeOr(element, "id")).value_or(0);
        record["name"] = nameOf(element);
        record["wisher"] = _wisher(element, 0);
        professors.push_back(std::move(record));
    }
    Json meetings = Json::array();
    for (const xmlNode* element : xml::children(root, "meeting")) {
        _budget.takeEntries("meetings", 1);
        const auto idAttribute = xml::attribute(element, "id");
        Json record = Json::object();
        record["id"] = integerOf(idAttribute.value_or("")).value_or(0);
        record["name"] = nameOf(element);
        record["professorIDs"] = textsOf(element, "prof");
        Json roomTexts = Json::array();
        for (const xmlNode* room : xml::descendants(element, "room")) roomTexts.push_back(rawTextOf(room));
        // Copied first, then moved into roomIDs; the other way round would store an emptied value.
        record["roomRequirements"] = roomTexts;
        record["roomIDs"] = std::move(roomTexts);
        record["sessionIDs"] = _extractSessions(element, std::nullopt, idAttribute, true);
        record["wisher"] = _wisher(element, 0);
        meetings.push_back(std::move(record));
    }

    Json courses = Json::array();
    for (const xmlNode* courseElement : xml::children(root, "course")) {
        _budget.takeEntries("courses", 1);
        Json course = Json::object();
        course["id"] = integerOf(xml::attributeOr(courseElement, "id")).value_or(0);
        course["name"] = nameOf(courseElement);
        const xmlNode* collectionElement = xml::firstChild(courseElement, "timeCollection");
        const auto collectionText = xml::attribute(collectionElement, "id");
        const std::int64_t collectionId = integerOf(collectionText.value_or("")).value_or(0);

        // Holds a course lecture while the groups are read. Teachers are kept beside the record
        // because the course lecture gets no professorIDs of its own; the lists serve as defaults
        // for each group's copy.
        struct CourseLecture {
            Json record;
            std::int64_t id = 0;
            bool multi = false;
            Json professors;
            std::vector<std::pair<Json, Json>> subs;  // record, its teachers
        };
        std::vector<CourseLecture> lectures;
        for (const xmlNode* element : xml::children(courseElement, "lecture")) {
            _budget.takeRecords(1);
            CourseLecture lecture;
            lecture.id = integerOf(xml::attributeOr(element, "id")).value_or(0);
            lecture.multi = xml::firstChild(element, "multiple") != nullptr;
            lecture.professors = textsOf(element, "prof");
            Json& record = lecture.record;
            record["id"] = lecture.id;
            record["name"] = nameOf(element);
            record["type"] = lecture.multi ? "multi" : "simple";
            const xmlNode* color = xml::firstChild(element, "color");
            // A missing colour gives #C8C8C8, a malformed one #CCCCCC.
            record["color"] = rgbToHex(color ? rawTextOf(color) : std::string("200,200,200"));
            Json distribution = Json::array();
            const xmlNode* distributionElement = xml::firstChild(element, "distribution");
            for (const auto& piece :
                 text::split(text::trim(distributionElement ? rawTextOf(distributionElement) : "1"), ' ')) {
                // Repeated spaces leave empty pieces, which are skipped. A piece that is no number
                // counts as 1: "2 x" gives 2 and 1.
                if (!piece.empty()) distribution.push_back(integerOf(piece).value_or(1));
            }
            record["distribution"] = std::move(distribution);
            record["sessionsPerWeek"] = integerOf(childText(element, "numSessions")).value_or(1);
            record["groupLectureIDs"] = Json::array();
            record["roomIDs"] = textsOf(element, "room");
            record["wisher"] = _wisher(element, collectionId);
            if (lecture.multi) {
                Json subs = Json::array();
                for (const xmlNode* sub : xml::children(element, "subLecture")) {
                    _budget.takeRecords(1);
                    Json subRecord = Json::object();
                    subRecord["id"] = integerOf(xml::attributeOr(sub, "id")).value_or(0);
                    subRecord["name"] = nameOf(sub);
                    subRecord["type"] = "sub";
                    subRecord["roomIDs"] = textsOf(sub, "room");
                    // The record is copied here before the next line moves it away.
                    lecture.subs.emplace_back(subRecord, textsOf(sub, "prof"));
                    subs.push_back(std::move(subRecord));
                }
                record["subLectures"] = std::move(subs);
            }
            // Stays empty: the sessions are listed in the group lectures.
            record["sessionIDs"] = Json::array();
            lectures.push_back(std::move(lecture));
        }

        Json groups = Json::array();
        for (const xmlNode* groupElement : xml::children(courseElement, "group")) {
            _budget.takeRecords(1);
            const std::int64_t groupId = integerOf(xml::attributeOr(groupElement, "id")).value_or(0);
            // Keyed by course lecture id, so a group that names the same lecture twice keeps the
            // later setting.
            std::unordered_map<std::int64_t, LectureSetting> settings;
            for (const xmlNode* element : xml::children(groupElement, "lecture")) {
                LectureSetting setting;
                setting.groupLectureId = _nextGroupLectureId++;
                setting.professors = textsOf(element, "prof");
                setting.rooms = textsOf(element, "room");
                for (const xmlNode* sub : xml::children(element, "subLecture")) {
                    SubSetting subSetting{_nextSubLectureId++, textsOf(sub, "prof"), textsOf(sub, "room")};
                    setting.subs[integerOf(xml::attributeOr(sub, "id")).value_or(0)] = std::move(subSetting);
                }
                // The group lecture id is drawn before this call because each session stores it as
                // lectureID.
                setting.sessionIds =
                    _extractSessions(element, std::to_string(setting.groupLectureId), std::nullopt, false);
                settings[integerOf(xml::attributeOr(element, "id")).value_or(0)] = std::move(setting);
            }
            Json groupLectures = Json::array();
            // Each group gets its own copy of each course lecture with an id of 0 or more, even
            // one it doesn't mention. Two such lectures and three groups make six group lectures.
            for (auto& lecture : lectures) {
                if (lecture.id < 0) continue;
                _budget.takeRecords(1);
                const auto found = settings.find(lecture.id);
                const LectureSetting* setting = found != settings.end() ? &found->second : nullptr;
                const std::int64_t groupLectureId = setting ? setting->groupLectureId : _nextGroupLectureId++;
                Json record = Json::object();
                record["id"] = groupLectureId;
                record["name"] = lecture.record["name"];
                record["type"] = lecture.record["type"];
                record["courseLectureID"] = std::to_string(lecture.id);
                record["studentGroupID"] = std::to_string(groupId);
                // The group's teachers replace the course's as a whole; the lists aren't merged.
                // With 4 and 5 at the course and 9 at the group, the result is 9. Rooms follow the
                // same rule.
                record["professorIDs"] =
                    setting && !setting->professors.empty() ? setting->professors : lecture.professors;
                record["roomIDs"] = setting && !setting->rooms.empty() ? setting->rooms : lecture.record["roomIDs"];
                record["sessionIDs"] = setting ? setting->sessionIds : Json::array();
                if (lecture.multi) {
                    Json subs = Json::array();
                    for (const auto& [subRecord, subTeachers] : lecture.subs) {
                        _budget.takeRecords(1);
                        // Drawn before the lookup, so a sub-lecture with its own setting leaves a
                        // gap; the ids stay distinct but not consecutive.
                        std::int64_t subId = _nextSubLectureId++;
                        const std::int64_t courseSubId = subRecord["id"].get<std::int64_t>();
                        const SubSetting* subSetting = nullptr;
                        if (setting) {
                            if (const auto it = setting->subs.find(courseSubId); it != setting->subs.end()) {
                                subSetting = &it->second;
                                subId = subSetting->id;
                            }
                        }
                        Json sub = Json::object();
                        sub["id"] = subId;
                        sub["name"] = subRecord["name"];
                        sub["type"] = "sub";
                        sub["courseSubLectureID"] = std::to_string(courseSubId);
                        sub["professorIDs"] =
                            subSetting && !subSetting->professors.empty() ? subSetting->professors : subTeachers;
                        sub["roomIDs"] =
                            subSetting && !subSetting->rooms.empty() ? subSetting->rooms : subRecord["roomIDs"];
                        subs.push_back(std::move(sub));
                    }
                    record["subLectures"] = std::move(subs);
                }
                groupLectures.push_back(std::move(record));
                // Writes back into the course lecture, which is why those records are moved out
                // only after the last group.
                lecture.record["groupLectureIDs"].push_back(std::to_string(groupLectureId));
            }
            Json group = Json::object();
            group["id"] = groupId;
            group["name"] = nameOf(groupElement);
            group["groupLectures"] = std::move(groupLectures);
            group["wisher"] = _wisher(groupElement, collectionId);
            // An imported group need not fill the week.
            group["complete"] = false;
            groups.push_back(std::move(group));
        }
        Json lectureRecords = Json::array();
        for (auto& lecture : lectures) lectureRecords.push_back(std::move(lecture.record));
        course["courseLectures"] = std::move(lectureRecords);
        course["studentGroups"] = std::move(groups);
        if (collectionText) course["timeCollectionID"] = *collectionText;
        courses.push_back(std::move(course));
    }

    // Has to run before _sessions is moved into the school, and needs the sessionIDs of all group
    // lectures.
    _multiSessions(courses);
    school["timeCollections"] = std::move(_timeCollections);
    school["courses"] = std::move(courses);
    school["rooms"] = std::move(rooms);
    school["professors"] = std::move(professors);
    school["roomCategories"] = Json::array();
    school["meetings"] = std::move(meetings);
    school["sessions"] = std::move(_sessions);
    return school;
}

}  // namespace

// Replaces names such as _ntilde; or &ntilde; with the letter in UTF-8: Espa_ntilde;a gives
// España. Names are case-sensitive and need the final semicolon; other text passes unchanged.
std::string denormalize(std::string_view value) {
    std::string out(value);
    if (out.empty()) return out;
    // One full pass per table entry, each working on the result of the one before. _amp;lt;
    // becomes &lt; at amp and then < at lt, while _amp;quot; stops at &quot; since quot stands
    // before amp.
    for (const auto& [name, letter] : conversions) {
        std::string replacement;
        text::appendUtf8(replacement, letter);
        for (const char lead : {'_', '&'}) {
            const std::string pattern = std::string(1, lead) + name + ";";
            std::string next;
            std::size_t from = 0;
            for (std::size_t at = out.find(pattern); at != std::string::npos; at = out.find(pattern, from)) {
                next.append(out, from, at - from);
                next += replacement;
                from = at + pattern.size();
            }
            // from is still 0 only when nothing matched, as a match moves it past at least the
            // pattern.
            if (from == 0) continue;
            next.append(out, from, std::string::npos);
            out = std::move(next);
        }
    }
    return out;
}

// Tries the bytes as a zip archive and takes the first entry, in archive order, that is named
// horario.hor or ends in .xml. If they are no archive or hold no such entry, the bytes themselves
// are decoded. The same happens when that entry can't be read; later entries are not tried.
std::string VedrixReader::sourceText(std::string_view bytes) {
    const ZipCaps caps{10000, maxImportSourceBytes, maxImportSourceBytes};
    if (auto archive = CappedZipReader::open(bytes, caps)) {
        const auto& names = archive->names();
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (names[i] != "horario.hor" && !text::endsWith(names[i], ".xml")) continue;
            try {
                return decodeLatin1(archive->read(i));
            } catch (const ZipReadError&) {
                break;  // a damaged entry: the file is read as text
            }
        }
    }
    return decodeLatin1(bytes);
}

// warnings may be null; otherwise it gets at most one line, after the build has succeeded. Text
// without a root element throws.
Json VedrixReader::parseXmlToSchool(std::string_view textValue, std::vector<std::string>* warnings) {
    std::string escaped;
    escaped.reserve(textValue.size());
    // A letter written as &ntilde; is an entity XML doesn't know without a declaration, so a
    // strict parser would refuse it. Escaped to &amp;ntilde; it arrives in the tree as &ntilde;
    // again, and denormalize decodes it in names.
    for (const char c : textValue) {
        if (c == '&') {
            escaped += "&amp;";
        } else {
            escaped += c;
        }
    }
    const XmlDocument doc = parseStrictXml(escaped);
    const xmlNode* root = doc.root();
    if (!root) throw XmlFormatError("XML parse error: the document has no root element");
    Builder builder;
    Json school = builder.build(root);
    if (warnings) {
        // What the builder reads at the top: the school's name, its grids, rooms, teachers,
        // meetings and courses, and the sessions wherever they stand.
        static const std::set<std::string, std::less<>> read = {"name",    "timeCollection", "room",    "professor",
                                                                "meeting", "course",         "session", "sessions"};
        // Direct children of the root are checked, and repeated sections are listed one by one. A
        // section notes with 2 children and extra with none are reported as 2 sections with 2
        // entries: notes (2), extra (0).
        std::vector<std::string> left;
        std::int64_t entries = 0;
        for (const xmlNode* section : xml::childElements(root)) {
            const std::string name(xml::nameOf(section));
            // A section newly read in build has to be added to this set, or it is still reported
            // as not imported.
            if (read.contains(name)) continue;
            const auto inside = static_cast<std::int64_t>(xml::childElements(section).size());
            entries += inside;
            left.push_back(name + " (" + std::to_string(inside) + ")");
        }
        if (!left.empty()) {
            warnings->push_back(std::to_string(static_cast<std::int64_t>(left.size())) +
                                " section(s) of the Vedrix file were not imported, with " + std::to_string(entries) +
                                " entr(ies): " + text::join(left, ", ") + ".");
        }
    }
    return school;
}

}  // namespace morvalen
