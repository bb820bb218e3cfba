/*
 * Turns exported timetable XML into flat record lists, one search of the tree per element kind,
 * after a cheap test on the text's head can tell whether the format fits. Links between records
 * stay id texts, so a dangling id goes unnoticed here. Unreadable numbers take a default or stay
 * unset instead of stopping the import. Cards must be read before the day count is settled,
 * because it falls back on them, and top-level sections that were not read are tallied last.
 */
#include "import_export/asc/asc_xml_parser.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <set>

#include "utils/text.h"
#include "xml/strict_xml.h"

namespace morvalen {

namespace {

// The first `count` characters (code points) of UTF-8 text.
std::string_view prefixOf(std::string_view text, std::size_t count) {
    // Each round takes one lead byte and the continuation bytes behind it, so the cut does not
    // split a character: with a count of 1, "éa" yields the two bytes of "é".
    std::size_t end = 0;
    std::size_t characters = 0;
    while (end < text.size() && characters < count) {
        ++end;
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
        ++characters;
    }
    return text.substr(0, end);
}

std::string attr(const xmlNode* element, std::string_view name) {
    return xml::attributeOr(element, name);
}

std::optional<std::int64_t> integerOf(const std::string& value) {
    return text::parseDecimalTrimmed(value);
}

// std::from_chars ignores the locale and must consume the whole trimmed text: "1.5" gives 1.5,
// while "1,5" stops at the comma and gives none. It also accepts "inf" and "nan", hence the test
// for a finite result.
std::optional<double> realOf(const std::string& raw) {
    const std::string value = text::trim(raw);
    if (value.empty()) return std::nullopt;
    double out = 0;
    const char* end = value.data() + value.size();
    const auto [ptr, ec] = std::from_chars(value.data(), end, out);
    if (ec != std::errc() || ptr != end || !std::isfinite(out)) return std::nullopt;
    return out;
}

}  // namespace

bool AscXmlParser::looksLikeAsc(std::string_view textValue) {
    const std::string_view head = prefixOf(textValue, 4000);
    if (text::contains(head, "ascttversion")) return true;
    return text::contains(head, "<timetable") && (text::contains(head, "<lessons") || text::contains(head, "<periods"));
}

// Hours and minutes are not held to clock ranges: "25:90" gives 25 * 60 + 90 = 1590. A text with
// seconds, such as "8:05:00", splits into three pieces and gives none.
std::optional<std::int64_t> AscXmlParser::minutesOf(std::string_view value) {
    const auto pieces = text::split(value, ':');
    if (pieces.size() != 2) return std::nullopt;
    const auto hours = text::parseDecimalTrimmed(pieces[0]);
    const auto minutes = text::parseDecimalTrimmed(pieces[1]);
    if (!hours || !minutes) return std::nullopt;
    // No range check; a time beyond a day's minutes stays a number that cannot overflow here.
    if (std::abs(*hours) > 1'000'000'000 || std::abs(*minutes) > 1'000'000'000) return std::nullopt;
    return *hours * 60 + *minutes;
}

std::vector<std::string> AscXmlParser::idList(std::string_view value) {
    std::vector<std::string> ids;
    for (const auto& piece : text::split(value, ',')) {
        auto id = text::trim(piece);
        if (!id.empty()) ids.push_back(std::move(id));
    }
    return ids;
}

AscTimetable AscXmlParser::parse(std::string_view textValue) {
    const XmlDocument doc = parseStrictXml(textValue);
    const xmlNode* root = doc.root();
    if (!root) throw XmlFormatError("XML parse error: the document has no root element");
    AscTimetable data;
    for (const xmlNode* e : xml::descendants(root, "period")) {
        // An unreadable number becomes 0, which the sort below places ahead of the positive ones;
        // unreadable times stay unset.
        data.periods.push_back(AscPeriod{integerOf(attr(e, "period")).value_or(0), minutesOf(attr(e, "starttime")),
                                         minutesOf(attr(e, "endtime"))});
    }
    for (const xmlNode* e : xml::descendants(root, "subject")) {
        data.subjects.push_back(AscSubject{attr(e, "id"), attr(e, "name"), attr(e, "short")});
    }
    for (const xmlNode* e : xml::descendants(root, "teacher")) {
        std::string name = attr(e, "name");
        // The trim removes the joining space when one of the two parts is empty.
        if (name.empty()) name = text::trim(attr(e, "firstname") + " " + attr(e, "lastname"));
        data.teachers.push_back(AscTeacher{attr(e, "id"), std::move(name), attr(e, "email")});
    }
    for (const xmlNode* e : xml::descendants(root, "classroom")) {
        data.classrooms.push_back(AscClassroom{attr(e, "id"), attr(e, "name"), integerOf(attr(e, "capacity"))});
    }
    for (const xmlNode* e : xml::descendants(root, "class")) {
        data.classes.push_back(AscClass{attr(e, "id"), attr(e, "name"), attr(e, "teacherid")});
    }
    for (const xmlNode* e : xml::descendants(root, "group")) {
        data.groups.push_back(AscGroup{attr(e, "id"), attr(e, "classid")});
    }
    for (const xmlNode* e : xml::descendants(root, "lesson")) {
        AscLesson lesson;
        lesson.id = attr(e, "id");
        lesson.subjectId = attr(e, "subjectid");
        lesson.classIds = idList(attr(e, "classids"));
        lesson.groupIds = idList(attr(e, "groupids"));
        lesson.teacherIds = idList(attr(e, "teacherids"));
        // Both counts fall back to 1 when unreadable; the weekly one is a real number, so a value
        // such as 0.5 survives.
        lesson.periodsPerCard = integerOf(attr(e, "periodspercard")).value_or(1);
        lesson.periodsPerWeek = realOf(attr(e, "periodsperweek")).value_or(1.0);
        data.lessons.push_back(std::move(lesson));
    }
    for (const xmlNode* e : xml::descendants(root, "card")) {
        data.cards.push_back(AscCard{attr(e, "lessonid"), integerOf(attr(e, "period")).value_or(0), attr(e, "days"),
                                     idList(attr(e, "classroomids"))});
    }
    // The sort is stable, so periods sharing a number, such as several unreadable ones at 0, keep
    // the order they were read in.
    std::stable_sort(data.periods.begin(), data.periods.end(),
                     [](const AscPeriod& a, const AscPeriod& b) { return a.number < b.number; });

    std::int64_t days = 0;
    for (const xmlNode* e : xml::descendants(root, "daysdef")) {
        // The longest pattern sets the number of days: "10000,01000" gives 5. Its length counts,
        // not its ones.
        for (const auto& piece : text::split(attr(e, "days"), ',')) {
            days = std::max(days, static_cast<std::int64_t>(text::utf16Length(piece)));
        }
    }
    if (days > 0) {
        data.daysFrom = AscTimetable::DaysFrom::daysdef;
    } else {
        for (const auto& card : data.cards) {
            // Without a usable definition, the position of a card's first '1' tells how long the
            // week must at least be: "00100" has it at index 2, so 3 days.
            const auto first = card.days.find('1');
            if (first != std::string::npos) days = std::max(days, static_cast<std::int64_t>(first) + 1);
        }
        if (days > 0) data.daysFrom = AscTimetable::DaysFrom::cards;
    }
    // Neither source gave a day, so five are assumed and daysFrom keeps its initial value.
    data.dayCount = days == 0 ? 5 : days;

    // The sections beside the ones read above (students, buildings, terms, ...) carry nothing the
    // conversion uses; they are named so that the user knows what stayed behind.
    static const std::set<std::string, std::less<>> read = {
        "periods",   "period",  "daysdefs", "daysdef", "subjects", "subject", "teachers", "teacher", "classrooms",
        "classroom", "classes", "class",    "groups",  "group",    "lessons", "lesson",   "cards",   "card"};
    // A name that occurs twice adds its entries to the first tally, so each is listed once, in
    // order of first appearance. An empty section is still listed, with 0.
    for (const xmlNode* section : xml::childElements(root)) {
        const std::string name(xml::nameOf(section));
        if (read.contains(name)) continue;
        const auto entries = static_cast<std::int64_t>(xml::childElements(section).size());
        const auto known = std::find_if(data.unreadSections.begin(), data.unreadSections.end(),
                                        [&name](const auto& entry) { return entry.first == name; });
        if (known != data.unreadSections.end()) {
            known->second += entries;
        } else {
            data.unreadSections.emplace_back(name, entries);
        }
    }
    return data;
}

}  // namespace morvalen
