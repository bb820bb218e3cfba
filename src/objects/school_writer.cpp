// The school body written straight to text: the keys and order of School::toJson(), without
// building the whole school's tree first. Sessions, courses (with their lectures and groups),
// teachers, rooms, time collections, room categories, meetings, stand-bys and the id counters
// are written member by member; profiles, relations and multi-sessions, few and polymorphic,
// through their own small trees, one at a time.
#include <nlohmann/json.hpp>

#include "objects/course.h"
#include "objects/meeting.h"
#include "objects/object_writing.h"
#include "objects/professor.h"
#include "objects/profiles/lecture_profile.h"
#include "objects/profiles/professor_profile.h"
#include "objects/relations/lecture_relation.h"
#include "objects/room.h"
#include "objects/room_category.h"
#include "objects/school.h"
#include "objects/school_writer.h"
#include "objects/sessions/multi_session.h"
#include "objects/sessions/session.h"
#include "objects/stand_by.h"
#include "time/time_collection.h"
#include "utils/iso_time.h"
#include "utils/json_text_writer.h"

namespace morvalen {

namespace {

// The form is chosen at compile time from the declared type T, not from the object's actual class:
// a type with a matching writeJson() streams itself, any other builds the tree of one item, which
// is gone before the next begins. Giving a type a writeJson() therefore switches its output here
// without a change to the callers. Entries must not be null.
template <typename T>
void writeList(JsonTextWriter& out, JsonKey key, const std::vector<std::shared_ptr<T>>& items) {
    out.key(key);
    out.beginArray();
    for (const auto& item : items) {
        if constexpr (requires { item->writeJson(out); }) {
            item->writeJson(out);
        } else {
            out.json(item->toJson());
        }
    }
    out.endArray();
}

// Order and repeated texts are kept as they stand, and an empty list still gives its key with an
// empty array.
void writeTexts(JsonTextWriter& out, JsonKey key, const std::vector<std::string>& items) {
    out.key(key);
    out.beginArray();
    for (const auto& item : items) out.text(item);
    out.endArray();
}

// The key is written in both cases, so a reader can tell an absent value (null) from a text that
// is present but empty.
void writeOptionalText(JsonTextWriter& out, JsonKey key, const std::optional<std::string>& value) {
    out.key(key);
    if (value) {
        out.text(*value);
    } else {
        out.null();
    }
}

// Writes members only and opens no object: the caller must already be inside one and must close
// it. The order of the calls is the order of the keys in the text.
void writeBaseMembers(JsonTextWriter& out, const MVObject& object) {
    out.key("id");
    out.integer(object.id);
    out.key("sort");
    out.integer(object.sort);
    out.key("name");
    out.text(object.getName());
    out.key("valid");
    out.boolean(object.valid());
    out.key("deleted");
    out.boolean(object.deleted());
    writeOptionalText(out, "alias", object.getAlias());
    out.key("importParameters");
    MVObject::writeImportParameters(out, object.getImportParameters());
}

// The keys of TimeCollection::toJson(), in its order.
void writeTimeCollection(JsonTextWriter& out, const TimeCollection& collection) {
    out.beginObject();
    out.member("id", collection.id);
    out.member("name", collection.getName());
    out.member("slotDuration", collection.slotDuration());
    out.member("allEqual", collection.allEqual());
    out.member("startHour", collection.startHour());
    out.member("startMinute", collection.startMinute());
    out.member("days", collection.getDays());
    out.key("intervals");
    out.beginArray();
    // One inner array per day, with the position in the outer array standing for the day. A day
    // without slots must still write its empty array, or the days after it would move up: with 5
    // days and none on day 2, the third array is empty and day 3 stays fourth.
    for (int day = 0; day < collection.getDays(); ++day) {
        out.beginArray();
        for (const auto& slot : collection.getTimeSlotsForDay(day)) {
            out.beginObject();
            out.member("day", slot->getDay());
            out.member("startMinutes", slot->getStartMinutes());
            out.member("durationMinutes", slot->getDurationMinutes());
            out.endObject();
        }
        out.endArray();
    }
    out.endArray();
    out.member("slotTypes", collection.slotTypes());
    // Written as null whatever the collection holds, so that the key is present.
    out.key("masterID");
    out.null();
    out.endObject();
}

// The keys of RoomCategory::toJson(), in its order.
void writeRoomCategory(JsonTextWriter& out, const RoomCategory& category) {
    out.beginObject();
    out.member("id", category.id);
    // The qualified call takes the name from the base class and passes by any getName() of a
    // derived class. Dropping the qualifier could change the text written.
    out.member("name", category.MVObject::getName());
    out.member("equipmentSpecs", category.equipmentSpecs);
    out.member("minCapacity", category.minCapacity);
    out.member("maxCapacity", category.maxCapacity);
    out.member("roomIDs", category.roomIDs());
    writeImportMembers(out, category.imported(), category.additional(), category.getImportParameters());
    out.endObject();
}

// The keys of Meeting::toJson(), in its order.
void writeMeeting(JsonTextWriter& out, const Meeting& meeting) {
    out.beginObject();
    out.member("id", meeting.id);
    out.member("name", meeting.getName());
    writeImportMembers(out, meeting.imported(), meeting.additional(), meeting.getImportParameters());
    out.member("roomRequirements", meeting.roomRequirements);
    out.member("roomIDs", meeting.roomIDs());
    out.member("professorIDs", meeting.professorIDs());
    out.member("sessionIDs", meeting.sessionIDs());
    out.member("duration", meeting.duration);
    writeWisherMember(out, meeting.getWisher());
    out.endObject();
}

// The keys of StandBy::toJson(), in its order.
void writeStandBy(JsonTextWriter& out, const StandBy& standBy) {
    out.beginObject();
    out.member("id", standBy.id);
    // The base class's name on purpose, as for a room category.
    out.member("name", standBy.MVObject::getName());
    writeImportMembers(out, standBy.imported(), standBy.additional(), standBy.getImportParameters());
    out.endObject();
}

// The counterpart of writeList() for types whose writer is a free function in this file. The
// writer receives a reference, so a null entry in the list is not allowed. An empty list gives an
// empty array.
template <typename T, typename Writer>
void writeEach(JsonTextWriter& out, JsonKey key, const std::vector<std::shared_ptr<T>>& items, Writer writer) {
    out.key(key);
    out.beginArray();
    for (const auto& item : items) writer(out, *item);
    out.endArray();
}

// The keys of Room::toJson(), in its order.
void writeRoom(JsonTextWriter& out, const Room& room) {
    // Category and group belong to RoomInstance only. For any other Room both keys are still
    // passed on, with an empty optional as their value, so the sequence of keys does not depend on
    // the kind of room.
    const auto* instance = dynamic_cast<const RoomInstance*>(&room);
    out.beginObject();
    out.member("id", room.id);
    out.member("name", room.getName());
    out.member("numStudents", room.numStudents);
    out.member("categoryID", instance ? instance->categoryID : std::nullopt);
    out.member("groupID", instance ? instance->groupID : std::nullopt);
    out.member("roomType", room.roomType);
    out.member("active", room.active);
    out.member("description", room.description);
    out.member("sessionIDs", room.sessionIDs());
    out.member("meetingIDs", room.meetingIDs());
    out.member("userIDs", room.userIDs());
    writeCommentsMember(out, room.comments);
    writeImportMembers(out, room.imported(), room.additional(), room.getImportParameters());
    out.endObject();
}

// The keys of Session::toJson() followed by "type", as the school body stores a session.
void writeSession(JsonTextWriter& out, const Session& session, bool autolocatedAsFree) {
    // Kept as the stored number, because both branches below compare numbers: one against a JSON
    // value, the other against the converted status.
    const auto autolocated = indexOf(SessionStatus::autolocated);
    if (dynamic_cast<const MultiSession*>(&session)) {
        // Few, and their forms override keys of the base: written through their tree.
        nlohmann::ordered_json map = session.toJson();
        // In an ordered tree a new key goes to the end, while a key that is already there keeps
        // its place and only takes the new value.
        map["type"] = session.className();
        // Changes the tree, not the session, which stays autolocated in memory.
        if (autolocatedAsFree && map["status"] == autolocated) map["status"] = indexOf(SessionStatus::free);
        out.json(map);
        return;
    }
    // The same substitution on a local copy. Only the status is replaced: an autolocated session
    // on day 2, hour 3 is written as free, still with day 2 and hour 3. Without the flag the
    // status goes out as it is.
    std::int64_t status = indexOf(session.status);
    if (autolocatedAsFree && status == autolocated) status = indexOf(SessionStatus::free);
    out.beginObject();
    writeBaseMembers(out, session);
    out.key("day");
    out.integer(session.day);
    out.key("hour");
    out.integer(session.hour);
    out.key("length");
    out.integer(session.getLength());
    out.key("status");
    out.integer(status);
    writeOptionalText(out, "roomID", session.roomID);
    writeOptionalText(out, "lectureID", session.lectureID);
    out.key("type");
    out.text(session.className());
    out.endObject();
}

}  // namespace

// Writes a single JSON object from first brace to last, so the writer must be at a point where a
// value may stand. Plain settings come first, then the object lists, the id counters and at the
// end the sessions. The order of the calls is the order of the keys, so moving a line changes the
// text. The school is only read.
void writeSchoolJson(JsonTextWriter& out, const School& school, bool autolocatedAsFree) {
    out.beginObject();
    out.key("id");
    out.integer(school.id);
    out.key("name");
    out.text(school.getName());
    out.key("createdDate");
    out.text(toLocalIsoString(school.createdDate));
    out.key("lastModified");
    out.text(toLocalIsoString(school.lastModified()));
    out.key("isUseRooms");
    out.boolean(school.isUseRooms);
    out.key("backupFrequency");
    out.integer(school.backupFrequency);
    out.key("maxSolutionCount");
    out.integer(school.maxSolutionCount);
    out.key("satisfactionLevel");
    out.real(school.satisfactionLevel);
    out.key("difficultyDistribution");
    out.text(school.difficultyDistribution);
    out.key("ludicDistribution");
    out.text(school.ludicDistribution);
    out.key("workingDays");
    out.integer(school.workingDays);
    out.key("sessionsPerDay");
    out.integer(school.sessionsPerDay);
    out.key("morningAfternoonBoundary");
    out.text(school.morningAfternoonBoundary);
    writeTexts(out, "timeLabels", school.timeLabels);
    out.key("logable");
    out.boolean(school.logable);
    out.key("extended");
    out.boolean(school.extended);
    out.key("morning");
    out.integer(school.morning);
    out.key("afternoon");
    out.integer(school.afternoon);
    out.key("lunchPause");
    out.integer(school.lunchPause);
    writeTexts(out, "cycles", school.cycles());
    writeTexts(out, "seminars", school.seminars());
    out.key("generateBreakSessions");
    out.boolean(school.generateBreakSessions);
    out.key("generateLunchSessions");
    out.boolean(school.generateLunchSessions);
    // None of these objects holds a session's placement, so none is touched by autolocatedAsFree.
    writeEach(out, "timeCollections", school.timeCollections(), writeTimeCollection);
    // These lists go through writeList(), which picks streaming or a small tree by item type; the
    // lists with a writer function above use writeEach().
    writeList(out, "professorProfiles", school.professorProfiles());
    writeList(out, "lectureProfiles", school.lectureProfiles());
    writeList(out, "professors", school.professors());
    writeEach(out, "rooms", school.rooms(), writeRoom);
    writeEach(out, "roomCategories", school.roomCategories(), writeRoomCategory);
    writeEach(out, "meetings", school.meetings(), writeMeeting);
    writeList(out, "courses", school.courses());
    writeEach(out, "standBys", school.standBys(), writeStandBy);
    writeList(out, "lectureRelations", school.lectureRelations());
    writeOptionalText(out, "logoPath", school.logoPath());
    writeOptionalText(out, "comments", school.comments());
    // The counters as IDGenerator::toJson() lists them.
    for (std::size_t kind = 0; kind < IDGenerator::kindCount; ++kind) {
        // The counters become members of the school object itself, not of a nested one. The cast
        // relies on the IdKind values running without gaps from 0 to kindCount - 1; a kind outside
        // that range would not be written.
        const auto id = static_cast<IdKind>(kind);
        // This key is looked up at run time, unlike the literal names passed to key() elsewhere.
        out.anyKey(IDGenerator::keyOf(id));
        out.integer(school.idGenerator().counter(id));
    }
    // Rooms and meetings above refer to sessions by id; the sessions themselves are written here,
    // once for each entry of the school's list. This is the one list that takes autolocatedAsFree.
    out.key("sessions");
    out.beginArray();
    for (const auto& session : school.sessions()) writeSession(out, *session, autolocatedAsFree);
    out.endArray();
    out.endObject();
}

}  // namespace morvalen
