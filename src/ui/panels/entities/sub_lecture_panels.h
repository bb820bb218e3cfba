#pragma once

#include <memory>

#include "objects/model_fwd.h"
#include "ui/panels/base_panel.h"

namespace morvalen {

// The "sublectures" tab of a course multi-lecture: search, add, rename and delete.
class CourseLectureSubLecturesPanel : public BasePanel {
public:
    CourseLectureSubLecturesPanel(std::shared_ptr<DataEnvironment> environment,
                                  std::shared_ptr<CourseMultiLecture> multiLecture);
    std::shared_ptr<CourseMultiLecture> multiLecture() const;

    static void registerPanel();
};

// The "sublectures" tab of a group multi-lecture: one "performed" switch per branch.
class GroupLectureSubLecturesPanel : public BasePanel {
public:
    GroupLectureSubLecturesPanel(std::shared_ptr<DataEnvironment> environment,
                                 std::shared_ptr<GroupMultiLecture> multiLecture);
    std::shared_ptr<GroupMultiLecture> multiLecture() const;

    static void registerPanel();
};

// The "Options" tab of a group sub-lecture: its "performed" switch, its name and its parent.
class GroupSubLecturePanel : public BasePanel {
public:
    GroupSubLecturePanel(std::shared_ptr<DataEnvironment> environment, std::shared_ptr<GroupSubLecture> subLecture);
    std::shared_ptr<GroupSubLecture> subLecture() const;

    static void registerPanel();
};

}  // namespace morvalen
