#include "objects/profiles/lecture_profile.h"

#include <nlohmann/json.hpp>

#include "objects/not_implemented.h"

namespace morvalen {

// The items come with the lecture items; until then a profile is built without them and every
// member that reads or writes an item fails loudly.
LectureProfile::LectureProfile(std::string name) : Profile(std::move(name)) {}

LectureProfile::~LectureProfile() = default;

void LectureProfile::initItems() { notImplementedYet("LectureProfile::initItems"); }

nlohmann::ordered_json LectureProfile::toJson() const { notImplementedYet("LectureProfile::toJson"); }

std::shared_ptr<LectureProfile> LectureProfile::fromJson(const nlohmann::ordered_json&) {
    notImplementedYet("LectureProfile::fromJson");
}

}  // namespace morvalen
