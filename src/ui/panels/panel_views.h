#pragma once

#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "ui/panels/base_panel.h"

namespace Gtk {
class Widget;
}

namespace morvalen {

// One place where a panel is shown: its own state (may be null for panels without one, such as
// the error panel) and its own widget, both owned by the container that shows them.
struct PanelView {
    std::unique_ptr<BasePanelState> state;
    std::unique_ptr<Gtk::Widget> widget;
};

// The views of the panel controllers, registered per controller class. A container builds a new
// view for every tab it shows, so one controller may appear in several windows at once.
class PanelViews {
public:
    using Builder = std::function<PanelView(const std::shared_ptr<BasePanel>& panel)>;

    PanelViews() = delete;

    // Installs the view of controllers of exactly that class; replaces an earlier one.
    static void registerView(std::type_index panelClass, Builder builder);
    template <typename Panel>
    static void registerView(Builder builder) {
        registerView(std::type_index(typeid(Panel)), std::move(builder));
    }
    // The usual view: for each place a fresh State of the panel, and the widget that makeWidget
    // builds on that state (a std::unique_ptr to a Gtk::Widget).
    template <typename Panel, typename State, typename MakeWidget>
    static void registerStateView(MakeWidget makeWidget) {
        registerView<Panel>([makeWidget = std::move(makeWidget)](const std::shared_ptr<BasePanel>& panel) {
            auto state = std::make_unique<State>(std::static_pointer_cast<Panel>(panel));
            PanelView view;
            view.widget = makeWidget(*state);
            view.state = std::move(state);
            return view;
        });
    }

    // The registered view of the panel's class; without one only the panel's own state (the
    // container shows its placeholder).
    static PanelView build(const std::shared_ptr<BasePanel>& panel);

    // The centred "Panel: <type>" / "Not yet implemented" page.
    static std::unique_ptr<Gtk::Widget> placeholder(const std::string& panelType);
    // The panel types shown as that page since the process began, each once, in order: a bench
    // that must measure the program's own panels fails on any.
    static const std::vector<std::string>& placeholderTypes();
    // The centred hint shown while no panel is selected.
    static std::unique_ptr<Gtk::Widget> emptyState();
};

}  // namespace morvalen
