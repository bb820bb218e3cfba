#pragma once

#include <gtkmm.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "config/school_system_data.h"
#include "ui/widgets/school_system_selector_model.h"

namespace morvalen {

// The panel from which school years are picked: a country, then any years of its cycles. The
// catalogue is read once the panel is up (a busy indicator until then); the generic system is
// always offered, and is the only one when the catalogue cannot be read. The callback gets the
// chosen years, in the order they were ticked, after every change.
class SchoolSystemSelector : public Gtk::Box {
public:
    using Loader = std::function<SchoolSystemData()>;
    using Callback = std::function<void(const std::vector<SchoolYear>&)>;

    SchoolSystemSelector(Loader load, Callback onChange);
    // The catalogue of the program's assets.
    static Loader assetLoader(const std::string& assetsDirectory);
    ~SchoolSystemSelector() override;

    bool isLoading() const { return _choice == nullptr; }
    std::vector<std::string> countryNames() const;
    std::string shownCountry() const;
    void selectCountry(std::size_t index);
    // The year's check box in the shown system, or null.
    Gtk::CheckButton* yearButton(const std::string& name);
    std::vector<std::string> cycleNames() const;

private:
    void _load();
    void _showSystem();

    Loader _loader;
    Callback _onChange;
    std::unique_ptr<SchoolSystemChoice> _choice;
    Gtk::Spinner _spinner;
    Gtk::Box _countryRow{Gtk::ORIENTATION_HORIZONTAL, 8};
    Gtk::ComboBoxText _countries;
    Gtk::ScrolledWindow _scroller;
    Gtk::Box _list{Gtk::ORIENTATION_VERTICAL, 4};
    std::vector<std::unique_ptr<Gtk::Widget>> _rows;
    std::vector<std::pair<const SchoolYear*, Gtk::CheckButton*>> _yearButtons;
    std::vector<std::string> _cycles;
    bool _syncing = false;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace morvalen
