/*
 * Shows two modal dialogs of the quick school set-up: one to choose school years, one to sum up
 * what was created. Each show() creates its dialog on the heap, obtains the waiting task, shows
 * the window and suspends until _answered is completed. A file-level pointer names the dialog on
 * screen for current(); it is cleared when the dialog is answered, while the object itself lives
 * on until the main loop is idle.
 */
#include "ui/dialogs/quick_school_setup_dialog.h"

#include "services/localization/app_strings.h"

namespace morvalen {

namespace {

// These pointers do not own the dialogs, which delete themselves through ModalDialog::_close().
QuickSchoolSetupDialog* openSetup = nullptr;
QuickSchoolSetupDoneDialog* openDone = nullptr;

// The row and its children are managed widgets: the container that the caller packs the row into
// owns them, so the returned reference should be packed straight away.
Gtk::Box& iconTitle(const char* icon, const std::string& text) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    auto* image = Gtk::make_managed<Gtk::Image>();
    image->set_from_icon_name(icon, Gtk::ICON_SIZE_LARGE_TOOLBAR);
    image->get_style_context()->add_class("dialog-primary-icon");
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->get_style_context()->add_class("dialog-heading");
    label->set_xalign(0);
    row->pack_start(*image, false, false);
    row->pack_start(*label, false, false);
    return *row;
}

}  // namespace

// ---- Quick set-up ----

Task<std::optional<std::vector<SchoolYear>>> QuickSchoolSetupDialog::show(Gtk::Window& parent, Executor& executor,
                                                                          SchoolSystemSelector::Loader catalogue) {
    // No owner is kept here, because the dialog deletes itself after its answer. It may already be
    // gone when this coroutine resumes, so nothing touches it after the wait.
    auto* dialog = new QuickSchoolSetupDialog(parent, executor, std::move(catalogue));
    auto waiting = dialog->_answered.wait();
    dialog->_dialog.show();
    co_return co_await waiting;
}

QuickSchoolSetupDialog* QuickSchoolSetupDialog::current() {
    return openSetup;
}

QuickSchoolSetupDialog::QuickSchoolSetupDialog(Gtk::Window& parent, Executor& executor,
                                               SchoolSystemSelector::Loader catalogue)
    : ModalDialog(parent, executor, appStrings().quickSetupDialogTitle(), true), _answered(executor) {
    openSetup = this;
    const S t = appStrings();
    _dialog.set_name("quick-setup-dialog");
    auto& area = _content();
    area.set_size_request(520, 640);
    area.pack_start(iconTitle("starred-symbolic", t.quickSetupDialogTitle()), false, false);
    auto* intro = Gtk::make_managed<Gtk::Label>(t.quickSetupDialogIntro());
    intro->get_style_context()->add_class("dialog-muted");
    intro->set_xalign(0);
    intro->set_line_wrap(true);
    intro->set_max_width_chars(60);
    area.pack_start(*intro, false, false);
    _selector =
        std::make_unique<SchoolSystemSelector>(std::move(catalogue), [this](const std::vector<SchoolYear>& years) {
            // Keeps a copy of the latest selection for the Create button to answer with. Clearing
            // the selection makes the button insensitive again.
            _chosen = years;
            _create.set_sensitive(!_chosen.empty());
        });
    area.pack_start(*_selector, true, true);
    _addButton(_cancel, t.cancel(), "quick-setup-cancel").signal_clicked().connect([this] { _answer(std::nullopt); });
    _addButton(_create, t.quickSetupCreateButton(), "quick-setup-create", true).signal_clicked().connect([this] {
        // Checked again although an empty choice already disables the button, so a list answered
        // from here holds at least one year and cannot be mistaken for a cancelled dialog, which
        // answers nullopt.
        if (!_chosen.empty()) _answer(_chosen);
    });
    _create.set_image_from_icon_name("starred-symbolic", Gtk::ICON_SIZE_BUTTON);
    _create.set_always_show_image(true);
    _create.set_sensitive(false);
    area.show_all();
}

QuickSchoolSetupDialog::~QuickSchoolSetupDialog() {
    // Deletion comes later than the answer, and another set-up dialog may have opened in between.
    // Comparing with this keeps the newer dialog's pointer intact.
    if (openSetup == this) openSetup = nullptr;
}

// The first answer wins: _close() sets _closed, so a second click before the deferred deletion
// returns here instead of completing _answered twice. The pointer is cleared now so that current()
// does not name a hidden dialog.
void QuickSchoolSetupDialog::_answer(std::optional<std::vector<SchoolYear>> answer) {
    if (_closed) return;
    _answered.complete(std::move(answer));
    if (openSetup == this) openSetup = nullptr;
    _close();
}

// ---- Summary ----

Task<bool> QuickSchoolSetupDoneDialog::show(Gtk::Window& parent, Executor& executor, DemoSchoolResult result) {
    // As with the set-up dialog, the object deletes itself once answered, so it is used only
    // before the wait.
    auto* dialog = new QuickSchoolSetupDoneDialog(parent, executor, result);
    auto waiting = dialog->_answered.wait();
    dialog->_dialog.show();
    co_return co_await waiting;
}

QuickSchoolSetupDoneDialog* QuickSchoolSetupDoneDialog::current() {
    return openDone;
}

// Passing false to ModalDialog makes dismiss() do nothing, so Escape and the close button are
// ignored and the user leaves the summary through its button, which answers true.
QuickSchoolSetupDoneDialog::QuickSchoolSetupDoneDialog(Gtk::Window& parent, Executor& executor, DemoSchoolResult result)
    : ModalDialog(parent, executor, appStrings().quickSetupDoneTitle(), false), _answered(executor) {
    openDone = this;
    const S t = appStrings();
    _dialog.set_name("quick-setup-done-dialog");
    auto& area = _content();
    // Asks for at least 420 pixels in width; -1 leaves the height to the content.
    area.set_size_request(420, -1);
    area.pack_start(iconTitle("emblem-default-symbolic", t.quickSetupDoneTitle()), false, false);
    auto* intro = Gtk::make_managed<Gtk::Label>(t.quickSetupDoneIntro());
    intro->set_xalign(0);
    area.pack_start(*intro, false, false);
    // One icon and one sentence for each row, in the order shown. The counts come from the result;
    // the meeting row has none.
    const std::pair<const char*, std::string> entries[] = {
        {"go-home-symbolic", t.quickSetupDoneCourses(result.coursesCreated)},
        {"avatar-default-symbolic", t.quickSetupDoneProfessors(result.professorsCreated)},
        {"mark-location-symbolic", t.quickSetupDoneRooms(result.roomsCreated)},
        {"media-playlist-shuffle-symbolic", t.quickSetupDoneAssignments(result.lecturesAssigned)},
        {"system-users-symbolic", t.quickSetupDoneMeeting()},
        {"x-office-calendar-symbolic", t.quickSetupDoneTimetable(result.sessionsPlaced)},
    };
    for (const auto& [icon, text] : entries) {
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
        auto* image = Gtk::make_managed<Gtk::Image>();
        image->set_from_icon_name(icon, Gtk::ICON_SIZE_MENU);
        image->get_style_context()->add_class("dialog-primary-icon");
        auto* label = Gtk::make_managed<Gtk::Label>(text);
        label->set_xalign(0);
        label->set_line_wrap(true);
        label->set_max_width_chars(56);
        row->pack_start(*image, false, false);
        row->pack_start(*label, true, true);
        area.pack_start(*row, false, false);
        // Remembered for lines(). The pointers hold as long as the dialog does, since its content
        // area owns the managed rows and their labels.
        _lines.push_back(label);
    }
    _addButton(_open, t.quickSetupDoneButton(), "quick-setup-open", true).signal_clicked().connect([this] {
        // The object outlives the click until the main loop is idle, so a second click could still
        // arrive and must not complete the answer again.
        if (_closed) return;
        _answered.complete(true);
        if (openDone == this) openDone = nullptr;
        _close();
    });
    _open.set_image_from_icon_name("go-next-symbolic", Gtk::ICON_SIZE_BUTTON);
    _open.set_always_show_image(true);
    _open.set_image_position(Gtk::POS_RIGHT);
    area.show_all();
}

QuickSchoolSetupDoneDialog::~QuickSchoolSetupDoneDialog() {
    if (openDone == this) openDone = nullptr;
}

// Reads the texts back from the labels, so it returns the sentences as displayed, from top to
// bottom, without the title and the introduction.
std::vector<std::string> QuickSchoolSetupDoneDialog::lines() const {
    std::vector<std::string> texts;
    for (const auto* label : _lines) texts.push_back(label->get_text());
    return texts;
}

}  // namespace morvalen
