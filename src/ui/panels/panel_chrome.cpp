/*
 * Builds the shared GTK pieces around entity panels: their style sheet, a header bar, a stack that
 * swaps a card list for an empty notice, the line inside a card and a width-limited column. The
 * widgets carry style classes that the sheet in this code selects, so a class name has to change
 * in both places. Optional parts start hidden and are shown by the call that fills them. The
 * column overrides GTK's measuring and allocation steps, which have to agree on the width given to
 * the child.
 */
#include "ui/panels/panel_chrome.h"

#include <gtkmm.h>

#include <algorithm>

#include "environment/gui_environment.h"
#include "environment/messages_panel.h"
#include "ui/theme/program_style_sheets.h"
#include "ui/theme/program_styles.h"

namespace morvalen {
namespace {

// Colours are theme names such as @mv_surface, which have to be defined by another loaded sheet.
// The primary icon, card title and card subtitle rules apply only inside an element that has the
// mv-entity-card class.
constexpr const char* entityPanelCss = R"css(
.mv-entity-header { background-color: @mv_surface; border-bottom: 1px solid @mv_border; padding: 12px 16px; }
.mv-entity-header .mv-entity-title { font-size: 16px; font-weight: bold; }
.mv-entity-header .mv-entity-subtitle { font-size: 12px; color: @mv_text_secondary; }
.mv-entity-panel { background-color: @mv_background; color: @mv_text_primary; }
.mv-entity-muted { color: @mv_text_secondary; }
.mv-entity-error { color: @mv_danger; }
.mv-entity-heading { font-weight: bold; }
.mv-entity-frame { border: 1px solid @mv_border; border-radius: 4px; background-color: @mv_surface; }
.mv-entity-none { font-style: italic; color: @mv_text_secondary; }
.mv-entity-card { border: 1px solid @mv_border; border-radius: 8px; background-color: @mv_surface; padding: 10px 12px; }
.mv-entity-card.selected { background-color: @mv_accent_soft; border-color: alpha(@mv_accent, 0.6); }
.mv-entity-card .mv-entity-card-title { font-size: 14px; }
.mv-entity-card.selected .mv-entity-card-title { font-weight: bold; }
.mv-entity-card .mv-entity-card-subtitle { font-size: 12px; color: @mv_text_secondary; }
.mv-entity-card image.mv-entity-primary { color: @mv_accent; }
.mv-entity-big-icon { color: alpha(@mv_text_secondary, 0.7); }
)css";

}  // namespace

MessagesHook* panelMessages() {
    auto* gui = GUIEnvironment::instance();
    return gui ? &gui->messagesPanel() : nullptr;
}

// Returns a pointer to static text, valid for the whole run and not to be freed.
const char* style_sheets::entityPanels() {
    return entityPanelCss;
}

PanelHeaderBar::PanelHeaderBar(const std::string& title) : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8), _title(title) {
    installProgramStyles();
    get_style_context()->add_class("mv-entity-header");
    _title.set_xalign(0);
    _title.set_ellipsize(Pango::ELLIPSIZE_END);
    _title.get_style_context()->add_class("mv-entity-title");
    _subtitle.set_xalign(0);
    _subtitle.set_ellipsize(Pango::ELLIPSIZE_END);
    _subtitle.get_style_context()->add_class("mv-entity-subtitle");
    // Keeps a show_all on the surrounding panel from revealing an empty line; setSubtitle shows
    // the label explicitly. The refresh button is held back in the same way until it has a
    // handler.
    _subtitle.set_no_show_all(true);
    _texts.set_valign(Gtk::ALIGN_CENTER);
    _texts.pack_start(_title, Gtk::PACK_SHRINK);
    _texts.pack_start(_subtitle, Gtk::PACK_SHRINK);
    // The texts take all the spare width, which pushes the refresh button to the right end and
    // lets long titles shorten with an ellipsis.
    pack_start(_texts, Gtk::PACK_EXPAND_WIDGET);
    _refresh.set_image_from_icon_name("view-refresh-symbolic", Gtk::ICON_SIZE_BUTTON);
    _refresh.set_relief(Gtk::RELIEF_NONE);
    _refresh.set_valign(Gtk::ALIGN_CENTER);
    _refresh.set_name("panel-refresh");
    _refresh.set_no_show_all(true);
    pack_end(_refresh, Gtk::PACK_SHRINK);
}

void PanelHeaderBar::setSubtitle(const std::string& text) {
    _subtitle.set_text(text);
    _subtitle.show();
}

// Each call connects one more handler and leaves earlier ones in place, so call it once per
// header.
void PanelHeaderBar::addRefresh(const std::string& tooltip, std::function<void()> onRefresh) {
    _refresh.set_tooltip_text(tooltip);
    _refresh.signal_clicked().connect(std::move(onRefresh));
    _refresh.show();
}

EntityCardStack::EntityCardStack(const char* emptyIcon, int emptyIconSize, const std::string& emptyText)
    : _emptyText(emptyText) {
    _cards.set_margin_top(16);
    _cards.set_margin_bottom(16);
    _cards.set_margin_start(16);
    _cards.set_margin_end(16);
    // With no horizontal scrolling the cards have to fit the panel's width; only the height
    // scrolls.
    _scroller.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    _scroller.add(_cards);
    // The child names "cards" and "empty" are the ones showEmpty selects by.
    add(_scroller, "cards");
    auto* empty = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    empty->set_halign(Gtk::ALIGN_CENTER);
    empty->set_valign(Gtk::ALIGN_CENTER);
    auto* icon = Gtk::make_managed<Gtk::Image>();
    icon->set_from_icon_name(emptyIcon, Gtk::ICON_SIZE_DIALOG);
    icon->set_pixel_size(emptyIconSize);
    icon->get_style_context()->add_class("mv-entity-big-icon");
    empty->pack_start(*icon, Gtk::PACK_SHRINK);
    _emptyText.get_style_context()->add_class("mv-entity-muted");
    empty->pack_start(_emptyText, Gtk::PACK_SHRINK);
    add(*empty, "empty");
}

void EntityCardStack::clearCards() {
    // get_children returns a separate list, so removing cards does not disturb the loop.
    for (auto* child : _cards.get_children()) _cards.remove(*child);
}

void EntityCardStack::addCard(Gtk::Widget& card) {
    // Cards are often added after the panel itself was shown, and GTK widgets start hidden, so
    // each is shown here.
    card.show_all();
    _cards.pack_start(card, Gtk::PACK_SHRINK);
}

// GTK switches only to a child that is itself visible, so the stack's contents must have been
// shown before this call.
void EntityCardStack::showEmpty(bool empty) {
    set_visible_child(empty ? "empty" : "cards");
}

Gtk::Box* entityCardLine(const char* iconName, const std::string& title, const std::string& subtitle,
                         bool ellipsizeTitle) {
    auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    auto* icon = Gtk::make_managed<Gtk::Image>();
    icon->set_from_icon_name(iconName, Gtk::ICON_SIZE_LARGE_TOOLBAR);
    icon->get_style_context()->add_class("mv-entity-primary");
    line->pack_start(*icon, Gtk::PACK_SHRINK);
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    texts->set_valign(Gtk::ALIGN_CENTER);
    auto* titleLabel = Gtk::make_managed<Gtk::Label>(title);
    titleLabel->set_xalign(0);
    if (ellipsizeTitle) titleLabel->set_ellipsize(Pango::ELLIPSIZE_END);
    titleLabel->get_style_context()->add_class("mv-entity-card-title");
    texts->pack_start(*titleLabel, Gtk::PACK_SHRINK);
    // No label is made for an empty subtitle, so the title alone is centred beside the icon.
    if (!subtitle.empty()) {
        auto* subtitleLabel = Gtk::make_managed<Gtk::Label>(subtitle);
        subtitleLabel->set_xalign(0);
        subtitleLabel->get_style_context()->add_class("mv-entity-card-subtitle");
        texts->pack_start(*subtitleLabel, Gtk::PACK_SHRINK);
    }
    line->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    return line;
}

void CentredColumn::get_preferred_width_vfunc(int& minimum, int& natural) const {
    minimum = natural = 0;
    if (const Gtk::Widget* child = get_child(); child && child->get_visible()) {
        child->get_preferred_width(minimum, natural);
        // The limit caps the natural width but never goes below the child's minimum. With
        // _maxWidth 600, a child of minimum 200 and natural 900 asks for 600, while one with
        // minimum 700 asks for 700.
        natural = std::min(std::max(minimum, natural), std::max(minimum, _maxWidth));
    }
}

void CentredColumn::get_preferred_height_vfunc(int& minimum, int& natural) const {
    minimum = natural = 0;
    if (const Gtk::Widget* child = get_child(); child && child->get_visible()) {
        child->get_preferred_height(minimum, natural);
    }
}

void CentredColumn::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
    minimum = natural = 0;
    if (const Gtk::Widget* child = get_child(); child && child->get_visible()) {
        // Measures at the capped width, since wrapped text is taller in a narrow column: for 1000
        // pixels offered and a limit of 600, the height is asked for 600.
        child->get_preferred_height_for_width(std::min(width, _maxWidth), minimum, natural);
    }
}

void CentredColumn::on_size_allocate(Gtk::Allocation& allocation) {
    set_allocation(allocation);
    Gtk::Widget* child = get_child();
    if (!child || !child->get_visible()) return;
    int minimum = 0, natural = 0;
    child->get_preferred_width(minimum, natural);
    // The child gets at most _maxWidth, unless its minimum is larger, and never more than the
    // space there is. With a limit of 600, 1000 pixels and a minimum of 200 give 600; a minimum of
    // 700 gives 700; 500 pixels with that minimum give 500.
    const int width = std::max(std::min(allocation.get_width(), _maxWidth), std::min(minimum, allocation.get_width()));
    // Half of the leftover width goes to the left: 1000 pixels and a width of 600 start the child
    // 200 pixels in. An odd leftover pixel falls on the right.
    Gtk::Allocation inner(allocation.get_x() + (allocation.get_width() - width) / 2, allocation.get_y(), width,
                          allocation.get_height());
    child->size_allocate(inner);
}

}  // namespace morvalen
