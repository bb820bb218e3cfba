#pragma once

#include <memory>

#include "objects/model_fwd.h"
#include "ui/panels/base_panel.h"
#include "ui/panels/panel_views.h"

namespace morvalen {

class DataEnvironment;
class GroupLectureOptionsFormModel;

// The options of one group lecture, as the options tab of the group lecture's tabbed view shows
// them: whether the group performs an optional lecture, its lecture profile and facts about it.
// Built by that view itself (the panel factory has no row for it):
//
//     auto form = GroupLectureOptionsForm::forPanel(tabbedPanel, tabbedPanel.entity().object);
//     (or std::make_shared<GroupLectureOptionsForm>(environment, groupLecture))
//     PanelView view = GroupLectureOptionsForm::buildView(form);   // or PanelViews::build(form)
//     view.state->start();  ...  view.state->dispose();
//
// The form follows the lecture's own notifications while its state is started.
class GroupLectureOptionsForm : public BasePanel {
public:
    GroupLectureOptionsForm(std::shared_ptr<DataEnvironment> environment, std::shared_ptr<GroupLecture> lecture);
    // The form of the panel's document for the entity; null when the entity is no group lecture.
    static std::shared_ptr<GroupLectureOptionsForm> forPanel(const BasePanel& panel,
                                                             const std::shared_ptr<MVObject>& entity);

    std::shared_ptr<GroupLecture> lecture() const;

    // A FlowPanelState<GroupLectureOptionsFormModel>, not started.
    std::unique_ptr<BasePanelState> createState() override;
    std::shared_ptr<GroupLectureOptionsFormModel> createModel() const;
    // The form's state (not started) and its widget for one place.
    static PanelView buildView(const std::shared_ptr<GroupLectureOptionsForm>& form);
    // Installs the view in PanelViews.
    static void registerPanel();
};

}  // namespace morvalen
