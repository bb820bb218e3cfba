/*
 * Shows the user guide in a modal window whose body is a stack of three pages: a spinner, the
 * scrolling guide and a notice that there is none. The constructor builds the widgets and starts
 * on the spinner; an idle callback then reads the file and switches to one of the other two pages.
 * A dialog made through open owns itself: hiding it schedules its deletion, after which the
 * caller's callback runs.
 */
#include "ui/guide/user_guide_dialog.h"

#include <algorithm>

#include "services/localization/app_strings.h"
#include "ui/guide/guide_markdown.h"
#include "ui/screens/welcome/welcome_screen.h"
#include "ui/theme/program_styles.h"

namespace morvalen {

UserGuideDialog::UserGuideDialog(Gtk::Window& parent, std::string guideFolder, std::string languageCode)
    : _folder(std::move(guideFolder)), _language(std::move(languageCode)) {
    installProgramStyles();
    const S t = appStrings();
    set_name("user-guide-dialog");
    set_transient_for(parent);
    set_modal(true);
    property_destroy_with_parent() = true;
    set_title(t.userGuideTitle());
    set_type_hint(Gdk::WINDOW_TYPE_HINT_DIALOG);
    int parentWidth = 0, parentHeight = 0;
    parent.get_size(parentWidth, parentHeight);
    // A parent 800 wide gives 752 and one 1000 wide gives 900; the floor of 320 wins for very
    // small parents. For the height, the 92 % is the smaller value once the parent is taller than
    // 600: 700 gives 644, while 500 gives 452.
    const int width = std::max(320, std::min(900, parentWidth - 48));
    const int height = std::max(240, std::min(static_cast<int>(parentHeight * 0.92), parentHeight - 48));
    set_default_size(width, height);
    set_position(Gtk::WIN_POS_CENTER_ON_PARENT);

    _book.set_from_icon_name("accessories-dictionary-symbolic", Gtk::ICON_SIZE_LARGE_TOOLBAR);
    _title.set_name("user-guide-title");
    _title.set_text(t.userGuideTitle());
    _title.set_halign(Gtk::ALIGN_START);
    _close.set_name("user-guide-close");
    _close.set_image_from_icon_name("window-close-symbolic", Gtk::ICON_SIZE_BUTTON);
    _close.set_relief(Gtk::RELIEF_NONE);
    _close.set_tooltip_text(t.close());
    _close.signal_clicked().connect([this] { close(); });
    _header.set_border_width(10);
    _header.pack_start(_book, false, false);
    _header.pack_start(_title, true, true);
    _header.pack_end(_close, false, false);
    _spinner.set_halign(Gtk::ALIGN_CENTER);
    _spinner.set_valign(Gtk::ALIGN_CENTER);
    _spinner.start();
    _unavailable.set_text(t.userGuideUnavailable());
    _unavailable.set_name("user-guide-unavailable");
    _scroller.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    // These page names are what bodyState returns and what _load switches between.
    _body.add(_spinner, "loading");
    _body.add(_scroller, "guide");
    _body.add(_unavailable, "unavailable");
    _body.set_vexpand(true);
    _column.pack_start(_header, false, false);
    _column.pack_start(_divider, false, false);
    _column.pack_start(_body, true, true);
    add(_column);
    show_all();
    // A stack only switches to a child that is itself visible, so this comes after show_all.
    _body.set_visible_child("loading");
    // Connected ahead of the default handler, so Escape closes the dialog whichever widget has the
    // focus; other keys pass on.
    signal_key_press_event().connect(
        [this](GdkEventKey* event) {
            if (event->keyval == GDK_KEY_Escape) {
                close();
                return true;
            }
            return false;
        },
        false);
    // Loaded once, after the dialog is on screen.
    Glib::signal_idle().connect(sigc::bind_return(sigc::mem_fun(*this, &UserGuideDialog::_load), false));
}

// Defined here, where GuideMarkdown is a complete type; the header only declares it, and the
// unique_ptr needs the full type to delete it.
UserGuideDialog::~UserGuideDialog() = default;

UserGuideDialog* UserGuideDialog::open(Gtk::Window& parent, std::string guideFolder, std::string languageCode,
                                       std::function<void()> onClosed) {
    auto* dialog = new UserGuideDialog(parent, std::move(guideFolder), std::move(languageCode));
    dialog->_onClosed = std::move(onClosed);
    // Hiding is final for a dialog opened this way, and the returned pointer must not be used
    // afterwards. The deletion waits for an idle turn because the hide signal is still being
    // emitted by the dialog itself.
    dialog->signal_hide().connect([dialog] {
        Glib::signal_idle().connect_once([dialog] {
            // Moved out first, since the member dies with the dialog; the callback therefore runs
            // when the dialog no longer exists.
            auto done = std::move(dialog->_onClosed);
            delete dialog;
            if (done) done();
        });
    });
    dialog->present();
    return dialog;
}

UserGuideDialog* showUserGuideDialog(Gtk::Window& parent, const std::string& assetsDirectory,
                                     std::function<void()> onClosed) {
    return UserGuideDialog::open(parent, assetsDirectory + "/userguide", appStrings().localeName(),
                                 std::move(onClosed));
}

std::string UserGuideDialog::bodyState() const {
    return _body.get_visible_child_name();
}

void UserGuideDialog::_load() {
    if (_loaded) return;
    _loaded = true;
    // Kept even when it turns out blank, so source() can tell a blank file from none at all.
    _source = loadGuideSource(_folder, _language);
    if (guideIsBlank(_source)) {
        _body.set_visible_child("unavailable");
        return;
    }
    // The guide's folder is also the base for its image paths.
    _guide = std::make_unique<GuideMarkdown>(_source->text, _folder);
    _scroller.add(*_guide);
    // The view joins after the constructor's show_all, so it has to be shown on its own.
    _guide->show_all();
    _body.set_visible_child("guide");
}

}  // namespace morvalen
