#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morvalen {

// The records of an Untis GPU export folder: one kind of record per GPU text file, in file order.
// Duplicates are kept; the conversion resolves them.

struct UntisClass {
    std::string shortName;
    std::string longName;
    const std::string& displayName() const { return longName.empty() ? shortName : longName; }
};

struct UntisTeacher {
    std::string shortName;
    std::string longName;
    std::string firstName;
    std::string email;
    // First name and long name, else the short name.
    std::string name() const;
};

struct UntisRoom {
    std::string shortName;
    std::string longName;
    std::optional<std::int64_t> capacity;
    const std::string& displayName() const { return longName.empty() ? shortName : longName; }
};

struct UntisSubject {
    std::string shortName;
    std::string longName;
    const std::string& displayName() const { return longName.empty() ? shortName : longName; }
};

// One row of GPU002: what one lesson asks for each week.
struct UntisLesson {
    std::int64_t number = 0;
    std::vector<std::string> classCodes;
    std::string teacher;
    std::string subject;
    std::vector<std::string> roomCodes;
    std::int64_t periodsPerWeek = 0;
};

// One row of GPU001: one placed period of one lesson for one class; day and period from 1, 0 when
// not given.
struct UntisLessonTime {
    std::int64_t lessonNumber = 0;
    std::string classCode;
    std::string teacher;
    std::string subject;
    std::string room;
    std::int64_t day = 0;
    std::int64_t period = 0;
};

// A student row is only counted.
struct UntisStudent {};

struct UntisGpuData {
    std::vector<UntisClass> classes;
    std::vector<UntisTeacher> teachers;
    std::vector<UntisRoom> rooms;
    std::vector<UntisSubject> subjects;
    std::vector<UntisLesson> lessons;
    std::vector<UntisLessonTime> timetable;
    std::vector<UntisStudent> students;
    // The files this reader takes that the folder lacks ("GPU001", …), and the folder's other GPU
    // files, which it does not take; both in name order.
    std::vector<std::string> missingFiles;
    std::vector<std::string> otherFiles;

    // The first class with exactly this short name.
    const UntisClass* classByShort(std::string_view code) const;
};

// The texts of the GPU files of one folder; none for a file the folder lacks.
struct UntisGpuTexts {
    std::optional<std::string> classes;    // GPU003
    std::optional<std::string> lessons;    // GPU002
    std::optional<std::string> rooms;      // GPU005
    std::optional<std::string> students;   // GPU010
    std::optional<std::string> subjects;   // GPU006
    std::optional<std::string> teachers;   // GPU004
    std::optional<std::string> timetable;  // GPU001
    // The folder's GPU files that none of the above reads ("GPU009", …), in name order.
    std::vector<std::string> otherFiles;
};

class UntisGpuParser {
public:
    static UntisGpuData parse(const UntisGpuTexts& texts);

    // ";" when semicolons outside quotes are at least as many as commas (and there is one), else ",".
    static char detectSeparator(std::string_view text);
    // The fields of one line, untrimmed; double quotes open and close quoted sections, two of them
    // inside one stand for one.
    static std::vector<std::string> splitLine(std::string_view line, char separator);
    // The non-blank rows of a file's text, each split into fields.
    static std::vector<std::vector<std::string>> _rows(const std::optional<std::string>& text);

    // Column `index` of a row, trimmed; "" beyond the row.
    static std::string _at(const std::vector<std::string>& row, std::size_t index);
    // A decimal whole number with an optional sign.
    static std::optional<std::int64_t> _int(std::string_view text);
    // The text split at "~", pieces trimmed, empty ones dropped.
    static std::vector<std::string> _tilde(std::string_view text);
    // White space and byte-order marks removed from both ends.
    static std::string _trim(std::string_view text);
};

}  // namespace morvalen
