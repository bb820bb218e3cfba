#pragma once

#include <memory>

#include "objects/model_fwd.h"
#include "ui/panels/base_panel.h"

namespace morvalen {

class GroupLectureOptionsForm;

// The only panel of a selected group lecture: a row of tabs, each an embedded panel, chosen by
// whether the group takes the lecture, whether it is a multi-lecture and whether it is
// synchronised. It follows the lecture's own notifications.
class GroupLectureTabbedPanel : public BasePanel {
public:
    GroupLectureTabbedPanel(std::shared_ptr<DataEnvironment> environment, std::shared_ptr<GroupLecture> lecture);
    std::shared_ptr<GroupLecture> lecture() const;
    // The controller of the "Options" tab: the lecture's own options form, made once.
    std::shared_ptr<GroupLectureOptionsForm> optionsForm();

    static void registerPanel();

private:
    std::shared_ptr<GroupLectureOptionsForm> _optionsForm;
};

// The only panel of a selected group sub-lecture: "Options", and "Professors" and "Rooms" while
// the group takes it.
class GroupSubLectureTabbedView : public BasePanel {
public:
    GroupSubLectureTabbedView(std::shared_ptr<DataEnvironment> environment,
                              std::shared_ptr<GroupSubLecture> subLecture);
    std::shared_ptr<GroupSubLecture> subLecture() const;

    static void registerPanel();
};

}  // namespace morvalen
