#pragma once

#include <memory>

#include "objects/model_fwd.h"
#include "ui/panels/base_panel.h"

namespace morvalen {

class CourseLectureConfigurationModel;

// The "general" panel of a course lecture or course multi-lecture: name, short name, colour,
// seminar, sessions per week and their distribution, the optional and multi-lecture flags and
// the diversification role. Each place that shows it has its own model and widget.
class CourseLectureConfigurationPanel : public BasePanel {
public:
    CourseLectureConfigurationPanel(std::shared_ptr<DataEnvironment> environment,
                                    std::shared_ptr<CourseLecture> lecture);

    std::shared_ptr<CourseLecture> lecture() const;

    static void registerPanel();
};

// The state of one place: it ends its model's life on screen when the place goes.
class CourseLectureConfigurationPanelState : public BasePanelState {
public:
    CourseLectureConfigurationPanelState(std::shared_ptr<BasePanel> panel,
                                         std::shared_ptr<CourseLectureConfigurationModel> model);
    void dispose() override;
    const std::shared_ptr<CourseLectureConfigurationModel>& model() const noexcept { return _model; }

private:
    std::shared_ptr<CourseLectureConfigurationModel> _model;
};

}  // namespace morvalen
