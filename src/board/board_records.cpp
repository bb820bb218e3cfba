/*
 * Builds the change records for sessions that are moved, unplaced, fixed, freed or copied on the
 * board. Each public function takes a snapshot of the session's fields through values and hands it
 * to record, which wraps it as an update with a readable text. Nothing here changes the session,
 * so a caller has to alter it first and build the record afterwards.
 */
#include "board/board_records.h"

#include <string>

#include <nlohmann/json.hpp>

#include "objects/sessions/session.h"

namespace morvalen::board_records {

namespace {

using Json = nlohmann::ordered_json;

Json values(const Session& session) {
    Json map = Json::object();
    map["id"] = session.id;
    map["day"] = session.day;
    map["hour"] = session.hour;
    map["status"] = indexOf(session.getStatus());
    return map;
}

DataChange record(const Session& session, Json newValue, const std::string& what) {
    const std::string id = std::to_string(session.id);
    return DataChange(ChangeType::updated, "session", id, OwnedJson(std::move(newValue)), "Session " + id + what);
}

}  // namespace

DataChange moved(const Session& session) {
    return record(session, values(session),
                  " moved to " + std::to_string(session.day) + ", " + std::to_string(session.hour));
}

DataChange unplaced(const Session& session) {
    return record(session, values(session), " unplaced");
}

DataChange fixed(const Session& session) {
    return record(session, values(session), " status set to Fixed");
}

DataChange unfixed(const Session& session) {
    return record(session, values(session), " status set to Free");
}

DataChange freedFromMenu(const Session& session) {
    return record(session, values(session), " unplaced/removed");
}

DataChange freedOrRemoved(const Session& session, bool removed) {
    Json map = values(session);
    // The key is written only for a removal. A plain free leaves it out, so the two cases differ
    // in the payload although their text is the same.
    if (removed) map["room"] = nullptr;
    return record(session, std::move(map), " freed/removed");
}

DataChange placedByCopy(const Session& session) {
    return record(session, values(session), " placed by copy");
}

}  // namespace morvalen::board_records
