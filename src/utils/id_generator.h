#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace morvalen {

// The kinds that have their own identifier counter, in the order of the stored keys.
enum class IdKind {
    session,
    lecture,  // course lectures, including the branches of course multi-lectures
    professor,
    course,
    room,
    studentGroup,
    meeting,
    timeCollection,
    roomCategory,  // stored and restored only
    standBy,
    profile,       // teacher and lecture profiles share one counter
    groupLecture,  // group lectures, including the branches of group multi-lectures
    subLecture,    // branches built by the Vedrix importer; stored and restored only
};

// Hands out the integer ids of one school's objects, one counter per kind. Each school (document)
// owns its own generator, so two open documents never draw from each other's counters.
// Every counter holds the next id to hand out and starts at 1.
class IDGenerator {
public:
    static constexpr std::size_t kindCount = 13;

    IDGenerator();

    // The stored key of a kind's counter ("nextSessionId" …).
    static std::string_view keyOf(IdKind kind);

    // The counter's current value (the id the next draw answers).
    std::int64_t counter(IdKind kind) const { return _counters[index(kind)]; }
    // Answers the counter's value and then increases the counter by 1. Throws StateError once a
    // counter has reached the largest 64-bit value, rather than handing out an id twice.
    std::int64_t next(IdKind kind);

    // Registration rule of every add operation: an id at or above the counter raises the counter to
    // the id plus 1; a lower id (the negative sentinel ids among them) leaves it unchanged.
    void registerId(IdKind kind, std::int64_t id);
    // Gives an object with id 0 the next id of its kind, otherwise registers its id. Answers the id.
    template <typename Object>
    std::int64_t assign(IdKind kind, Object& object) {
        return assignId(kind, object.id);
    }
    // The same on the id itself: 0 becomes the next id of its kind, any other value is registered.
    std::int64_t assignId(IdKind kind, std::int64_t& id);

    std::int64_t getNextSessionId() { return next(IdKind::session); }
    std::int64_t getNextProfessorId() { return next(IdKind::professor); }
    std::int64_t getNextCourseId() { return next(IdKind::course); }
    std::int64_t getNextRoomId() { return next(IdKind::room); }
    std::int64_t getNextTimeCollectionId() { return next(IdKind::timeCollection); }
    std::int64_t getNextProfileId() { return next(IdKind::profile); }
    std::int64_t getNextGroupLectureId() { return next(IdKind::groupLecture); }
    std::int64_t getNextSubLectureId() { return next(IdKind::subLecture); }
    std::int64_t nextGroupLectureId() const { return counter(IdKind::groupLecture); }

    // The thirteen counters under their keys, in kind order.
    nlohmann::ordered_json toJson() const;
    // For each key in order: a present integer replaces the counter, a missing key or null keeps it.
    // A stored value below 1 is raised to 1, so a damaged file never hands out 0 or a negative id.
    // A value of another type throws TypeError; the counters before it have already been replaced.
    void loadFromJson(const nlohmann::ordered_json& map);

private:
    static constexpr std::size_t index(IdKind kind) { return static_cast<std::size_t>(kind); }
    std::array<std::int64_t, kindCount> _counters;
};

}  // namespace morvalen
