/*
 * Runs a modal wizard that turns chosen school years into courses. show() creates the dialog and
 * waits on _closedSignal; the selector's callback fills _chosen, which drives the create button's
 * label and whether it can be pressed. Create generates the courses and then takes the same exit
 * as cancel and dismissal, _done(). The file-level openWizard pointer lets current() find the
 * wizard while it is up.
 */
#include "ui/dialogs/entities/course_wizard_dialog.h"

#include "config/course_wizard_logic.h"
#include "environment/data_environment.h"
#include "services/localization/app_strings.h"
#include "ui/dialogs/dialog_form_rules.h"

namespace morvalen {

namespace {

CourseWizardDialog* openWizard = nullptr;

}  // namespace

Task<void> CourseWizardDialog::show(Gtk::Window& parent, Executor& executor, std::shared_ptr<DataEnvironment> document,
                                    SchoolSystemSelector::Loader catalogue) {
    auto* dialog = new CourseWizardDialog(parent, executor, std::move(document), std::move(catalogue));
    // The wait is taken before the window appears, so it already exists when a button can complete
    // the signal.
    auto waiting = dialog->_closedSignal.wait();
    dialog->_dialog.show();
    co_await waiting;
}

CourseWizardDialog* CourseWizardDialog::current() {
    return openWizard;
}

CourseWizardDialog::CourseWizardDialog(Gtk::Window& parent, Executor& executor,
                                       std::shared_ptr<DataEnvironment> document,
                                       SchoolSystemSelector::Loader catalogue)
    : ModalDialog(parent, executor, appStrings().courseWizardDialogTitle(), true),
      _document(std::move(document)),
      _closedSignal(executor) {
    openWizard = this;
    const S t = appStrings();
    _dialog.set_name("course-wizard-dialog");
    auto& area = _content();
    area.set_size_request(500, 600);
    auto* title = Gtk::make_managed<Gtk::Label>(t.courseWizardDialogTitle());
    title->get_style_context()->add_class("dialog-heading");
    title->set_xalign(0);
    area.pack_start(*title, false, false);
    _selector =
        std::make_unique<SchoolSystemSelector>(std::move(catalogue), [this](const std::vector<SchoolYear>& years) {
            _chosen = years;
            _refreshButton();
        });
    area.pack_start(*_selector, true, true);
    _addButton(_cancel, t.cancel(), "course-wizard-cancel").signal_clicked().connect([this] { _done(); });
    _addButton(_create, t.courseWizardDialogCreate(0), "course-wizard-create", true).signal_clicked().connect([this] {
        // The count is checked again on the click itself, so creation does not depend on the
        // button's sensitivity alone.
        if (_closed || !dialog_rules::canCreateCourses(_chosen.size())) return;
        CourseWizardLogic::generateCoursesForSchool(_document->school(), _chosen);
        _done();
    });
    _refreshButton();
    area.show_all();
}

CourseWizardDialog::~CourseWizardDialog() {
    // A later wizard may have replaced the pointer; only the wizard it names may clear it.
    if (openWizard == this) openWizard = nullptr;
}

void CourseWizardDialog::_refreshButton() {
    _create.set_label(appStrings().courseWizardDialogCreate(static_cast<long long>(_chosen.size())));
    _create.set_sensitive(dialog_rules::canCreateCourses(_chosen.size()));
}

void CourseWizardDialog::_done() {
    if (_closed) return;
    // Reached after generateCoursesForSchool() on the create path, so the code waiting in show()
    // resumes with the courses already made.
    _closedSignal.complete(true);
    if (openWizard == this) openWizard = nullptr;
    _close();
}

}  // namespace morvalen
