/*
 * Draws ids from an array of counters indexed by kind. Ids that objects already carry are
 * registered, so later draws lie above them, and the counters are stored in JSON and restored from
 * it under fixed keys.
 */
#include "utils/id_generator.h"

#include <limits>
#include <string>
#include <nlohmann/json.hpp>

#include "exceptions/errors.h"
#include "utils/json_read.h"

namespace morvalen {
namespace {

// A key's place must equal its kind's enum value; a swapped pair would store each counter under
// the other's name.
constexpr std::array<std::string_view, IDGenerator::kindCount> keys = {
    "nextSessionId",      "nextLectureId",      "nextProfessorId",      "nextCourseId",       "nextRoomId",
    "nextStudentGroupId", "nextMeetingId",      "nextTimeCollectionId", "nextRoomCategoryId", "nextStandById",
    "nextProfileId",      "nextGroupLectureId", "nextSubLectureId",
};

constexpr std::int64_t maxId = std::numeric_limits<std::int64_t>::max();

}  // namespace

IDGenerator::IDGenerator() {
    _counters.fill(1);
}

std::string_view IDGenerator::keyOf(IdKind kind) {
    return keys[index(kind)];
}

std::int64_t IDGenerator::next(IdKind kind) {
    std::int64_t& value = _counters[index(kind)];
    // The largest value marks an exhausted counter: handing it out could not move the counter on.
    if (value == maxId) {
        throw StateError("Identifier counter exhausted: " + std::string(keyOf(kind)));
    }
    return value++;
}

void IDGenerator::registerId(IdKind kind, std::int64_t id) {
    std::int64_t& value = _counters[index(kind)];
    if (id >= value) {
        // With the counter at 5, id 9 moves it to 10 and id 3 leaves it alone. For the largest id,
        // adding 1 would overflow, so the counter stops there and the next draw throws.
        value = id == maxId ? maxId : id + 1;
    }
}

std::int64_t IDGenerator::assignId(IdKind kind, std::int64_t& id) {
    if (id == 0) {
        id = next(kind);
    } else {
        registerId(kind, id);
    }
    return id;
}

nlohmann::ordered_json IDGenerator::toJson() const {
    Json out = Json::object();
    for (std::size_t i = 0; i < kindCount; ++i) {
        out[std::string(keys[i])] = _counters[i];
    }
    return out;
}

void IDGenerator::loadFromJson(const nlohmann::ordered_json& map) {
    for (std::size_t i = 0; i < kindCount; ++i) {
        if (auto value = readOptionalInt(map, keys[i])) {
            _counters[i] = *value < 1 ? 1 : *value;
        }
    }
}

}  // namespace morvalen
