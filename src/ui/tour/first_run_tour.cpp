/*
 * Shows a step-by-step tour as a layer over the main window and runs the action behind a
 * highlighted place. The static functions share one TourState: setHost() has to come before
 * start(), which waits for the places, builds a TourOverlay and adds it to the host, while close()
 * takes it out again. The overlay asks rectOf() for its target on frame ticks and asks the model
 * what a button press means. The state has no lock and GTK is not thread-safe, so all of this
 * belongs on the GTK main thread.
 */
#include "ui/tour/first_run_tour.h"

#include <cmath>

#include "interfaces/executor.h"
#include "services/localization/app_strings.h"
#include "ui/screens/welcome/welcome_screen.h"
#include "ui/theme/program_styles.h"
#include "ui/widgets/tick_callback.h"

namespace morvalen {

namespace {

using namespace std::chrono_literals;

// The widget is borrowed; forgetWidget() drops the entry when the widget goes away.
struct Anchor {
    Gtk::Widget* widget = nullptr;
    FirstRunTour::Activation onActivate;
};

// The host and executor are borrowed. The overlay is owned here: start() creates it with new and
// close() schedules its deletion.
struct TourState {
    Gtk::Overlay* host = nullptr;
    Executor* executor = nullptr;
    std::map<FirstRunTourTarget, Anchor> anchors;
    std::map<FirstRunTourTarget, FirstRunTour::Activation> defaults;
    TourOverlay* overlay = nullptr;
};

// A function-local static, built on first use, so it does not depend on the initialization order
// of other globals.
TourState& state() {
    static TourState tour;
    return tour;
}

// GObject calls this when a registered widget is being disposed. One widget may serve several
// targets, so the loop goes on after a match. An entry that a later registration gave to another
// widget does not match and stays.
void forgetWidget(gpointer data, GObject* gone) {
    (void)data;
    for (auto it = state().anchors.begin(); it != state().anchors.end();) {
        if (it->second.widget != nullptr && G_OBJECT(it->second.widget->gobj()) == gone) {
            // erase() returns the following entry, so the iterator is advanced by hand only in the
            // other branch.
            it = state().anchors.erase(it);
        } else {
            ++it;
        }
    }
}

// Depth-first search, parent before children. The order of the names gives no priority: the first
// mapped widget carrying one of them wins. An unmapped widget is not returned, but its children
// are still searched.
Gtk::Widget* findNamed(GtkWidget* root, const std::vector<std::string>& names) {
    if (root == nullptr) return nullptr;
    const char* name = gtk_widget_get_name(root);
    if (name != nullptr && gtk_widget_get_mapped(root)) {
        for (const auto& wanted : names) {
            if (wanted == name) return Glib::wrap(root);
        }
    }
    if (!GTK_IS_CONTAINER(root)) return nullptr;
    Gtk::Widget* found = nullptr;
    struct Search {
        const std::vector<std::string>* names;
        Gtk::Widget** found;
    } search{&names, &found};
    // forall also visits a container's internal children, which foreach would leave out. It takes
    // a C callback, so the lambda cannot capture and gets its data through Search.
    gtk_container_forall(
        GTK_CONTAINER(root),
        [](GtkWidget* child, gpointer data) {
            auto* s = static_cast<Search*>(data);
            // forall cannot be stopped early; once something is found, the remaining children are
            // skipped here.
            if (*s->found == nullptr) *s->found = findNamed(child, *s->names);
        },
        &search);
    return found;
}

// Requires the host's own toplevel as well, because a rectangle in another window has no place in
// the host's coordinates.
bool onScreen(Gtk::Widget* widget) {
    auto* host = state().host;
    return widget != nullptr && host != nullptr && widget->get_mapped() &&
           widget->get_toplevel() == host->get_toplevel();
}

}  // namespace

// Replaces the earlier values but does not move an overlay that is already shown.
void FirstRunTour::setHost(Gtk::Overlay* host, Executor* executor) {
    state().host = host;
    state().executor = executor;
}

// The overlay object outlives this call until close()'s idle callback runs. Weak references of
// registered widgets also remain; when they fire later, forgetWidget() finds no entry to erase.
void FirstRunTour::reset() {
    close();
    state().host = nullptr;
    state().executor = nullptr;
    state().anchors.clear();
    state().defaults.clear();
}

// The map is built once, so the returned reference stays valid. at() throws for a target without
// an entry, so a new target needs a line here.
const std::vector<std::string>& FirstRunTour::namesOf(FirstRunTourTarget target) {
    static const std::map<FirstRunTourTarget, std::vector<std::string>> names{
        {FirstRunTourTarget::tree, {"tour-anchor-tree", "school-tree-place"}},
        {FirstRunTourTarget::check, {"tour-anchor-check", "toolbar-check"}},
        {FirstRunTourTarget::solve, {"tour-anchor-solve", "toolbar-solve"}},
        {FirstRunTourTarget::exportReports, {"tour-anchor-export", "toolbar-export", "toolbar-reports"}},
        {FirstRunTourTarget::views, {"tour-anchor-views", "toolbar-window-segment"}},
    };
    return names.at(target);
}

// Each registration adds a weak reference, and replacing an entry does not remove the old one. The
// late callback compares widgets, so it leaves the newer entry alone.
void FirstRunTour::registerAnchor(FirstRunTourTarget target, Gtk::Widget& widget, Activation onActivate) {
    g_object_weak_ref(G_OBJECT(widget.gobj()), &forgetWidget, nullptr);
    state().anchors[target] = Anchor{&widget, std::move(onActivate)};
}

void FirstRunTour::setDefaultActivation(FirstRunTourTarget target, Activation activation) {
    state().defaults[target] = std::move(activation);
}

// A registered anchor is preferred while it is on screen. If it is hidden or in another window,
// the search by name still gets its chance.
Gtk::Widget* FirstRunTour::_anchorWidget(FirstRunTourTarget target) {
    auto it = state().anchors.find(target);
    if (it != state().anchors.end() && onScreen(it->second.widget)) {
        return it->second.widget;
    }
    if (state().host == nullptr) return nullptr;
    Gtk::Widget* top = state().host->get_toplevel();
    return findNamed(top != nullptr ? top->gobj() : nullptr, namesOf(target));
}

std::optional<TourRect> FirstRunTour::rectOf(FirstRunTourTarget target) {
    Gtk::Widget* widget = _anchorWidget(target);
    // This also proves that the host is set, which the dereference further down relies on.
    if (!onScreen(widget)) return std::nullopt;
    const int width = widget->get_allocated_width();
    const int height = widget->get_allocated_height();
    if (width <= 0 || height <= 0) return std::nullopt;
    int x = 0;
    int y = 0;
    // Maps the widget's own top left corner into the host. It fails when the two have no common
    // ancestor or are not realized.
    if (!widget->translate_coordinates(*state().host, 0, 0, x, y)) return std::nullopt;
    return TourRect{double(x), double(y), double(width), double(height)};
}

bool FirstRunTour::isShown() {
    return state().overlay != nullptr;
}

TourOverlay* FirstRunTour::overlay() {
    return state().overlay;
}

Task<void> FirstRunTour::start() {
    if (isShown() || state().executor == nullptr) co_return;
    Executor& executor = *state().executor;
    using T = FirstRunTourTarget;
    // At most two seconds in all. Running out of time is not an error: the tour goes on with
    // whatever is there. The views place is not waited for, because its step is optional.
    for (int attempt = 0; attempt < 40; ++attempt) {
        if (rectOf(T::tree) && rectOf(T::check) && rectOf(T::solve) && rectOf(T::exportReports)) break;
        auto waiting = sleepFor(executor, 50ms);
        co_await waiting;
    }
    // Checked again because, during the waits, another start() may have shown the tour or reset()
    // may have cleared the host.
    if (isShown() || state().host == nullptr) co_return;
    bool anyAnchor = false;
    // One visible place is enough. A step whose place is missing still appears, with a centred
    // card and no hole.
    for (const T target : {T::tree, T::check, T::solve, T::exportReports, T::views}) {
        if (onScreen(_anchorWidget(target))) anyAnchor = true;
    }
    if (!anyAnchor) co_return;
    // Whether the views step exists is decided here, once; a views place laid out later does not
    // add it.
    auto* overlay = new TourOverlay(FirstRunTourModel::buildSteps(rectOf(T::views).has_value()));
    state().overlay = overlay;
    state().host->add_overlay(*overlay);
    overlay->show_all();
    overlay->grab_focus();
    // Takes the focus once more when the main loop is idle. The overlay is looked up again rather
    // than captured, since the tour may have been closed by then.
    Glib::signal_idle().connect_once([] {
        if (auto* shown = state().overlay) shown->grab_focus();
    });
}

void FirstRunTour::close() {
    TourOverlay* overlay = state().overlay;
    // Cleared before the removal, so isShown() is already false while GTK handles it and a
    // repeated close() returns without a second delete.
    state().overlay = nullptr;
    if (overlay == nullptr) return;
    if (auto* parent = overlay->get_parent()) {
        static_cast<Gtk::Container*>(parent)->remove(*overlay);
    }
    // Freed after the signal that closed it.
    Glib::signal_idle().connect_once([overlay] { delete overlay; });
}

// Picks the action in this order: the anchor's own, the target's default, then a click for Solve.
// Other targets without an action do nothing, as does a place that is not on screen.
Task<void> FirstRunTour::activate(FirstRunTourTarget target) {
    Gtk::Widget* widget = _anchorWidget(target);
    if (!onScreen(widget)) co_return;
    // A copy in the coroutine's frame. If the action is a coroutine lambda, its captures must live
    // until it ends, even when the anchor's entry is erased meanwhile.
    Activation action;
    auto it = state().anchors.find(target);
    if (it != state().anchors.end() && it->second.widget == widget && it->second.onActivate) {
        action = it->second.onActivate;
    } else if (auto fallback = state().defaults.find(target); fallback != state().defaults.end()) {
        action = fallback->second;
    } else if (target == FirstRunTourTarget::solve) {
        if (auto* button = dynamic_cast<Gtk::Button*>(widget); button != nullptr && button->is_sensitive()) {
            button->clicked();
        }
        co_return;
    }
    if (action) {
        auto running = action();
        co_await running;
    }
}

// ---- Overlay ----

TourOverlay::TourOverlay(std::vector<TourStep> steps) : _model(std::move(steps)) {
    installProgramStyles();
    set_name("first-run-tour");
    set_can_focus(true);
    // Without a visible window the event box paints no background, so the main window shows
    // through the scrim. With its event window below the children, the card's buttons get clicks
    // first.
    set_visible_window(false);
    set_above_child(false);
    add_events(Gdk::BUTTON_PRESS_MASK | Gdk::KEY_PRESS_MASK);
    _scrim.set_hexpand(true);
    _scrim.set_vexpand(true);
    _scrim.signal_draw().connect(sigc::mem_fun(*this, &TourOverlay::_draw));
    _layers.add(_scrim);
    _card.set_name("tour-card-content");
    _card.set_border_width(16);
    _counter.get_style_context()->add_class("tour-counter");
    _title.get_style_context()->add_class("tour-title");
    _counter.set_name("tour-counter");
    _title.set_name("tour-title");
    _body.set_name("tour-body");
    for (auto* label : {&_counter, &_title, &_body}) {
        label->set_halign(Gtk::ALIGN_FILL);
        label->set_xalign(0);
        label->set_line_wrap(true);
        label->set_max_width_chars(60);
    }
    _secondary.set_name("tour-secondary");
    _secondary.get_style_context()->add_class("tour-secondary");
    _primary.set_name("tour-primary");
    _primary.get_style_context()->add_class("tour-primary");
    _buttons.set_halign(Gtk::ALIGN_END);
    // The scrolling area measures the card without its lower border; keep the buttons clear of it.
    _buttons.set_margin_bottom(16);
    _buttons.pack_start(_secondary, false, false);
    _buttons.pack_start(_primary, false, false);
    _card.pack_start(_counter, false, false);
    _card.pack_start(_title, false, false);
    _card.pack_start(_body, false, false);
    _card.pack_start(_buttons, false, false);
    _cardScroll.set_name("tour-card");
    // The card never scrolls sideways; it scrolls vertically once it exceeds the maximum height
    // set in rebuild(). Propagating the natural height lets a short text keep a short card.
    _cardScroll.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    _cardScroll.set_propagate_natural_height(true);
    _cardScroll.add(_card);
    // Aligned to the top left so that the margins set in rebuild() act as the card's x and y.
    _cardScroll.set_halign(Gtk::ALIGN_START);
    _cardScroll.set_valign(Gtk::ALIGN_START);
    _layers.add_overlay(_cardScroll);
    add(_layers);
    _secondary.signal_clicked().connect([this] { _apply(_model.skip()); });
    _primary.signal_clicked().connect([this] { _onPrimary(); });
    // Re-measure the target after every frame; follow it when it moved or first got laid out.
    _tick = add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>&) {
        const auto target = _model.target();
        const auto rect = target ? FirstRunTour::rectOf(*target) : std::nullopt;
        // rebuild() stores the new rectangle in _lastRect, so a target at rest costs one
        // comparison per frame. Returning true keeps the callback installed.
        if (rect != _lastRect) rebuild();
        return true;
    });
    signal_size_allocate().connect([this](Gtk::Allocation& allocation) {
        // Moving the card causes another allocation, often of the same size; this test keeps that
        // from looping.
        if (allocation.get_width() == _allocatedWidth && allocation.get_height() == _allocatedHeight) return;
        _allocatedWidth = allocation.get_width();
        _allocatedHeight = allocation.get_height();
        // Deferred because changing sizes inside an allocation would interfere with the layout
        // pass under way. The shared flag outlives the overlay, so the callback can tell that it
        // is gone.
        Glib::signal_idle().connect_once([alive = _alive, this] {
            if (*alive) rebuild();
        });
    });
    rebuild();
}

// Lowering the flag makes pending idle and activation callbacks return before they touch the
// destroyed members.
TourOverlay::~TourOverlay() {
    *_alive = false;
    removeTickCallback(*this, _tick);
}

// Brings the card and scrim in line with the model's current step. It runs at construction, on
// step changes, and when the target or the overlay's size changes.
void TourOverlay::rebuild() {
    const S texts = appStrings();
    const auto counter = _model.counter(texts);
    _counter.set_visible(counter.has_value());
    _counter.set_text(counter.value_or(""));
    _title.set_text(_model.title(texts));
    _body.set_text(_model.body(texts));
    _secondary.set_label(_model.secondaryLabel(texts));
    _primary.set_label(_model.primaryLabel(texts));
    const auto target = _model.target();
    _lastRect = target ? FirstRunTour::rectOf(*target) : std::nullopt;
    // At construction there is no real allocation yet; the size handler triggers a proper layout
    // later.
    const double width = std::max(1, get_allocated_width());
    const double height = std::max(1, get_allocated_height());
    _layout = FirstRunTourModel::layout(target, _lastRect, width, height);
    // Halves round away from zero: a centred card 320 wide in a width of 1001 has x 340.5 and gets
    // margin 341.
    _cardScroll.set_margin_start(static_cast<int>(std::lround(_layout.x)));
    _cardScroll.set_margin_top(static_cast<int>(std::lround(_layout.y)));
    _cardScroll.set_size_request(static_cast<int>(std::lround(_layout.width)), -1);
    _cardScroll.set_max_content_height(static_cast<int>(std::lround(_layout.maxHeight)));
    _primary.set_sensitive(!_busy);
    _scrim.queue_draw();
}

bool TourOverlay::_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const double width = _scrim.get_allocated_width();
    const double height = _scrim.get_allocated_height();
    Gdk::RGBA ring;
    if (!get_style_context()->lookup_color("mv_accent", ring)) ring.set("#3F51B5");
    Gdk::RGBA bubble;
    if (!get_style_context()->lookup_color("mv_text_primary", bubble)) bubble.set("#212121");
    // With the even-odd rule, the area inside both the full rectangle and the hole counts as
    // outside, so one fill leaves the target uncovered.
    cr->set_fill_rule(Cairo::FILL_RULE_EVEN_ODD);
    cr->rectangle(0, 0, width, height);
    const auto roundedHole = [&](const TourRect& r) {
        const double radius = FirstRunTourModel::holeRadius;
        // Starts afresh, otherwise cairo would draw a line from the previous point to the first
        // arc.
        cr->begin_new_sub_path();
        cr->arc(r.x + r.width - radius, r.y + radius, radius, -M_PI / 2, 0);
        cr->arc(r.x + r.width - radius, r.y + r.height - radius, radius, 0, M_PI / 2);
        cr->arc(r.x + radius, r.y + r.height - radius, radius, M_PI / 2, M_PI);
        cr->arc(r.x + radius, r.y + radius, radius, M_PI, 3 * M_PI / 2);
        cr->close_path();
    };
    if (_layout.hole) roundedHole(*_layout.hole);
    cr->set_source_rgba(0, 0, 0, FirstRunTourModel::scrimOpacity);
    cr->fill();
    if (_layout.hole) {
        // fill() consumed the path, so the hole is traced again. The stroke is centred on the
        // edge: half of the ring lies inside the hole.
        roundedHole(*_layout.hole);
        cr->set_line_width(FirstRunTourModel::ringWidth);
        cr->set_source_rgba(ring.get_red(), ring.get_green(), ring.get_blue(), 1.0);
        cr->stroke();
    }
    if (_layout.arrow != TourCardLayout::Arrow::none) {
        const double x = _layout.arrowX;
        const double y = _layout.arrowY;
        const double w = _layout.arrowWidth;
        const double h = _layout.arrowHeight;
        if (_layout.arrow == TourCardLayout::Arrow::up) {
            cr->move_to(x, y + h);
            cr->line_to(x + w / 2, y);
            cr->line_to(x + w, y + h);
        } else {
            cr->move_to(x + w, y);
            cr->line_to(x, y + h / 2);
            cr->line_to(x + w, y + h);
        }
        cr->close_path();
        cr->set_source_rgba(bubble.get_red(), bubble.get_green(), bubble.get_blue(), 1.0);
        cr->fill();
    }
    return true;
}

void TourOverlay::_apply(FirstRunTourModel::Action action) {
    if (action == FirstRunTourModel::Action::close) {
        // The overlay is still alive after this, as its deletion waits for the idle callback, but
        // it has left the host and needs no rebuild.
        FirstRunTour::close();
        return;
    }
    rebuild();
}

void TourOverlay::_onPrimary() {
    if (_busy) return;
    const auto action = _model.primary();
    if (action == FirstRunTourModel::Action::activateThenAdvance) {
        const auto target = *_model.target();
        _busy = true;
        rebuild();
        // The action may outlast the overlay, so the callback holds its own reference to the flag.
        auto alive = _alive;
        startTask(FirstRunTour::activate(target), [alive, this](TaskOutcome<void>) {
            if (!*alive) return;
            _busy = false;
            // Covers a tour closed during the action but not yet freed: the flag is still true
            // then. The outcome is not examined, so a failed action advances too.
            if (FirstRunTour::overlay() == this) {
                _model.advance();
                rebuild();
            }
        });
        return;
    }
    if (action == FirstRunTourModel::Action::closeThenActivate) {
        // The last guided step removes the tour before its action runs, so the action's result is
        // not covered. The target is copied first, and the callback does not use this overlay.
        const auto target = *_model.target();
        FirstRunTour::close();
        startTask(FirstRunTour::activate(target), [](TaskOutcome<void>) {});
        return;
    }
    _apply(action);
}

// Same effect as the secondary button: from an explanation the first press leads to the offer and
// a second one closes the tour.
void TourOverlay::pressEscape() {
    _apply(_model.skip());
}

bool TourOverlay::on_key_press_event(GdkEventKey* event) {
    if (event->keyval == GDK_KEY_Escape) {
        pressEscape();
        return true;
    }
    return Gtk::EventBox::on_key_press_event(event);
}

bool TourOverlay::on_button_press_event(GdkEventButton*) {
    // Clicks outside the card do nothing; the tour acts only through its buttons.
    return true;
}

}  // namespace morvalen
