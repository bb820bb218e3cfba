#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "config/school_system_data.h"
#include "objects/model_fwd.h"

namespace morvalen {

// Creates one course per chosen school year, with one lecture per lecture name of the year.
class CourseWizardLogic {
public:
    CourseWizardLogic() = delete;

    // Answers the courses created. A year whose course cannot be created is logged and skipped; the others still count.
    static std::int64_t generateCoursesForSchool(const std::shared_ptr<School>& school,
                                                 const std::vector<SchoolYear>& years);

private:
    static bool _createCourse(const std::shared_ptr<School>& school, const SchoolYear& year);
};

}  // namespace morvalen
