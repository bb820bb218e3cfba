#include "objects/group_simple_lecture.h"

#include <nlohmann/json.hpp>

#include "utils/json_read.h"
#include "utils/json_text_writer.h"

namespace morvalen {

nlohmann::ordered_json GroupSimpleLecture::toJson() const {
    Json out = GroupLecture::toJson();
    out["type"] = "simple";
    return out;
}

void GroupSimpleLecture::writeJson(JsonTextWriter& out) const {
    _writeJsonWithType(out, "simple");
}

std::shared_ptr<GroupSimpleLecture> GroupSimpleLecture::fromJson(const nlohmann::ordered_json& map) {
    auto lecture = std::make_shared<GroupSimpleLecture>(readText(map, "name", ""));
    // "studentGroupID" of older documents is left unread: the group reader attaches the lecture.
    lecture->_readGroupLectureKeys(map, GroupLectureForm::simple);
    return lecture;
}

}  // namespace morvalen
