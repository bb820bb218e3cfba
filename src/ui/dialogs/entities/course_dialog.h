#pragma once

#include <memory>

#include "interfaces/task.h"
#include "objects/model_fwd.h"

namespace Gtk {
class Window;
}

namespace morvalen {

class DataEnvironment;
class Executor;

// Prepares a new course (name, code, cycle, description) that nobody holds yet; answers it, or
// null when cancelled. The list stores it.
class AddCourseDialog {
public:
    static Task<std::shared_ptr<Course>> show(Gtk::Window& parent, Executor& executor, DataEnvironment& environment);
};

// Changes a course's name, code, cycle and description in place; answers the course, or null.
class EditCourseDialog {
public:
    static Task<std::shared_ptr<Course>> show(Gtk::Window& parent, Executor& executor, DataEnvironment& environment,
                                              std::shared_ptr<Course> course);
};

}  // namespace morvalen
