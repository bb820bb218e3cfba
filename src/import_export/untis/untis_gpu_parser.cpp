/*
 * Turns the texts of an export's GPU files into one UntisGpuData. parse takes the files one after
 * another: _rows guesses the separator, cuts the text into lines and splits them, and each loop
 * then picks columns by zero-based position through _at. Rows without a usable key are skipped,
 * while other unreadable values become empty or 0. The functions share no state, and records refer
 * to each other by plain codes, not by pointers.
 */
#include "import_export/untis/untis_gpu_parser.h"

#include "utils/text.h"

namespace morvalen {

namespace {

constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";

}  // namespace

std::string UntisTeacher::name() const {
    std::string joined = firstName;
    if (!joined.empty() && !longName.empty()) joined += ' ';
    joined += longName;
    // Trimming after the join keeps names of white space alone from hiding the short name: two
    // blank names join to three spaces, trim to nothing and fall back.
    joined = text::trim(joined);
    return joined.empty() ? shortName : joined;
}

// The pointer refers into classes, so adding classes or destroying the data ends its use. The
// comparison is exact, case included; no match gives null.
const UntisClass* UntisGpuData::classByShort(std::string_view code) const {
    for (const auto& c : classes) {
        if (c.shortName == code) return &c;
    }
    return nullptr;
}

std::string UntisGpuParser::_trim(std::string_view textValue) {
    std::string out = text::trim(textValue);
    // Each round can uncover more: in mark, space, mark, text the trim bares the inner mark, which
    // the next round removes. The loop ends once a round finds no mark.
    for (;;) {
        bool changed = false;
        while (text::startsWith(out, byteOrderMark)) {
            out.erase(0, byteOrderMark.size());
            changed = true;
        }
        while (text::endsWith(out, byteOrderMark)) {
            out.erase(out.size() - byteOrderMark.size());
            changed = true;
        }
        if (!changed) return out;
        out = text::trim(out);
    }
}

std::string UntisGpuParser::_at(const std::vector<std::string>& row, std::size_t index) {
    return index < row.size() ? _trim(row[index]) : std::string();
}

std::optional<std::int64_t> UntisGpuParser::_int(std::string_view textValue) {
    return text::parseDecimal(_trim(textValue));
}

std::vector<std::string> UntisGpuParser::_tilde(std::string_view textValue) {
    std::vector<std::string> pieces;
    for (const auto& piece : text::split(textValue, '~')) {
        std::string trimmed = _trim(piece);
        if (!trimmed.empty()) pieces.push_back(std::move(trimmed));
    }
    return pieces;
}

// Counts over the whole text, not just its first line. In "Berg, Anna";5 the comma is quoted, so
// one semicolon against no comma gives the semicolon.
char UntisGpuParser::detectSeparator(std::string_view textValue) {
    bool quoted = false;
    std::size_t semicolons = 0;
    std::size_t commas = 0;
    for (const char c : textValue) {
        if (c == '"') {
            quoted = !quoted;
        } else if (!quoted && c == ';') {
            ++semicolons;
        } else if (!quoted && c == ',') {
            ++commas;
        }
    }
    return semicolons > 0 && semicolons >= commas ? ';' : ',';
}

// With a semicolon as separator, "a;b";"c""d"; gives a;b, then c"d, then an empty field. There is
// at least one field even for an empty line, and a quote left open runs to the line's end.
std::vector<std::string> UntisGpuParser::splitLine(std::string_view line, char separator) {
    std::vector<std::string> fields;
    std::string field;
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (!quoted) {
            if (c == '"') {
                quoted = true;
            } else if (c == separator) {
                fields.push_back(std::move(field));
                field.clear();
            } else {
                field += c;
            }
        } else if (c == '"') {
            if (i + 1 < line.size() && line[i + 1] == '"') {
                field += '"';
                ++i;
            } else {
                quoted = false;
            }
        } else {
            field += c;
        }
    }
    fields.push_back(std::move(field));
    return fields;
}

std::vector<std::vector<std::string>> UntisGpuParser::_rows(const std::optional<std::string>& textValue) {
    std::vector<std::vector<std::string>> rows;
    if (!textValue) return rows;
    const char separator = detectSeparator(*textValue);
    std::string_view rest = *textValue;
    while (true) {
        const std::size_t end = rest.find('\n');
        std::string line(rest.substr(0, end));
        std::erase(line, '\r');
        // The trimmed copy serves just the blank test. Fields keep their white space and a leading
        // byte-order mark until _at cleans them.
        if (!_trim(line).empty()) rows.push_back(splitLine(line, separator));
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    return rows;
}

UntisGpuData UntisGpuParser::parse(const UntisGpuTexts& texts) {
    UntisGpuData data;
    // An empty text counts as present; only an absent one is listed. The ascending names here give
    // missingFiles its order.
    const std::pair<const char*, const std::optional<std::string>*> files[] = {
        {"GPU001", &texts.timetable}, {"GPU002", &texts.lessons}, {"GPU003", &texts.classes},
        {"GPU004", &texts.teachers},  {"GPU005", &texts.rooms},   {"GPU006", &texts.subjects},
        {"GPU010", &texts.students}};
    for (const auto& [name, content] : files) {
        if (!content->has_value()) data.missingFiles.emplace_back(name);
    }
    data.otherFiles = texts.otherFiles;
    for (const auto& row : _rows(texts.classes)) {
        if (_at(row, 0).empty()) continue;
        data.classes.push_back(UntisClass{_at(row, 0), _at(row, 1)});
    }
    for (const auto& row : _rows(texts.teachers)) {
        if (_at(row, 0).empty()) continue;
        // The braces fill the struct by position, so the columns here must follow the order of its
        // members.
        data.teachers.push_back(UntisTeacher{_at(row, 0), _at(row, 1), _at(row, 28), _at(row, 32)});
    }
    for (const auto& row : _rows(texts.rooms)) {
        if (_at(row, 0).empty()) continue;
        data.rooms.push_back(UntisRoom{_at(row, 0), _at(row, 1), _int(_at(row, 7))});
    }
    for (const auto& row : _rows(texts.subjects)) {
        if (_at(row, 0).empty()) continue;
        data.subjects.push_back(UntisSubject{_at(row, 0), _at(row, 1)});
    }
    for (const auto& row : _rows(texts.lessons)) {
        const auto number = _int(_at(row, 0));
        // A row needs a lesson number of at least 1 to be kept; an unreadable count further on
        // just becomes 0.
        if (!number || *number < 1) continue;
        UntisLesson lesson;
        lesson.number = *number;
        lesson.periodsPerWeek = _int(_at(row, 1)).value_or(0);
        // A cell such as 5A~5B~ gives two codes, 5A and 5B.
        lesson.classCodes = _tilde(_at(row, 4));
        lesson.teacher = _at(row, 5);
        lesson.subject = _at(row, 6);
        lesson.roomCodes = _tilde(_at(row, 7));
        data.lessons.push_back(std::move(lesson));
    }
    for (const auto& row : _rows(texts.timetable)) {
        const auto number = _int(_at(row, 0));
        if (!number || *number < 1) continue;
        UntisLessonTime time;
        time.lessonNumber = *number;
        time.classCode = _at(row, 1);
        time.teacher = _at(row, 2);
        time.subject = _at(row, 3);
        time.room = _at(row, 4);
        time.day = _int(_at(row, 5)).value_or(0);
        time.period = _int(_at(row, 6)).value_or(0);
        data.timetable.push_back(std::move(time));
    }
    for (const auto& row : _rows(texts.students)) {
        // The empty record raises the size of students by one and keeps nothing of the row.
        if (!_at(row, 0).empty()) data.students.push_back(UntisStudent{});
    }
    return data;
}

}  // namespace morvalen
