/*
 * Builds the GTK box that hosts one flow model's page and swaps that page when the model changes.
 * On construction the box gives the model its dialogs and message hook, subscribes to it, then
 * builds the first page. A notification only asks FrameRefresh for a frame, and the frame's update
 * calls the page builder again. The dialogs are anchored to this box, so they open over the window
 * that holds it.
 */
#include "ui/panels/flow_model_view.h"

#include <gtkmm.h>

#include <utility>

#include "environment/data_environment.h"
#include "environment/gui_environment.h"
#include "environment/messages_panel.h"
#include "ui/panels/gtk_panel_dialogs.h"
#include "ui/panels/options/options_panel_helpers.h"
#include "ui/panels/panel_flow_model.h"
#include "ui/theme/program_styles.h"
#include "ui/widgets/frame_refresh.h"

namespace morvalen {
namespace {

class FlowModelViewBox : public Gtk::Box {
public:
    FlowModelViewBox(std::shared_ptr<PanelFlowModel> model, std::function<Gtk::Widget*()> build)
        : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), _model(std::move(model)), _build(std::move(build)) {
        installProgramStyles();
        get_style_context()->add_class("mv-panel");
        if (_model->environment()) {
            _model->setDialogs(std::make_shared<GtkPanelDialogs>(*this, _model->environment()->executor()));
        }
        _model->setMessages(applicationMessages());
        // Rebuilds run in a frame's update, never inside a signal of the page being replaced,
        // and once per frame however often the model asked.
        _connection = _model->addListener([this] { _frames.request(); });
        _rebuild();
    }

private:
    // The builder runs while the old page is still packed, so it can hand back that same widget to
    // keep it. A different page replaces the old one; a null result leaves the box empty.
    void _rebuild() {
        Gtk::Widget* page = _build();
        // A page that updates itself in place comes back as it is.
        if (page != nullptr && page == _page) return;
        if (_page != nullptr) remove(*_page);
        _page = page;
        if (_page == nullptr) return;
        pack_start(*_page, Gtk::PACK_EXPAND_WIDGET);
        _page->show_all();
    }

    std::shared_ptr<PanelFlowModel> _model;
    std::function<Gtk::Widget*()> _build;
    Gtk::Widget* _page = nullptr;
    FrameRefresh _frames{*this, [this] { _rebuild(); }};
    // Declared after _frames, which its listener uses, so it is destroyed first.
    Connection _connection;
};

}  // namespace

MessagesHook* applicationMessages() {
    auto* gui = GUIEnvironment::instance();
    return gui != nullptr ? &gui->messagesPanel() : nullptr;
}

std::unique_ptr<Gtk::Widget> makeFlowModelView(const std::shared_ptr<PanelFlowModel>& model,
                                               std::function<Gtk::Widget*()> build) {
    auto view = std::make_unique<FlowModelViewBox>(model, std::move(build));
    view->show();
    return view;
}

}  // namespace morvalen
