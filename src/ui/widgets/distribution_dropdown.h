#pragma once

#include <gtkmm/box.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/label.h>

#include <functional>
#include <string>
#include <vector>

namespace morvalen {

// "Session Distribution:" with the distributions of the count (up to seven sessions) and the
// error of a text that does not fit; from eight sessions on, the enforced standard distribution
// in a grey box. Choosing an entry reports its text; the caller stores it and builds again.
class DistributionDropdown : public Gtk::Box {
public:
    DistributionDropdown(int count, const std::string& distribution, std::function<void(const std::string&)> onChanged);

    // Null in the fixed form.
    Gtk::ComboBoxText* dropDown() { return _fixed ? nullptr : &_dropDown; }
    std::vector<std::string> choices() const { return _choices; }
    // The error line or the fixed box's text ("" when not shown).
    std::string errorText() const;
    std::string fixedText() const;
    // As a choice in the drop-down would.
    void choose(const std::string& distribution);

private:
    bool _fixed = false;
    Gtk::Box _row{Gtk::ORIENTATION_HORIZONTAL, 8};
    Gtk::Label _label;
    Gtk::ComboBoxText _dropDown;
    Gtk::Label _error;
    Gtk::Label _fixedText;
    Gtk::Label _note;
    std::vector<std::string> _choices;
    std::function<void(const std::string&)> _onChanged;
};

}  // namespace morvalen
