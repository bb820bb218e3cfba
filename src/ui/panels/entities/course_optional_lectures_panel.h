#pragma once

#include <memory>

#include "objects/model_fwd.h"
#include "ui/panels/base_panel.h"

namespace morvalen {

class DataEnvironment;
class OptionalLecturesModel;

// Which lectures of a course are optional and which groups take them ("CourseOptionalLecturesPanel",
// the course's "Optional lectures" tab).
class CourseOptionalLecturesPanel : public BasePanel {
public:
    CourseOptionalLecturesPanel(std::shared_ptr<DataEnvironment> environment, std::shared_ptr<MVObject> entity);

    // A FlowPanelState<OptionalLecturesModel>.
    std::unique_ptr<BasePanelState> createState() override;
    std::shared_ptr<OptionalLecturesModel> createModel() const;
    static void registerPanel();
};

}  // namespace morvalen
