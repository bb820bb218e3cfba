#pragma once

#include <gtkmm.h>

#include <memory>
#include <optional>
#include <vector>

#include "config/demo_school_builder.h"
#include "config/school_system_data.h"
#include "interfaces/completion.h"
#include "interfaces/task.h"
#include "ui/dialogs/modal_dialog.h"
#include "ui/widgets/school_system_selector.h"

namespace morvalen {

// The quick school set-up's first step: the years of a school system. Answers the chosen years
// ("Create my school"), or none when cancelled or closed.
class QuickSchoolSetupDialog : public ModalDialog {
public:
    static Task<std::optional<std::vector<SchoolYear>>> show(Gtk::Window& parent, Executor& executor,
                                                             SchoolSystemSelector::Loader catalogue);
    static QuickSchoolSetupDialog* current();

    SchoolSystemSelector& selector() { return *_selector; }
    Gtk::Button& createButton() { return _create; }
    Gtk::Button& cancelButton() { return _cancel; }

private:
    QuickSchoolSetupDialog(Gtk::Window& parent, Executor& executor, SchoolSystemSelector::Loader catalogue);
    ~QuickSchoolSetupDialog() override;
    void _dismissed() override { _answer(std::nullopt); }
    void _answer(std::optional<std::vector<SchoolYear>> answer);

    Completion<std::optional<std::vector<SchoolYear>>> _answered;
    std::vector<SchoolYear> _chosen;
    std::unique_ptr<SchoolSystemSelector> _selector;
    Gtk::Button _create;
    Gtk::Button _cancel;
};

// What the quick set-up built; one button, "Open my school", answers true. Escape and a click
// outside do nothing.
class QuickSchoolSetupDoneDialog : public ModalDialog {
public:
    static Task<bool> show(Gtk::Window& parent, Executor& executor, DemoSchoolResult result);
    static QuickSchoolSetupDoneDialog* current();

    std::vector<std::string> lines() const;
    Gtk::Button& openButton() { return _open; }

private:
    QuickSchoolSetupDoneDialog(Gtk::Window& parent, Executor& executor, DemoSchoolResult result);
    ~QuickSchoolSetupDoneDialog() override;
    void _dismissed() override {}

    Completion<bool> _answered;
    std::vector<Gtk::Label*> _lines;
    Gtk::Button _open;
};

}  // namespace morvalen
