/*
 * Implements what the six relation kinds share: lecture look-up, change stamps, comparison, text,
 * mirroring and JSON. A relation holds its lectures as id texts and resolves them through the
 * weakly held school on each call, so it keeps neither alive. The virtual names of a kind drive
 * the rest: the kind name goes into comparison, hash and JSON, and the mirror name goes back
 * through createOfType. To load one, choose the kind with createOfType first and then call
 * fromJson on it.
 */
#include "objects/relations/lecture_relation.h"

#include <functional>

#include <nlohmann/json.hpp>

#include "objects/lecture.h"
#include "objects/relations/always_after_relation.h"
#include "objects/relations/always_before_relation.h"
#include "objects/relations/always_same_day_relation.h"
#include "objects/relations/never_after_relation.h"
#include "objects/relations/never_before_relation.h"
#include "objects/relations/never_same_day_relation.h"
#include "objects/school.h"
#include "utils/iso_time.h"
#include "utils/iso_time_parse.h"
#include "utils/json_read.h"

namespace morvalen {

namespace {

std::shared_ptr<Lecture> lectureOf(const std::weak_ptr<School>& schoolRef,
                                   const std::optional<std::string>& lectureId) {
    if (!lectureId) return nullptr;
    const auto school = schoolRef.lock();
    if (!school) return nullptr;
    return school->findLectureById(*lectureId);
}

// A missing time becomes the moment of reading, while a text that is present must parse.
MVObject::Clock::time_point readTime(const Json& map, std::string_view key) {
    const auto text = readOptionalText(map, key);
    return text ? parseIsoDateTime(*text) : MVObject::Clock::now();
}

}  // namespace

// updatedAt copies createdAt, so a new relation has two equal stamps; this relies on createdAt
// being declared first in the class.
LectureRelation::LectureRelation() : createdAt(Clock::now()), updatedAt(createdAt) {}

LectureRelation::~LectureRelation() = default;

std::shared_ptr<Lecture> LectureRelation::getLecture1() const {
    return lectureOf(_school, lecture1ID);
}

std::shared_ptr<Lecture> LectureRelation::getLecture2() const {
    return lectureOf(_school, lecture2ID);
}

// Assigning the public field directly skips both the stamp and the notification, as createMirror
// and fromJson do.
void LectureRelation::setLecture1ID(std::optional<std::string> lectureId) {
    lecture1ID = std::move(lectureId);
    updatedAt = Clock::now();
    notifyListeners();
}

void LectureRelation::setLecture2ID(std::optional<std::string> lectureId) {
    lecture2ID = std::move(lectureId);
    updatedAt = Clock::now();
    notifyListeners();
}

bool LectureRelation::sameRelation(const LectureRelation& other) const {
    if (&other == this) return true;
    return getRelationType() == other.getRelationType() && lecture1ID == other.lecture1ID &&
           lecture2ID == other.lecture2ID;
}

std::size_t LectureRelation::relationHash() const {
    const std::hash<std::string> hashText;
    // A missing id counts as 0. Multiplying by 31 between the parts makes the order count, in line
    // with sameRelation, which tells swapped ids apart.
    std::size_t hash = lecture1ID ? hashText(*lecture1ID) : 0;
    hash = hash * 31 + (lecture2ID ? hashText(*lecture2ID) : 0);
    return hash * 31 + hashText(getRelationType());
}

std::string LectureRelation::toString() const {
    const auto first = getLecture1();
    const auto second = getLecture2();
    if (!first || !second) return getDescription() + ": Invalid relation";
    return getDescription() + ": \"" + first->getName() + "\" " + getSign() + " \"" + second->getName() + "\"";
}

std::shared_ptr<LectureRelation> LectureRelation::createOfType(std::string_view relationType) {
    if (relationType == "AlwaysAfter") return std::make_shared<AlwaysAfterRelation>();
    if (relationType == "AlwaysBefore") return std::make_shared<AlwaysBeforeRelation>();
    if (relationType == "AlwaysSameDay") return std::make_shared<AlwaysSameDayRelation>();
    if (relationType == "NeverAfter") return std::make_shared<NeverAfterRelation>();
    if (relationType == "NeverBefore") return std::make_shared<NeverBeforeRelation>();
    if (relationType == "NeverSameDay") return std::make_shared<NeverSameDayRelation>();
    return nullptr;
}

std::shared_ptr<LectureRelation> LectureRelation::createMirror() const {
    // Not null for the six kinds, since each one's mirror name is known to createOfType; a new
    // kind must be added there too.
    auto mirror = createOfType(getMirrorType());
    mirror->lecture1ID = lecture2ID;
    mirror->lecture2ID = lecture1ID;
    mirror->enabled = enabled;
    mirror->priority = priority;
    mirror->severity = severity;
    mirror->comment = comment;
    // The mirror keeps its own fresh time stamps and has no school yet, so its lectures resolve
    // only after setSchool.
    return mirror;
}

nlohmann::ordered_json LectureRelation::toJson() const {
    Json out = Json::object();
    out["id"] = id;
    out["name"] = getName();
    out["lecture1ID"] = lecture1ID ? Json(*lecture1ID) : Json(nullptr);
    out["lecture2ID"] = lecture2ID ? Json(*lecture2ID) : Json(nullptr);
    out["enabled"] = enabled;
    out["priority"] = priority;
    out["severity"] = severity;
    out["createdAt"] = toLocalIsoString(createdAt);
    out["updatedAt"] = toLocalIsoString(updatedAt);
    out["comment"] = comment;
    writeImportMembersJson(out);
    out["relationType"] = getRelationType();
    // Derived from the kind and written for readers of the file; fromJson takes neither this key
    // nor "relationType" back.
    if (const auto incompatible = getIncompatibleRelations()) out["incompatibleRelations"] = *incompatible;
    return out;
}

void LectureRelation::fromJson(const nlohmann::ordered_json& map) {
    populateFromJson(map);
    lecture1ID = readOptionalText(map, "lecture1ID");
    lecture2ID = readOptionalText(map, "lecture2ID");
    enabled = readBool(map, "enabled", true);
    priority = readInt(map, "priority", 1);
    severity = readInt(map, "severity", 1);
    createdAt = readTime(map, "createdAt");
    // Stored stamps replace those of the constructor, and as the ids were set directly above,
    // loading does not count as a change.
    updatedAt = readTime(map, "updatedAt");
    comment = readText(map, "comment", "");
    // Written with the relation, so read back too: otherwise every save would erase them.
    _imported = readBool(map, "imported", false);
    _additional = readText(map, "additional", "");
}

}  // namespace morvalen
