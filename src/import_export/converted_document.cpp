/*
 * Supplies the common steps of turning a foreign timetable into a document: decoding source bytes,
 * building JSON records, checking and writing the result. The JSON type keeps insertion order, so
 * the order of assignments is the order of members in the file. Records built here carry numeric
 * ids but refer to each other by the ids' decimal text. Joint lessons are merged while sessions
 * and courses are still separate lists; assembling the school then completes the teachers' own
 * lists. The coroutines at the end read, convert, trial-load and write in that order, so nothing
 * is written for a conversion that fails.
 */
#include "import_export/converted_document.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include <nlohmann/json.hpp>

#include "exceptions/errors.h"
#include "import_export/import_budget.h"
#include "import_export/importer.h"
#include "interfaces/executor.h"
#include "interfaces/task.h"
#include "objects/mv_color.h"
#include "objects/school.h"
#include "persistence/application_factory.h"
#include "persistence/atomic_file.h"
#include "persistence/document_file.h"
#include "persistence/document_validator.h"
#include "utils/iso_time.h"
#include "utils/log_sink.h"
#include "utils/text.h"
#include "utils/utf8_sequence.h"

namespace morvalen {

using Json = nlohmann::ordered_json;

// The set's insert reports whether the code is new; a repeated code returns before its text is
// stored, even if that text differs from the first.
void ImportWarnings::warnOnce(std::string_view code, std::string textValue) {
    if (!_codes.insert(std::string(code)).second) return;
    _texts.push_back(std::move(textValue));
}

// Every call counts, but just the first three distinct non-empty names are kept. Adding A, B, A,
// C, D gives a count of 5 and the examples ": A, B, C, …", because D finds the list full and sets
// the flag.
void CountedNames::add(const std::string& name) {
    ++_count;
    if (name.empty() || std::find(_names.begin(), _names.end(), name) != _names.end()) return;
    if (_names.size() < 3) {
        _names.push_back(name);
    } else {
        _more = true;
    }
}

std::string CountedNames::examples() const {
    if (_names.empty()) return {};
    std::string out = ": " + text::join(_names, ", ");
    if (_more) out += ", \xE2\x80\xA6";
    return out;
}

// Copies valid sequences whole and advances by at least one byte each round, so it ends on any
// input. The bytes E2 82 41 give one U+FFFD and then "A": the truncated lead takes its stray
// continuation byte with it.
std::string decodeUtf8Lenient(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const std::size_t length = text::utf8SequenceLength(bytes, i);
        if (length == 0) {
            out += "\xEF\xBF\xBD";
            // One replacement for the lead byte and the continuation bytes that follow it.
            ++i;
            while (i < bytes.size() && (static_cast<unsigned char>(bytes[i]) & 0xC0) == 0x80 &&
                   text::utf8SequenceLength(bytes, i) == 0) {
                ++i;
            }
            continue;
        }
        out.append(bytes.substr(i, length));
        i += length;
    }
    // Just one mark is dropped, and only at the very start; a second one stays in the text.
    if (text::startsWith(out, "\xEF\xBB\xBF")) out.erase(0, 3);
    return out;
}

std::string readImportSourceBytes(const std::string& path) {
    std::error_code error;
    // The overload with an error code does not throw: a path whose state cannot be determined
    // yields false and is reported as not found too.
    if (!std::filesystem::exists(path, error)) throw FileSystemError("File not found: " + path);
    return readFileCapped(path, maxImportSourceBytes);
}

std::string readImportSourceText(const std::string& path) {
    return decodeUtf8Lenient(readImportSourceBytes(path));
}

// Empty input is valid, since the loop then finds nothing to reject.
bool isValidUtf8(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t length = text::utf8SequenceLength(bytes, i);
        if (length == 0) return false;
        i += length;
    }
    return true;
}

// The 200 counts source bytes. The result can be longer, up to 600 bytes, because a byte beyond
// ASCII grows into the three bytes of U+FFFD.
std::string declarationHead(std::string_view bytes) {
    std::string head;
    for (const char c : bytes.substr(0, 200)) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte > 0x7F) {
            head += "\xEF\xBF\xBD";
        } else {
            head += static_cast<char>(byte >= 'A' && byte <= 'Z' ? byte + 32 : byte);
        }
    }
    return head;
}

std::string decodeLatin1(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 4);
    for (const char c : bytes) {
        // Plain char may be signed, so the byte is made unsigned before it is compared and
        // shifted.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            out += c;
        } else {
            // Code points 0x80 to 0xFF need two UTF-8 bytes, the top two bits in the first and the
            // low six in the second: 0xE9 becomes C3 A9.
            out += static_cast<char>(0xC0 | (byte >> 6));
            out += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return out;
}

// The choice covers the whole text: a single malformed byte makes every byte be read as Latin-1,
// including sequences that were valid UTF-8. A leading byte-order mark is not dropped on either
// path.
std::string decodeUtf8OrLatin1(std::string_view bytes) {
    return isValidUtf8(bytes) ? std::string(bytes) : decodeLatin1(bytes);
}

Json convertedMetadata(const std::optional<std::string>& source, std::chrono::system_clock::time_point now) {
    Json metadata = Json::object();
    metadata["version"] = 1;
    if (source) metadata["source"] = *source;
    metadata["lastModified"] = toLocalIsoString(now);
    return metadata;
}

Json convertedEnvelope(Json metadata, Json school) {
    Json envelope = Json::object();
    envelope["metadata"] = std::move(metadata);
    envelope["school"] = std::move(school);
    return envelope;
}

// The checks and the serialization come before the write, so a failure in them leaves the path
// alone. With its default settings dump() throws on a string that is not valid UTF-8, so importers
// must decode their names before building records.
void writeConvertedDocument(const std::string& path, const Json& envelope) {
    DocumentValidator::validateSchoolJson(envelope.at("school"));
    const std::string text = envelope.dump();
    // The readers' caps: a conversion never reports success for a file that would not open.
    if (const auto problem = documentTextProblem(text)) {
        throw FormatError("The converted document would not open: " + *problem);
    }
    writeFileAtomically(path, text);
}

void refuseUnopenableDocument(const Json& envelope) {
    // The school built here is discarded; only whether building it throws matters. An envelope
    // without "school" fails inside the same try block and gets the same prefix.
    try {
        ApplicationFactory::createSchoolFromJson(envelope.at("school"));
    } catch (const std::exception& error) {
        throw FormatError(std::string("The converted document would not open: ") + error.what());
    }
}

// Zero or negative dimensions run no loop and give empty arrays.
Json freshWishGrid(std::int64_t days, std::int64_t slots) {
    Json grid = Json::array();
    for (std::int64_t day = 0; day < days; ++day) {
        Json row = Json::array();
        for (std::int64_t slot = 0; slot < slots; ++slot) row.push_back(0);
        grid.push_back(std::move(row));
    }
    return grid;
}

void logImportCounts(std::string_view service, const ImportResult& result, std::string_view yearWord,
                     std::int64_t years, std::int64_t classes, const std::string& outputPath) {
    const auto n = [](std::int64_t value) { return std::to_string(value); };
    std::string line(service);
    line.append(": imported ").append(n(result.teacherCount)).append(" teachers, ");
    line.append(n(result.roomCount)).append(" rooms, ");
    line.append(n(years)).append(" ").append(yearWord).append(", ");
    line.append(n(classes)).append(" classes, ");
    line.append(n(result.lectureCount)).append(" lectures (");
    line.append(n(result.optionalCount)).append(" optional, ");
    line.append(n(result.placedCount)).append(" placed, ");
    line.append(n(result.unplacedCount)).append(" unplaced) -> ");
    line.append(outputPath);
    LogSink::write(line);
}

// Swaps ids one for one, so the lists keep their length and order, and ids without a mapping stay
// as they are. Session ids must be strings here, because get<std::string>() throws on a number.
void listMultiSessionsInPlaceOfChildren(Json& courses, const std::unordered_map<std::string, std::string>& multiOf) {
    if (multiOf.empty()) return;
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

// Needs at least one member. Sessions 4 (day 1, hour 2, no room) and 5 (room "9") joined under id
// 20 give a record at day 1, hour 2 with room "9" and children "4" and "5", both mapped to "20".
// The caller appends the record, since growing the array here could invalidate the references held
// into it.
Json jointMultiSession(Json& sessions, const std::vector<std::size_t>& members, std::int64_t id,
                       const std::string& lectureRef, std::unordered_map<std::string, std::string>& multiOf) {
    const Json& first = sessions[members.front()];
    Json record = Json::object();
    record["id"] = id;
    record["type"] = "MultiSession";
    // Place, length and status are copied before the loop over the children resets them; the
    // leading session is itself one of those children.
    record["day"] = first["day"];
    record["hour"] = first["hour"];
    record["length"] = first["length"];
    record["status"] = first["status"];
    // The lesson's room: the first that any of its sessions names.
    for (const auto member : members) {
        if (sessions[member].contains("roomID")) {
            record["roomID"] = sessions[member]["roomID"];
            break;
        }
    }
    record["lectureID"] = lectureRef;
    record["weekPattern"] = 2;
    record["evenOdd"] = false;
    Json children = Json::array();
    for (const auto member : members) {
        Json& child = sessions[member];
        const std::string childId = idText(child["id"].get<std::int64_t>());
        children.push_back(childId);
        multiOf.emplace(childId, idText(id));
        // The children give up their place and room, so that the joint record alone holds them and
        // the lesson is not counted once per class.
        child["day"] = -1;
        child["hour"] = -1;
        child["status"] = 4;
        child.erase("roomID");
    }
    record["childSessionIDs"] = std::move(children);
    return record;
}

// Lessons with fewer than two sessions keep their own session and use up neither an id nor a
// budget entry. New records go to the end of the array, so the indexes stored for later lessons
// stay valid.
void joinJointLessons(const std::vector<const std::vector<JointSessionRef>*>& lessons, Json& sessions, Json& courses,
                      ImportBudget& budget, const std::function<std::int64_t()>& nextId) {
    std::unordered_map<std::string, std::string> multiOf;
    for (const auto* members : lessons) {
        if (members->size() < 2) continue;
        budget.takeEntries("sessions", 1);
        std::vector<std::size_t> indexes;
        for (const auto& member : *members) indexes.push_back(member.sessionIndex);
        sessions.push_back(jointMultiSession(sessions, indexes, nextId(), members->front().lectureRef, multiOf));
    }
    // Runs once, after the mapping holds the children of every joined lesson, so one walk over the
    // courses is enough.
    listMultiSessionsInPlaceOfChildren(courses, multiOf);
}

namespace {

// A teacher reaches its lectures and meetings through its own lists (its statistics, its lecture
// list), not through the lectures' teacher lists: each group lecture and meeting that names a
// teacher is listed on that teacher's record, once.
void listTeachersLecturesAndMeetings(Json& professors, Json& courses, Json& meetings) {
    if (!professors.is_array()) return;
    // Maps id text to the record in place. The pointers stay valid because the array itself does
    // not grow or shrink below; only members inside its records change. If two records share an
    // id, emplace keeps the first.
    std::unordered_map<std::string, Json*> byId;
    for (auto& professor : professors) {
        if (!professor.is_object() || !professor.contains("id")) continue;
        const Json& id = professor["id"];
        // A numeric id 7 and a string id "7" both give the key 7, so a reference in text form
        // finds a record with a numeric id.
        byId.emplace(id.is_string() ? id.get<std::string>() : id.dump(), &professor);
    }
    std::unordered_set<std::string> listed;
    const auto take = [&](const Json& teacherId, const char* list, const std::string& ref) {
        const std::string key = teacherId.is_string() ? teacherId.get<std::string>() : teacherId.dump();
        const auto found = byId.find(key);
        // A lecture or meeting may name a teacher that has no record; that reference is skipped.
        if (found == byId.end()) return;
        // The key joins teacher, list name and reference, so a lecture naming the same teacher
        // twice is dropped here without searching the list again, while a lecture and a meeting
        // with equal ids stay apart.
        if (!listed.insert(key + '\n' + list + '\n' + ref).second) return;
        Json& ids = (*found->second)[list];
        // Indexing a missing member creates it as null, so this covers both an absent list and one
        // of the wrong type.
        if (!ids.is_array()) {
            ids = Json::array();
        } else if (std::find(ids.begin(), ids.end(), Json(ref)) != ids.end()) {
            return;  // listed by the importer itself
        }
        ids.push_back(ref);
    };
    // Indexing a const JSON object requires the key to exist, which is why the loops below test
    // for "id" before calling this.
    const auto idOf = [](const Json& record) {
        const Json& id = record["id"];
        return id.is_string() ? id.get<std::string>() : id.dump();
    };
    if (courses.is_array()) {
        for (auto& course : courses) {
            if (!course.is_object() || !course.contains("studentGroups")) continue;
            for (auto& group : course["studentGroups"]) {
                if (!group.is_object() || !group.contains("groupLectures")) continue;
                for (auto& lecture : group["groupLectures"]) {
                    if (!lecture.is_object() || !lecture.contains("id") || !lecture.contains("professorIDs")) continue;
                    const std::string ref = idOf(lecture);
                    for (const auto& teacherId : lecture["professorIDs"]) take(teacherId, "lectureIDs", ref);
                }
            }
        }
    }
    if (meetings.is_array()) {
        for (auto& meeting : meetings) {
            if (!meeting.is_object() || !meeting.contains("id") || !meeting.contains("professorIDs")) continue;
            const std::string ref = idOf(meeting);
            for (const auto& teacherId : meeting["professorIDs"]) take(teacherId, "meetingIDs", ref);
        }
    }
}

}  // namespace

Json importedSchool(ImportedSchoolParts parts) {
    // Must come first: it edits the professors in place and reads courses and meetings, all of
    // which are moved into the school below.
    listTeachersLecturesAndMeetings(parts.professors, parts.courses, parts.meetings);
    Json school = Json::object();
    school["id"] = 0;
    school["name"] = std::move(parts.name);
    school["workingDays"] = parts.workingDays;
    school["generateLunchSessions"] = true;
    school["generateBreakSessions"] = true;
    if (parts.useRooms) school["isUseRooms"] = *parts.useRooms;
    school["timeCollections"] = Json::array({std::move(parts.timeCollection)});
    school["courses"] = std::move(parts.courses);
    school["rooms"] = std::move(parts.rooms);
    school["professors"] = std::move(parts.professors);
    school["roomCategories"] = Json::array();
    // An importer that sets no meetings leaves the member null; the document gets an empty list
    // instead.
    school["meetings"] = parts.meetings.is_null() ? Json::array() : std::move(parts.meetings);
    school["sessions"] = std::move(parts.sessions);
    return school;
}

Json wisherOf(Json grid) {
    Json wisher = Json::object();
    wisher["wishes"] = std::move(grid);
    return wisher;
}

Json importedCourse(std::int64_t id, const std::string& name, const std::string& collectionRef) {
    Json course = Json::object();
    course["id"] = id;
    course["name"] = name;
    course["courseCode"] = "";
    course["timeCollectionID"] = collectionRef;
    course["courseLectures"] = Json::array();
    course["studentGroups"] = Json::array();
    return course;
}

// Without a tutor the teacher list is empty and the tutor member is an explicit null, so both
// members are present either way.
Json importedStudentGroup(std::int64_t id, const std::string& name, const std::string& collectionRef,
                          const std::optional<std::string>& tutorId, Json wishes, const Json* extra) {
    Json record = Json::object();
    record["id"] = id;
    record["name"] = name;
    record["groupLectures"] = Json::array();
    record["professorIDs"] = tutorId ? Json::array({*tutorId}) : Json::array();
    record["tutorProfessorID"] = tutorId ? Json(*tutorId) : Json(nullptr);
    record["roomIDs"] = Json::array();
    record["color"] = "#00FF00";
    record["timeCollectionID"] = collectionRef;
    if (extra) {
        // An extra member may replace the value of one set above, which then keeps its position.
        // "wisher" and "complete" are assigned afterwards, so extras cannot override them.
        for (const auto& [key, value] : extra->items()) record[key] = value;
    }
    record["wisher"] = wisherOf(std::move(wishes));
    record["complete"] = false;
    return record;
}

Json importedCourseLecture(std::int64_t id, const std::string& name, bool optional, std::int64_t weekly, Json wishes) {
    Json record = Json::object();
    record["id"] = id;
    record["name"] = name;
    record["type"] = "simple";
    record["optional"] = optional;
    record["color"] = colorTextForName(name);
    // Holds one entry of 1 per weekly session: 3 gives [1, 1, 1]. A negative count is raised to 0
    // first, since converting it to an unsigned size would ask for an enormous vector;
    // "sessionsPerWeek" below keeps the number as given.
    record["distribution"] =
        Json(std::vector<std::int64_t>(static_cast<std::size_t>(std::max<std::int64_t>(0, weekly)), 1));
    record["sessionsPerWeek"] = weekly;
    record["groupLectureIDs"] = Json::array();
    record["roomIDs"] = Json::array();
    record["sessionIDs"] = Json::array();
    record["wisher"] = wisherOf(std::move(wishes));
    return record;
}

Json importedGroupLecture(std::int64_t id, const std::string& name, std::int64_t courseLectureId, std::int64_t groupId,
                          bool performed, Json professorIds, Json roomIds, Json sessionIds) {
    Json record = Json::object();
    record["id"] = id;
    record["name"] = name;
    record["type"] = "simple";
    record["courseLectureID"] = idText(courseLectureId);
    record["studentGroupID"] = idText(groupId);
    record["doOptional"] = performed;
    record["professorIDs"] = std::move(professorIds);
    record["roomIDs"] = std::move(roomIds);
    record["sessionIDs"] = std::move(sessionIds);
    return record;
}

// The room and lecture members are left out when their text is empty, rather than written as empty
// strings.
Json importedSession(const ImportedSession& session) {
    Json record = Json::object();
    record["id"] = session.id;
    record["type"] = session.type;
    record["day"] = session.day;
    record["hour"] = session.hour;
    record["length"] = session.length;
    record["status"] = session.status;
    if (!session.roomId.empty()) record["roomID"] = session.roomId;
    if (!session.lectureRef.empty()) record["lectureID"] = session.lectureRef;
    return record;
}

// Slots follow each other without gaps: 3 slots of 45 minutes from 480 start at 480, 525 and 570.
std::vector<ImportedSlot> evenImportedSlots(std::int64_t count, std::int64_t startMinutes, std::int64_t minutes) {
    std::vector<ImportedSlot> slots;
    for (std::int64_t j = 0; j < count; ++j) slots.push_back({startMinutes + minutes * j, minutes});
    return slots;
}

// The three lists run in parallel, one entry per day. Two days of three slots give slotsPerDay [3,
// 3] and slotTypes [[0, 0, 0], [0, 0, 0]].
Json importedTimeCollection(std::int64_t id, const std::string& name, std::int64_t days,
                            const std::vector<ImportedSlot>& daySlots) {
    Json intervals = Json::array();
    Json slotTypes = Json::array();
    Json slotsPerDay = Json::array();
    for (std::int64_t day = 0; day < days; ++day) {
        Json slots = Json::array();
        for (const auto& slot : daySlots) {
            Json interval = Json::object();
            interval["day"] = day;
            interval["startMinutes"] = slot.startMinutes;
            interval["durationMinutes"] = slot.durationMinutes;
            slots.push_back(std::move(interval));
        }
        intervals.push_back(std::move(slots));
        slotTypes.push_back(Json(std::vector<int>(daySlots.size(), 0)));
        slotsPerDay.push_back(daySlots.size());
    }
    Json collection = Json::object();
    collection["id"] = id;
    collection["name"] = name;
    collection["days"] = days;
    collection["slotsPerDay"] = std::move(slotsPerDay);
    collection["intervals"] = std::move(intervals);
    collection["slotTypes"] = std::move(slotTypes);
    return collection;
}

std::string colorTextForName(std::string_view name) {
    return MVColor::forName(name).hex();
}

std::string fileStem(std::string_view path) {
    return std::filesystem::path(std::string(path)).stem().string();
}

// The paths are taken by value so that they live in the coroutine across its suspensions; the
// executor is a reference and must outlive the task. The blocking jobs capture their own copies of
// what they use.
Task<void> readConvertAndWrite(Executor& executor, std::string sourcePath, std::string outputPath, bool asText,
                               std::function<nlohmann::ordered_json(const std::string&)> convert) {
    auto readWork = [sourcePath, asText] {
        return asText ? readImportSourceText(sourcePath) : readImportSourceBytes(sourcePath);
    };
    auto reading = runBlocking(executor, std::move(readWork));
    const std::string source = co_await reading;
    // Conversion and trial load run between the two blocking jobs. An exception from either leaves
    // the coroutine before the write job exists.
    auto envelope = convert(source);
    refuseUnopenableDocument(envelope);
    auto writeWork = [outputPath, envelope = std::move(envelope)] { writeConvertedDocument(outputPath, envelope); };
    auto writing = runBlocking(executor, std::move(writeWork));
    co_await writing;
}

Task<ConversionResult<ImportNotes>> convertNamingFailures(
    Executor& executor, std::string sourcePath, std::string outputPath, std::string service, std::string failurePrefix,
    std::string doneWords,
    std::function<nlohmann::ordered_json(const std::string&, std::vector<std::string>*)> convert) {
    {
        // Tested ahead of the try block, so a missing source surfaces as a FileSystemError without
        // the failure prefix that later errors receive.
        std::error_code missing;
        if (!std::filesystem::exists(sourcePath, missing)) throw FileSystemError("File not found: " + sourcePath);
    }
    LogSink::write(service + ": Processing " + sourcePath);
    std::string failure;
    // Filled by the conversion, read once it has ended.
    auto warnings = std::make_shared<std::vector<std::string>>();
    try {
        // Passes false for asText, so the converter receives the undecoded bytes and has to settle
        // the character set itself.
        auto converting = readConvertAndWrite(executor, sourcePath, outputPath, false,
                                              [warnings, convert = std::move(convert)](const std::string& bytes) {
                                                  return convert(bytes, warnings.get());
                                              });
        co_await converting;
    } catch (const std::exception& error) {
        failure = error.what();
        // An empty text means success further down, so an exception with an empty message needs a
        // substitute or it would pass unnoticed.
        if (failure.empty()) failure = "unknown error";
    }
    if (!failure.empty()) {
        LogSink::write(service + ": Error parsing " + sourcePath + ": " + failure);
        throw FormatError(failurePrefix + failure);
    }
    LogSink::write(service + ": " + doneWords + " " + outputPath);
    // The warnings can be moved out because the awaited conversion has finished and no longer
    // writes to them.
    co_return ConversionResult<ImportNotes>{outputPath, ImportNotes{std::move(*warnings)}};
}

}  // namespace morvalen
