#pragma once

#include <memory>

#include "ui/panels/base_panel.h"

namespace morvalen {

class DataEnvironment;
class MVObject;
class SchoolStatisticsModel;
class SummarizableStatisticsModel;

// The school node's "Statistics" tab: school-wide counts, recounted on every change record of the
// document, when shown again and on refresh.
class SchoolStatisticsPanel : public BasePanel {
public:
    explicit SchoolStatisticsPanel(std::shared_ptr<DataEnvironment> environment);

    std::shared_ptr<SchoolStatisticsModel> createModel() const;
    std::unique_ptr<BasePanelState> createState() override;
    static void registerPanel();
};

// The "Statistics" tab of a teacher, group or room: the summary table of the selected object.
class SummarizableStatisticsPanel : public BasePanel {
public:
    SummarizableStatisticsPanel(std::shared_ptr<DataEnvironment> environment, std::shared_ptr<MVObject> entity);

    std::shared_ptr<SummarizableStatisticsModel> createModel() const;
    std::unique_ptr<BasePanelState> createState() override;
    static void registerPanel();
};

}  // namespace morvalen
