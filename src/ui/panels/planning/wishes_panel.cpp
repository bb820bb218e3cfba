/*
 * Draws the wishes editor and registers it with the panel system. The registered view function
 * makes a state, which owns a new model, and then a view on that same model. The view hands
 * clicks, drags and button presses to the model and redraws when the model calls its rebuild
 * callback. That call refreshes the widgets in place, or replaces the whole content when the page
 * kind or the grid's shape has changed. As the model starts after the view is made, the first
 * build gives an empty page and a later one the editor or a message.
 */
#include "ui/panels/planning/wishes_panel.h"

#include <gtkmm.h>

#include <utility>

#include "board/board_dialogs.h"
#include "environment/data_environment.h"
#include "generated/s.h"
#include "interfaces/task.h"
#include "ui/board/box_painter.h"
#include "ui/board/gtk_board_dialogs.h"
#include "ui/panels/accessibility_helpers.h"
#include "ui/panels/panel_factory.h"
#include "ui/panels/panel_views.h"
#include "ui/panels/planning/wish_grid_widget.h"
#include "ui/panels/planning/wishes_panel_model.h"
#include "ui/panels/planning/wishes_panel_view.h"
#include "ui/theme/program_style_sheets.h"
#include "ui/theme/program_styles.h"
#include "ui/widgets/profile_selection_row.h"

namespace morvalen {

namespace {

// The @mv_ colours are not defined in this sheet, so another loaded sheet has to define them. The
// class names must match those given to add_class further down.
constexpr const char* wishesPanelCss = R"css(
.mv-wishes-legend label { font-size: 13px; }
.mv-wishes-toolbar { background-color: @mv_surface; border-top: 1px solid @mv_border; padding: 6px 12px; }
.mv-wishes-hint { font-size: 12px; color: alpha(@mv_text_primary, 0.6); }
.mv-wishes-profile-row { padding: 8px 16px 0 16px; }
)css";

Gtk::DrawingArea* wishesSwatch(std::int64_t value, int size) {
    auto* swatch = Gtk::make_managed<Gtk::DrawingArea>();
    swatch->set_size_request(size, size);
    swatch->set_valign(Gtk::ALIGN_CENTER);
    // The handler belongs to the swatch's own signal and goes away with it, so the raw pointer
    // cannot outlive the widget. Returning true ends the draw signal here.
    swatch->signal_draw().connect([swatch, value, size](const Cairo::RefPtr<Cairo::Context>& cr) {
        paintWishSwatch(cr, *swatch, value, size);
        return true;
    });
    return swatch;
}

// 0 and 1 have their own texts and anything else reads as impossible: 2 does, and so would 7.
std::string wishesValueLabel(const S& texts, std::int64_t value) {
    if (value == 0) return texts.wishesPanelGood();
    if (value == 1) return texts.wishesPanelPossible();
    return texts.wishesPanelImpossible();
}

// The page is returned unmanaged and owned by the caller, while its children are managed and are
// destroyed with it.
std::unique_ptr<Gtk::Widget> wishesMessage(const std::string& title, const std::string& text) {
    auto page = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    page->get_style_context()->add_class("mv-panel");
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    column->set_halign(Gtk::ALIGN_CENTER);
    column->set_valign(Gtk::ALIGN_CENTER);
    auto* icon = Gtk::make_managed<Gtk::Image>();
    icon->set_from_icon_name("dialog-error-symbolic", Gtk::ICON_SIZE_DIALOG);
    icon->set_pixel_size(56);
    icon->get_style_context()->add_class("mv-error-icon");
    // The icon adds nothing to the heading and text, so it is left out of what assistive tools
    // read.
    excludeFromSemantics(*icon);
    auto* heading = Gtk::make_managed<Gtk::Label>(title);
    heading->set_name("wishes-message-title");
    heading->get_style_context()->add_class("mv-title-medium");
    auto* body = Gtk::make_managed<Gtk::Label>(text);
    body->set_justify(Gtk::JUSTIFY_CENTER);
    body->set_line_wrap(true);
    body->get_style_context()->add_class("mv-muted");
    column->pack_start(*icon, Gtk::PACK_SHRINK);
    column->pack_start(*heading, Gtk::PACK_SHRINK);
    column->pack_start(*body, Gtk::PACK_SHRINK);
    page->set_center_widget(*column);
    page->show_all();
    return page;
}

}  // namespace

const char* style_sheets::wishes() {
    return wishesPanelCss;
}

// ---- Panel and state ----

WishesPanel::WishesPanel(std::shared_ptr<DataEnvironment> environment, std::shared_ptr<MVObject> wishable)
    : BasePanel(std::move(environment), "WishesPanel", PanelEntity{std::move(wishable), nullptr}) {}

// Works only on a panel already held by a shared pointer, because the state takes shared ownership
// through shared_from_this.
std::unique_ptr<BasePanelState> WishesPanel::createState() {
    return std::make_unique<WishesPanelState>(std::static_pointer_cast<WishesPanel>(shared_from_this()));
}

void WishesPanel::registerPanel() {
    // The key is the same string the constructor passes to BasePanel; change both together.
    PanelFactory::registerBuilder("WishesPanel", [](const PanelBuildRequest& request) {
        return std::make_shared<WishesPanel>(request.environment, request.entity);
    });
    PanelViews::registerView<WishesPanel>([](const std::shared_ptr<BasePanel>& panel) {
        auto wishes = std::static_pointer_cast<WishesPanel>(panel);
        auto state = std::make_unique<WishesPanelState>(wishes);
        PanelView view;
        // The widget is made before the state is moved into the result, since it needs
        // state->model(). Both then share one model.
        view.widget = std::make_unique<WishesPanelView>(state->model(), panel->environment());
        view.state = std::move(state);
        return view;
    });
}

// The panel is copied into the base, not moved, because the model's initialiser still reads it
// afterwards.
WishesPanelState::WishesPanelState(std::shared_ptr<WishesPanel> panel)
    : BasePanelState(panel),
      _model(std::make_shared<WishesPanelModel>(*panel->environment(), panel->entity().object)) {}

// Also covers a state destroyed without dispose(). After a normal dispose() the model is disposed
// a second time here, so its dispose() must stay harmless to repeat.
WishesPanelState::~WishesPanelState() {
    _model->dispose();
}

void WishesPanelState::start() {
    BasePanelState::start();
    _model->start();
}

// Reverse order of start(): the model stops before the base state does.
void WishesPanelState::dispose() {
    _model->dispose();
    BasePanelState::dispose();
}

PanelState WishesPanelState::captureState() const {
    return _model->captureState();
}

void WishesPanelState::restoreState(const PanelState& state) {
    _model->restoreState(state);
}

// ---- View ----

WishesPanelView::WishesPanelView(std::shared_ptr<WishesPanelModel> model, std::shared_ptr<DataEnvironment> environment)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), _model(std::move(model)), _environment(std::move(environment)) {
    installProgramStyles();
    set_name("wishes-panel");
    get_style_context()->add_class("mv-panel");
    const std::weak_ptr<bool> alive = _alive;
    // The weak pointer expires with the view, so a late call finds nothing to lock and does not
    // touch a destroyed view.
    _model->setRebuild([this, alive] {
        if (alive.lock()) _refresh();
    });
    // The state starts the model after the view is made: the first real build follows it.
    Glib::signal_idle().connect([this, alive] {
        // Does nothing if the model's own callback has already led to a real build. Returning
        // false makes the idle handler run once.
        if (alive.lock() && !_built) _refresh();
        return false;
    });
    _build();
}

WishesPanelView::~WishesPanelView() {
    *_alive = false;
    // The model is shared and may outlive the view, so it must not keep a callback into it.
    _model->setRebuild(nullptr);
}

// Chooses between a rebuild and a light update. If the page was built at shape 3 and the time
// collection changes, the model reports 4 and everything is rebuilt; a new selection leaves it at
// 3, so just the existing widgets are updated. The null checks cover message pages, which have no
// grid or buttons.
void WishesPanelView::_refresh() {
    if (!_built || _model->shown() != _builtFor || _model->shapeVersion() != _builtShape) {
        _build();
        return;
    }
    if (_grid) _grid->refresh();
    if (_undo) _undo->set_sensitive(_model->canUndo());
    if (_redo) _redo->set_sensitive(_model->canRedo());
    if (_profileRow) _profileRow->refresh();
}

void WishesPanelView::_build() {
    // The content is owned by the unique pointer, so it is taken out of the box before it is
    // destroyed. Its managed children die with it, which is why the raw pointers below are cleared
    // at once.
    if (_content) remove(*_content);
    _content.reset();
    _grid = nullptr;
    _profileRow = nullptr;
    _undo = _redo = _copy = nullptr;
    const S texts = S::of();
    // Before the model has started nothing is known yet: an empty page.
    _built = _model->mounted();
    _builtFor = _model->shown();
    _builtShape = _model->shapeVersion();
    if (!_built) {
        _content = std::make_unique<Gtk::Box>();
    } else if (_builtFor == WishesPanelShown::noTimeCollection) {
        _content = wishesMessage(texts.wishesPanelNoTimeCollectionAvailable(),
                                 texts.wishesPanelConfigureTimeCollectionFirst());
    } else if (_builtFor == WishesPanelShown::noWisher) {
        _content = wishesMessage(texts.wishesPanelUnableToInitialize(),
                                 texts.wishesPanelErrorInitializing(_model->entityName()));
    } else {
        auto editor = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
        if (_model->supportsProfiles()) {
            // A weak pointer keeps a pending profile change from holding the model alive after the
            // panel has closed.
            const std::weak_ptr<WishesPanelModel> weakModel = _model;
            _profileRow = Gtk::make_managed<ProfileSelectionRow>(
                _model->entity(), _environment, [weakModel](const std::shared_ptr<ProfessorProfile>& profile) {
                    // Leaves the drop-down's own handler before anything is redrawn.
                    Glib::signal_idle().connect([weakModel, profile] {
                        if (auto model = weakModel.lock()) model->onProfileChanged(profile);
                        return false;
                    });
                });
            _profileRow->get_style_context()->add_class("mv-wishes-profile-row");
            editor->pack_start(*_profileRow, Gtk::PACK_SHRINK);
        }

        auto* legend = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 20);
        legend->set_name("wishes-legend");
        legend->get_style_context()->add_class("mv-wishes-legend");
        legend->set_halign(Gtk::ALIGN_CENTER);
        legend->set_margin_top(8);
        // The wish values run from 0 to 2, the same range the value menu offers.
        for (std::int64_t value = 0; value <= 2; ++value) {
            auto* entry = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
            entry->pack_start(*wishesSwatch(value, 22), Gtk::PACK_SHRINK);
            entry->pack_start(*Gtk::make_managed<Gtk::Label>(wishesValueLabel(texts, value)), Gtk::PACK_SHRINK);
            legend->pack_start(*entry, Gtk::PACK_SHRINK);
        }
        editor->pack_start(*legend, Gtk::PACK_SHRINK);

        WishGridCallbacks callbacks;
        callbacks.onCellClick = [this](int day, int slot, bool shift, const GdkEvent* event) {
            const auto checked = _model->onCellClick(day, slot, shift);
            // Tests whether there is an answer, not its number: a cell of value 0 still opens the
            // menu, while a Shift click gives no answer and opens none.
            if (checked) _showValueMenu(*checked, event);
        };
        callbacks.onDragStart = [this](int day, int slot) { _model->onDragStart(day, slot); };
        callbacks.onDragUpdate = [this](int day, int slot) { _model->onDragUpdate(day, slot); };
        callbacks.onDragEnd = [this] { _model->onDragEnd(); };
        callbacks.onTimeSlotClick = [this](const TimeSlot& slot, bool shift) { _model->onTimeSlotClick(slot, shift); };
        callbacks.onDayHeaderClick = [this](int day, bool shift) { _model->onDayHeaderClick(day, shift); };
        // The selection test holds a plain model pointer. That works because the grid lives inside
        // _content, which is destroyed before _model, declared earlier in the class.
        _grid = Gtk::make_managed<TimetableGridWidget>(
            _model->timeCollection(), _model->wisher(),
            [model = _model.get()](const CellPosition& cell) { return model->isSelected(cell); }, callbacks);
        _grid->set_vexpand(true);
        editor->pack_start(*_grid, Gtk::PACK_EXPAND_WIDGET);

        auto* toolbar = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
        toolbar->get_style_context()->add_class("mv-wishes-toolbar");
        _undo = Gtk::make_managed<Gtk::Button>();
        _undo->set_name("wishes-undo");
        _undo->set_image_from_icon_name("edit-undo-symbolic", Gtk::ICON_SIZE_BUTTON);
        _undo->set_tooltip_text(texts.wishesPanelUndo());
        _undo->signal_clicked().connect([this] { _model->undo(); });
        _redo = Gtk::make_managed<Gtk::Button>();
        _redo->set_name("wishes-redo");
        _redo->set_image_from_icon_name("edit-redo-symbolic", Gtk::ICON_SIZE_BUTTON);
        _redo->set_tooltip_text(texts.wishesPanelRedo());
        _redo->signal_clicked().connect([this] { _model->redo(); });
        toolbar->pack_start(*_undo, Gtk::PACK_SHRINK);
        toolbar->pack_start(*_redo, Gtk::PACK_SHRINK);
        // Decided once per build; without the button _copy stays null and copyButton() answers
        // null.
        if (_model->canCopyWishes()) {
            _copy = Gtk::make_managed<Gtk::Button>(texts.copyFromButton());
            _copy->set_name("wishes-copy-from");
            _copy->set_image_from_icon_name("edit-copy-symbolic", Gtk::ICON_SIZE_BUTTON);
            _copy->set_always_show_image(true);
            _copy->signal_clicked().connect([this] {
                // The copy waits for the user, so it receives shared ownership of the dialogs and
                // can outlast this click handler.
                auto dialogs = std::make_shared<GtkBoardDialogs>(*this, _environment->executor());
                startTask(_model->copyWishesFrom(dialogs));
            });
            toolbar->pack_start(*_copy, Gtk::PACK_SHRINK);
        }
        auto* hint = Gtk::make_managed<Gtk::Label>(texts.wishesPanelInfoText());
        hint->get_style_context()->add_class("mv-wishes-hint");
        // Lets a long hint shorten with an ellipsis instead of forcing the panel wider.
        hint->set_ellipsize(Pango::ELLIPSIZE_END);
        hint->set_xalign(1);
        hint->set_hexpand(true);
        toolbar->pack_end(*hint, Gtk::PACK_EXPAND_WIDGET);
        editor->pack_start(*toolbar, Gtk::PACK_SHRINK);
        _content = std::move(editor);
        // The model keeps its undo and redo steps when the widgets are replaced, so new buttons
        // must take over the current state.
        _undo->set_sensitive(_model->canUndo());
        _redo->set_sensitive(_model->canRedo());
    }
    pack_start(*_content, Gtk::PACK_EXPAND_WIDGET);
    _content->show_all();
    // Comes after show_all(), so whatever the row sets in its refresh is not overridden by it.
    if (_profileRow) _profileRow->refresh();
}

void WishesPanelView::_showValueMenu(std::int64_t checked, const GdkEvent* event) {
    const S texts = S::of();
    // The popup call returns while the menu is still open, so the menu is kept in a member.
    // Opening another one destroys the former menu with its items.
    _menu = std::make_unique<Gtk::Menu>();
    _menu->set_name("wishes-value-menu");
    for (std::int64_t value = 0; value <= 2; ++value) {
        auto* item = Gtk::make_managed<Gtk::MenuItem>();
        item->set_name("wishes-value-" + std::to_string(value));
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        auto* mark = Gtk::make_managed<Gtk::Label>(value == checked ? "\u2713" : "");
        // A fixed width, also for the empty mark, keeps the swatches of the three rows aligned.
        mark->set_size_request(14, -1);
        row->pack_start(*mark, Gtk::PACK_SHRINK);
        row->pack_start(*wishesSwatch(value, 18), Gtk::PACK_SHRINK);
        row->pack_start(*Gtk::make_managed<Gtk::Label>(wishesValueLabel(texts, value)), Gtk::PACK_SHRINK);
        item->add(*row);
        const std::weak_ptr<bool> alive = _alive;
        // The value is captured by copy, since the loop variable is gone when the user picks an
        // item. The model writes it into the whole selection, not just the pressed cell.
        item->signal_activate().connect([this, alive, value] {
            if (alive.lock()) _model->applyWishValue(value);
        });
        _menu->append(*item);
    }
    _menu->show_all();
    _menu->attach_to_widget(*this);
    if (event != nullptr) {
        _menu->popup_at_pointer(event);
    } else {
        // Without an event there is no pointer position to use, so the menu's top left corner is
        // placed at the centre of the view.
        _menu->popup_at_widget(this, Gdk::GRAVITY_CENTER, Gdk::GRAVITY_NORTH_WEST, nullptr);
    }
}

}  // namespace morvalen
