#pragma once

#include <functional>
#include <memory>

namespace Gtk {
class Widget;
}

namespace morvalen {

class MessagesHook;
class PanelFlowModel;

// The widget of a panel whose rules live in a PanelFlowModel: it builds its page with build and
// builds it again, in place, whenever the model notifies (a build that returns the page already
// shown has updated it itself). It gives the model the GTK dialogs
// (over its own window) and the application's messages as snack bars (none in headless runs).
std::unique_ptr<Gtk::Widget> makeFlowModelView(const std::shared_ptr<PanelFlowModel>& model,
                                               std::function<Gtk::Widget*()> build);

// The application's messages panel, or none.
MessagesHook* applicationMessages();

}  // namespace morvalen
