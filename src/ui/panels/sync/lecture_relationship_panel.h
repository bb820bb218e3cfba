#pragma once

#include <memory>

#include "ui/panels/base_panel.h"

namespace morvalen {

class DataEnvironment;
class LectureRelationsModel;

// The relations of one course lecture (or of a group lecture's course lecture) to the other
// course lectures: listed by kind, added with their mirror, deleted with it.
class LectureRelationshipPanel : public BasePanel {
public:
    LectureRelationshipPanel(std::shared_ptr<DataEnvironment> environment, std::shared_ptr<MVObject> entity);

    std::unique_ptr<BasePanelState> createState() override;

    // Installs the builders and views of this panel and of SessionRelationsPanel.
    static void registerPanel();
};

// The chosen kind and target of one place that shows the panel.
class LectureRelationshipPanelState : public BasePanelState {
public:
    explicit LectureRelationshipPanelState(std::shared_ptr<LectureRelationshipPanel> panel);
    ~LectureRelationshipPanelState() override;

    const std::shared_ptr<LectureRelationsModel>& model() const noexcept { return _model; }

private:
    std::shared_ptr<LectureRelationsModel> _model;
};

// The session relations placeholder: a header and a line of text, no state and no action.
class SessionRelationsPanel : public BasePanel {
public:
    explicit SessionRelationsPanel(std::shared_ptr<DataEnvironment> environment);
};

}  // namespace morvalen
