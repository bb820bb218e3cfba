#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace morvalen {

// The diversification role of a course lecture, stored by name.
enum class DiverRole { common, substitute, main };

// The stored name ("common", "substitute", "main").
std::string nameOf(DiverRole role);
// The value whose name equals the text exactly; common for any other text.
DiverRole diverRoleFromName(std::string_view name);
// "DiverRole." followed by the name.
std::string toString(DiverRole role);

// The kind of a student group, stored by name.
enum class GroupKind { normal, diversification };

std::string nameOf(GroupKind kind);
// "GroupKind." followed by the name.
std::string toString(GroupKind kind);

// A diversification topic of a course: the lectures of one optional programme.
struct DiversificationTopic {
    std::int64_t id = 0;
    std::string name;

    // "id", "name".
    nlohmann::ordered_json toJson() const;
    // "id" integer or null (0), "name" text or null (""); another type is a TypeError.
    static DiversificationTopic fromJson(const nlohmann::ordered_json& map);
};

// Whether two lectures that reach the same diversification group may not share a time. Each is
// tagged by its topic, or by none for a common lecture: the diversification students follow one
// tag at a time, so two different tags (a common lecture and a topic, or two topics) never
// overlap, while lectures of one tag may. The diversification check, the heuristic's placement
// test and the CP-SAT model all ask this one rule.
inline bool diverTagsConflict(const std::optional<std::int64_t>& a, const std::optional<std::int64_t>& b) {
    return a != b;
}

}  // namespace morvalen
