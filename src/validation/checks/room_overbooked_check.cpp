#include "validation/checks/room_overbooked_check.h"

#include <algorithm>
#include <exception>
#include <iterator>
#include <optional>
#include <set>
#include <span>
#include <unordered_map>
#include <utility>

#include "objects/course.h"
#include "objects/course_lecture.h"
#include "objects/group_lecture.h"
#include "objects/meeting.h"
#include "objects/room.h"
#include "objects/sessions/session.h"
#include "objects/student_group.h"
#include "services/localization/app_strings.h"
#include "time/mv_interval.h"
#include "time/time_collection.h"
#include "utils/text.h"
#include "validation/validation_context.h"

namespace morvalen {

namespace {

// A room id that books a real room: an integer of 0 or more (the any-room placeholder is -10).
// Its value, when it does.
std::optional<std::int64_t> bookingRoomId(const std::string& id) {
    const auto value = text::parseDecimal(id);
    if (value && *value >= 0) return value;
    return std::nullopt;
}

struct CollectionBooking {
    std::shared_ptr<TimeCollection> collection;
    // Where its sessions and contributions stand in the lists of the bookings (Bookings::sessionsOf
    // and contributionsOf): from, to.
    std::size_t sessionsFrom = 0, sessionsTo = 0;
    std::size_t contributionsFrom = 0, contributionsTo = 0;
};

struct RoomBooking {
    std::string roomId;
    std::vector<CollectionBooking> collections;
};

// The rooms' bookings, gathered in flat lists and counted once all are in: a session reached
// again counts for the contributor that reached it first. Every list is the bookings' own, shared
// by all rooms: a large school books hundreds of rooms, and lists of their own cost more than
// the counting.
class Bookings {
public:
    // A contributor's label, numbered once per text: a group's label is kept once however many
    // of its lectures book rooms, and contributors of one text count together.
    std::size_t label(std::string text) {
        const auto [it, inserted] = _labelNumbers.try_emplace(std::move(text), _labels.size());
        if (inserted) _labels.push_back(&it->first);
        return it->second;
    }

    // Keeps the session ids for the calls of add that follow, until the next call of keepIds.
    void keepIds(const std::vector<std::int64_t>& sessionIds) {
        _keptFrom = _ids.size();
        _ids.insert(_ids.end(), sessionIds.begin(), sessionIds.end());
    }

    // Books the ids kept last; `value` is the room id's number (bookingRoomId).
    void add(const std::string& roomId, std::int64_t value, const std::shared_ptr<TimeCollection>& collection,
             std::size_t label) {
        const std::size_t room = _roomOf(roomId, value);
        const std::size_t booking = _collectionOf(_rooms[room], collection);
        _calls.push_back({room, booking, label, _keptFrom, _ids.size()});
    }

    // Counts what each call added first, in call order, as adding one by one would.
    void finish() {
        // Each booking's number, room by room; then the calls' ids filed by booking number.
        std::vector<std::size_t> firstOfRoom(_rooms.size() + 1, 0);
        for (std::size_t room = 0; room < _rooms.size(); ++room)
            firstOfRoom[room + 1] = firstOfRoom[room] + _rooms[room].collections.size();
        const std::size_t bookings = firstOfRoom.back();
        std::vector<std::size_t> starts(bookings + 1, 0);
        for (const auto& call : _calls) starts[firstOfRoom[call.room] + call.booking + 1] += call.idsTo - call.idsFrom;
        for (std::size_t number = 0; number < bookings; ++number) starts[number + 1] += starts[number];
        std::vector<std::pair<std::int64_t, std::size_t>> added(starts.back());
        {
            std::vector<std::size_t> filling(starts.begin(), starts.end() - 1);
            for (std::size_t call = 0; call < _calls.size(); ++call) {
                auto& at = filling[firstOfRoom[_calls[call].room] + _calls[call].booking];
                for (auto i = _calls[call].idsFrom; i < _calls[call].idsTo; ++i) added[at++] = {_ids[i], call};
            }
        }
        _ids = {};

        std::vector<long long> firstAdded(_calls.size(), 0);
        std::vector<std::size_t> calls;
        std::vector<std::size_t> placeOfLabel(_labels.size(), 0);
        for (std::size_t room = 0; room < _rooms.size(); ++room) {
            for (std::size_t at = 0; at < _rooms[room].collections.size(); ++at) {
                auto& booking = _rooms[room].collections[at];
                const auto from = added.begin() + static_cast<std::ptrdiff_t>(starts[firstOfRoom[room] + at]);
                const auto to = added.begin() + static_cast<std::ptrdiff_t>(starts[firstOfRoom[room] + at + 1]);
                // By id, and within one id by call: the first call of each id is the one that added it.
                // Mostly in that order already, as lectures list their sessions.
                if (!std::is_sorted(from, to)) std::sort(from, to);
                calls.clear();
                booking.sessionsFrom = _sessions.size();
                for (auto entry = from; entry != to; ++entry) {
                    if (entry != from && entry->first == std::prev(entry)->first) continue;
                    _sessions.push_back(entry->first);
                    if (firstAdded[entry->second]++ == 0) calls.push_back(entry->second);
                }
                booking.sessionsTo = _sessions.size();
                std::sort(calls.begin(), calls.end());
                booking.contributionsFrom = _contributions.size();
                for (const auto call : calls) {
                    auto& place = placeOfLabel[_calls[call].label];
                    if (place == 0) {
                        _contributions.emplace_back(_calls[call].label, firstAdded[call]);
                        place = _contributions.size() - booking.contributionsFrom;
                    } else {
                        _contributions[booking.contributionsFrom + place - 1].second += firstAdded[call];
                    }
                }
                booking.contributionsTo = _contributions.size();
                for (const auto& [label, count] : contributionsOf(booking)) placeOfLabel[label] = 0;
            }
        }
    }

    const std::vector<RoomBooking>& rooms() const { return _rooms; }
    // The booking's sessions by id (an id and its text name each other one to one), ascending,
    // each once.
    std::span<const std::int64_t> sessionsOf(const CollectionBooking& booking) const {
        return {_sessions.data() + booking.sessionsFrom, booking.sessionsTo - booking.sessionsFrom};
    }
    // The booking's contributor label numbers with the sessions each added, in first-contribution
    // order.
    std::span<const std::pair<std::size_t, long long>> contributionsOf(const CollectionBooking& booking) const {
        return {_contributions.data() + booking.contributionsFrom, booking.contributionsTo - booking.contributionsFrom};
    }
    const std::string& labelText(std::size_t label) const { return *_labels[label]; }

private:
    struct Call {
        std::size_t room;
        // The booking's place among the room's collections.
        std::size_t booking;
        std::size_t label;
        // Its ids in _ids.
        std::size_t idsFrom, idsTo;
    };

    std::size_t _roomOf(const std::string& roomId, std::int64_t value) {
        // An id in its plain decimal form and its number name each other one to one: looked up by
        // number. Any other spelling keeps its text apart, as a text of its own.
        const bool plain =
            roomId.front() != '+' && roomId.front() != '-' && (roomId.size() == 1 || roomId.front() != '0');
        const auto [place, inserted] = [&] {
            if (plain) {
                const auto [it, added] = _byNumber.try_emplace(value, _rooms.size());
                return std::pair{it->second, added};
            }
            const auto [it, added] = _byOtherText.try_emplace(roomId, _rooms.size());
            return std::pair{it->second, added};
        }();
        if (inserted) _rooms.push_back(RoomBooking{roomId, {}});
        return place;
    }
    static std::size_t _collectionOf(RoomBooking& room, const std::shared_ptr<TimeCollection>& collection) {
        for (std::size_t at = 0; at < room.collections.size(); ++at) {
            const auto& booked = room.collections[at].collection;
            if (booked == collection || *booked == *collection) return at;
        }
        room.collections.push_back(CollectionBooking{collection});
        return room.collections.size() - 1;
    }

    std::vector<RoomBooking> _rooms;
    std::unordered_map<std::int64_t, std::size_t> _byNumber;
    std::unordered_map<std::string, std::size_t> _byOtherText;
    // Each label text once, numbered in the order first given.
    std::unordered_map<std::string, std::size_t> _labelNumbers;
    std::vector<const std::string*> _labels;
    // Until `finish`: the ids kept for the calls, and each call in the order made.
    std::vector<std::int64_t> _ids;
    std::size_t _keptFrom = 0;
    std::vector<Call> _calls;
    // From `finish`: every booking's sessions and contributions, booking after booking.
    std::vector<std::int64_t> _sessions;
    std::vector<std::pair<std::size_t, long long>> _contributions;
};

// Breaks and lunches by their course lecture's id: that of `course` when the lecture has one,
// else the lecture's own id text. A lecture whose course lecture could not be read is none.
bool isBreakOrLunch(const GroupLecture& lecture, const CourseLecture* course, bool courseRead) {
    if (!courseRead) return false;
    try {
        std::optional<std::int64_t> id;
        if (course) {
            id = course->id;
        } else if (lecture.courseLectureID()) {
            id = text::parseDecimal(*lecture.courseLectureID());
        }
        return id && (*id == -10 || *id == -11);
    } catch (const std::exception&) {
        return false;
    }
}

// Into `ids`, kept from one lecture to the next: none when the sessions cannot be read.
void sessionIdsInto(GroupLecture& lecture, const ValidationContext& context,
                    std::vector<std::shared_ptr<Session>>& copy, std::vector<std::int64_t>& ids) {
    ids.clear();
    try {
        for (const auto& session : context.sessionsOf(lecture, copy))
            if (session) ids.push_back(session->id);
    } catch (const std::exception&) {
        ids.clear();
    }
}

// A booking room id, read in place from its lecture's list, with its number.
struct BookedRoom {
    const std::string* id;
    std::int64_t value;
};

// The group lecture's booking rooms followed by its course lecture's, each once, into `rooms`,
// kept from one lecture to the next; valid while the two lectures' lists stay as they are.
void roomsBookedInto(const GroupLecture& lecture, const CourseLecture* course, std::vector<BookedRoom>& rooms) {
    rooms.clear();
    const auto add = [&](const std::vector<std::string>& ids) {
        for (const auto& id : ids) {
            const auto value = bookingRoomId(id);
            if (!value) continue;
            if (std::none_of(rooms.begin(), rooms.end(), [&](const BookedRoom& room) { return *room.id == id; }))
                rooms.push_back({&id, *value});
        }
    };
    try {
        add(lecture.roomIDs());
    } catch (const std::exception&) {
    }
    try {
        if (course) add(course->roomIDs());
    } catch (const std::exception&) {
    }
}

// Minutes of the week covered by a teaching slot of at least one of the collections: an hour
// that two collections both teach counts once.
long long usableMinutes(const std::vector<std::shared_ptr<TimeCollection>>& collections) {
    int days = 0;
    for (const auto& collection : collections) days = std::max(days, collection->getDays());
    long long total = 0;
    struct Span {
        std::int64_t start, end;
        bool pause;
    };
    for (int day = 0; day < days; ++day) {
        std::vector<Span> spans;
        std::set<std::int64_t> boundaries;
        for (const auto& collection : collections) {
            if (day >= collection->getDays()) continue;
            const auto& slots = collection->getTimeSlotsForDay(day);
            for (std::size_t i = 0; i < slots.size(); ++i) {
                if (!slots[i]) continue;
                const auto start = slots[i]->getStartMinutes();
                const auto end = start + slots[i]->getDurationMinutes();
                if (end <= start) continue;
                const auto type = collection->getSlotType(day, static_cast<int>(i));
                spans.push_back({start, end, type == slotTypeBreak || type == slotTypeLunch});
                boundaries.insert(start);
                boundaries.insert(end);
            }
        }
        for (auto it = boundaries.begin(); it != boundaries.end() && std::next(it) != boundaries.end(); ++it) {
            const auto b = *it, c = *std::next(it);
            const bool taught = std::any_of(spans.begin(), spans.end(), [&](const Span& span) {
                return span.start <= b && span.end >= c && !span.pause;
            });
            if (taught) total += c - b;
        }
    }
    return total;
}

// How many of the shortest slots fit into the teaching time the collections offer together.
long long combinedCapacity(const std::vector<std::shared_ptr<TimeCollection>>& collections, long long booked) {
    if (collections.empty() || booked <= 0) return 0;
    const long long usable = usableMinutes(collections);
    std::int64_t shortest = 0;
    for (const auto& collection : collections)
        for (int day = 0; day < collection->getDays(); ++day)
            for (const auto& slot : collection->getTimeSlotsForDay(day))
                if (slot && slot->getDurationMinutes() > 0 && (shortest == 0 || slot->getDurationMinutes() < shortest))
                    shortest = slot->getDurationMinutes();
    return shortest > 0 ? usable / shortest : 0;
}

}  // namespace

std::vector<TimetableProblem> RoomOverbookedCheck::checkEntity(const std::shared_ptr<School>& school,
                                                               ValidationContext& context) {
    if (!school->isUseRooms) return {};
    Bookings bookings;
    std::vector<std::shared_ptr<Session>> copy;
    std::vector<std::int64_t> ids;
    std::vector<BookedRoom> rooms;

    for (const auto& course : school->courses()) {
        // A large school's bookings take longer than a frame to gather; nothing here holds the
        // school's look-up maps between two courses.
        context.pause();
        if (!course) continue;
        const auto collection = course->getTimeCollection();
        if (!collection) continue;
        for (const auto& group : course->studentGroups()) {
            if (!group) continue;
            std::optional<std::size_t> label;
            for (const auto& lecture : group->lectures()) {
                if (!lecture) continue;
                // Read once for both questions; a lecture whose course lecture cannot be read is
                // taught, with its own rooms only.
                std::shared_ptr<CourseLecture> courseLecture;
                bool courseRead = true;
                try {
                    courseLecture = lecture->courseLecture();
                } catch (const std::exception&) {
                    courseRead = false;
                }
                if (isBreakOrLunch(*lecture, courseLecture.get(), courseRead)) continue;
                sessionIdsInto(*lecture, context, copy, ids);
                if (ids.empty()) continue;
                roomsBookedInto(*lecture, courseLecture.get(), rooms);
                if (rooms.empty()) continue;
                if (!label) label = bookings.label(course->getName() + "/" + group->getName());
                bookings.keepIds(ids);
                for (const auto& room : rooms) bookings.add(*room.id, room.value, collection, *label);
            }
        }
    }

    if (const auto main = school->getTimeCollection()) {
        for (const auto& meeting : school->meetings()) {
            if (!meeting) continue;
            std::vector<std::shared_ptr<RoomInstance>> meetingRooms;
            ids.clear();
            try {
                for (const auto& session : meeting->getSessions())
                    if (session) ids.push_back(session->id);
                if (ids.empty()) continue;
                meetingRooms = meeting->getAssignedRooms();
            } catch (const std::exception&) {
                continue;
            }
            std::optional<std::size_t> label;
            for (const auto& room : meetingRooms) {
                if (!room) continue;
                const std::string roomId = std::to_string(room->id);
                const auto value = bookingRoomId(roomId);
                if (!value) continue;
                if (!label) {
                    label = bookings.label(meeting->getName());
                    bookings.keepIds(ids);
                }
                bookings.add(roomId, *value, main, *label);
            }
        }
    }

    bookings.finish();
    const S texts = appStrings();
    std::vector<TimetableProblem> problems;
    for (const auto& room : bookings.rooms()) {
        const CollectionBooking* overbooked = nullptr;
        long long booked = 0, capacity = 0;
        for (const auto& booking : room.collections) {
            const long long places = booking.collection->getTeachingSlotsPerWeek();
            if (places < 1) continue;
            const auto sessions = bookings.sessionsOf(booking);
            if (static_cast<long long>(sessions.size()) > places) {
                overbooked = &booking;
                booked = static_cast<long long>(sessions.size());
                capacity = places;
                break;
            }
        }
        ProblemSeverity severity = ProblemSeverity::error;
        if (!overbooked) {
            if (room.collections.size() < 2) continue;
            std::vector<std::int64_t> distinct;
            std::vector<std::shared_ptr<TimeCollection>> collections;
            for (const auto& booking : room.collections) {
                const auto sessions = bookings.sessionsOf(booking);
                distinct.insert(distinct.end(), sessions.begin(), sessions.end());
                collections.push_back(booking.collection);
            }
            std::sort(distinct.begin(), distinct.end());
            distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
            booked = static_cast<long long>(distinct.size());
            capacity = combinedCapacity(collections, booked);
            if (capacity < 1 || booked <= capacity) continue;
            severity = ProblemSeverity::warning;
        }

        const auto roomObject = school->findRoomById(text::parseDecimal(room.roomId).value_or(0));
        const std::string displayName = roomObject ? roomObject->getName() : room.roomId;

        std::vector<std::pair<std::size_t, long long>> contributors;
        for (const auto& booking : room.collections) {
            if (overbooked && &booking != overbooked) continue;
            for (const auto& [label, count] : bookings.contributionsOf(booking)) {
                auto found = std::find_if(contributors.begin(), contributors.end(),
                                          [&](const auto& entry) { return entry.first == label; });
                if (found == contributors.end()) {
                    contributors.emplace_back(label, count);
                } else {
                    found->second += count;
                }
            }
        }
        std::stable_sort(contributors.begin(), contributors.end(),
                         [](const auto& a, const auto& b) { return a.second > b.second; });
        std::string description = texts.problemRoomOverbookedDesc(displayName, booked, capacity);
        if (!contributors.empty()) {
            std::vector<std::string> parts;
            for (const auto& [label, count] : contributors)
                parts.push_back(bookings.labelText(label) + ": " + std::to_string(count));
            description += " — " + text::join(parts, " · ");
        }
        std::shared_ptr<MVObject> source = roomObject;
        if (!source) source = school;
        problems.emplace_back(texts.problemRoomOverbookedTitle(), std::move(description), std::move(source),
                              ProblemDetails{.entityId = room.roomId,
                                             .entityType = "Room",
                                             .problemType = ProblemType::roomOverbooked,
                                             .severity = severity});
    }
    return problems;
}

}  // namespace morvalen
