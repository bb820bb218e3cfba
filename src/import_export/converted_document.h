#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

namespace morvalen {

class Executor;
class ImportBudget;
template <typename T>
class Task;

// What every importer shares when it turns a foreign file into a document of our own format.

// Sources larger than this are refused before they are read: real timetabling exports stay far
// below it, and the whole file and its parsed tree must fit in memory at once.
inline constexpr std::size_t maxImportSourceBytes = std::size_t{64} << 20;

// The warnings of one conversion: each code yields at most one text, the first one raised.
class ImportWarnings {
public:
    void warnOnce(std::string_view code, std::string text);
    bool raised(std::string_view code) const { return _codes.contains(std::string(code)); }
    const std::vector<std::string>& texts() const noexcept { return _texts; }

private:
    std::vector<std::string> _texts;
    std::set<std::string> _codes;
};

// What one kind of warning counts: every occurrence, and the first few distinct names to show
// with it, so that one warning stands for many rows.
class CountedNames {
public:
    void add(const std::string& name);
    std::int64_t count() const noexcept { return _count; }
    bool empty() const noexcept { return _count == 0; }
    // ": A, B, C" with at most three names, "…" after them when there are more; "" without names.
    std::string examples() const;

private:
    std::int64_t _count = 0;
    std::vector<std::string> _names;
    bool _more = false;
};

// The source's bytes as UTF-8 text: "File not found: " + path when it does not exist,
// FileTooLargeError beyond maxImportSourceBytes (checked before reading). Malformed UTF-8
// becomes U+FFFD; a leading byte-order mark is dropped.
std::string readImportSourceText(const std::string& path);

// Malformed sequences replaced by U+FFFD, a leading U+FEFF dropped.
std::string decodeUtf8Lenient(std::string_view bytes);

// The source's bytes: "File not found: " + path when it does not exist, FileTooLargeError beyond
// maxImportSourceBytes (checked before reading).
std::string readImportSourceBytes(const std::string& path);

// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or code points beyond
// U+10FFFF).
bool isValidUtf8(std::string_view bytes);

// The first 200 bytes, where a file declares its character set, lower-cased; each byte beyond
// ASCII becomes U+FFFD.
std::string declarationHead(std::string_view bytes);

// Every byte as the code point of the same value.
std::string decodeLatin1(std::string_view bytes);

// The bytes as they are when they are well-formed UTF-8, else read as Latin-1 (the exports of
// older Windows programs).
std::string decodeUtf8OrLatin1(std::string_view bytes);

// The metadata of a converted document: "version" (the integer the document reader takes),
// "source" when there is one, then "lastModified" (local time, ISO 8601, no zone).
nlohmann::ordered_json convertedMetadata(const std::optional<std::string>& source,
                                         std::chrono::system_clock::time_point now);

// {"metadata": metadata, "school": school}.
nlohmann::ordered_json convertedEnvelope(nlohmann::ordered_json metadata, nlohmann::ordered_json school);

// Checks the envelope's school against the document size guard (DocumentValidationException),
// then writes the compact JSON atomically: on any failure an existing file stays untouched.
void writeConvertedDocument(const std::string& path, const nlohmann::ordered_json& envelope);

// Builds the envelope's school as opening the written document would, so a conversion never
// reports success for a document the program then refuses to open. Throws FormatError
// "The converted document would not open: " + the loader's reason.
void refuseUnopenableDocument(const nlohmann::ordered_json& envelope);

// A wish grid of `days` lists of `slots` zeros (good everywhere).
nlohmann::ordered_json freshWishGrid(std::int64_t days, std::int64_t slots);

// A wisher record: {"wishes": grid}.
nlohmann::ordered_json wisherOf(nlohmann::ordered_json grid);

// Records of the grid converters, with their members in the order the document format gives.

// A course with no lectures and no student groups yet.
nlohmann::ordered_json importedCourse(std::int64_t id, const std::string& name, const std::string& collectionRef);

// A student group with no group lectures yet. The class's tutor, when known, is its teacher and
// its tutor; `extra` members (an object) come just before the wisher. An imported class need not
// fill the week, so it is not "complete".
nlohmann::ordered_json importedStudentGroup(std::int64_t id, const std::string& name, const std::string& collectionRef,
                                            const std::optional<std::string>& tutorId, nlohmann::ordered_json wishes,
                                            const nlohmann::ordered_json* extra = nullptr);

// A simple course lecture of `weekly` sessions a week, each its own day's one session, with no
// group lectures yet.
nlohmann::ordered_json importedCourseLecture(std::int64_t id, const std::string& name, bool optional,
                                             std::int64_t weekly, nlohmann::ordered_json wishes);

// A simple group lecture of one student group; `performed` says whether the group takes it.
nlohmann::ordered_json importedGroupLecture(std::int64_t id, const std::string& name, std::int64_t courseLectureId,
                                            std::int64_t groupId, bool performed, nlohmann::ordered_json professorIds,
                                            nlohmann::ordered_json roomIds, nlohmann::ordered_json sessionIds);

// One session record. Day and hour are -1 where unplaced; status 0 is fixed, 4 free.
struct ImportedSession {
    std::int64_t id = 0;
    const char* type = "SimpleLectureSession";
    std::int64_t day = -1;
    std::int64_t hour = -1;
    std::int64_t length = 1;
    int status = 4;
    std::string roomId;      // none when empty
    std::string lectureRef;  // none when empty (a meeting's session names its meeting instead)
};
nlohmann::ordered_json importedSession(const ImportedSession& session);

// Joint lessons: the group lectures of `courses` list each multi-session in place of its
// children (`multiOf`: child session id → multi-session id).
void listMultiSessionsInPlaceOfChildren(nlohmann::ordered_json& courses,
                                        const std::unordered_map<std::string, std::string>& multiOf);

// Makes the sessions at `members` (indexes into `sessions`, the first one leading) the children
// of a new multi-session `id` of lecture `lectureRef`: it takes the first child's place, length
// and status and the first room any child names, the children are left unplaced without a room,
// and each child → `id` goes into `multiOf`. Returns the new record, for the caller to append.
nlohmann::ordered_json jointMultiSession(nlohmann::ordered_json& sessions, const std::vector<std::size_t>& members,
                                         std::int64_t id, const std::string& lectureRef,
                                         std::unordered_map<std::string, std::string>& multiOf);

// One class's session of a lesson that several classes take together: its index in the school's
// sessions and its group lecture's id text.
struct JointSessionRef {
    std::size_t sessionIndex = 0;
    std::string lectureRef;
};

// Each lesson with at least two class sessions becomes one multi-session (`jointMultiSession`,
// led by its first session, id from `nextId`, counted against `budget`) appended to `sessions`,
// and the group lectures of `courses` list it in place of their own sessions.
void joinJointLessons(const std::vector<const std::vector<JointSessionRef>*>& lessons, nlohmann::ordered_json& sessions,
                      nlohmann::ordered_json& courses, ImportBudget& budget,
                      const std::function<std::int64_t()>& nextId);

template <typename Key>
void joinJointLessons(const std::map<Key, std::vector<JointSessionRef>>& lessons, nlohmann::ordered_json& sessions,
                      nlohmann::ordered_json& courses, ImportBudget& budget,
                      const std::function<std::int64_t()>& nextId) {
    std::vector<const std::vector<JointSessionRef>*> inOrder;
    inOrder.reserve(lessons.size());
    for (const auto& entry : lessons) inOrder.push_back(&entry.second);
    joinJointLessons(inOrder, sessions, courses, budget, nextId);
}

// The school object of a converted document, its members in the order the format writes them;
// "isUseRooms" only when `useRooms` is set.
struct ImportedSchoolParts {
    std::string name;
    std::int64_t workingDays = 1;
    std::optional<bool> useRooms;
    nlohmann::ordered_json timeCollection;
    nlohmann::ordered_json courses;
    nlohmann::ordered_json rooms;
    nlohmann::ordered_json professors;
    nlohmann::ordered_json meetings;
    nlohmann::ordered_json sessions;
};
nlohmann::ordered_json importedSchool(ImportedSchoolParts parts);

// One slot of an imported day: its start and length in minutes.
struct ImportedSlot {
    std::int64_t startMinutes = 0;
    std::int64_t durationMinutes = 60;
};

// The time-collection record of an imported week: `days` days, each with the same slots, all
// of the normal type.
// `count` slots of `minutes` each, the first at `startMinutes`.
std::vector<ImportedSlot> evenImportedSlots(std::int64_t count, std::int64_t startMinutes, std::int64_t minutes);

nlohmann::ordered_json importedTimeCollection(std::int64_t id, const std::string& name, std::int64_t days,
                                              const std::vector<ImportedSlot>& daySlots);

// The "#RRGGBB" text of a subject's colour: the same name always gives the same colour.
std::string colorTextForName(std::string_view name);

// The reference to a record: the decimal text of its id.
inline std::string idText(std::int64_t id) {
    return std::to_string(id);
}

// The file name without directories and without its last extension ("a/b.fet" → "b").
std::string fileStem(std::string_view path);

// Every converter's road from a file to a document: the source read off the event loop (as
// readImportSourceText, or as readImportSourceBytes), converted on it into the document's
// envelope, then written to outputPath off the loop again.
Task<void> readConvertAndWrite(Executor& executor, std::string sourcePath, std::string outputPath, bool asText,
                               std::function<nlohmann::ordered_json(const std::string&)> convert);

}  // namespace morvalen
