/*
 * Builds the common frame of the entity dialogs: a heading, a scrolling column of fields and a row
 * of buttons. The constructor lays out the heading and the empty column; the _add methods then
 * append to it in call order, so that order is what the user sees. Input flows back through the
 * returned Field handles, read with _text() and marked with _showError(), or through a choice's
 * callback. Frames register themselves in a shared set, which openDialog() searches by widget
 * name.
 */
#include "ui/dialogs/entities/entity_form_dialog.h"

#include <gtkmm.h>

#include <algorithm>
#include <set>

#include "services/localization/app_strings.h"
#include "ui/widgets/theme_icons.h"

namespace morvalen {
namespace {

// Holds plain pointers and owns nothing, so a frame must leave the set before it is destroyed.
// Being a function-local static, the set is created on first use.
std::set<EntityFormFrame*>& entityFormFramesOpen() {
    static std::set<EntityFormFrame*> open;
    return open;
}

Gtk::Label& entityFormStyled(Gtk::Label& label, std::initializer_list<const char*> classes) {
    for (const char* c : classes) label.get_style_context()->add_class(c);
    label.set_xalign(0);
    label.set_line_wrap(true);
    // Caps the natural width, so a long text wraps instead of stretching the dialog.
    label.set_max_width_chars(52);
    return label;
}

// The tallest the fields may stand: within the screen and the window the dialog opens over,
// less the heading and the buttons; taller fields scroll.
int entityFormFieldsHeight(Gtk::Window& parent) {
    constexpr int headingAndButtons = 150;
    constexpr int smallest = 200;
    int room = 0;
    // A parent that is not yet realized has no window; room then stays 0 and no limit is set.
    if (const auto window = parent.get_window()) {
        if (const auto monitor = parent.get_display()->get_monitor_at_window(window)) {
            Gdk::Rectangle workarea;
            monitor->get_workarea(workarea);
            room = workarea.get_height();
        }
        if (parent.get_mapped())
            room = room > 0 ? std::min(room, parent.get_allocated_height()) : parent.get_allocated_height();
    }
    // For the scrolled window that receives this value, -1 means no maximum height.
    if (room <= 0) return -1;
    return std::max(smallest, room - headingAndButtons);
}

}  // namespace

EntityFormFrame::EntityFormFrame(Gtk::Window& parent, Executor& executor, const std::string& title,
                                 const std::string& icon, const std::string& name)
    : ModalDialog(parent, executor, title, true) {
    entityFormFramesOpen().insert(this);
    _dialog.set_name(name);
    _dialog.set_default_size(460, -1);
    // A hidden dialog leaves the set at once, even if the frame lives on. The destructor erases
    // again for a frame that never hid; erasing an absent pointer does nothing.
    _dialog.signal_hide().connect([this] { entityFormFramesOpen().erase(this); });
    auto& area = _content();
    auto* heading = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    auto* image = Gtk::make_managed<Gtk::Image>();
    image->set_from_icon_name(themeIconName(icon), Gtk::ICON_SIZE_LARGE_TOOLBAR);
    heading->pack_start(*image, false, false);
    auto* label = Gtk::make_managed<Gtk::Label>(title);
    entityFormStyled(*label, {"dialog-heading"});
    heading->pack_start(*label, true, true);
    area.pack_start(*heading, false, false, 4);
    _column.set_size_request(420, -1);
    _fields.set_name(name + "-fields");
    _fields.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    _fields.set_shadow_type(Gtk::SHADOW_NONE);
    // The area grows with its fields up to the maximum height below and scrolls only past it.
    // Without this, it would ask for little height and scroll even short forms.
    _fields.set_propagate_natural_height(true);
    _fields.set_max_content_height(entityFormFieldsHeight(parent));
    _fields.add(_column);
    // A box cannot scroll by itself, so GTK wraps it in a viewport with its own shadow, which has
    // to be turned off separately.
    if (auto* viewport = dynamic_cast<Gtk::Viewport*>(_fields.get_child())) viewport->set_shadow_type(Gtk::SHADOW_NONE);
    area.pack_start(_fields, true, true);
    area.show_all();
}

EntityFormFrame::~EntityFormFrame() {
    entityFormFramesOpen().erase(this);
}

Gtk::Dialog* EntityFormFrame::openDialog(const std::string& name) {
    for (auto* frame : entityFormFramesOpen()) {
        // A frame may be closed and still registered, so it is skipped. The set is ordered by
        // address, so with two open dialogs of one name either may be returned.
        if (!frame->isClosed() && frame->_dialog.get_name() == name) return &frame->_dialog;
    }
    return nullptr;
}

EntityFormFrame::Field EntityFormFrame::_addTextField(const std::string& label, const std::string& hint,
                                                      const std::string& icon, const std::string& name,
                                                      const std::string& value, const std::string& supporting) {
    Field field;
    auto* caption = Gtk::make_managed<Gtk::Label>(label);
    _column.pack_start(entityFormStyled(*caption, {"dialog-small"}), false, false);
    field.entry = Gtk::make_managed<Gtk::Entry>();
    field.entry->set_name(name);
    field.entry->set_placeholder_text(hint);
    field.entry->set_text(value);
    field.entry->set_icon_from_icon_name(themeIconName(icon), Gtk::ENTRY_ICON_PRIMARY);
    field.entry->set_activates_default(false);
    _column.pack_start(*field.entry, false, false);
    if (!supporting.empty()) {
        auto* help = Gtk::make_managed<Gtk::Label>(supporting);
        _column.pack_start(entityFormStyled(*help, {"dialog-muted", "dialog-small"}), false, false);
    }
    field.error = Gtk::make_managed<Gtk::Label>();
    field.error->set_name(name + "-error");
    entityFormStyled(*field.error, {"dialog-error", "dialog-small"});
    // Without this, the show_all() calls that follow each added field would reveal the empty error
    // label. Only _showError() makes it visible.
    field.error->set_no_show_all(true);
    _column.pack_start(*field.error, false, false);
    _column.pack_start(*Gtk::make_managed<Gtk::Box>(), false, false, 3);
    // The column was shown while still empty, so widgets added later need showing here.
    _column.show_all();
    return field;
}

EntityFormFrame::Field EntityFormFrame::_addTextArea(const std::string& label, const std::string& hint,
                                                     const std::string& name, const std::string& value,
                                                     const std::string& supporting) {
    // The error member stays unset for a text area, and _showError() ignores such a field.
    Field field;
    auto* caption = Gtk::make_managed<Gtk::Label>(label);
    _column.pack_start(entityFormStyled(*caption, {"dialog-small"}), false, false);
    auto* frame = Gtk::make_managed<Gtk::Frame>();
    field.text = Gtk::make_managed<Gtk::TextView>();
    field.text->set_name(name);
    field.text->set_wrap_mode(Gtk::WRAP_WORD_CHAR);
    field.text->get_buffer()->set_text(value);
    field.text->set_tooltip_text(hint);
    field.text->set_size_request(-1, 3 * 22);
    field.text->set_left_margin(6);
    field.text->set_top_margin(4);
    frame->add(*field.text);
    _column.pack_start(*frame, false, false);
    if (!supporting.empty()) {
        auto* help = Gtk::make_managed<Gtk::Label>(supporting);
        _column.pack_start(entityFormStyled(*help, {"dialog-muted", "dialog-small"}), false, false);
    }
    _column.pack_start(*Gtk::make_managed<Gtk::Box>(), false, false, 3);
    _column.show_all();
    return field;
}

Gtk::ComboBoxText& EntityFormFrame::_addChoiceField(const std::string& label, const std::string& icon,
                                                    const std::string& name, const std::vector<DialogChoice>& choices,
                                                    const std::optional<std::string>& selected,
                                                    std::function<void(const std::optional<std::string>&)> changed) {
    auto* caption = Gtk::make_managed<Gtk::Label>(label);
    _column.pack_start(entityFormStyled(*caption, {"dialog-small"}), false, false);
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    auto* image = Gtk::make_managed<Gtk::Image>();
    image->set_from_icon_name(themeIconName(icon), Gtk::ICON_SIZE_BUTTON);
    row->pack_start(*image, false, false);
    auto* combo = Gtk::make_managed<Gtk::ComboBoxText>();
    combo->set_name(name);
    // Entry ids are their index: a value may be any text, "None" stands for none.
    int active = -1;
    for (std::size_t i = 0; i < choices.size(); ++i) {
        combo->append(std::to_string(i), choices[i].label);
        // An empty selection equals the "None" entry's empty value, so that row becomes active. A
        // value missing from the choices leaves active at -1 and the box without a selection.
        if (choices[i].value == selected) active = static_cast<int>(i);
    }
    // Selected before the signal is connected, so filling in the starting value does not call
    // changed.
    if (active >= 0) combo->set_active(active);
    _choiceLists.push_back(choices);
    // The handler keeps the position of its list rather than a reference, because adding another
    // choice field grows _choiceLists and may move its elements.
    const std::size_t list = _choiceLists.size() - 1;
    combo->signal_changed().connect([this, combo, list, changed = std::move(changed)] {
        const int index = combo->get_active_row_number();
        // With no active row the index is -1; it must be rejected before the cast to an unsigned
        // type.
        if (index < 0 || static_cast<std::size_t>(index) >= _choiceLists[list].size()) return;
        changed(_choiceLists[list][static_cast<std::size_t>(index)].value);
    });
    row->pack_start(*combo, true, true);
    _column.pack_start(*row, false, false);
    _column.pack_start(*Gtk::make_managed<Gtk::Box>(), false, false, 3);
    _column.show_all();
    return *combo;
}

Gtk::Label& EntityFormFrame::_addNote(const std::string& text, std::initializer_list<const char*> classes) {
    auto* note = Gtk::make_managed<Gtk::Label>(text);
    entityFormStyled(*note, classes);
    _column.pack_start(*note, false, false, 2);
    _column.show_all();
    return *note;
}

void EntityFormFrame::_showError(const Field& field, const std::optional<std::string>& message) {
    // Lets callers pass any field, including one without an error label.
    if (field.error == nullptr) return;
    if (message) {
        field.error->set_text(*message);
        field.error->show();
    } else {
        field.error->set_text("");
        field.error->hide();
    }
}

Gtk::Button& EntityFormFrame::_addActions(const std::string& confirmLabel, const std::string& confirmName,
                                          std::function<void()> confirm) {
    // The cancel button's name comes from the dialog's: "room-dialog" gives "room-dialog-cancel".
    // The constructor must have named the dialog by then.
    const std::string base = _dialog.get_name();
    _addButton(_cancel, appStrings().cancel(), base + "-cancel").signal_clicked().connect([this] { dismiss(); });
    _addButton(_confirm, confirmLabel, confirmName, true).signal_clicked().connect(std::move(confirm));
    return _confirm;
}

std::string EntityFormFrame::_text(const Field& field) {
    // Returns the text as UTF-8 bytes, untrimmed; trimming is left to the models. A field with
    // neither widget reads as empty.
    if (field.entry != nullptr) return field.entry->get_text().raw();
    if (field.text != nullptr) return field.text->get_buffer()->get_text().raw();
    return {};
}

}  // namespace morvalen
