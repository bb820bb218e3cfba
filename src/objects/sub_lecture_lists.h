#pragma once

#include <string>

namespace morvalen {

// Writes the sub-lectures of a multi-lecture (course or group form) as the stored form keeps them:
// "subLectureIDs" (their ids as text) and "subLectures" (their maps), in the same order. A template
// so this header needs no JSON header; it is instantiated where the JSON type is complete.
template <typename JsonT, typename SubLectures>
void writeSubLectureLists(JsonT& out, const SubLectures& subLectures) {
    JsonT ids = JsonT::array();
    JsonT maps = JsonT::array();
    for (const auto& subLecture : subLectures) {
        ids.push_back(std::to_string(subLecture->id));
        maps.push_back(subLecture->toJson());
    }
    out["subLectureIDs"] = std::move(ids);
    out["subLectures"] = std::move(maps);
}

}  // namespace morvalen
