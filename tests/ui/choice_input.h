#pragma once

// Picking an entry of a ChoiceButton as a user does: a real click on the button, then on the
// entry in the list it opens.

#include <gtkmm.h>

#include <chrono>
#include <vector>

#include "ui/ui_test_support.h"
#include "ui/widgets/choice_button.h"
#include "ui/xtest_input.h"

namespace morvalen::ui_testing {

// The items of the button's open list, in order; empty while it is not open.
inline std::vector<Gtk::MenuItem*> openChoiceItems(ChoiceButton& choice) {
    std::vector<Gtk::MenuItem*> items;
    Gtk::Menu* menu = choice.menu();
    if (menu == nullptr || !menu->get_mapped()) return items;
    for (Gtk::Widget* child : menu->get_children()) {
        if (auto* item = dynamic_cast<Gtk::MenuItem*>(child)) items.push_back(item);
    }
    return items;
}

// Opens the list with the pointer and clicks its entry; false when the list did not open or has
// no such entry.
inline bool chooseWithPointer(XTestInput& input, ChoiceButton& choice, int entry) {
    input.moveTo(choice, 1, 1);
    input.click(choice);
    if (!pumpUntil([&] { return !openChoiceItems(choice).empty(); })) return false;
    // The list's opening animation ends before an item takes a click.
    pumpFor(std::chrono::milliseconds(200));
    const auto items = openChoiceItems(choice);
    if (entry < 0 || static_cast<std::size_t>(entry) >= items.size()) return false;
    input.click(*items[static_cast<std::size_t>(entry)]);
    pumpFor(std::chrono::milliseconds(150));
    return true;
}

// The index of the entry with that label, or -1.
inline int choiceIndex(const ChoiceButton& choice, const std::string& label) {
    const auto& entries = choice.entries();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].label == label) return static_cast<int>(i);
    }
    return -1;
}

}  // namespace morvalen::ui_testing
