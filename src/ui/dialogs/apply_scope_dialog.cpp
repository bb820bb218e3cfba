/*
 * Asks whether a fix applies to everything or to ticked groups and teachers only, and hands the
 * choice back through an awaitable task. The constructor builds the widgets and connects them to a
 * model: a toggle writes to the model, then _refresh brings list visibility and the Fix button in
 * line with it. The ways out meet in _answer, which completes the waiting task and closes the
 * dialog. A file-level pointer keeps track of the open dialog for current().
 */
#include "ui/dialogs/apply_scope_dialog.h"

#include "objects/professor.h"
#include "objects/student_group.h"
#include "services/localization/app_strings.h"

namespace morvalen {

namespace {

// Does not own the dialog. The constructor sets it; _answer and the destructor clear it only if it
// still points to themselves, so an older dialog cannot wipe out the entry of a newer one.
ApplyScopeDialog* openScope = nullptr;

}  // namespace

Task<std::optional<ApplyScopeResult>> ApplyScopeDialog::show(Gtk::Window& parent, Executor& executor,
                                                             std::vector<std::shared_ptr<StudentGroup>> groups,
                                                             std::vector<std::shared_ptr<Professor>> professors) {
    auto* dialog = new ApplyScopeDialog(parent, executor, std::move(groups), std::move(professors));
    // The wait is taken before the dialog is shown, and after that the coroutine uses only this
    // local, not the dialog pointer.
    auto waiting = dialog->_answered.wait();
    dialog->_dialog.show();
    co_return co_await waiting;
}

ApplyScopeDialog* ApplyScopeDialog::current() {
    return openScope;
}

ApplyScopeDialog::ApplyScopeDialog(Gtk::Window& parent, Executor& executor,
                                   std::vector<std::shared_ptr<StudentGroup>> groups,
                                   std::vector<std::shared_ptr<Professor>> professors)
    : ModalDialog(parent, executor, appStrings().applyScopeTitle(), true), _answered(executor) {
    openScope = this;
    const S t = appStrings();
    _dialog.set_name("apply-scope-dialog");
    auto& area = _content();
    // A height of -1 leaves the height to the content; only the width is fixed as a minimum.
    area.set_size_request(420, -1);
    auto* title = Gtk::make_managed<Gtk::Label>(t.applyScopeTitle());
    title->get_style_context()->add_class("dialog-heading");
    title->set_xalign(0);
    area.pack_start(*title, false, false);
    auto* all = Gtk::make_managed<Gtk::Label>(t.applyScopeAll());
    all->set_xalign(0);
    area.pack_start(*all, false, false);

    auto* face = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    auto* selected = Gtk::make_managed<Gtk::Label>(t.applyScopeSelected());
    selected->set_xalign(0);
    auto* hint = Gtk::make_managed<Gtk::Label>(t.applyScopeHint());
    hint->set_xalign(0);
    hint->get_style_context()->add_class("dialog-muted");
    hint->get_style_context()->add_class("dialog-small");
    face->pack_start(*selected, false, false);
    face->pack_start(*hint, false, false);
    _selectedOnly.set_name("apply-scope-selected");
    _selectedOnly.add(*face);
    _selectedOnly.signal_toggled().connect([this] {
        // A tick counts only while the button is not in its inconsistent state.
        _model.setSelectedOnly(_selectedOnly.get_active() && !_selectedOnly.get_inconsistent());
        _refresh();
    });
    area.pack_start(_selectedOnly, false, false);

    // Ids are sent to the model as text, and the group flag keeps the two kinds apart: group 7 and
    // teacher 7 both have the id "7" but go to different setters.
    const auto addItem = [this](const std::string& id, const std::string& label, bool group) {
        auto* check = Gtk::make_managed<Gtk::CheckButton>(label);
        check->signal_toggled().connect([this, id, check, group] {
            if (group) {
                _model.setGroupTicked(id, check->get_active());
            } else {
                _model.setProfessorTicked(id, check->get_active());
            }
            _refresh();
        });
        _listBox.pack_start(*check, false, false);
        // The list box manages the button; _items only points to it, for lookup by label.
        _items.emplace_back(label, check);
    };
    const auto addHeader = [this](const std::string& text) {
        auto* header = Gtk::make_managed<Gtk::Label>(text);
        header->get_style_context()->add_class("dialog-heading");
        header->set_xalign(0);
        header->set_margin_top(6);
        _listBox.pack_start(*header, false, false);
        _headers.push_back(text);
    };
    // A heading appears only when its list has entries. Groups come before teachers, which also
    // sets the search order of itemButton.
    if (!groups.empty()) {
        addHeader(t.applyScopeGroupsHeader());
        for (const auto& group : groups) addItem(std::to_string(group->id), applyScopeGroupLabel(*group), true);
    }
    if (!professors.empty()) {
        addHeader(t.applyScopeProfessorsHeader());
        for (const auto& professor : professors) addItem(std::to_string(professor->id), professor->getName(), false);
    }
    _lists.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    // The scroller grows with its rows up to 320 pixels and scrolls beyond that.
    _lists.set_max_content_height(320);
    _lists.set_propagate_natural_height(true);
    _lists.add(_listBox);
    area.pack_start(_lists, true, true);

    _addButton(_cancel, t.applyScopeCancel(), "apply-scope-cancel").signal_clicked().connect([this] {
        _answer(std::nullopt);
    });
    _addButton(_fix, t.applyScopeFix(), "apply-scope-fix", true).signal_clicked().connect([this] {
        // Asked again here although _refresh greys the button out, so a clicked signal raised from
        // code cannot answer with a scope that is not ready.
        if (_model.canFix()) _answer(_model.result());
    });
    // The order matters: show_all must reach the rows first, as a widget marked no-show-all is
    // skipped together with its children. The mark then stops a later show_all from revealing
    // lists that _refresh has hidden.
    area.show_all();
    _lists.set_no_show_all(true);
    _refresh();
}

ApplyScopeDialog::~ApplyScopeDialog() {
    if (openScope == this) openScope = nullptr;
}

void ApplyScopeDialog::_refresh() {
    // Hiding the lists does not untick their buttons, so the ticks are still there when the lists
    // come back.
    _lists.set_visible(!_model.all());
    _fix.set_sensitive(_model.canFix());
}

void ApplyScopeDialog::_answer(std::optional<ApplyScopeResult> answer) {
    // The first answer wins: a dismissal arriving after Cancel or Fix is dropped, and the task is
    // not completed twice.
    if (_closed) return;
    _answered.complete(std::move(answer));
    if (openScope == this) openScope = nullptr;
    // Closing comes last, so no member is touched after it.
    _close();
}

Gtk::CheckButton* ApplyScopeDialog::itemButton(const std::string& label) {
    // Labels may repeat, and the first row wins: a group and a teacher with the same label give
    // the group's button.
    for (const auto& [text, button] : _items) {
        if (text == label) return button;
    }
    return nullptr;
}

std::vector<std::string> ApplyScopeDialog::headers() const {
    return _headers;
}

}  // namespace morvalen
