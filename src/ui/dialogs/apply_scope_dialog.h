#pragma once

#include <gtkmm.h>

#include <memory>
#include <optional>
#include <vector>

#include "interfaces/completion.h"
#include "interfaces/task.h"
#include "objects/model_fwd.h"
#include "ui/dialogs/dialog_form_rules.h"
#include "ui/dialogs/modal_dialog.h"

namespace morvalen {

// "Fix solver result": the whole school, or only the ticked groups and teachers. Answers the
// scope on Fix; none on Cancel, Escape or a click outside.
class ApplyScopeDialog : public ModalDialog {
public:
    static Task<std::optional<ApplyScopeResult>> show(Gtk::Window& parent, Executor& executor,
                                                      std::vector<std::shared_ptr<StudentGroup>> groups,
                                                      std::vector<std::shared_ptr<Professor>> professors);
    static ApplyScopeDialog* current();

    Gtk::CheckButton& selectedOnly() { return _selectedOnly; }
    bool listsShown() const { return _lists.get_visible(); }
    // The row of the group or teacher with that label, or null.
    Gtk::CheckButton* itemButton(const std::string& label);
    std::vector<std::string> headers() const;
    Gtk::Button& fixButton() { return _fix; }
    Gtk::Button& cancelButton() { return _cancel; }

private:
    ApplyScopeDialog(Gtk::Window& parent, Executor& executor, std::vector<std::shared_ptr<StudentGroup>> groups,
                     std::vector<std::shared_ptr<Professor>> professors);
    ~ApplyScopeDialog() override;
    void _dismissed() override { _answer(std::nullopt); }
    void _answer(std::optional<ApplyScopeResult> answer);
    void _refresh();

    Completion<std::optional<ApplyScopeResult>> _answered;
    ApplyScopeModel _model;
    Gtk::CheckButton _selectedOnly;
    Gtk::ScrolledWindow _lists;
    Gtk::Box _listBox{Gtk::ORIENTATION_VERTICAL, 2};
    std::vector<std::pair<std::string, Gtk::CheckButton*>> _items;
    std::vector<std::string> _headers;
    Gtk::Button _fix;
    Gtk::Button _cancel;
};

}  // namespace morvalen
