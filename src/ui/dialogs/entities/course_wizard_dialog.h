/*
 * Declares a dialog that is built only through show() and reports its closing through a
 * completion, with accessors that expose its live widgets.
 */
#pragma once

#include <gtkmm.h>

#include <memory>
#include <vector>

#include "config/school_system_data.h"
#include "interfaces/completion.h"
#include "interfaces/task.h"
#include "ui/dialogs/modal_dialog.h"
#include "ui/widgets/school_system_selector.h"

namespace morvalen {

class DataEnvironment;

// The toolbar's course wizard: one course per chosen year in the document's school, made before
// the dialog closes. Completes when it has closed.
class CourseWizardDialog : public ModalDialog {
public:
    static Task<void> show(Gtk::Window& parent, Executor& executor, std::shared_ptr<DataEnvironment> document,
                           SchoolSystemSelector::Loader catalogue);
    static CourseWizardDialog* current();

    SchoolSystemSelector& selector() { return *_selector; }
    Gtk::Button& createButton() { return _create; }
    Gtk::Button& cancelButton() { return _cancel; }

private:
    CourseWizardDialog(Gtk::Window& parent, Executor& executor, std::shared_ptr<DataEnvironment> document,
                       SchoolSystemSelector::Loader catalogue);
    // Private, so code outside the class can neither place a wizard on the stack nor delete one
    // through this type.
    ~CourseWizardDialog() override;
    void _dismissed() override { _done(); }
    void _done();
    void _refreshButton();

    std::shared_ptr<DataEnvironment> _document;
    // Completed by _done(); show() waits for it and ignores the value.
    Completion<bool> _closedSignal;
    // The selector's latest report, replaced whole on each callback; empty until the first one,
    // which counts as zero years.
    std::vector<SchoolYear> _chosen;
    std::unique_ptr<SchoolSystemSelector> _selector;
    Gtk::Button _create;
    Gtk::Button _cancel;
};

}  // namespace morvalen
