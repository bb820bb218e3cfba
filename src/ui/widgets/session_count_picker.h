#pragma once

#include <gtkmm/box.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/label.h>

#include <functional>
#include <vector>

namespace morvalen {

// "Sessions per Week:" and a drop-down of the counts 1 to the maximum; choosing one reports it.
// Stateless: the caller stores the count and builds the picker again.
class SessionCountPicker : public Gtk::Box {
public:
    SessionCountPicker(int count, int maximum, std::function<void(int)> onChanged);

    Gtk::ComboBoxText& dropDown() { return _dropDown; }
    std::vector<int> counts() const { return _counts; }
    // As a choice in the drop-down would.
    void choose(int count);

private:
    Gtk::Label _label;
    Gtk::ComboBoxText _dropDown;
    std::vector<int> _counts;
    std::function<void(int)> _onChanged;
};

}  // namespace morvalen
