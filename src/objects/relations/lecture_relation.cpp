#include "objects/relations/lecture_relation.h"

#include <functional>

#include <nlohmann/json.hpp>

#include "objects/not_implemented.h"

namespace morvalen {

LectureRelation::LectureRelation() : createdAt(Clock::now()), updatedAt(createdAt) {}

LectureRelation::~LectureRelation() = default;

std::shared_ptr<MVObject> LectureRelation::getLecture1() const { notImplementedYet("LectureRelation::getLecture1"); }

std::shared_ptr<MVObject> LectureRelation::getLecture2() const { notImplementedYet("LectureRelation::getLecture2"); }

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
    std::size_t hash = lecture1ID ? hashText(*lecture1ID) : 0;
    hash = hash * 31 + (lecture2ID ? hashText(*lecture2ID) : 0);
    return hash * 31 + hashText(getRelationType());
}

std::string LectureRelation::toString() const { notImplementedYet("LectureRelation::toString"); }

nlohmann::ordered_json LectureRelation::toJson() const { notImplementedYet("LectureRelation::toJson"); }

void LectureRelation::fromJson(const nlohmann::ordered_json&) { notImplementedYet("LectureRelation::fromJson"); }

}  // namespace morvalen
