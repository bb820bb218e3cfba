#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/menu.h>

#include <cstdint>
#include <memory>

#include "ui/panels/planning/wishes_panel_model.h"

namespace morvalen {

class DataEnvironment;
class ProfileSelectionRow;
class TimetableGridWidget;

// The wishes editor on screen: the teacher's profile row, the legend, the painted grid and the
// toolbar; or the centred message of a missing time collection or wish grid. It draws what the
// model says and forwards the user's gestures to it.
class WishesPanelView : public Gtk::Box {
public:
    WishesPanelView(std::shared_ptr<WishesPanelModel> model, std::shared_ptr<DataEnvironment> environment);
    ~WishesPanelView() override;

    const std::shared_ptr<WishesPanelModel>& model() const noexcept { return _model; }
    TimetableGridWidget* grid() const noexcept { return _grid; }
    ProfileSelectionRow* profileRow() const noexcept { return _profileRow; }
    Gtk::Button* undoButton() const noexcept { return _undo; }
    Gtk::Button* redoButton() const noexcept { return _redo; }
    Gtk::Button* copyButton() const noexcept { return _copy; }
    // The value menu while it is open or was last opened, else null.
    Gtk::Menu* valueMenu() const noexcept { return _menu.get(); }

private:
    void _build();
    void _refresh();
    void _showValueMenu(std::int64_t checked, const GdkEvent* event);

    std::shared_ptr<WishesPanelModel> _model;
    std::shared_ptr<DataEnvironment> _environment;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
    WishesPanelShown _builtFor = WishesPanelShown::noTimeCollection;
    bool _built = false;
    int _builtShape = -1;
    std::unique_ptr<Gtk::Widget> _content;
    TimetableGridWidget* _grid = nullptr;
    ProfileSelectionRow* _profileRow = nullptr;
    Gtk::Button* _undo = nullptr;
    Gtk::Button* _redo = nullptr;
    Gtk::Button* _copy = nullptr;
    std::unique_ptr<Gtk::Menu> _menu;
};

}  // namespace morvalen
