#pragma once

#include <gtkmm.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "interfaces/task.h"
#include "ui/tour/first_run_tour_model.h"

namespace morvalen {

class Executor;
class TourOverlay;

// The first-run tour over the main window. Places are found through anchors: a widget registered
// for a target, or else the widget with one of the target's names ("school-tree-place",
// "toolbar-check", "toolbar-solve", "toolbar-export" / "toolbar-reports", "toolbar-window-segment").
class FirstRunTour {
public:
    using Activation = std::function<Task<void>()>;

    FirstRunTour() = delete;

    // The layer the overlay is added to (the root's overlay), and the loop the waits run on.
    static void setHost(Gtk::Overlay* host, Executor* executor);
    // Closes the tour and forgets the host, the anchors and the default actions (the shell that
    // installed them is going away).
    static void reset();
    // The newest registration of a target wins; a destroyed widget drops its entry.
    static void registerAnchor(FirstRunTourTarget target, Gtk::Widget& widget, Activation onActivate = {});
    // What pressing a target does when its anchor carries no action of its own; none: nothing
    // (a named Solve button is clicked while it is enabled).
    static void setDefaultActivation(FirstRunTourTarget target, Activation activation);
    static const std::vector<std::string>& namesOf(FirstRunTourTarget target);

    // Waits up to 40 × 50 ms for the tree, Check, Solve and reports places, then shows the tour
    // unless one is shown or no anchor is on screen.
    static Task<void> start();
    static Task<void> activate(FirstRunTourTarget target);
    static void close();
    static bool isShown();
    // The place's rectangle in the host's coordinates, when it is laid out with a size.
    static std::optional<TourRect> rectOf(FirstRunTourTarget target);
    static TourOverlay* overlay();

private:
    static Gtk::Widget* _anchorWidget(FirstRunTourTarget target);
};

// The overlay: the scrim with the hole and ring, the arrow and the card; it holds the input and
// the keyboard focus while it is shown.
class TourOverlay : public Gtk::EventBox {
public:
    explicit TourOverlay(std::vector<TourStep> steps);
    ~TourOverlay() override;

    FirstRunTourModel& model() { return _model; }
    Gtk::Button& primaryButton() { return _primary; }
    Gtk::Label& counterLabel() { return _counter; }
    Gtk::Label& titleLabel() { return _title; }
    const TourCardLayout& cardLayout() const noexcept { return _layout; }
    // Escape, as the key handler sees it.
    void pressEscape();
    void rebuild();

protected:
    bool on_key_press_event(GdkEventKey* event) override;
    bool on_button_press_event(GdkEventButton* event) override;

private:
    bool _draw(const Cairo::RefPtr<Cairo::Context>& cr);
    void _onPrimary();
    void _apply(FirstRunTourModel::Action action);

    FirstRunTourModel _model;
    Gtk::Overlay _layers;
    Gtk::DrawingArea _scrim;
    Gtk::Box _card{Gtk::ORIENTATION_VERTICAL, 8};
    Gtk::ScrolledWindow _cardScroll;
    Gtk::Label _counter;
    Gtk::Label _title;
    Gtk::Label _body;
    Gtk::Box _buttons{Gtk::ORIENTATION_HORIZONTAL, 8};
    Gtk::Button _secondary;
    Gtk::Button _primary;
    TourCardLayout _layout;
    std::optional<TourRect> _lastRect;
    guint _tick = 0;
    bool _busy = false;
    int _allocatedWidth = 0;
    int _allocatedHeight = 0;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace morvalen
