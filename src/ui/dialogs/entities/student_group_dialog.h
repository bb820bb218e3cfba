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

// Names a student group of a course and, in a course with diversification topics, makes it a
// diversification group fed by normal groups. Without a group it answers a new one that the
// course does not hold yet; with one it changes that group in place. Null when cancelled.
class StudentGroupDialog {
public:
    static Task<std::shared_ptr<StudentGroup>> show(Gtk::Window& parent, Executor& executor,
                                                    DataEnvironment& environment, std::shared_ptr<Course> course,
                                                    std::shared_ptr<StudentGroup> group);
};

}  // namespace morvalen
