#pragma once

#include <cstdint>
#include <string>

#include "objects/course_lecture.h"
#include "ui/config/entity_configuration.h"

namespace morvalen {

// One course's lectures, Break and Lunch included; its generator is the course of the selection.
EntityConfiguration<CourseLecture> courseLectureConfig();

// "Break" and "Lunch" (in the current language) for the two special lectures, else the name.
std::string courseLectureDisplayName(const CourseLecture& lecture);
// The colour of a lecture type (ARGB), after lower-casing.
std::uint32_t lectureTypeColor(const std::string& lectureType);

}  // namespace morvalen
