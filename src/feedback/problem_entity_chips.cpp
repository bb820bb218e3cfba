/*
 * Sorts problem entity types into the filter chips and decides whether a type passes a filter. A
 * constant table maps each accepted spelling to its chip, and the filter check looks types up
 * there when the filter text is itself a chip value. Other filter text is compared with the start
 * of the type and never reaches the table.
 */
#include "feedback/problem_entity_chips.h"

#include <array>
#include <utility>

#include "utils/text.h"

namespace morvalen {

namespace {

// Every entity type that problem makers write, with its chip.
constexpr std::array<std::pair<std::string_view, std::string_view>, 28> chipTable{{
    {"Course", entity_chip::courses},
    {"course", entity_chip::courses},
    {"StudentGroup", entity_chip::groups},
    {"group", entity_chip::groups},
    {"CourseLecture", entity_chip::lectures},
    {"CourseMultiLecture", entity_chip::lectures},
    {"CourseSubLecture", entity_chip::lectures},
    {"GroupLecture", entity_chip::lectures},
    {"GroupMultiLecture", entity_chip::lectures},
    {"GroupSubLecture", entity_chip::lectures},
    {"course_lecture", entity_chip::lectures},
    {"course_multi_lecture", entity_chip::lectures},
    {"course_sub_lecture", entity_chip::lectures},
    {"group_lecture", entity_chip::lectures},
    {"group_multi_lecture", entity_chip::lectures},
    {"group_sub_lecture", entity_chip::lectures},
    {"courseLecture", entity_chip::lectures},
    {"courseMultiLecture", entity_chip::lectures},
    {"courseSubLecture", entity_chip::lectures},
    {"groupLecture", entity_chip::lectures},
    {"groupMultiLecture", entity_chip::lectures},
    {"groupSubLecture", entity_chip::lectures},
    {"Professor", entity_chip::profs},
    {"professor", entity_chip::profs},
    {"Room", entity_chip::rooms},
    {"room", entity_chip::rooms},
    {"Session", entity_chip::sessions},
    {"session", entity_chip::sessions},
}};

}  // namespace

// The match is exact and case-sensitive, so a new spelling needs its own row. The returned view
// refers to a constant, not to the argument, and may outlive it.
std::optional<std::string_view> entityChipOf(std::string_view entityType) {
    for (const auto& [type, chip] : chipTable) {
        if (type == entityType) return chip;
    }
    return std::nullopt;
}

bool passesEntityFilter(const std::optional<std::string>& entityType, const std::string& filter) {
    if (!entityType) return false;
    constexpr std::array<std::string_view, 6> chips{entity_chip::courses, entity_chip::groups, entity_chip::lectures,
                                                    entity_chip::profs,   entity_chip::rooms,  entity_chip::sessions};
    for (std::string_view chip : chips) {
        // Chip values must be tried before the prefix rule: as a prefix, "Course" would also admit
        // "CourseLecture", which belongs to the lectures chip. A type without a chip compares
        // unequal here and fails.
        if (chip == filter) return entityChipOf(*entityType) == chip;
    }
    return text::startsWith(*entityType, filter);
}

}  // namespace morvalen
