/*
 * Shows an error as a centred column with an icon, a heading, the message and a button that
 * unfolds the details. The constructor fills the widgets once from the panel; after that, each
 * click flips _detailsShown, and _rebuild() derives the button's look and the visibility of the
 * details from that one flag.
 */
#include "ui/panels/error_panel_view.h"

#include "generated/s.h"
#include "ui/panels/accessibility_helpers.h"
#include "ui/panels/panel_views.h"
#include "ui/theme/program_styles.h"

namespace morvalen {

ErrorPanelView::ErrorPanelView(std::shared_ptr<ErrorPanel> panel)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), _panel(std::move(panel)) {
    installProgramStyles();
    set_name("error-panel");
    get_style_context()->add_class("mv-panel");
    _column.set_halign(Gtk::ALIGN_CENTER);
    _column.set_valign(Gtk::ALIGN_CENTER);
    _column.set_margin_start(24);
    _column.set_margin_end(24);
    _column.set_margin_top(24);
    _column.set_margin_bottom(24);
    set_center_widget(_column);

    _icon.set_from_icon_name("dialog-error-symbolic", Gtk::ICON_SIZE_DIALOG);
    _icon.set_pixel_size(64);
    _icon.get_style_context()->add_class("mv-error-icon");
    // The icon is decorative, as the heading already tells screen readers that an error occurred.
    excludeFromSemantics(_icon);

    const S s = S::of();
    _heading.set_text(s.errorOccurred());
    _heading.set_justify(Gtk::JUSTIFY_CENTER);
    _heading.get_style_context()->add_class("mv-headline-small");
    withPanelHeaderSemantics(_heading, s.errorOccurred());

    _message.set_text(_panel->message());
    _message.set_justify(Gtk::JUSTIFY_CENTER);
    _message.set_line_wrap(true);
    // Together with wrapping, this breaks a long message at about 60 characters instead of
    // widening the column.
    _message.set_max_width_chars(60);
    _message.get_style_context()->add_class("mv-body-large");
    withErrorSemantics(_message, _panel->message());

    _toggle.set_relief(Gtk::RELIEF_NONE);
    _toggle.set_halign(Gtk::ALIGN_CENTER);
    _toggleContent.pack_start(_toggleIcon, Gtk::PACK_SHRINK);
    _toggleContent.pack_start(_toggleLabel, Gtk::PACK_SHRINK);
    _toggle.add(_toggleContent);
    _toggle.signal_clicked().connect([this] { _toggleDetails(); });

    _details.set_text(_panel->details());
    _details.set_selectable(true);
    // Long lines stay whole, so line-based text keeps its layout when read or copied.
    _details.set_line_wrap(false);
    _details.set_xalign(0.0f);
    _details.set_yalign(0.0f);
    _details.get_style_context()->add_class("mv-error-details-text");
    _detailsBox.get_style_context()->add_class("mv-error-details");
    _detailsBox.add(_details);
    if (AtkObject* node = gtk_widget_get_accessible(GTK_WIDGET(_details.gobj()))) {
        atk_object_set_name(node, "Error details");
        atk_object_set_description(node, _panel->details().c_str());
    }

    _column.pack_start(_icon, Gtk::PACK_SHRINK);
    _column.pack_start(_heading, Gtk::PACK_SHRINK);
    _column.pack_start(_message, Gtk::PACK_SHRINK);
    _column.pack_start(_toggle, Gtk::PACK_SHRINK);
    _column.pack_start(_detailsBox, Gtk::PACK_SHRINK);
    // Gives the button its label and icon before the first display.
    _rebuild();
    show_all();
    // show_all() also reveals the details box, so its visibility is set from the flag again;
    // without this the details could start open while the button offers to show them.
    _detailsBox.set_visible(_detailsShown);
}

void ErrorPanelView::_toggleDetails() {
    _detailsShown = !_detailsShown;
    _rebuild();
}

void ErrorPanelView::_rebuild() {
    const S s = S::of();
    const std::string label = _detailsShown ? s.hideDetails() : s.showDetails();
    _toggleLabel.set_text(label);
    _toggleIcon.set_from_icon_name(_detailsShown ? "pan-up-symbolic" : "pan-down-symbolic", Gtk::ICON_SIZE_BUTTON);
    withActionButtonSemantics(_toggle, _detailsShown ? "Hide error details" : "Show error details", label);
    _detailsBox.set_visible(_detailsShown);
    // The label and its box follow the flag together, so neither is left visible alone.
    _details.set_visible(_detailsShown);
}

}  // namespace morvalen
