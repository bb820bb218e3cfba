#pragma once

#include <memory>
#include <string>

#include "objects/model_fwd.h"
#include "ui/panels/base_panel.h"

namespace morvalen {

class CourseOptionsModel;
class DataEnvironment;
class ProfessorOptionsModel;

// The options panels: a document, the selected object (untyped: each panel decides what to do
// with an object of another kind than it expects) and the name of the class.
class BaseOptionsPanel : public BasePanel {
public:
    BaseOptionsPanel(std::shared_ptr<DataEnvironment> environment, std::string panelClass,
                     std::shared_ptr<MVObject> entity);

    const std::shared_ptr<MVObject>& optionsEntity() const { return entity().object; }
};

// A course's cycle, time collection and diversification topics ("CourseOptionsPanel").
class CourseOptionsPanel : public BaseOptionsPanel {
public:
    CourseOptionsPanel(std::shared_ptr<DataEnvironment> environment, std::shared_ptr<MVObject> entity);

    // A FlowPanelState<CourseOptionsModel>.
    std::unique_ptr<BasePanelState> createState() override;
    std::shared_ptr<CourseOptionsModel> createModel() const;
    static void registerPanel();
};

// A teacher's seminar and profile ("ProfessorOptionsPanel").
class ProfessorOptionsPanel : public BaseOptionsPanel {
public:
    ProfessorOptionsPanel(std::shared_ptr<DataEnvironment> environment, std::shared_ptr<MVObject> entity);

    // A FlowPanelState<ProfessorOptionsModel>.
    std::unique_ptr<BasePanelState> createState() override;
    std::shared_ptr<ProfessorOptionsModel> createModel() const;
    static void registerPanel();
};

// The options tab of a group multi-lecture: group settings and scheduling, shown at fixed values
// because nothing keeps them ("GroupLectureOptionsPanel"; the options of one group lecture are
// GroupLectureOptionsForm).
class GroupLectureOptionsPanel : public BaseOptionsPanel {
public:
    GroupLectureOptionsPanel(std::shared_ptr<DataEnvironment> environment, std::shared_ptr<MVObject> entity);
    static void registerPanel();
};

// A meeting's settings and scheduling at fixed values ("EasyOptionsPanel").
class EasyOptionsPanel : public BaseOptionsPanel {
public:
    EasyOptionsPanel(std::shared_ptr<DataEnvironment> environment, std::shared_ptr<MVObject> entity);
    static void registerPanel();
};

}  // namespace morvalen
