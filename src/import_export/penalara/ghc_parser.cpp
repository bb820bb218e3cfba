/*
 * Reads a school timetable from XML and builds the school as one JSON object. The constructor
 * repairs and parses the text; parse() then runs the reading steps in a fixed order: the week
 * grid, rooms, teachers, subjects, courses and groups, then the timetable's placements, and last
 * the lessons and meetings that use all of these. Records wait in shared lists, and maps from the
 * file's names lead to their ids or list positions, so a name met again finds the same record.
 * Counters gathered on the way become warnings at the end.
 */
#include "import_export/penalara/ghc_parser.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <set>

#include "utils/saturating_math.h"
#include "utils/text.h"

namespace morvalen {

using Json = nlohmann::ordered_json;

namespace {

const xmlNode* child(const xmlNode* element, std::string_view name) {
    return xml::firstChild(element, name);
}

// The trimmed text below an element; "" for none.
std::string trimmedTextOf(const xmlNode* element) {
    return element ? text::trim(xml::rawText(element)) : std::string();
}

std::string txt(const xmlNode* element, std::string_view name, std::string_view fallback = {}) {
    const xmlNode* found = child(element, name);
    return found ? trimmedTextOf(found) : std::string(fallback);
}

std::optional<std::int64_t> wholeOf(const std::string& value) {
    return text::parseDecimal(value);
}

// The whole text must be one plain decimal number. "2.5" gives 2.5, while "2,5", "1e3" and "3 h"
// leave characters unread and give nothing, as does empty text or a value too large for a double.
std::optional<double> realOf(const std::string& value) {
    if (value.empty()) return std::nullopt;
    double out = 0;
    const char* end = value.data() + value.size();
    const auto [ptr, ec] = std::from_chars(value.data(), end, out, std::chars_format::fixed);
    if (ec != std::errc() || ptr != end || !std::isfinite(out)) return std::nullopt;
    return out;
}

// Rounded half away from zero, kept within what any count can mean.
std::int64_t rounded(double value) {
    // The clamp comes before the cast because turning a double outside the 64-bit range into an
    // integer is undefined. 2.5 gives 3 and 0.4 gives 0.
    return static_cast<std::int64_t>(std::round(std::clamp(value, -1e15, 1e15)));
}

// Builds the text key shared by writing and lookup in _slotIndex: frame "M1", day 0 and index "3"
// give "M1|0|3". The index is kept as text, so "3" and "03" are different slots.
std::string slotKey(const std::string& frame, std::int64_t day, const std::string& index) {
    return frame + "|" + std::to_string(day) + "|" + index;
}

// Gives 1 for a type starting with "recreo", 2 for "mediodia" with or without its accent, and 0
// for the rest. Tipo is tried first, then tipo, and a slot with neither counts as "lectivo", which
// gives 0.
std::int64_t slotTypeOf(const xmlNode* tramo) {
    std::string type = txt(tramo, "Tipo");
    if (type.empty()) type = txt(tramo, "tipo", "lectivo");
    type = text::toLower(type);
    if (text::startsWith(type, "recreo")) return 1;
    if (text::startsWith(type, "mediodia") || text::startsWith(type, "mediodía")) return 2;
    return 0;
}

void appendUnique(Json& list, const std::string& value) {
    for (const auto& present : list) {
        if (present == value) return;
    }
    list.push_back(value);
}

constexpr std::array<const char*, 25> palette = {
    "#4E79A7", "#F28E2B", "#E15759", "#76B7B2", "#59A14F", "#EDC948", "#B07AA1", "#FF9DA7", "#9C755F",
    "#BAB0AC", "#1F77B4", "#FF7F0E", "#2CA02C", "#D62728", "#9467BD", "#8C564B", "#E377C2", "#7F7F7F",
    "#BCBD22", "#17BECF", "#AEC7E8", "#FFBB78", "#98DF8A", "#FF9896", "#C5B0D5"};

}  // namespace

// Makes a bare ampersand acceptable to the strict XML parser. One followed by # or by one of XML's
// five predefined entity names stays as it is; the rest are escaped, so R&D is read as R&D instead
// of failing the parse.
std::string GhcParser::repairAmpersands(std::string_view textValue) {
    std::string out;
    out.reserve(textValue.size());
    for (std::size_t i = 0; i < textValue.size(); ++i) {
        if (textValue[i] != '&') {
            out += textValue[i];
            continue;
        }
        const std::string_view rest = textValue.substr(i + 1);
        bool kept = text::startsWith(rest, "#");
        for (const char* entity : {"amp;", "lt;", "gt;", "quot;", "apos;"})
            kept = kept || text::startsWith(rest, entity);
        out += kept ? "&" : "&amp;";
    }
    return out;
}

GhcParser::GhcParser(std::string_view textValue) : _doc(parseStrictXml(repairAmpersands(textValue))) {
    _root = _doc.root();
    if (!_root) throw XmlFormatError("XML parse error: the document has no root element");
}

// Reads hours and minutes and ignores seconds: "08:30:00" gives 8 * 60 + 30 = 510, and "9" gives
// 540. A part that is no whole number counts as 0. Each part is clamped to a billion either way,
// so the product and sum cannot overflow 64 bits.
std::int64_t GhcParser::minutesOf(std::string_view value) {
    const auto parts = text::split(value, ':');
    if (parts.empty() || parts[0].empty()) return 0;
    const auto clampPart = [](std::optional<std::int64_t> v) {
        return std::clamp<std::int64_t>(v.value_or(0), -1'000'000'000, 1'000'000'000);
    };
    const std::int64_t hours = clampPart(wholeOf(parts[0]));
    const std::int64_t minutes = parts.size() > 1 ? clampPart(wholeOf(parts[1])) : 0;
    return hours * 60 + minutes;
}

// Hashes the UTF-16 units as h * 31 + unit modulo 2^31 and takes the remainder by the palette's
// size, so equal names get equal colours. "AB" is 65 * 31 + 66 = 2081, and 2081 % 25 picks entry
// 6. Reordering or resizing the palette recolours subjects in later imports.
std::string GhcParser::colorFor(std::string_view name) {
    std::uint64_t h = 0;
    for (const char16_t unit : text::toUtf16(name)) h = (h * 31 + unit) % (std::uint64_t{1} << 31);
    return palette[h % palette.size()];
}

// Splits a weekly count as evenly as possible, larger shares first. Over 5 days, 7 gives 2, 2, 1,
// 1, 1, and 3 gives 1, 1, 1 with no entry for the unused days. The count is first held between 1
// and 40, which also bounds the list. It reads _dayCount, so the week must be built before.
std::vector<std::int64_t> GhcParser::spread(std::int64_t count) const {
    count = std::clamp<std::int64_t>(count, 1, 40);
    const std::int64_t days = _dayCount < 1 ? 5 : _dayCount;
    if (count <= days) return std::vector<std::int64_t>(static_cast<std::size_t>(count), 1);
    std::vector<std::int64_t> out;
    const std::int64_t q = count / days;
    const std::int64_t r = count % days;
    for (std::int64_t i = 0; i < days; ++i) out.push_back(i < r ? q + 1 : q);
    return out;
}

// Takes what follows the first tilde as the subject's name: "MAT~Algebra" gives "Algebra". With
// nothing but spaces after the tilde the whole text is kept, so the name does not become empty.
std::string GhcParser::cleanSubject(const std::string& full, const std::string& shortName) {
    const std::string taken = full.empty() ? shortName : full;
    if (const auto tilde = taken.find('~'); tilde != std::string::npos) {
        std::string after = text::trim(std::string_view(taken).substr(tilde + 1));
        if (!after.empty()) return after;
    }
    return taken;
}

// Turns the frame with the most slots into the week, the earlier one on a tie, and fills
// _dayCount, _slotsPerDay and _slotIndex. Wish grids, placements and spreads rely on these, so it
// has to run before the other reading steps.
void GhcParser::_buildTimeCollection() {
    const xmlNode* frame = nullptr;
    std::size_t most = 0;
    for (const xmlNode* candidate : xml::children(child(_root, "marcosDeHorario"), "marcoHorario")) {
        const std::size_t tramos = xml::children(candidate, "tramo").size();
        if (!frame || tramos > most) {
            frame = candidate;
            most = tramos;
        }
    }
    _otherFrames = std::max<std::int64_t>(
        0, static_cast<std::int64_t>(xml::children(child(_root, "marcosDeHorario"), "marcoHorario").size()) - 1);
    if (frame) {
        if (auto id = xml::attribute(frame, "id")) _frameId = *id;
        if (auto name = xml::attribute(frame, "nombre")) _frameName = *name;
    }
    std::map<std::int64_t, std::vector<const xmlNode*>> byDay;
    std::int64_t highest = -1;
    for (const xmlNode* tramo : xml::children(frame, "tramo")) {
        const std::int64_t day = wholeOf(txt(tramo, "dia")).value_or(0);
        if (day < 0) continue;
        highest = std::max(highest, day);
        byDay[day].push_back(tramo);
    }
    // The highest day sets the week's length, counted from 0, so slots on days 0 and 4 alone give
    // 5 days, with days 1 to 3 left empty. No usable slot gives 5 days without slots.
    _dayCount = highest < 0 ? 5 : highest + 1;
    std::size_t longest = 0;
    for (const auto& [day, tramos] : byDay) longest = std::max(longest, tramos.size());
    // Both numbers come from the file and size the loops below, so they are checked first: a
    // single slot on day 1000000 would otherwise build a million and one days.
    ImportBudget::checkGrid(_dayCount, static_cast<std::int64_t>(longest));

    Json intervals = Json::array();
    Json slotTypes = Json::array();
    Json slotsPerDay = Json::array();
    for (std::int64_t d = 0; d < _dayCount; ++d) {
        std::vector<const xmlNode*> tramos;
        if (const auto it = byDay.find(d); it != byDay.end()) tramos = it->second;
        // Positions follow the start time, not the file's order. The stable sort leaves slots with
        // equal starts in the order of the file, so their positions are the same on every run.
        std::stable_sort(tramos.begin(), tramos.end(), [](const xmlNode* a, const xmlNode* b) {
            return minutesOf(txt(a, "horaEntrada", "0")) < minutesOf(txt(b, "horaEntrada", "0"));
        });
        Json daySlots = Json::array();
        Json dayTypes = Json::array();
        for (std::size_t k = 0; k < tramos.size(); ++k) {
            const xmlNode* tramo = tramos[k];
            const xmlNode* entrada = child(tramo, "horaEntrada");
            const xmlNode* salida = child(tramo, "horaSalida");
            const std::int64_t start = minutesOf(entrada ? trimmedTextOf(entrada) : "08:00:00");
            const std::int64_t end = salida ? minutesOf(trimmedTextOf(salida)) : 0;
            Json slot = Json::object();
            slot["day"] = d;
            slot["startMinutes"] = start;
            // An end that is missing or not after the start gives no usable length; the slot gets
            // 50 minutes and is counted for a warning. From 08:00 to 08:55 gives start 480 and
            // duration 55.
            if (end <= start) ++_slotsWithoutEnd;
            slot["durationMinutes"] = end > start ? end - start : 50;
            daySlots.push_back(std::move(slot));
            dayTypes.push_back(slotTypeOf(tramo));
            // Maps the file's own index to the position after sorting, so indices 1 to 6 in time
            // order lead to hours 0 to 5. Without an index the position itself is the key. If two
            // slots of a day share an index, the later one replaces the earlier.
            const xmlNode* indice = child(tramo, "indice");
            _slotIndex[slotKey(_frameId, d, indice ? trimmedTextOf(indice) : std::to_string(k))] =
                static_cast<std::int64_t>(k);
        }
        _slotsPerDay.push_back(static_cast<std::int64_t>(tramos.size()));
        slotsPerDay.push_back(static_cast<std::int64_t>(tramos.size()));
        intervals.push_back(std::move(daySlots));
        slotTypes.push_back(std::move(dayTypes));
    }
    _timeCollection = Json::object();
    _timeCollection["id"] = 0;
    _timeCollection["name"] = _frameName;
    _timeCollection["days"] = _dayCount;
    _timeCollection["slotsPerDay"] = std::move(slotsPerDay);
    _timeCollection["intervals"] = std::move(intervals);
    _timeCollection["slotTypes"] = std::move(slotTypes);
}

std::optional<std::int64_t> GhcParser::_slotOf(const std::string& frame, std::int64_t day,
                                               const std::string& index) const {
    if (day < 0) return std::nullopt;
    const auto it = _slotIndex.find(slotKey(frame, day, index));
    if (it == _slotIndex.end()) return std::nullopt;
    return it->second;
}

// Builds the wishes of one record, with a row for each day and a cell for each slot, all 0 until
// the element's plantilla says otherwise. Callers pass null for a record that the file names but
// does not describe.
Json GhcParser::_wisher(const xmlNode* element) {
    std::int64_t cells = 0;
    for (const auto slots : _slotsPerDay) cells += slots;
    // Counted before the memory is taken. Five days of 6 slots cost 30 cells per record, but the
    // largest allowed week, 1000 days of 288 slots, costs 288000, so 69 such grids fit within
    // 20000000 and the next one is refused.
    _budget.takeWishCells(cells);
    std::vector<std::vector<std::int64_t>> grid;
    for (const auto slots : _slotsPerDay) grid.emplace_back(static_cast<std::size_t>(slots), 0);
    for (const xmlNode* tramo : xml::children(child(element, "plantilla"), "tramo")) {
        const std::string frame = xml::attributeOr(tramo, "marco", _frameId);
        const std::int64_t day = wholeOf(xml::attributeOr(tramo, "dia")).value_or(-1);
        const auto position = _slotOf(frame, day, xml::attributeOr(tramo, "indice"));
        if (!position) {
            ++_wishesOutsideGrid;
            continue;
        }
        const std::string value = trimmedTextOf(tramo);
        const std::int64_t wish = value == "prohibido" ? 2 : text::startsWith(value, "preferentementeNo") ? 1 : 0;
        if (day >= static_cast<std::int64_t>(grid.size())) continue;
        auto& row = grid[static_cast<std::size_t>(day)];
        if (*position >= static_cast<std::int64_t>(row.size())) continue;
        row[static_cast<std::size_t>(*position)] = wish;
    }
    Json wisher = Json::object();
    wisher["wishes"] = Json(grid);
    return wisher;
}

// The first room of a name wins, and later ones are skipped. This has to run before the lessons
// are read, because _roomIdFor would otherwise register the bare name, and the room's capacity and
// wishes would then be passed over here.
void GhcParser::_parseRooms() {
    for (const xmlNode* aula : xml::children(child(_root, "aulas"), "aula")) {
        const std::string name = txt(aula, "nombre");
        if (name.empty() || _roomIds.contains(name)) continue;
        _budget.takeEntries("rooms", 1);
        const std::int64_t id = _nextRoom++;
        _roomIds[name] = id;
        Json record = Json::object();
        record["id"] = id;
        record["name"] = name;
        record["capacity"] = wholeOf(txt(aula, "numeroAlumnos")).value_or(0);
        record["wisher"] = _wisher(aula);
        _rooms.push_back(std::move(record));
    }
}

// Finds the room or creates one with capacity 0, so a lesson may name a room that aulas does not
// list. The id is returned as text, the form in which records refer to each other, while the
// record's own id is a number.
std::string GhcParser::_roomIdFor(const std::string& name) {
    if (const auto it = _roomIds.find(name); it != _roomIds.end()) return std::to_string(it->second);
    _budget.takeEntries("rooms", 1);
    const std::int64_t id = _nextRoom++;
    _roomIds[name] = id;
    Json record = Json::object();
    record["id"] = id;
    record["name"] = name;
    record["capacity"] = 0;
    record["wisher"] = _wisher(nullptr);
    _rooms.push_back(std::move(record));
    return std::to_string(id);
}

void GhcParser::_parseProfessors() {
    for (const xmlNode* profesor : xml::children(child(_root, "profesores"), "profesor")) {
        const std::string shortName = txt(profesor, "nombre");
        if (shortName.empty() || _teacherIds.contains(shortName)) continue;
        _budget.takeEntries("professors", 1);
        const std::int64_t id = _nextTeacher++;
        _teacherIds[shortName] = id;
        const std::string full = txt(profesor, "nombreCompleto");
        Json record = Json::object();
        record["id"] = id;
        record["name"] = full.empty() ? shortName : full;
        record["wisher"] = _wisher(profesor);
        _teachers.push_back(std::move(record));
    }
}

std::string GhcParser::_profIdFor(const std::string& name) {
    if (const auto it = _teacherIds.find(name); it != _teacherIds.end()) return std::to_string(it->second);
    _budget.takeEntries("professors", 1);
    const std::int64_t id = _nextTeacher++;
    _teacherIds[name] = id;
    Json record = Json::object();
    record["id"] = id;
    record["name"] = name;
    record["wisher"] = _wisher(nullptr);
    _teachers.push_back(std::move(record));
    return std::to_string(id);
}

// Keeps each subject's element and display name under its short name for _ensureCourseLecture. No
// lecture is made here, so a subject that no course or lesson uses is not imported. emplace leaves
// the first entry in place when a short name repeats.
void GhcParser::_indexMaterias() {
    for (const xmlNode* materia : xml::children(child(_root, "materias"), "materia")) {
        const std::string shortName = txt(materia, "nombre");
        if (shortName.empty()) continue;
        _subjectElements.emplace(shortName, materia);
        _subjectNames.emplace(shortName, cleanSubject(txt(materia, "nombreCompleto"), shortName));
    }
}

// Returns a position in _courses, not a course id. Positions stay valid while the list grows,
// where a reference might not. A known short name returns its course unchanged, whatever full name
// is passed.
std::size_t GhcParser::_ensureCourse(const std::string& shortName, const std::string& fullName) {
    if (const auto it = _coursesByName.find(shortName); it != _coursesByName.end()) return it->second;
    _budget.takeEntries("courses", 1);
    _courses.push_back(Course{_nextCourse++, fullName.empty() ? shortName : fullName, {}, {}});
    _coursesByName[shortName] = _courses.size() - 1;
    _courseNamesInOrder.push_back(shortName);
    return _courses.size() - 1;
}

// Takes in the groups that match no course, and is created once, at the first need. It bears the
// school's name when no course exists yet, and "Otros" otherwise. It is not entered in
// _coursesByName or _courseNamesInOrder, so matching by prefix cannot pick it.
std::size_t GhcParser::_fallbackCourse() {
    if (_fallback) return *_fallback;
    _budget.takeEntries("courses", 1);
    _courses.push_back(Course{_nextCourse++, _courses.empty() ? _schoolName : std::string("Otros"), {}, {}});
    _fallback = _courses.size() - 1;
    return *_fallback;
}

void GhcParser::_parseCourses() {
    for (const xmlNode* curso : xml::children(child(_root, "cursos"), "curso")) {
        const std::string shortName = txt(curso, "nombre");
        if (shortName.empty()) continue;
        const std::string full = txt(curso, "nombreCompleto");
        const std::size_t course = _ensureCourse(shortName, full.empty() ? shortName : full);
        for (const xmlNode* materia : xml::children(child(curso, "materiasDelCurso"), "materia")) {
            const std::string subject = trimmedTextOf(materia);
            if (subject.empty()) continue;
            std::optional<std::int64_t> minimum;
            if (const auto value = realOf(xml::attributeOr(materia, "numSesiones")); value && *value > 0) {
                minimum = rounded(*value);
            }
            _ensureCourseLecture(course, subject, minimum);
        }
    }
}

// A course named by the group wins, and is created if new. Otherwise the longest course name that
// begins the group's name is taken: with courses "1" and "1ESO", group "1ESO-A" goes to "1ESO".
// With no match the group goes to the fallback course.
std::size_t GhcParser::_courseForGroup(const std::string& group, const std::string& courseShortName) {
    if (!courseShortName.empty()) return _ensureCourse(courseShortName);
    const std::string* best = nullptr;
    for (const auto& name : _courseNamesInOrder) {
        if (text::startsWith(group, name) && (!best || name.size() > best->size())) best = &name;
    }
    if (best) return _coursesByName.at(*best);
    return _fallbackCourse();
}

// The first call for a name decides the group's course and wishes; later calls return its position
// in _groups and ignore the other arguments. So _parseGroups has to run before the lessons, which
// pass null for the element.
std::size_t GhcParser::_ensureStudentGroup(const std::string& name, std::size_t course, const xmlNode* element) {
    if (const auto it = _groupsByName.find(name); it != _groupsByName.end()) return it->second;
    _budget.takeRecords(1);
    Json record = Json::object();
    record["id"] = _nextGroup++;
    record["name"] = name;
    record["groupLectures"] = Json::array();
    record["wisher"] = _wisher(element);
    if (element) {
        if (const auto count = wholeOf(txt(element, "numeroAlumnos"))) record["studentCount"] = *count;
    }
    // An imported group need not fill the week.
    record["complete"] = false;
    _groups.push_back(std::move(record));
    _courses[course].groups.push_back(_groups.size() - 1);
    _groupsByName[name] = _groups.size() - 1;
    _courseOfGroup[name] = course;
    return _groups.size() - 1;
}

void GhcParser::_parseGroups() {
    for (const xmlNode* grupo : xml::children(child(_root, "grupos"), "grupo")) {
        const std::string name = txt(grupo, "nombre");
        // Tested before the course is looked up, because _courseForGroup can create a course and a
        // repeated group would then leave an empty one behind.
        if (name.empty() || _groupsByName.contains(name)) continue;
        const std::size_t course = _courseForGroup(name, txt(grupo, "cursoPerteneciente"));
        _ensureStudentGroup(name, course, grupo);
    }
}

// Keeps one lecture per course and subject, under a key such as "3::MAT", and returns its position
// in _lectures. The weekly count of a known lecture is only raised: a minimum of 4 lifts 3
// sessions to 4 and renews the distribution, while 2 changes nothing.
std::size_t GhcParser::_ensureCourseLecture(std::size_t course, const std::string& subject,
                                            std::optional<std::int64_t> minimum) {
    const std::string key = std::to_string(_courses[course].id) + "::" + subject;
    if (const auto it = _lecturesByKey.find(key); it != _lecturesByKey.end()) {
        Json& lecture = _lectures[it->second];
        if (minimum && *minimum > lecture["sessionsPerWeek"].get<std::int64_t>()) {
            lecture["sessionsPerWeek"] = *minimum;
            lecture["distribution"] = Json(spread(*minimum));
        }
        return it->second;
    }
    _budget.takeRecords(1);
    const auto named = _subjectNames.find(subject);
    const std::string name = named != _subjectNames.end() ? named->second : subject;
    const std::int64_t count = minimum && *minimum >= 1 ? *minimum : 1;
    const auto element = _subjectElements.find(subject);
    Json record = Json::object();
    record["id"] = _nextLecture++;
    record["name"] = name;
    record["type"] = "simple";
    record["color"] = colorFor(name);
    record["distribution"] = Json(spread(count));
    record["sessionsPerWeek"] = count;
    record["groupLectureIDs"] = Json::array();
    record["roomIDs"] = Json::array();
    record["sessionIDs"] = Json::array();
    record["wisher"] = _wisher(element != _subjectElements.end() ? element->second : nullptr);
    _lectures.push_back(std::move(record));
    _courses[course].lectures.push_back(_lectures.size() - 1);
    _lecturesByKey[key] = _lectures.size() - 1;
    return _lectures.size() - 1;
}

// Collects where the timetable puts each lesson, by lesson id, and each meeting, by name, without
// resolving the slots yet. It has to run before _parseSessions and _parseMeetings, which look
// these up. A lesson's room is the id of the aula around it; meetings get none.
void GhcParser::_parseHorarioPlacements() {
    for (const xmlNode* tramo : xml::children(child(_root, "horario"), "tramo")) {
        const std::string frame = xml::attributeOr(tramo, "marco", _frameId);
        const std::int64_t day = wholeOf(xml::attributeOr(tramo, "dia")).value_or(-1);
        const std::string index = xml::attributeOr(tramo, "indice");
        for (const xmlNode* aula : xml::children(tramo, "aula")) {
            const auto room = xml::attribute(aula, "id");
            for (const xmlNode* sesion : xml::children(aula, "sesion")) {
                const std::string id = trimmedTextOf(sesion);
                if (!id.empty()) _sessionPlacements[id].push_back(Placement{day, index, frame, room});
            }
        }
        for (const xmlNode* reunion : xml::children(tramo, "reunion")) {
            std::string name = txt(reunion, "nombre");
            if (name.empty()) name = trimmedTextOf(reunion);
            if (!name.empty()) _meetingPlacements[name].push_back(Placement{day, index, frame, std::nullopt});
        }
    }
}

// Tries the fixed distribution, the custom one, the variable one's count, then duracionSemanal,
// and last assumes a single session, which is counted for a warning. A source without a positive
// number is passed over. Fixed numbers 2, 1, 1 are returned as they are, while a plain count of 4
// in a five-day week is spread to 1, 1, 1, 1.
std::vector<std::int64_t> GhcParser::_distribution(const xmlNode* sesion) {
    const auto positives = [](const xmlNode* element) {
        std::vector<std::int64_t> numbers;
        for (const xmlNode* n : xml::children(element, "numSesiones")) {
            const std::int64_t value = wholeOf(trimmedTextOf(n)).value_or(0);
            if (value > 0) numbers.push_back(value);
        }
        return numbers;
    };
    if (const xmlNode* weekly = xml::firstDescendant(sesion, "distribucionSemanal")) {
        if (const xmlNode* fixed = child(weekly, "distribucionFija")) {
            if (auto numbers = positives(fixed); !numbers.empty()) return numbers;
        }
        if (const xmlNode* custom = child(child(weekly, "distribucionPersonalizada"), "distribucion")) {
            if (auto numbers = positives(custom); !numbers.empty()) return numbers;
        }
        if (const xmlNode* variable = child(weekly, "distribucionVariable")) {
            if (const auto value = realOf(txt(variable, "numSesiones")); value && *value > 0)
                return spread(rounded(*value));
        }
    }
    if (const auto value = realOf(txt(sesion, "duracionSemanal")); value && *value > 0) return spread(rounded(*value));
    ++_sessionsOfOneAssumed;
    return {1};
}

// Makes one session for each placement and then unplaced ones until weekly is reached: 3 a week
// with 2 placements gives those 2 and one more. Surplus placements are all kept. refKey and ref
// point a session back to its owner, which lists the returned ids.
Json GhcParser::_sessionsFor(const std::vector<Placement>* placements, std::int64_t weekly, const char* type,
                             const char* refKey, const std::string& ref, bool withRooms) {
    Json ids = Json::array();
    std::int64_t made = 0;
    const auto add = [&](Json record) {
        // Counted session by session, so a huge weekly number from the file ends in a FormatError
        // at the list's limit before the fill can exhaust memory.
        _budget.takeEntries("sessions", 1);
        ids.push_back(std::to_string(record["id"].get<std::int64_t>()));
        _sessions.push_back(std::move(record));
        ++made;
    };
    if (placements) {
        for (const auto& placement : *placements) {
            Json record = Json::object();
            record["id"] = _nextSession++;
            record["type"] = type;
            record["length"] = 1;
            record[refKey] = ref;
            const auto slot = _slotOf(placement.frame, placement.day, placement.index);
            if (!slot) ++_placementsOutsideGrid;
            record["day"] = slot ? placement.day : -1;
            record["hour"] = slot ? *slot : -1;
            record["status"] = slot ? 0 : 4;
            if (withRooms && placement.room) {
                // The room is looked up but not created, so a name that is not known yet leaves
                // the session without a roomID.
                if (const auto it = _roomIds.find(*placement.room); it != _roomIds.end()) {
                    record["roomID"] = std::to_string(it->second);
                }
            }
            add(std::move(record));
        }
    }
    // A placement that names no slot still stands for one of the weekly sessions.
    while (made < weekly) {
        Json record = Json::object();
        record["id"] = _nextSession++;
        record["type"] = type;
        record["day"] = -1;
        record["hour"] = -1;
        record["length"] = 1;
        record["status"] = 4;
        record[refKey] = ref;
        add(std::move(record));
    }
    return ids;
}

void GhcParser::_parseSessions() {
    for (const xmlNode* sesion : xml::children(child(_root, "sesionesLectivas"), "sesion")) {
        const std::string id = xml::attributeOr(sesion, "id");
        const std::string subject = txt(sesion, "materia");
        const std::string group = txt(sesion, "grupo");
        if (subject.empty() || group.empty()) {
            ++_sessionsSkipped;
            continue;
        }
        const auto known = _courseOfGroup.find(group);
        const std::size_t course = known != _courseOfGroup.end() ? known->second : _courseForGroup(group, "");
        const std::size_t groupIndex = _ensureStudentGroup(group, course, nullptr);
        const std::size_t lectureIndex = _ensureCourseLecture(course, subject, std::nullopt);

        Json teachers = Json::array();
        const auto addTeacher = [&](const std::string& name) {
            if (!name.empty()) appendUnique(teachers, _profIdFor(name));
        };
        addTeacher(txt(sesion, "profesor"));
        for (const xmlNode* p : xml::children(child(sesion, "otrosProfesores"), "profesor"))
            addTeacher(trimmedTextOf(p));
        for (const xmlNode* other : xml::children(child(sesion, "otrasMateriasProfesores"), "otraMateriaProfesor")) {
            addTeacher(txt(other, "profesor"));
        }
        Json roomList = Json::array();
        // These rooms are registered before _sessionsFor runs, so a room named only in this list
        // can already be found for the lesson's placements.
        for (const xmlNode* aula : xml::children(child(sesion, "listaDeAulas"), "aula")) {
            const std::string name = trimmedTextOf(aula);
            if (!name.empty()) appendUnique(roomList, _roomIdFor(name));
        }
        const std::vector<std::int64_t> distribution = _distribution(sesion);
        ImportBudget::checkListLength("entries in one weekly distribution",
                                      static_cast<std::int64_t>(distribution.size()));
        std::int64_t weekly = 0;
        // Numbers of a fixed or custom distribution come unclamped from the file, so a plain sum
        // could overflow. This one stays at the top of the range, and the session budget then
        // refuses it.
        for (const auto n : distribution) weekly = saturatingAdd(weekly, n);
        _budget.takeRecords(1);
        const std::int64_t groupLectureId = _nextGroupLecture++;
        const std::string lectureRef = std::to_string(groupLectureId);
        Json sessionIds =
            _sessionsFor(_sessionPlacements.find(id), weekly, "SimpleLectureSession", "lectureID", lectureRef, true);
        // These references are taken after the calls that may add lectures or groups, since
        // growing a list can move its elements. Nothing between here and their last use adds to
        // either list.
        Json& lecture = _lectures[lectureIndex];
        Json& groupRecord = _groups[groupIndex];
        Json groupLecture = Json::object();
        groupLecture["id"] = groupLectureId;
        groupLecture["name"] = lecture["name"];
        groupLecture["type"] = "simple";
        groupLecture["courseLectureID"] = std::to_string(lecture["id"].get<std::int64_t>());
        groupLecture["studentGroupID"] = std::to_string(groupRecord["id"].get<std::int64_t>());
        groupLecture["professorIDs"] = std::move(teachers);
        groupLecture["roomIDs"] = std::move(roomList);
        groupLecture["sessionIDs"] = std::move(sessionIds);
        groupRecord["groupLectures"].push_back(std::move(groupLecture));
        lecture["groupLectureIDs"].push_back(lectureRef);
        // The lecture shared by a course's groups carries the largest weekly count among them:
        // lessons of 3 and then 4 sessions leave 4 with the second lesson's distribution, and a
        // later 2 changes nothing.
        if (lecture["sessionsPerWeek"].get<std::int64_t>() < weekly) {
            lecture["sessionsPerWeek"] = weekly;
            lecture["distribution"] = Json(distribution);
        }
    }
}

void GhcParser::_parseMeetings() {
    for (const xmlNode* reunion : xml::children(child(_root, "reuniones"), "reunion")) {
        const std::string name = txt(reunion, "nombre");
        if (name.empty()) {
            ++_meetingsSkipped;
            continue;
        }
        _budget.takeEntries("meetings", 1);
        const std::int64_t meetingId = _nextMeeting++;
        Json members = Json::array();
        for (const xmlNode* member : xml::children(child(reunion, "integrantes"), "integrante")) {
            const std::string memberName = trimmedTextOf(member);
            if (!memberName.empty()) appendUnique(members, _profIdFor(memberName));
        }
        // A missing or unreadable number means one meeting a week. Zero or less adds no unplaced
        // sessions, so only those from the timetable are made.
        const std::int64_t weekly = wholeOf(txt(reunion, "numeroDeReuniones")).value_or(1);
        Json sessionIds = _sessionsFor(_meetingPlacements.find(name), weekly, "MeetingSession", "meetingID",
                                       std::to_string(meetingId), false);
        Json meeting = Json::object();
        meeting["id"] = meetingId;
        meeting["name"] = name;
        meeting["professorIDs"] = std::move(members);
        meeting["roomIDs"] = Json::array();
        meeting["roomRequirements"] = Json::array();
        meeting["sessionIDs"] = std::move(sessionIds);
        meeting["wisher"] = _wisher(reunion);
        _meetings.push_back(std::move(meeting));
    }
}

void GhcParser::_warnWhatWasLeft() {
    const auto count = [](std::int64_t n) { return std::to_string(n); };
    if (xml::children(child(_root, "marcosDeHorario"), "marcoHorario").empty()) {
        _warnings.warnOnce("no_frame", "The file has no time frame (marcoHorario): a week of " + count(_dayCount) +
                                           " days without slots was assumed; set up the week before solving.");
    } else if (_otherFrames > 0) {
        _warnings.warnOnce("frames", "The file has " + count(_otherFrames + 1) + " time frames; only \u201C" +
                                         _frameName + "\u201D, the one with the most slots, was imported (" +
                                         count(_otherFrames) + " not carried).");
    }
    if (_slotsWithoutEnd > 0) {
        _warnings.warnOnce("slot_end", count(_slotsWithoutEnd) +
                                           " slot(s) of the time frame have no end time; each was assumed to last "
                                           "50 minutes.");
    }
    if (_placementsOutsideGrid > 0) {
        _warnings.warnOnce("placements", count(_placementsOutsideGrid) +
                                             " placed session(s) of the timetable (horario) name a slot outside the "
                                             "imported time frame; they were imported unplaced.");
    }
    if (_sessionsSkipped > 0) {
        _warnings.warnOnce("sessions", count(_sessionsSkipped) +
                                           " lesson(s) of sesionesLectivas name no subject or no group and were not "
                                           "imported.");
    }
    if (_sessionsOfOneAssumed > 0) {
        _warnings.warnOnce("weekly", count(_sessionsOfOneAssumed) +
                                         " lesson(s) state no weekly distribution or duration; one session a week "
                                         "was assumed for each.");
    }
    if (_meetingsSkipped > 0) {
        _warnings.warnOnce("meetings", count(_meetingsSkipped) + " meeting(s) without a name were not imported.");
    }
    if (_wishesOutsideGrid > 0) {
        _warnings.warnOnce("wishes", count(_wishesOutsideGrid) +
                                         " availability entr(ies) (plantilla) name a slot outside the imported "
                                         "time frame and were not carried.");
    }
    // Sections of the file this reader never looks into, with the number of entries in each.
    static const std::set<std::string, std::less<>> read = {
        "marcosDeHorario", "aulas",   "profesores",       "materias",  "cursos",
        "grupos",          "horario", "sesionesLectivas", "reuniones", "otros"};
    std::vector<std::string> left;
    std::int64_t entries = 0;
    // A section whose name is not in the set above is reported with its number of direct child
    // elements, as in "extra (4)". A section that gains a reader has to be added to the set, or it
    // would still be reported as left out.
    for (const xmlNode* section : xml::childElements(_root)) {
        const std::string name(xml::nameOf(section));
        if (read.contains(name)) continue;
        const auto inside = static_cast<std::int64_t>(xml::childElements(section).size());
        entries += inside;
        left.push_back(name + " (" + count(inside) + ")");
    }
    if (!left.empty()) {
        _warnings.warnOnce("sections", count(static_cast<std::int64_t>(left.size())) +
                                           " section(s) of the Pe\u00F1alara file were not imported, with " +
                                           count(entries) + " entr(ies): " + text::join(left, ", ") +
                                           ". Their rules need review in Morvalen.");
    }
}

// Runs the steps in the order their maps and counters require and then assembles the school. It
// moves the collected records out of the members, so it can be called only once per parser.
Json GhcParser::parse() {
    const std::string centre = txt(child(child(child(_root, "otros"), "extensiones"), "centro"), "nombre");
    if (!centre.empty()) _schoolName = centre;
    _buildTimeCollection();
    _parseRooms();
    _parseProfessors();
    _indexMaterias();
    _parseCourses();
    _parseGroups();
    _parseHorarioPlacements();
    _parseSessions();
    _parseMeetings();
    _warnWhatWasLeft();

    Json courses = Json::array();
    for (const auto& course : _courses) {
        Json record = Json::object();
        record["id"] = course.id;
        record["name"] = course.name;
        record["timeCollectionID"] = "0";
        Json lectures = Json::array();
        // A lecture's or group's position is recorded in a single course, at the moment it is
        // created, so moving the record out leaves no other course with an emptied one.
        for (const auto index : course.lectures) lectures.push_back(std::move(_lectures[index]));
        Json groups = Json::array();
        for (const auto index : course.groups) groups.push_back(std::move(_groups[index]));
        record["courseLectures"] = std::move(lectures);
        record["studentGroups"] = std::move(groups);
        courses.push_back(std::move(record));
    }
    Json school = Json::object();
    school["id"] = 0;
    school["name"] = _schoolName;
    school["generateLunchSessions"] = true;
    school["generateBreakSessions"] = true;
    // Room planning starts off, as for every import: few lessons of a source ask for a room.
    school["isUseRooms"] = false;
    school["timeCollections"] = Json::array({_timeCollection});
    school["courses"] = std::move(courses);
    school["rooms"] = std::move(_rooms);
    school["professors"] = std::move(_teachers);
    school["roomCategories"] = Json::array();
    school["meetings"] = std::move(_meetings);
    school["sessions"] = std::move(_sessions);
    return school;
}

}  // namespace morvalen
