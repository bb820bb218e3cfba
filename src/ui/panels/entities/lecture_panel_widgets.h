#pragma once

#include <string>

#include "objects/mv_color.h"

namespace Gtk {
class Box;
class Button;
class CheckButton;
class Label;
class Switch;
class Widget;
}  // namespace Gtk

namespace morvalen::lecture_widgets {

// The panel header: an icon, the bold title and below it a small muted line (handed back).
Gtk::Widget* headerBar(const std::string& iconName, const std::string& title, Gtk::Label*& subtitle);
// The child centred, as wide as the width asked for.
Gtk::Widget* centredColumn(Gtk::Widget& child, int width);
Gtk::Label* sectionTitle(const std::string& text);
Gtk::Label* fieldLabel(const std::string& text);
// Takes every child out of the box (managed children are freed).
void clear(Gtk::Box& box);
// A 40 by 40 rounded square in the colour with a 2-pixel border; with the edit mark in the
// colour that contrasts with the fill.
Gtk::Button* colourSwatch(const MVColor& colour, bool editMark);
// A check box with a title and a small subtitle below it.
Gtk::CheckButton* checkLine(const std::string& title, const std::string& subtitle, bool active);
// A line with a title, its subtitle and a switch at the end; the switch is handed back.
Gtk::Widget* switchLine(const std::string& title, const std::string& subtitle, bool active, Gtk::Switch*& toggle);
// A centred icon, title and text.
Gtk::Widget* emptyState(const std::string& iconName, const std::string& title, const std::string& text);

}  // namespace morvalen::lecture_widgets
