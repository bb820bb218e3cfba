#pragma once

#include <memory>

#include "objects/model_fwd.h"

namespace morvalen {

// Replaces a course lecture by one of the other form (simple ↔ multi) under the same id and
// rebuilds the group lectures of the course's groups in the new form. Changes the school in
// place and creates no change record; model failures pass on to the caller.
class LectureConversionService {
public:
    LectureConversionService() = delete;

    // The new multi-lecture, already in the course.
    static std::shared_ptr<CourseMultiLecture> convertToMultiLecture(const std::shared_ptr<CourseLecture>& old,
                                                                     const std::shared_ptr<Course>& course);
    // The new simple lecture, already in the course.
    static std::shared_ptr<CourseSimpleLecture> convertFromMultiLecture(const std::shared_ptr<CourseMultiLecture>& old,
                                                                        const std::shared_ptr<Course>& course);
};

}  // namespace morvalen
