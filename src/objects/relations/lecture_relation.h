#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "objects/model_fwd.h"
#include "objects/mv_object.h"

namespace morvalen {

// A rule between two course lectures, read as: first lecture, kind, second lecture. The six kinds
// carry no fields of their own; the evaluators (solvers, validation) give them their meaning.
class LectureRelation : public MVObject {
public:
    ~LectureRelation() override;

    std::string className() const override { return "LectureRelation"; }

    std::optional<std::string> lecture1ID;
    std::optional<std::string> lecture2ID;
    bool enabled = true;
    std::int64_t priority = 1;
    std::int64_t severity = 1;
    Clock::time_point createdAt;
    Clock::time_point updatedAt;
    std::string comment;

    // The kind name ("AlwaysBefore" …), also the stored "relationType".
    virtual std::string getRelationType() const = 0;
    // "Always Before" …
    std::string getDescription() const override = 0;
    // The kind that states the same rule from the other lecture's side.
    virtual std::string getMirrorType() const = 0;
    // The kind names written under "incompatibleRelations"; none for "AlwaysSameDay".
    virtual std::optional<std::vector<std::string>> getIncompatibleRelations() const = 0;
    // The sign between the two lecture names of toString.
    virtual std::string getSign() const = 0;

    std::shared_ptr<School> getSchool() const noexcept { return _school.lock(); }
    std::shared_ptr<School> documentSchool() const override { return _school.lock(); }
    void setSchool(const std::shared_ptr<School>& school) { _school = school; }
    // The lecture found by the school's lookup by id text; none without id or school.
    std::shared_ptr<Lecture> getLecture1() const;
    std::shared_ptr<Lecture> getLecture2() const;
    // Store the id, stamp updatedAt and notify.
    void setLecture1ID(std::optional<std::string> id);
    void setLecture2ID(std::optional<std::string> id);
    bool isEnabled() const noexcept { return enabled; }

    // Same object, or same kind with equal lecture ids (order matters).
    bool sameRelation(const LectureRelation& other) const;
    // Combines both lecture ids and the kind name, so equal relations hash alike.
    std::size_t relationHash() const;
    // Relations compare as rules, not by id: new relations all have id 0.
    friend bool operator==(const LectureRelation& a, const LectureRelation& b) { return a.sameRelation(b); }
    // "Always Before: "Maths" → "Physics"", or "Always Before: Invalid relation" when a lecture
    // cannot be found.
    std::string toString() const override;

    // A new relation of the kind ("AlwaysBefore" …); none for an unknown kind name.
    static std::shared_ptr<LectureRelation> createOfType(std::string_view relationType);
    // The same rule stated from the other lecture's side: the mirror kind with the two ids swapped.
    std::shared_ptr<LectureRelation> createMirror() const;

    nlohmann::ordered_json toJson() const;
    // Fills an already constructed relation of the right kind. A wrongly typed key or a time that is
    // not ISO-8601 throws (TypeError, FormatError).
    void fromJson(const nlohmann::ordered_json& map);

protected:
    LectureRelation();

private:
    std::weak_ptr<School> _school;
};

}  // namespace morvalen
