#pragma once

#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "objects/group_lecture.h"

namespace morvalen {

// A group's instance of a simple course lecture (and of the Lunch and Break lectures).
class GroupSimpleLecture : public GroupLecture {
public:
    explicit GroupSimpleLecture(std::string name = "") : GroupLecture(std::move(name)) {}

    std::string className() const override { return "GroupSimpleLecture"; }

    // The group-lecture key set followed by "type": "simple".
    nlohmann::ordered_json toJson() const override;
    void writeJson(JsonTextWriter& out) const override;
    static std::shared_ptr<GroupSimpleLecture> fromJson(const nlohmann::ordered_json& map);
};

}  // namespace morvalen
