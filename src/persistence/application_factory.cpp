#include "persistence/application_factory.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "exceptions/errors.h"
#include "objects/school.h"
#include "persistence/document_validator.h"
#include "utils/text.h"

namespace morvalen {

namespace {

// Objects refer to each other by id, so two of one kind with the same id would make every link to
// that id resolve to whichever comes first. Such a document is refused, never read with wrong links.
// Ids of 0 or less are not checked: they are the "to be given" and special ids.
void refuseSharedIds(const nlohmann::ordered_json& school) {
    struct Kind {
        std::string_view key;
        std::string_view plural;
    };
    static constexpr Kind kinds[] = {
        {"professors", "teachers"}, {"rooms", "rooms"}, {"courses", "courses"}, {"sessions", "sessions"}};
    for (const auto& kind : kinds) {
        const auto list = school.find(kind.key);
        if (list == school.end() || !list->is_array()) continue;
        // The ids with their places, sorted: the id to name is the one that comes back first.
        std::vector<std::pair<std::int64_t, std::size_t>> ids;
        ids.reserve(list->size());
        std::size_t position = 0;
        for (const auto& element : *list) {
            ++position;
            if (!element.is_object()) continue;
            const auto id = element.find("id");
            if (id == element.end() || !id->is_number_integer()) continue;
            const auto value = id->get<std::int64_t>();
            if (value > 0) ids.emplace_back(value, position);
        }
        // Lists are mostly stored in id order: then there is nothing to sort.
        if (!std::is_sorted(ids.begin(), ids.end())) std::sort(ids.begin(), ids.end());
        std::optional<std::pair<std::size_t, std::int64_t>> repeated;  // place of the repeat, id
        for (std::size_t i = 1; i < ids.size(); ++i) {
            if (ids[i].first == ids[i - 1].first && (!repeated || ids[i].second < repeated->first)) {
                repeated.emplace(ids[i].second, ids[i].first);
            }
        }
        if (repeated) {
            throw FormatError("Two " + std::string(kind.plural) + " have the id " + std::to_string(repeated->second) +
                              " (\"" + std::string(kind.key) + "\"): links to them would be ambiguous");
        }
    }
}

// What a stored session is, by the rules the session reader uses to pick its class.
enum class SessionSide { lecture, meeting, standBy, multi };

SessionSide sideOf(const nlohmann::ordered_json& session) {
    const auto has = [&](const char* key) {
        const auto found = session.find(key);
        return found != session.end() && !found->is_null();
    };
    const auto type = session.find("type");
    const std::string_view kind =
        type != session.end() && type->is_string() ? std::string_view(type->get_ref<const std::string&>()) : "";
    if (kind == "SimpleLectureSession" || kind == "MultiLectureSession") return SessionSide::lecture;
    if (kind == "MeetingSession") return SessionSide::meeting;
    if (kind == "MultiSession") return SessionSide::multi;
    if (kind != "StandBySession" && session.contains("subLectureRoomMappings")) return SessionSide::lecture;
    if (has("lectureID")) return SessionSide::lecture;
    if (has("meetingID")) return SessionSide::meeting;
    return SessionSide::standBy;
}

std::string_view describe(SessionSide side) {
    switch (side) {
        case SessionSide::lecture:
            return "a lecture's session";
        case SessionSide::meeting:
            return "a meeting's session";
        case SessionSide::standBy:
            return "a plain session";
        case SessionSide::multi:
            return "a multi-session";
    }
    return "a session";
}

// A stored id by the number its text names, as dump() writes integers: a sign and a magnitude,
// so every 64-bit id, signed or unsigned, has one key.
struct IdKey {
    bool negative = false;
    std::uint64_t magnitude = 0;
    bool operator==(const IdKey&) const = default;
    bool operator<(const IdKey& other) const {
        return negative != other.negative ? negative
                                          : (negative ? magnitude > other.magnitude : magnitude < other.magnitude);
    }
};

IdKey signedKey(std::int64_t number) {
    // The magnitude of the smallest number is one past the largest: taken in unsigned arithmetic.
    return number < 0 ? IdKey{true, 0 - static_cast<std::uint64_t>(number)}
                      : IdKey{false, static_cast<std::uint64_t>(number)};
}

IdKey integerKey(const nlohmann::ordered_json& value) {
    if (value.is_number_unsigned()) return {false, value.get<std::uint64_t>()};
    return signedKey(value.get<std::int64_t>());
}

// The key of an id stored as a text, read as the session look-up reads it ("12", "+12", "012" and
// "-3" all name a session there): a form the check read otherwise would slip a link past it.
std::optional<IdKey> textKey(std::string_view text) {
    const auto value = text::parseDecimal(text);
    if (!value) return std::nullopt;
    return signedKey(*value);
}

std::optional<IdKey> idKey(const nlohmann::ordered_json& value) {
    if (value.is_string()) return textKey(value.get_ref<const std::string&>());
    if (value.is_number_integer()) return integerKey(value);
    return std::nullopt;
}

std::string keyText(const IdKey& key) {
    return (key.negative ? "-" : "") + std::to_string(key.magnitude);
}

// Sessions share one id list, but a lecture's list and a meeting's list each take only their own
// kind: a group lecture naming a meeting's session (or a meeting naming a lecture's) would make the
// reader hang the session under the wrong owner. Such a document is refused, naming the key and id.
void refuseSessionsOfAnotherKind(const nlohmann::ordered_json& school) {
    // The kind of the first session of each id, sorted by id (a stable sort keeps the first).
    std::vector<std::pair<IdKey, SessionSide>> sides;
    if (const auto list = school.find("sessions"); list != school.end() && list->is_array()) {
        sides.reserve(list->size());
        for (const auto& session : *list) {
            if (!session.is_object()) continue;
            const auto id = session.find("id");
            if (id == session.end() || !id->is_number_integer()) continue;
            sides.emplace_back(integerKey(*id), sideOf(session));
        }
    }
    if (sides.empty()) return;
    const auto byKey = [](const auto& a, const auto& b) { return a.first < b.first; };
    if (!std::is_sorted(sides.begin(), sides.end(), byKey)) std::stable_sort(sides.begin(), sides.end(), byKey);
    sides.erase(
        std::unique(sides.begin(), sides.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
        sides.end());
    const auto sideOfId = [&](const IdKey& key) -> const SessionSide* {
        const auto found =
            std::lower_bound(sides.begin(), sides.end(), key,
                             [](const auto& entry, const IdKey& wanted) { return entry.first < wanted; });
        return found != sides.end() && found->first == key ? &found->second : nullptr;
    };
    const auto check = [&](const nlohmann::ordered_json& owner, std::string_view ownerName, auto accepts) {
        const auto list = owner.find("sessionIDs");
        if (list == owner.end() || !list->is_array()) return;
        for (const auto& element : *list) {
            const auto key = idKey(element);
            if (!key) continue;
            const SessionSide* side = sideOfId(*key);
            if (!side || accepts(*side)) continue;
            const auto ownerId = owner.find("id");
            throw FormatError("The " + std::string(ownerName) + " " +
                              (ownerId != owner.end() ? ownerId->dump() : std::string("without an id")) +
                              " names the session " + keyText(*key) + " (\"sessionIDs\"), which is " +
                              std::string(describe(*side)) + ": the link would be wrong");
        }
    };
    const auto objectsIn = [](const nlohmann::ordered_json& map, const char* key) {
        std::vector<const nlohmann::ordered_json*> objects;
        const auto list = map.find(key);
        if (list == map.end() || !list->is_array()) return objects;
        for (const auto& element : *list) {
            if (element.is_object()) objects.push_back(&element);
        }
        return objects;
    };
    // A plain session passes either way: a stored session without "type" whose owner is not
    // written down reads as one (meeting sessions never store their meeting's id).
    const auto notMeeting = [](SessionSide side) { return side != SessionSide::meeting; };
    const auto meetingOrPlain = [](SessionSide side) {
        return side == SessionSide::meeting || side == SessionSide::standBy;
    };
    for (const auto* course : objectsIn(school, "courses")) {
        for (const auto* group : objectsIn(*course, "studentGroups")) {
            for (const auto* lecture : objectsIn(*group, "groupLectures")) check(*lecture, "group lecture", notMeeting);
        }
    }
    for (const auto* meeting : objectsIn(school, "meetings")) check(*meeting, "meeting", meetingOrPlain);
}

}  // namespace

std::shared_ptr<School> ApplicationFactory::createDefaultSchool() {
    return School::create();
}

namespace {

void refuseUnreadable(const nlohmann::ordered_json& map, const std::optional<TreeExtent>& measured = std::nullopt) {
    DocumentValidator::validateSchoolJson(map, measured);
    refuseSharedIds(map);
    refuseSessionsOfAnotherKind(map);
}

}  // namespace

std::shared_ptr<School> ApplicationFactory::createSchoolFromJson(const nlohmann::ordered_json& value) {
    return createSchoolFromJson(value, std::nullopt);
}

std::shared_ptr<School> ApplicationFactory::createSchoolFromJson(const nlohmann::ordered_json& value,
                                                                 const std::optional<TreeExtent>& measured) {
    if (value.is_object()) {
        refuseUnreadable(value, measured);
        return School::fromJson(value);
    }
    return createDefaultSchool();
}

std::shared_ptr<School> ApplicationFactory::createSchoolFromJson(nlohmann::ordered_json&& value) {
    if (value.is_object()) {
        refuseUnreadable(value);
        return School::fromJsonConsuming(value);
    }
    return createDefaultSchool();
}

}  // namespace morvalen
