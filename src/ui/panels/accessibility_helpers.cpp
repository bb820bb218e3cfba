/*
 * Sets the role, name and description that assistive technologies read from a widget's ATK object.
 * The functions return the widget they were given, so a call can wrap it where it is being placed.
 */
#include "ui/panels/accessibility_helpers.h"

#include <gtkmm.h>

namespace morvalen {
namespace {

AtkObject* accessibleOf(Gtk::Widget& widget) {
    // The object belongs to the widget, so callers must not unref it.
    return gtk_widget_get_accessible(widget.gobj());
}

}  // namespace

Gtk::Widget& withActionButtonSemantics(Gtk::Widget& button, const std::string& hint, const std::string& label) {
    if (AtkObject* node = accessibleOf(button)) {
        atk_object_set_role(node, ATK_ROLE_PUSH_BUTTON);
        atk_object_set_name(node, label.c_str());
        atk_object_set_description(node, hint.c_str());
    }
    // This changes the widget itself, not just its description: a button meant to be disabled has
    // to be made insensitive after this call.
    button.set_sensitive(true);
    return button;
}

Gtk::Widget& withErrorSemantics(Gtk::Widget& text, const std::string& message) {
    if (AtkObject* node = accessibleOf(text)) {
        // An alert is what screen readers announce as soon as it shows.
        atk_object_set_role(node, ATK_ROLE_ALERT);
        atk_object_set_name(node, "Error");
        atk_object_set_description(node, message.c_str());
    }
    return text;
}

Gtk::Widget& withPanelHeaderSemantics(Gtk::Widget& text, const std::string& label) {
    if (AtkObject* node = accessibleOf(text)) {
        atk_object_set_role(node, ATK_ROLE_HEADING);
        atk_object_set_name(node, label.c_str());
    }
    return text;
}

Gtk::Widget& excludeFromSemantics(Gtk::Widget& icon) {
    if (AtkObject* node = accessibleOf(icon)) {
        // The icon stays visible on screen; only its accessible object is marked as redundant and
        // left nameless.
        atk_object_set_role(node, ATK_ROLE_REDUNDANT_OBJECT);
        atk_object_set_name(node, "");
    }
    return icon;
}

}  // namespace morvalen
