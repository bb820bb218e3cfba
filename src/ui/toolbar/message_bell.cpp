/*
 * A toolbar button that counts unseen messages in a badge and lists recent ones in a pop-over. New
 * messages travel from the attached panel through _onMessages() to the model, which does the
 * counting, and the badge shows its result. Opening the history tells the model so, then rebuilds
 * the list from the panel. historyTitles() and historyLines() read the built widgets back, so they
 * depend on the row layout that openHistory() creates.
 */
#include "ui/toolbar/message_bell.h"

#include "environment/messages_panel.h"
#include "services/localization/app_strings.h"
#include "ui/widgets/message_toaster.h"

namespace morvalen {

namespace {

// In pixels, as the minimum width of the list; its height is left to the content.
constexpr int historyWidth = 320;

}  // namespace

MessageBell::MessageBell(MessagesPanel& panel) {
    _history = Gtk::make_managed<Gtk::Popover>(*this);
    set_name("toolbar-bell");
    set_relief(Gtk::RELIEF_NONE);
    get_style_context()->add_class("toolbar-button");
    _icon.set_from_icon_name("preferences-system-notifications-symbolic", Gtk::ICON_SIZE_LARGE_TOOLBAR);
    _icon.set_pixel_size(20);
    _badge.set_name("bell-badge");
    _badge.get_style_context()->add_class("bell-badge");
    _badge.set_halign(Gtk::ALIGN_END);
    _badge.set_valign(Gtk::ALIGN_START);
    _iconOverlay.add(_icon);
    _iconOverlay.add_overlay(_badge);
    _label.get_style_context()->add_class("toolbar-label");
    _face.pack_start(_iconOverlay, false, false);
    _face.pack_start(_label, false, false);
    add(_face);
    _face.show_all();
    // Comes after show_all(), which has shown the icon and its overlay. Badge and label are then
    // exempt, so the toolbar's own show_all() cannot bring up an empty badge or the label of the
    // wide form.
    _badge.set_no_show_all(true);
    _label.set_no_show_all(true);
    _badge.hide();
    _history->set_name("bell-history");
    _history->set_position(Gtk::POS_BOTTOM);
    _history->set_transitions_enabled(false);
    _historyList.set_size_request(historyWidth, -1);
    // Long messages make a tall list: it scrolls past the height of a small screen.
    _historyScroll.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    _historyScroll.set_propagate_natural_height(true);
    _historyScroll.set_max_content_height(480);
    _historyScroll.add(_historyList);
    _history->add(_historyScroll);
    signal_clicked().connect([this] { openHistory(); });
    // Attached last, once the widgets that a notification would update are set up. setWide(false)
    // then fills in the texts and hides the label.
    attach(panel);
    setWide(false);
}

MessageBell::~MessageBell() {
    _connection.disconnect();
}

// Switches to another panel, or returns at once for the current one, so the toolbar can call it on
// every refresh. The old listener is cut first and the model is attached before the new one is
// added, because _onMessages() relies on the model. The panel is kept as a plain pointer and must
// outlive its use here.
void MessageBell::attach(MessagesPanel& panel) {
    if (_panel == &panel) {
        return;
    }
    _connection.disconnect();
    _panel = &panel;
    _model.attach(panel);
    _connection = panel.addListener([this] { _onMessages(); });
}

// Also reloads the tooltip and label, so calling it with an unchanged value still has a use after
// a language change.
void MessageBell::setWide(bool wide) {
    const S texts = appStrings();
    set_tooltip_text(texts.messagesBellTooltip());
    _label.set_text(texts.messagesBellLabel());
    _label.set_visible(wide);
    auto style = get_style_context();
    if (wide) {
        style->add_class("wide");
    } else {
        style->remove_class("wide");
    }
}

void MessageBell::_onMessages() {
    // The badge is redrawn only when the model returns a number above zero; other panel
    // notifications leave it as it is.
    if (_model.onMessages() > 0) {
        _refreshBadge();
    }
}

void MessageBell::_refreshBadge() {
    const auto count = _model.unseenCount();
    _badge.set_text(std::to_string(count));
    // With 3 unseen messages the badge reads "3"; at 0 it is hidden instead of showing a zero.
    _badge.set_visible(count > 0);
}

// Reports the opening to the model before the badge is refreshed, so the badge shows the count
// that is left afterwards. The rows are rebuilt on each opening and do not follow messages that
// arrive while the pop-over is open.
void MessageBell::openHistory() {
    _model.historyOpened();
    _refreshBadge();
    // The top widget of each row is made with new and handed to _rows, while the parts inside are
    // managed by their containers. The old rows are dropped here before new ones are packed.
    _rows.clear();
    const S texts = appStrings();
    const auto recent =
        _panel != nullptr ? toolbar::MessageBellModel::recentMessages(*_panel) : std::vector<UserMessage>{};
    // The placeholder is a bare label, not a box like the message rows. historyTitles() skips it
    // by that difference and historyLines() reports its text.
    if (recent.empty()) {
        auto* empty = new Gtk::Label(texts.messagesHistoryEmpty());
        empty->set_name("bell-history-empty");
        empty->get_style_context()->add_class("bell-history-empty");
        empty->get_style_context()->add_class("bell-history-row");
        empty->set_xalign(0);
        _historyList.pack_start(*empty, false, false);
        _rows.emplace_back(empty);
    }
    for (const auto& message : recent) {
        auto* row = new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 10);
        row->get_style_context()->add_class("bell-history-row");
        auto* icon = Gtk::make_managed<Gtk::Image>();
        icon->set_from_icon_name(messageIconName(message.type()), Gtk::ICON_SIZE_MENU);
        icon->get_style_context()->add_class("message-icon");
        // The name of the message type serves as a style class, so the style sheet can colour the
        // icon by type.
        icon->get_style_context()->add_class(std::string(nameOf(message.type())));
        icon->set_valign(Gtk::ALIGN_START);
        row->pack_start(*icon, false, false);
        auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
        auto* title = Gtk::make_managed<Gtk::Label>(message.title());
        title->get_style_context()->add_class("bell-history-title");
        title->set_name("bell-history-title");
        title->set_xalign(0);
        // Whole, however long: an import warning names every constraint it left out.
        title->set_line_wrap(true);
        title->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
        title->set_max_width_chars(36);
        column->pack_start(*title, false, false);
        // A missing and an empty description are treated alike: the column then holds just the
        // title.
        if (message.description() && !message.description()->empty()) {
            auto* description = Gtk::make_managed<Gtk::Label>(*message.description());
            description->get_style_context()->add_class("bell-history-description");
            description->set_xalign(0);
            description->set_line_wrap(true);
            description->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
            description->set_max_width_chars(40);
            column->pack_start(*description, false, false);
        }
        row->pack_start(*column, true, true);
        _historyList.pack_start(*row, false, false);
        _rows.emplace_back(row);
    }
    // New widgets start hidden in GTK 3, so the rows have to be shown before the pop-over opens.
    _historyScroll.show_all();
    _history->popup();
}

bool MessageBell::historyOpen() const {
    return _history->get_visible();
}

// Walks the rows of the last opening. In each row the icon fails the cast to a box, which leaves
// the column, whose first child is the title because it is packed first. The pointers refer to
// those rows, so fetch them again after each openHistory().
std::vector<Gtk::Label*> MessageBell::historyTitles() {
    std::vector<Gtk::Label*> titles;
    for (auto* child : _historyList.get_children()) {
        auto* row = dynamic_cast<Gtk::Box*>(child);
        if (row == nullptr) continue;
        for (auto* part : row->get_children()) {
            if (auto* column = dynamic_cast<Gtk::Box*>(part)) {
                if (auto* title = dynamic_cast<Gtk::Label*>(column->get_children().front())) titles.push_back(title);
            }
        }
    }
    return titles;
}

// Gives the titles as text, without the descriptions. For an empty history the result is one line,
// the placeholder's text, where historyTitles() returns nothing.
std::vector<std::string> MessageBell::historyLines() {
    std::vector<std::string> lines;
    for (auto* child : _historyList.get_children()) {
        if (auto* label = dynamic_cast<Gtk::Label*>(child)) {
            lines.push_back(label->get_text());
            continue;
        }
        auto* row = dynamic_cast<Gtk::Box*>(child);
        if (row == nullptr) continue;
        for (auto* part : row->get_children()) {
            if (auto* column = dynamic_cast<Gtk::Box*>(part)) {
                if (auto* title = dynamic_cast<Gtk::Label*>(column->get_children().front())) {
                    lines.push_back(title->get_text());
                }
            }
        }
    }
    return lines;
}

}  // namespace morvalen
