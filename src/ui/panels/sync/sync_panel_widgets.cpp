/*
 * Builds the icon button and the two-page body that panels fill from a model. A panel asks for a
 * rebuild, the stored callback runs once in the next idle, and inside it the panel calls
 * freshContent, packs its widgets and ends with showContent.
 */
#include "ui/panels/sync/sync_panel_widgets.h"

#include <gtkmm.h>

#include <utility>

#include "ui/panels/accessibility_helpers.h"

namespace morvalen::sync_widgets {

Gtk::Button* iconTextButton(const std::string& name, const char* icon, const std::string& text) {
    auto* button = Gtk::make_managed<Gtk::Button>();
    button->set_name(name);
    auto* content = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    auto* image = Gtk::make_managed<Gtk::Image>();
    image->set_from_icon_name(icon, Gtk::ICON_SIZE_BUTTON);
    excludeFromSemantics(*image);
    content->pack_start(*image, Gtk::PACK_SHRINK);
    content->pack_start(*Gtk::make_managed<Gtk::Label>(text), Gtk::PACK_SHRINK);
    button->add(*content);
    withActionButtonSemantics(*button, text, text);
    return button;
}

// Only stores the callback, so an owner may pass one that uses members not yet constructed. There
// is no content box until the first freshContent.
RebuiltBody::RebuiltBody(const EmptyState& empty, const std::string& scrollerName, std::string contentPage,
                         std::function<void()> rebuild)
    : _contentPage(std::move(contentPage)), _rebuild(std::move(rebuild)), _emptyHint(empty.hint) {
    _empty.set_name(empty.name);
    _empty.set_halign(Gtk::ALIGN_CENTER);
    _empty.set_valign(Gtk::ALIGN_CENTER);
    auto* image = Gtk::make_managed<Gtk::Image>();
    image->set_from_icon_name(empty.icon, Gtk::ICON_SIZE_DIALOG);
    image->set_pixel_size(empty.pixelSize);
    image->get_style_context()->add_class("mv-secondary-icon");
    excludeFromSemantics(*image);
    _empty.pack_start(*image, Gtk::PACK_SHRINK);
    auto* title = Gtk::make_managed<Gtk::Label>(empty.title);
    title->get_style_context()->add_class("mv-title-medium");
    _empty.pack_start(*title, Gtk::PACK_SHRINK);
    _empty.pack_start(_emptyHint, Gtk::PACK_SHRINK);
    add(_empty, "empty");
    _scroller.set_name(scrollerName);
    _scroller.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    _scroller.add(_holder);
    add(_scroller, _contentPage);
}

// The idle handler captures this object and must not fire after it is gone.
RebuiltBody::~RebuiltBody() {
    _idle.disconnect();
}

void RebuiltBody::requestRebuild() {
    if (_idle.connected()) return;
    // Returning false ends the handler after one run; true would rebuild in every idle.
    _idle = Glib::signal_idle().connect([this] {
        rebuildNow();
        return false;
    });
}

void RebuiltBody::rebuildNow() {
    _idle.disconnect();
    if (_rebuild) _rebuild();
}

// The old box leaves the holder before it is destroyed, and the returned reference is valid only
// until the next call.
Gtk::Box& RebuiltBody::freshContent(int spacing) {
    if (_content) _holder.remove(*_content);
    _content = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, spacing);
    _holder.pack_start(*_content, Gtk::PACK_SHRINK);
    return *_content;
}

void RebuiltBody::showContent(bool any) {
    if (_content) _content->show_all();
    set_visible_child(any ? _contentPage : "empty");
}

}  // namespace morvalen::sync_widgets
