/*
 * Registers a panel whose view is a time-collection editor, made anew for each view from the
 * school and executor of the panel's environment.
 */
#include "ui/panels/school/time_collection_panel.h"

#include <gtkmm.h>

#include <utility>

#include "environment/data_environment.h"
#include "ui/editors/time_collection_editor.h"
#include "ui/panels/panel_factory.h"
#include "ui/panels/panel_views.h"

namespace morvalen {

TimeCollectionPanel::TimeCollectionPanel(std::shared_ptr<DataEnvironment> environment)
    : BasePanel(std::move(environment), "TimeCollectionPanel") {}

void TimeCollectionPanel::registerPanel() {
    PanelFactory::registerBuilder("TimeCollectionPanel", [](const PanelBuildRequest& request) {
        return std::make_shared<TimeCollectionPanel>(request.environment);
    });
    PanelViews::registerView<TimeCollectionPanel>([](const std::shared_ptr<BasePanel>& panel) {
        PanelView view;
        view.state = panel->createState();
        const auto& environment = panel->environment();
        // School and executor are read once, as the view is built; nothing here passes the editor
        // another school later on.
        view.widget = std::make_unique<TimeCollectionEditor>(environment->school(), environment->executor());
        return view;
    });
}

}  // namespace morvalen
