/*
 * Builds the main command bar and keeps its buttons in step with the program's state.
 * Notifications from the GUI environment, the canvas manager, the active document, the login and
 * the language all end in refresh(), which reads the inputs again and updates the existing
 * widgets. A click goes the other way: _press() maps the button's id to a toolbar command, and
 * _start() runs those that are tasks and reports their errors. Context and commands are tied by a
 * shared pointer, so a running task does not depend on the toolbar's lifetime.
 */
#include "ui/toolbar/canvas_toolbar.h"

#include "app/startup_services.h"
#include "environment/data_environment.h"
#include "environment/document_window.h"
#include "environment/gui_environment.h"
#include "services/localization/app_strings.h"
#include "services/storage/app_preferences_service.h"
#include "services/update/update_service.h"
#include "ui/theme/program_styles.h"
#include "ui/toolbar/account_menu.h"
#include "ui/toolbar/message_bell.h"

namespace morvalen {

using toolbar::Button;

// The context is copied into shared ownership so that tasks can hold it too. _build() has to come
// before the listeners and the first refresh(), because refresh() looks up every button in _faces
// and uses the bell.
CanvasToolbar::CanvasToolbar(ToolbarContext context)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL), _context(std::make_shared<ToolbarContext>(context)) {
    installProgramStyles();
    set_name("canvas-toolbar");
    _build();
    auto& gui = _context->gui;
    _guiConnection = gui.addListener([this] { refresh(); });
    _canvasConnection = gui.canvasManager().addListener([this] { refresh(); });
    _authConnection = _context->account.authChanges().addListener([this] { refresh(); });
    _languageConnection = _context->account.languageChanges().addListener([this] { refresh(); });
    refresh();
}

// The listeners capture this and must be cut before the members go. The idle callback from
// on_size_allocate() cannot be disconnected here; it checks _alive instead.
CanvasToolbar::~CanvasToolbar() {
    *_alive = false;
    _guiConnection.disconnect();
    _canvasConnection.disconnect();
    _documentConnection.disconnect();
    _authConnection.disconnect();
    _languageConnection.disconnect();
}

void CanvasToolbar::_build() {
    // The bar may be wider than a narrow window: it is cut at the right instead of forcing the
    // window's width.
    _scroller.set_policy(Gtk::POLICY_EXTERNAL, Gtk::POLICY_NEVER);
    // Lets the scroller ask for the bar's full width where there is room, although it can be
    // allocated less.
    _scroller.set_propagate_natural_width(true);
    _scroller.set_propagate_natural_height(true);
    _scroller.set_shadow_type(Gtk::SHADOW_NONE);
    pack_start(_scroller, true, true);
    _scroller.add(_bar);

    for (auto* segment : {&_fileSegment, &_planningSegment, &_windowSegment}) {
        segment->get_style_context()->add_class("toolbar-segment");
        segment->set_valign(Gtk::ALIGN_CENTER);
    }
    _fileSegment.set_name("toolbar-file-segment");
    _planningSegment.set_name("toolbar-planning-segment");
    _windowSegment.set_name("toolbar-window-segment");

    const S texts = appStrings();
    auto* guidePlace = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
    for (const auto& spec : toolbar::buttonSpecs(texts)) {
        switch (spec.segment) {
            case toolbar::Segment::file:
                _makeButton(spec, _fileSegment);
                break;
            case toolbar::Segment::planning:
                _makeButton(spec, _planningSegment);
                break;
            case toolbar::Segment::window:
                _makeButton(spec, _windowSegment);
                break;
            // Buttons without a segment go into a plain box that is packed after the window
            // segment, without the segment styling.
            case toolbar::Segment::none:
                _makeButton(spec, *guidePlace);
                break;
        }
    }
    auto* leftSpace = Gtk::make_managed<Gtk::Box>();
    auto* rightSpace = Gtk::make_managed<Gtk::Box>();
    // The two expanding spacers share the free width equally, with 200 spare pixels 100 each. The
    // planning segment therefore has equal gaps on both sides, which is the middle of the bar only
    // if the groups left and right of it are equally wide.
    leftSpace->set_hexpand(true);
    rightSpace->set_hexpand(true);
    _bar.set_margin_start(12);
    _bar.set_margin_end(12);
    _bar.pack_start(_fileSegment, false, false);
    _bar.pack_start(*leftSpace, true, true);
    _bar.pack_start(_planningSegment, false, false);
    _bar.pack_start(*rightSpace, true, true);
    _bar.pack_start(_windowSegment, false, false);
    guidePlace->set_margin_start(8);
    guidePlace->set_valign(Gtk::ALIGN_CENTER);
    _bar.pack_start(*guidePlace, false, false);

    _offline = std::make_unique<OfflineIndicator>(_context->account);
    _bell = std::make_unique<MessageBell>(_context->gui.messagesPanel());
    _bell->set_valign(Gtk::ALIGN_CENTER);
    // The value is captured by copy, since the reference given to this handler need not last as
    // long as the task.
    _account = std::make_unique<AccountMenuButton>(_context->account, [this](const std::string& value) {
        _start([value](ToolbarContext& c) { return toolbar_commands::handleAccountSelection(c, value); });
    });
    _account->setManualCheckAvailable(UpdateService::isManualCheckAvailable());
    // Read before every upload (the solver's upload asks the same preferences).
    _account->setDataSharing(
        [this] { return !_context->gui.preferencesService().solverResultUploadOptOut(); },
        [this](bool share) { _context->gui.preferencesService().setSolverResultUploadOptOut(!share); });
    _divider.get_style_context()->add_class("toolbar-divider");
    _account->set_margin_start(4);
    _bar.pack_start(*_offline, false, false);
    _bar.pack_start(*_bell, false, false);
    _bar.pack_start(_divider, false, false);
    _bar.pack_start(*_account, false, false);
    // Shows the whole tree at once. Parts whose visibility depends on state, such as the button
    // labels and the offline chip, carry the no-show-all flag and are left as they are.
    _bar.show_all();
    _scroller.show_all();
    // The administrators' button takes no room for anybody else; refresh decides.
    _faces.at(Button::importFromAws).button->set_no_show_all(true);
}

// Makes one button from its specification, packs it into the given box and records its parts in
// _faces, where refresh() finds them by id. The widgets are managed, so the containers own them
// and _faces holds plain pointers that are valid as long as the bar is.
Gtk::Button& CanvasToolbar::_makeButton(const toolbar::ButtonSpec& spec, Gtk::Box& into) {
    auto* button = Gtk::make_managed<Gtk::Button>();
    button->set_name(spec.widgetName);
    button->set_relief(Gtk::RELIEF_NONE);
    button->set_can_focus(false);
    button->get_style_context()->add_class("toolbar-button");
    if (spec.id == Button::solve) {
        button->get_style_context()->add_class("primary");
        button->set_relief(Gtk::RELIEF_NORMAL);
    }
    auto* face = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 1);
    auto* icon = Gtk::make_managed<Gtk::Image>();
    icon->set_from_icon_name(spec.icon, Gtk::ICON_SIZE_LARGE_TOOLBAR);
    icon->set_pixel_size(20);
    auto* label = Gtk::make_managed<Gtk::Label>(spec.label);
    label->get_style_context()->add_class("toolbar-label");
    // Labels belong to the wide form; refresh() shows them, not show_all().
    label->set_no_show_all(true);
    face->pack_start(*icon, false, false);
    face->pack_start(*label, false, false);
    face->set_valign(Gtk::ALIGN_CENTER);
    button->add(*face);
    // Only the id is captured, because the specification is a loop variable in _build() and is
    // gone when the button is clicked.
    const Button id = spec.id;
    button->signal_clicked().connect([this, id] { _press(id); });
    into.pack_start(*button, false, false);
    _faces[id] = Face{button, icon, label};
    return *button;
}

Gtk::Button& CanvasToolbar::button(Button id) {
    // Throws std::out_of_range for an id that had no specification when the bar was built.
    return *_faces.at(id).button;
}

bool CanvasToolbar::adminButtonShown() const {
    return _faces.at(Button::importFromAws).button->get_visible();
}

bool CanvasToolbar::saveShowsWarning() const {
    return _faces.at(Button::save).button->get_style_context()->has_class("unsaved");
}

// Moves the document listener to the active document. If it is still the same one nothing happens,
// so frequent refreshes do not reconnect. With no document open the old listener is dropped and
// _watched becomes null.
void CanvasToolbar::_watchDocument() {
    const auto& document = _context->gui.activeDataEnvironment();
    if (document.get() == _watched) {
        return;
    }
    _documentConnection.disconnect();
    _watched = document.get();
    if (document) {
        _documentConnection = document->addListener([this] { refresh(); });
    }
}

void CanvasToolbar::refresh() {
    // Must run before _capturedDocument is replaced. That pointer still keeps the previously
    // watched document alive, so a new document cannot have the same address and be mistaken for
    // it in the comparison.
    _watchDocument();
    auto& gui = _context->gui;
    const auto inputs = toolbar::readInputs(gui, _context->account.isAdmin(), _width);
    // Apply, Discard and Duplicate work on these two, so they are taken in the same pass that sets
    // the buttons' sensitivity.
    _capturedDocument = gui.activeDataEnvironment();
    _capturedWindow = gui.activeWindow();
    const S texts = appStrings();
    // The specifications are built anew with the current texts, which is how a language change
    // reaches labels and tooltips.
    for (const auto& spec : toolbar::buttonSpecs(texts)) {
        auto& face = _faces.at(spec.id);
        face.button->set_sensitive(toolbar::isEnabled(spec.id, inputs));
        face.button->set_tooltip_text(spec.tooltip);
        face.label->set_text(spec.label);
        // The administrators' button always takes the narrow form.
        face.label->set_visible(_wide && spec.id != Button::importFromAws);
        auto style = face.button->get_style_context();
        if (_wide) {
            style->add_class("wide");
        } else {
            style->remove_class("wide");
        }
    }
    auto saveStyle = _faces.at(Button::save).button->get_style_context();
    if (toolbar::saveShowsWarning(inputs)) {
        saveStyle->add_class("unsaved");
    } else {
        saveStyle->remove_class("unsaved");
    }
    _faces.at(Button::importFromAws).button->set_visible(toolbar::showsAdminButton(inputs));
    // attach() returns at once for the panel already attached, so calling it each time is cheap.
    // setWide() is called even when the form is unchanged because it also renews the bell's texts.
    _bell->attach(gui.messagesPanel());
    _bell->setWide(_wide);
}

// Every width is stored, but only crossing the limit of isWide() causes a refresh; dragging the
// window within one form leaves the buttons alone.
void CanvasToolbar::applyWidth(double width) {
    _width = width;
    const bool wide = toolbar::isWide(width);
    if (wide != _wide) {
        _wide = wide;
        refresh();
    }
}

// Posts at most one idle callback at a time. If widths of 900 and then 950 arrive before it runs,
// the second allocation returns early and the callback still applies 950, because it reads the
// allocated width when it runs.
void CanvasToolbar::on_size_allocate(Gtk::Allocation& allocation) {
    Gtk::Box::on_size_allocate(allocation);
    const double width = allocation.get_width();
    if (width == _width || _widthPending) {
        return;
    }
    // Changing the buttons' faces inside an allocation would resize them while GTK lays out:
    // the switch follows once the allocation is over.
    _widthPending = true;
    // A weak pointer, so the pending callback does not prolong the flag. Once the toolbar is gone
    // the lock fails, or the flag reads false during destruction, and this is not touched.
    std::weak_ptr<bool> alive = _alive;
    Glib::signal_idle().connect_once([this, alive] {
        if (const auto a = alive.lock(); !a || !*a) {
            return;
        }
        // Cleared before applyWidth(), so that an allocation caused by the new button faces can
        // post the next callback.
        _widthPending = false;
        applyWidth(get_allocated_width());
    });
}

// Runs a command as a task. The completion handler holds its own share of the context, so the
// reference passed to the command and the error report stay valid even if the toolbar is destroyed
// first. It does not capture this for that reason.
template <typename Command>
void CanvasToolbar::_start(Command command) {
    auto context = _context;
    startTask(command(*context), [context](TaskOutcome<void> outcome) {
        if (!outcome.ok()) {
            context->gui.reportUnexpectedError(outcome.error());
        }
    });
}

// Commands that return a task go through _start(); the others are called directly and are
// finished, as far as the toolbar is concerned, when the call returns.
void CanvasToolbar::_press(Button id) {
    namespace c = toolbar_commands;
    switch (id) {
        case Button::settings:
            _start([](ToolbarContext& x) { return c::openSettings(x); });
            break;
        case Button::save:
            _start([](ToolbarContext& x) { return c::saveDocument(x); });
            break;
        case Button::saveAs:
            _start([](ToolbarContext& x) { return c::saveDocumentAs(x); });
            break;
        case Button::newDocument:
            _start([](ToolbarContext& x) { return c::createNewDocument(x); });
            break;
        case Button::open:
            _start([](ToolbarContext& x) { return c::openFile(x); });
            break;
        case Button::importData:
            c::openImportWizard(*_context);
            break;
        case Button::importFromAws:
            c::openStoredResults(*_context);
            break;
        case Button::check:
            _start([](ToolbarContext& x) { return c::runValidation(x); });
            break;
        case Button::solve:
            _start([](ToolbarContext& x) { return c::runSolver(x); });
            break;
        case Button::apply: {
            // Copied into the task, so a refresh that captures another document while the task
            // runs does not change its target.
            auto document = _capturedDocument;
            _start([document](ToolbarContext& x) { return c::applyPendingSolution(x, document); });
            break;
        }
        case Button::discard:
            c::discardPendingSolution(*_context, _capturedDocument);
            break;
        case Button::reports:
            _start([](ToolbarContext& x) { return c::openExportDialog(x); });
            break;
        case Button::wizard:
            _start([](ToolbarContext& x) { return c::openCourseWizard(x); });
            break;
        case Button::duplicate: {
            // Held by the task for the same reason as the document above.
            auto window = _capturedWindow;
            _start([window](ToolbarContext& x) { return c::duplicateWindow(x, window); });
            break;
        }
        case Button::columns:
            c::distributeHorizontally(*_context);
            break;
        case Button::rows:
            c::distributeVertically(*_context);
            break;
        case Button::grid:
            c::distributeGrid(*_context);
            break;
        case Button::guide:
            c::openUserGuide(*_context);
            break;
    }
}

bool CanvasToolbar::tourCheckAvailable() const {
    return _context->gui.activeDataEnvironment() != nullptr;
}

// Answers from the button's sensitivity as of the last refresh(), whereas tourCheckAvailable()
// asks the GUI environment directly.
bool CanvasToolbar::tourSolveAvailable() const {
    return _faces.at(Button::solve).button->get_sensitive();
}

// The condition is tested again here, so a call without an open document does nothing. The extra
// argument sets this run apart from one started by the Check button.
void CanvasToolbar::tourCheck() {
    if (tourCheckAvailable()) {
        _start([](ToolbarContext& x) { return toolbar_commands::runValidation(x, std::string("guided_tour")); });
    }
}

}  // namespace morvalen
