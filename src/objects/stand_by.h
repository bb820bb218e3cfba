#pragma once

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "objects/model_fwd.h"
#include "objects/mv_object.h"
#include "objects/session_owner.h"

namespace morvalen {

// A named stand-by duty that teachers can be linked to (by id text in their stand-by lists).
class StandBy : public MVObject, public SessionOwner {
public:
    explicit StandBy(std::string name = "");

    std::string className() const override { return "StandBy"; }
    std::shared_ptr<School> documentSchool() const override { return _school.lock(); }
    // The school that holds the duty (set when the school takes it).
    void setSchool(const std::shared_ptr<School>& school) { _school = school; }

    // A stand-by duty has no sessions of its own: a new empty list each call.
    std::vector<std::shared_ptr<Session>> getSessions() override { return {}; }

    // "id", "name", "imported", "additional", "importParameters", in this order.
    nlohmann::ordered_json toJson() const;
    static std::shared_ptr<StandBy> fromJson(const nlohmann::ordered_json& map);

private:
    std::weak_ptr<School> _school;
};

}  // namespace morvalen
