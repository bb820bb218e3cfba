#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/entry.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/label.h>
#include <gtkmm/stack.h>

#include <memory>
#include <string>
#include <vector>

#include "interfaces/task.h"
#include "ui/editors/time_collection_editor_model.h"
#include "utils/change_notifier.h"

namespace morvalen {

class Executor;
class School;
class TimeCollectionGridEditor;

// The school's time collections: a toolbar (the collection drop-down, add, delete, the name,
// all days equal, "Combine the others", settings) above the slot grid of the selected one.
// The warning about what time changes do opens once the editor has been drawn.
class TimeCollectionEditor : public Gtk::Box {
public:
    TimeCollectionEditor(std::shared_ptr<School> school, Executor& executor);
    ~TimeCollectionEditor() override;

    TimeCollectionEditorModel& model() { return _model; }
    Gtk::ComboBoxText& collectionChoice() { return _choice; }
    Gtk::Button& addButton() { return _add; }
    Gtk::Button& deleteButton() { return _delete; }
    Gtk::Entry& nameEntry() { return _name; }
    Gtk::Button& combineButton() { return _combine; }
    Gtk::Button& settingsButton() { return _settings; }
    // The grid of the selected collection, null while none is selected.
    TimeCollectionGridEditor* grid() { return _grid.get(); }

private:
    void _onCollectionSelected();
    void _onAddCollection();
    void _onDeleteCollection();
    void _onNameChanged();
    void _onAllEqualChanged();
    void _openSettings();
    void _rebuildFromOthers();
    Task<void> _combineFlow();
    void _showWarningDialog();
    void _onSchoolChanged();
    // Sets every control from the model; the grid follows the selected collection.
    void _updateControllers();
    void _fillChoices();
    Gtk::Window* _parentWindow();

    TimeCollectionEditorModel _model;
    Executor& _executor;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
    Connection _schoolConnection;
    bool _updating = false;
    bool _warningPosted = false;
    std::vector<std::string> _choiceKeys;

    Gtk::FlowBox _toolbar;
    Gtk::ComboBoxText _choice;
    Gtk::Button _add;
    Gtk::Button _delete;
    Gtk::Box _nameBox{Gtk::ORIENTATION_HORIZONTAL, 6};
    Gtk::Label _nameLabel;
    Gtk::Entry _name;
    Gtk::CheckButton _allEqual;
    Gtk::Button _combine;
    Gtk::Button _settings;
    Gtk::Stack _body;
    Gtk::Label _noneSelected;
    std::unique_ptr<TimeCollectionGridEditor> _grid;
};

}  // namespace morvalen
