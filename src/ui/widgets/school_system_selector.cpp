/*
 * Shows a spinner, loads the school systems from an idle callback, then replaces the spinner with
 * a country drop-down and a scrolled list of year check boxes. SchoolSystemChoice holds the
 * systems, the selected one and the ticked years; the widgets mirror it. A country change goes
 * through selectCountry(), which rebuilds the list with _showSystem(), while a tick goes straight
 * to the choice. Until the load is done _choice is null, and the public queries give empty
 * results.
 */
#include "ui/widgets/school_system_selector.h"

#include <exception>

#include "services/localization/app_strings.h"
#include "utils/log_sink.h"

namespace morvalen {

SchoolSystemSelector::SchoolSystemSelector(Loader load, Callback onChange)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8), _loader(std::move(load)), _onChange(std::move(onChange)) {
    set_name("school-system-selector");
    _spinner.set_name("school-system-loading");
    _spinner.set_halign(Gtk::ALIGN_CENTER);
    _spinner.set_valign(Gtk::ALIGN_CENTER);
    _spinner.set_vexpand(true);
    _spinner.start();
    pack_start(_spinner, true, true);
    _spinner.show();
    // The idle call may come after the widget is gone, and connect_once() returns no connection to
    // cut. The weak pointer lets the callback find that out without touching the widget.
    std::weak_ptr<bool> alive = _alive;
    Glib::signal_idle().connect_once([this, alive] {
        if (const auto a = alive.lock(); a && *a) _load();
    });
}

SchoolSystemSelector::~SchoolSystemSelector() {
    *_alive = false;
}

SchoolSystemSelector::Loader SchoolSystemSelector::assetLoader(const std::string& assetsDirectory) {
    return [assetsDirectory] { return SchoolSystemData::load(assetsDirectory); };
}

// Runs once, from the idle callback. A missing loader or a thrown exception leaves the list of
// systems empty, and the panel is built all the same.
void SchoolSystemSelector::_load() {
    std::vector<SchoolSystem> systems;
    try {
        if (_loader) systems = _loader().systems;
    } catch (const std::exception& e) {
        LogSink::write(std::string("Error loading school systems: ") + e.what());
        systems.clear();
    }
    const S t = appStrings();
    _choice = std::make_unique<SchoolSystemChoice>(std::move(systems), t);
    remove(_spinner);

    auto* label = Gtk::make_managed<Gtk::Label>(t.courseWizardDialogCountry());
    _countryRow.pack_start(*label, false, false);
    _countries.set_name("school-system-country");
    _countryRow.pack_start(_countries, true, true);
    // Appended in the order of entries(), so a row number of the drop-down is also an index for
    // SchoolSystemChoice::select().
    for (const auto* system : _choice->entries()) _countries.append(localizedCountryName(t, system->country));
    _syncing = true;
    _countries.set_active(static_cast<int>(_choice->selectedIndex()));
    _syncing = false;
    _countries.signal_changed().connect([this] {
        // selectCountry() moves the drop-down itself, which can fire this handler again; the flag
        // stops it from selecting a second time.
        if (_syncing || _countries.get_active_row_number() < 0) return;
        selectCountry(static_cast<std::size_t>(_countries.get_active_row_number()));
    });
    pack_start(_countryRow, false, false);
    pack_start(*Gtk::make_managed<Gtk::Separator>(), false, false);
    _scroller.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    _scroller.set_vexpand(true);
    _scroller.add(_list);
    pack_start(_scroller, true, true);
    _showSystem();
    show_all();
}

// Throws away the old rows and builds those of the selected system. Destroying a widget takes it
// out of _list, so clearing _rows empties the panel; _yearButtons points at those same check boxes
// and must be cleared with it.
void SchoolSystemSelector::_showSystem() {
    const S t = appStrings();
    _rows.clear();
    _yearButtons.clear();
    _cycles.clear();
    for (const auto& cycle : _choice->selected().cycles) {
        _cycles.push_back(cycle.name);
        auto heading = std::make_unique<Gtk::Label>(cycle.name);
        heading->get_style_context()->add_class("dialog-cycle");
        heading->set_xalign(0);
        heading->set_margin_top(6);
        _list.pack_start(*heading, false, false);
        _rows.push_back(std::move(heading));
        for (const auto& year : cycle.years) {
            auto check = std::make_unique<Gtk::CheckButton>();
            auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
            auto* title = Gtk::make_managed<Gtk::Label>(year.name);
            title->set_xalign(0);
            auto* subtitle = Gtk::make_managed<Gtk::Label>(
                t.courseWizardDialogLectureCount(static_cast<long long>(year.lectures.size())));
            subtitle->set_xalign(0);
            subtitle->get_style_context()->add_class("dialog-muted");
            subtitle->get_style_context()->add_class("dialog-small");
            texts->pack_start(*title, false, false);
            texts->pack_start(*subtitle, false, false);
            check->add(*texts);
            // Set before the handler is connected, so building the list reports no change.
            check->set_active(_choice->isTicked(year));
            // Years are told apart by address, not by name, so this must point at the year held by
            // the choice and not at a copy.
            const SchoolYear* ticked = &year;
            Gtk::CheckButton* raw = check.get();
            check->signal_toggled().connect([this, ticked, raw] {
                if (_syncing) return;
                _choice->setTicked(*ticked, raw->get_active());
                if (_onChange) _onChange(_choice->chosenYears());
            });
            _list.pack_start(*check, false, false);
            _yearButtons.emplace_back(&year, check.get());
            _rows.push_back(std::move(check));
        }
        auto divider = std::make_unique<Gtk::Separator>();
        _list.pack_start(*divider, false, false, 4);
        _rows.push_back(std::move(divider));
    }
    _list.show_all();
}

std::vector<std::string> SchoolSystemSelector::countryNames() const {
    std::vector<std::string> names;
    if (!_choice) return names;
    const S t = appStrings();
    for (const auto* system : _choice->entries()) names.push_back(localizedCountryName(t, system->country));
    return names;
}

std::string SchoolSystemSelector::shownCountry() const {
    return _choice ? localizedCountryName(appStrings(), _choice->selected().country) : std::string();
}

// Does nothing before the load is done. An index out of range keeps the current country, but the
// ticks are dropped, the rows rebuilt and the callback called all the same.
void SchoolSystemSelector::selectCountry(std::size_t index) {
    if (!_choice) return;
    _choice->select(index);
    _syncing = true;
    // Reads the index back from the choice, so the drop-down shows the real selection even when
    // the given index was refused.
    _countries.set_active(static_cast<int>(_choice->selectedIndex()));
    _syncing = false;
    _showSystem();
    // Selecting a country has cleared the ticks, so the chosen years are reported as empty.
    if (_onChange) _onChange({});
}

// Gives the first match in list order if two years share a name. The pointer is good only until
// the next country change, which destroys the check boxes.
Gtk::CheckButton* SchoolSystemSelector::yearButton(const std::string& name) {
    for (const auto& [year, button] : _yearButtons) {
        if (year->name == name) return button;
    }
    return nullptr;
}

std::vector<std::string> SchoolSystemSelector::cycleNames() const {
    return _cycles;
}

}  // namespace morvalen
