#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/stack.h>

#include "ui/widgets/compact_row_list.h"
#include "ui/widgets/professor_selector_model.h"

namespace morvalen {

// The two-list teacher picker: the available teachers on the left, the assigned ones on the
// right, the two arrows between them. It draws its model and forwards taps and presses to it;
// the model outlives the widget.
class ProfessorSelectorWidget : public Gtk::Box {
public:
    static constexpr int rowHeight = 40;

    explicit ProfessorSelectorWidget(ProfessorSelectorModel& model);
    ~ProfessorSelectorWidget() override;

    ProfessorSelectorModel& model() { return _model; }
    CompactRowList& list(ProfessorSelectorModel::Side side) {
        return side == ProfessorSelectorModel::Side::available ? _availableList : _assignedList;
    }
    Gtk::Label& emptyLabel(ProfessorSelectorModel::Side side) {
        return side == ProfessorSelectorModel::Side::available ? _availableEmpty : _assignedEmpty;
    }
    Gtk::Button& assignButton() { return _assign; }
    Gtk::Button& unassignButton() { return _unassign; }
    // Draws the model again.
    void refresh();

private:
    Gtk::Box& _buildList(ProfessorSelectorModel::Side side, Gtk::Box& frame, Gtk::Label& title, Gtk::Stack& stack,
                         CompactRowList& list, Gtk::Label& empty);
    void _buildControlButtons();
    void _refreshList(ProfessorSelectorModel::Side side);

    ProfessorSelectorModel& _model;
    Gtk::Box _availableFrame{Gtk::ORIENTATION_VERTICAL, 0};
    Gtk::Box _assignedFrame{Gtk::ORIENTATION_VERTICAL, 0};
    Gtk::Label _availableTitle;
    Gtk::Label _assignedTitle;
    Gtk::Stack _availableStack;
    Gtk::Stack _assignedStack;
    CompactRowList _availableList;
    CompactRowList _assignedList;
    Gtk::Label _availableEmpty;
    Gtk::Label _assignedEmpty;
    Gtk::Box _buttons{Gtk::ORIENTATION_VERTICAL, 16};
    Gtk::Button _assign;
    Gtk::Button _unassign;
};

}  // namespace morvalen
