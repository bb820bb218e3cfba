/*
 * Builds the page on which a school's time collections are chosen, added, deleted, renamed and
 * reset: a toolbar above a stack that shows either the selected collection's grid or a "none
 * selected" text. User actions go to the model first, and _updateControllers() then copies the
 * model's state back into the widgets; school notifications take the same way back. _updating
 * marks the times when signals are echoes of the editor's own work. Callbacks that can run after
 * the editor has gone check _alive before they use it.
 */
#include "ui/editors/time_collection_editor.h"

#include <gtkmm.h>

#include "environment/gui_environment.h"
#include "objects/school.h"
#include "services/localization/app_strings.h"
#include "time/time_collection.h"
#include "ui/dialogs/time_collection_settings_dialog.h"
#include "ui/editors/time_collection_grid_editor.h"
#include "ui/editors/time_collection_question_dialog.h"

namespace morvalen {

namespace {

// A control of the wrapping toolbar is shown or hidden with the cell that holds it.
void showEditorToolbarItem(Gtk::Widget& item, bool shown) {
    // The flow box wraps each control in a cell of its own. Hiding only the control would leave
    // the empty cell and its spacing in the row.
    Gtk::Widget* cell = item.get_parent();
    if (cell == nullptr) cell = &item;
    if (cell->get_visible() != shown) cell->set_visible(shown);
}

// Puts an icon, and a label if text is given, into the button and returns that same button so that
// calls can be chained. A button holds a single child, so use this once per button and do not set
// a label as well.
Gtk::Button& editorIconButton(Gtk::Button& button, const char* icon, const std::string& text = {}) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    auto* image = Gtk::make_managed<Gtk::Image>();
    image->set_from_icon_name(icon, Gtk::ICON_SIZE_BUTTON);
    row->pack_start(*image, false, false);
    if (!text.empty()) row->pack_start(*Gtk::make_managed<Gtk::Label>(text), false, false);
    button.add(*row);
    return button;
}

}  // namespace

TimeCollectionEditor::TimeCollectionEditor(std::shared_ptr<School> school, Executor& executor)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), _model(school), _executor(executor) {
    const S t = appStrings();
    set_name("time-collection-editor");

    _toolbar.set_name("time-collection-toolbar");
    _toolbar.set_selection_mode(Gtk::SELECTION_NONE);
    _toolbar.set_homogeneous(false);
    _toolbar.set_column_spacing(8);
    _toolbar.set_row_spacing(8);
    _toolbar.set_max_children_per_line(16);
    _toolbar.set_margin_start(12);
    _toolbar.set_margin_end(12);
    _toolbar.set_margin_top(10);
    _toolbar.set_margin_bottom(10);

    _choice.set_name("time-collection-choice");
    _choice.signal_changed().connect([this] { _onCollectionSelected(); });
    editorIconButton(_add, "list-add-symbolic").set_name("time-collection-add");
    _add.set_tooltip_text(t.timeCollectionEditorAddTooltip());
    _add.signal_clicked().connect([this] { _onAddCollection(); });
    editorIconButton(_delete, "user-trash-symbolic").set_name("time-collection-delete");
    _delete.set_tooltip_text(t.timeCollectionEditorDeleteTooltip());
    _delete.signal_clicked().connect([this] { _onDeleteCollection(); });
    _nameLabel.set_text(t.name());
    _name.set_name("time-collection-name");
    _name.set_size_request(200, -1);
    // A text width of one character leaves the 200 pixels of the size request to decide how wide
    // the entry is.
    _name.set_width_chars(1);
    _name.signal_changed().connect([this] { _onNameChanged(); });
    _nameBox.pack_start(_nameLabel, false, false);
    _nameBox.pack_start(_name, false, false);
    _allEqual.set_label(t.timeCollectionEditorAllDaysEqual());
    _allEqual.set_name("time-collection-all-equal");
    _allEqual.signal_toggled().connect([this] { _onAllEqualChanged(); });
    editorIconButton(_combine, "format-justify-fill-symbolic", t.timeCollectionEditorRebuildFromOthers())
        .set_name("time-collection-combine");
    _combine.signal_clicked().connect([this] { _rebuildFromOthers(); });
    editorIconButton(_settings, "emblem-system-symbolic", t.timeCollectionEditorSettings())
        .set_name("time-collection-settings");
    _settings.signal_clicked().connect([this] { _openSettings(); });
    for (Gtk::Widget* item :
         std::initializer_list<Gtk::Widget*>{&_choice, &_add, &_delete, &_nameBox, &_allEqual, &_combine, &_settings}) {
        item->set_valign(Gtk::ALIGN_CENTER);
        _toolbar.add(*item);
    }
    pack_start(_toolbar, false, false);
    pack_start(*Gtk::make_managed<Gtk::Separator>(), false, false);

    _noneSelected.set_text(t.timeCollectionEditorNoneSelected());
    _noneSelected.set_name("time-collection-none");
    _noneSelected.get_style_context()->add_class("dialog-muted");
    _body.add(_noneSelected, "none");
    pack_start(_body, true, true);
    show_all();
    // Shown only when offered, also when a container shows the whole page again.
    for (Gtk::Widget* item : std::initializer_list<Gtk::Widget*>{&_delete, &_combine}) {
        // Has to follow show_all(): that call makes the buttons inside the cells visible, and from
        // then on only the cells are switched. With the flag set earlier, the buttons would stay
        // hidden and showing a cell would reveal nothing.
        if (Gtk::Widget* cell = item->get_parent()) cell->set_no_show_all(true);
    }

    if (school) _schoolConnection = school->addListener([this] { _onSchoolChanged(); });
    _updateControllers();

    // The warning waits for the first frame, so it opens over the editor.
    signal_draw().connect(
        [this](const Cairo::RefPtr<Cairo::Context>&) {
            // Drawing happens again and again, so the flag lets only the first frame post the
            // warning. The dialog is opened from an idle callback rather than in the middle of
            // drawing, and the handler returns false so that the normal drawing goes on.
            if (!_warningPosted) {
                _warningPosted = true;
                std::weak_ptr<bool> alive = _alive;
                Glib::signal_idle().connect_once([this, alive] {
                    // lock() alone is not enough: _combineFlow() holds a strong copy of _alive,
                    // which can keep the bool in existence after the editor is destroyed. The
                    // value, set to false by the destructor, settles it.
                    if (auto shown = alive.lock(); shown && *shown) _showWarningDialog();
                });
            }
            return false;
        },
        false);
}

TimeCollectionEditor::~TimeCollectionEditor() {
    *_alive = false;
    // The listener captures this, and the school is shared and can outlive the editor.
    _schoolConnection.disconnect();
}

Gtk::Window* TimeCollectionEditor::_parentWindow() {
    // Outside a window the topmost widget is some other container or the editor itself; the cast
    // then gives null, and callers must check for it.
    return dynamic_cast<Gtk::Window*>(get_toplevel());
}

void TimeCollectionEditor::_fillChoices() {
    std::vector<std::string> keys;
    std::vector<std::string> labels;
    for (const auto& collection : _model.collections()) {
        if (!collection) continue;
        keys.push_back(TimeCollectionEditorModel::choiceKey(*collection));
        labels.push_back(collection->getName());
    }
    // The list is rebuilt only when the keys or their order differ: {a, b} against {a, b} leaves
    // the rows alone, {a, b} against {b, a} clears and refills them. Clearing also drops the
    // active row, so the selection is restored below.
    if (keys != _choiceKeys) {
        _choice.remove_all();
        for (std::size_t i = 0; i < keys.size(); ++i) _choice.append(keys[i], labels[i]);
        _choiceKeys = keys;
    }
    const std::string wanted = _model.selected() ? TimeCollectionEditorModel::choiceKey(*_model.selected()) : "";
    if (_choice.get_active_id() != wanted) {
        if (wanted.empty()) {
            _choice.unset_active();
        } else {
            _choice.set_active_id(wanted);
        }
    }
}

void TimeCollectionEditor::_updateControllers() {
    // Setting the widgets below fires their change signals; with the flag up, the handlers return
    // instead of sending the same values to the model again.
    _updating = true;
    _fillChoices();
    // The entry is written only when it differs from the model, so the cursor stays put while the
    // user types a name the model takes as it is.
    if (_name.get_text() != _model.nameText()) _name.set_text(_model.nameText());
    _name.set_sensitive(_model.selected() != nullptr);
    if (_allEqual.get_active() != _model.allEqualTicked()) _allEqual.set_active(_model.allEqualTicked());
    _allEqual.set_sensitive(_model.selected() != nullptr);
    _settings.set_sensitive(_model.selected() != nullptr);
    showEditorToolbarItem(_delete, _model.deleteOffered());
    showEditorToolbarItem(_combine, _model.combineOffered());
    _updating = false;

    const auto& selected = _model.selected();
    if (!selected) {
        if (_grid) {
            _body.remove(*_grid);
            _grid.reset();
        }
        _body.set_visible_child("none");
        return;
    }
    // A grid belongs to one collection, so it is kept while the selection stays and replaced when
    // it changes. The old one leaves the stack first, because the name "grid" is used again and
    // the assignment destroys the old widget.
    if (!_grid || _grid->collection() != selected) {
        if (_grid) _body.remove(*_grid);
        _grid = std::make_unique<TimeCollectionGridEditor>(selected);
        _body.add(*_grid, "grid");
        // A stack switches only to a child that is itself visible, so this must come before
        // set_visible_child().
        _grid->show();
    }
    _body.set_visible_child("grid");
}

void TimeCollectionEditor::_onSchoolChanged() {
    // Also skips notifications raised by a rename in progress; _onNameChanged() refreshes the
    // widgets itself once the rename is done.
    if (_updating) return;
    _model.followSchool();
    _updateControllers();
}

void TimeCollectionEditor::_onCollectionSelected() {
    if (_updating) return;
    const std::string key = _choice.get_active_id();
    if (key.empty()) return;
    _model.selectByKey(key);
    _updateControllers();
}

void TimeCollectionEditor::_onAddCollection() {
    _model.addCollection(appStrings());
    _updateControllers();
}

void TimeCollectionEditor::_onDeleteCollection() {
    if (_model.deleteSelected()) TimeCollectionGridBody::refreshWindows();
    _updateControllers();
}

void TimeCollectionEditor::_onNameChanged() {
    if (_updating) return;
    // Held up only for the rename and lowered before the refresh, which raises and lowers the flag
    // on its own.
    _updating = true;
    _model.rename(_name.get_text());
    _updating = false;
    _updateControllers();
}

void TimeCollectionEditor::_onAllEqualChanged() {
    if (_updating || !_model.selected()) return;
    _model.setAllEqual(_allEqual.get_active());
    TimeCollectionGridBody::refreshWindows();
    _updateControllers();
}

void TimeCollectionEditor::_openSettings() {
    auto* parent = _parentWindow();
    if (!_model.selected() || parent == nullptr) return;
    // The settings dialog can outlive the editor, so its callback holds a weak reference.
    // Refreshing the grid windows is static and runs either way; only the toolbar update needs the
    // editor.
    std::weak_ptr<bool> alive = _alive;
    startTask(TimeCollectionSettingsDialog::show(*parent, _executor, _model.selected(), _model.school(), [this, alive] {
        TimeCollectionGridBody::refreshWindows();
        if (auto shown = alive.lock(); shown && *shown) {
            _updateControllers();
        }
    }));
}

void TimeCollectionEditor::_rebuildFromOthers() {
    if (!_model.combineOffered()) return;
    startTask(_combineFlow());
}

// Starts with a notice, which ends the flow at once, or with a question, whose confirmation leads
// to the rebuild. With neither, or with no window to ask over, nothing changes.
Task<void> TimeCollectionEditor::_combineFlow() {
    const auto start = _model.startCombine(appStrings());
    auto* gui = GUIEnvironment::instance();
    if (start.notice) {
        if (gui != nullptr) gui->messagesPanel().showInfo(*start.notice, std::nullopt);
        co_return;
    }
    auto* parent = _parentWindow();
    if (!start.question || parent == nullptr) co_return;
    // A strong copy, kept in the coroutine's frame: the coroutine does not keep the editor alive,
    // and this bool must still be readable after the wait.
    const std::shared_ptr<bool> alive = _alive;
    auto asking = TimeCollectionQuestionDialog::show(*parent, _executor, "time-collection-combine-dialog",
                                                     start.question->title, start.question->text,
                                                     start.question->cancelLabel, start.question->confirmLabel);
    const bool rebuild = co_await asking;
    // The user may have closed the page while the question was open, so the flag is read before
    // _model is touched.
    if (!rebuild || !*alive) co_return;
    const std::string notice = _model.combine(appStrings());
    TimeCollectionGridBody::refreshWindows();
    // Checked again because the refresh reaches beyond this editor. The result notice is a local
    // copy and the panel is looked up afresh, not taken from before the wait.
    if (!*alive) co_return;
    _updateControllers();
    if (auto* shell = GUIEnvironment::instance()) shell->messagesPanel().showSuccess(notice, std::nullopt);
}

// Without a window the warning is dropped for good, since _warningPosted is already set. The
// dialog's answer is not used, so the task is started and left to run.
void TimeCollectionEditor::_showWarningDialog() {
    auto* parent = _parentWindow();
    if (parent == nullptr) return;
    const auto warning = TimeCollectionEditorModel::openingWarning(appStrings());
    startTask(TimeCollectionQuestionDialog::show(*parent, _executor, "time-collection-warning-dialog", warning.title,
                                                 warning.text, std::nullopt, warning.buttonLabel));
}

}  // namespace morvalen
