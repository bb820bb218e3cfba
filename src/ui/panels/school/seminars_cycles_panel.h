#pragma once

#include <memory>

#include "ui/panels/base_panel.h"

namespace morvalen {

class DataEnvironment;
class SeminarsCyclesModel;

// The school's seminar and cycle names ("SeminarsCyclesPanel", the school's "Groupings" tab).
class SeminarsCyclesPanel : public BasePanel {
public:
    explicit SeminarsCyclesPanel(std::shared_ptr<DataEnvironment> environment);

    // A FlowPanelState<SeminarsCyclesModel>.
    std::unique_ptr<BasePanelState> createState() override;
    std::shared_ptr<SeminarsCyclesModel> createModel() const;
    static void registerPanel();
};

}  // namespace morvalen
