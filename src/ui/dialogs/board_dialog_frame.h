#pragma once

#include <gtkmm.h>

#include <functional>
#include <string>

namespace morvalen::board_dialogs {

// A modal dialog over the parent (or the active window), named for tests and styles.
Gtk::Dialog* makeDialog(Gtk::Window* parent, const std::string& name, const std::string& title);
// The message text, wrapped, as the dialog's content.
void addMessage(Gtk::Dialog& dialog, const std::string& message);
// Calls the handler once with the response (a negative one when closed otherwise), then hides
// the dialog and frees it on the next turn of the loop.
void onAnswer(Gtk::Dialog& dialog, std::function<void(int)> handler);

}  // namespace morvalen::board_dialogs
