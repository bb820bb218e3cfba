/*
 * Turns GTK dialogs into calls that a coroutine can await or simply fire. The dialogs built here
 * come from makeDialog and go through present, which records the one on screen, passes its
 * response to a callback and frees it later from the main loop. askRecovery bridges that callback
 * to its awaiting caller with a Completion. The school-name and set-up calls instead await the
 * show functions of their own dialog classes. All of it relies on the GTK main loop running and on
 * the window outliving the dialogs.
 */
#include "ui/screens/welcome/gtk_welcome_dialogs.h"

#include <gtkmm.h>

#include "app/app_colors.h"
#include "interfaces/completion.h"
#include "objects/school.h"
#include "services/localization/app_strings.h"
#include "solver_cpsat/oss_licenses.h"
#include "ui/dialogs/quick_school_setup_dialog.h"
#include "ui/dialogs/settings_dialog.h"
#include "ui/widgets/school_system_selector.h"
#include "utils/log_sink.h"

namespace morvalen {

namespace {

// Set and cleared by present only, so the dialogs shown by the school-name and quick set-up
// classes do not appear here. The pointer does not own the dialog.
Gtk::Window* currentDialog = nullptr;

// Shows the dialog; on its response runs answer, then hides and frees it after the signal.
void present(Gtk::Dialog* dialog, std::function<void(int)> answer) {
    // The lambda copies answer, since present returns at once and the response comes later.
    dialog->signal_response().connect([dialog, answer](int response) {
        answer(response);
        dialog->hide();
        // The answer callback may already have presented another dialog, so the pointer is cleared
        // only if it still names this one.
        if (currentDialog == dialog) currentDialog = nullptr;
        // The dialog is still emitting its response signal here. Deleting it at once would destroy
        // the object under the running emission, so an idle callback does it afterwards.
        Glib::signal_idle().connect_once([dialog] { delete dialog; });
    });
    currentDialog = dialog;
    dialog->show_all();
}

Gtk::Dialog* makeDialog(Gtk::Window& parent, const std::string& title, const char* name) {
    // The last argument makes the dialog modal to its parent. The dialog is a plain new and not
    // managed, because present deletes it.
    auto* dialog = new Gtk::Dialog(title, parent, true);
    dialog->set_name(name);
    dialog->set_default_size(420, -1);
    dialog->get_content_area()->set_spacing(8);
    dialog->get_content_area()->set_border_width(16);
    return dialog;
}

}  // namespace

Gtk::Window* GtkWelcomeDialogs::openDialog() {
    return currentDialog;
}

Task<bool> GtkWelcomeDialogs::askSchoolName(std::shared_ptr<School> school) {
    auto asking = SchoolNameDialog::show(_window, _executor, std::move(school));
    co_return co_await asking;
}

Task<std::optional<std::vector<SchoolYear>>> GtkWelcomeDialogs::chooseSchoolYears() {
    auto choosing =
        QuickSchoolSetupDialog::show(_window, _executor, SchoolSystemSelector::assetLoader(_assetsDirectory));
    co_return co_await choosing;
}

Task<void> GtkWelcomeDialogs::showSetupDone(DemoSchoolResult result) {
    auto showing = QuickSchoolSetupDoneDialog::show(_window, _executor, std::move(result));
    co_await showing;
}

void GtkWelcomeDialogs::showOpenError(std::string body) {
    const S t = appStrings();
    auto* dialog = makeDialog(_window, t.welcomeScreenErrorOpeningFileTitle(), "welcome-error-dialog");
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
    auto* icon = Gtk::manage(new Gtk::Image());
    icon->set_from_icon_name("dialog-error-symbolic", Gtk::ICON_SIZE_DIALOG);
    // The pixel size takes precedence over the ICON_SIZE_DIALOG given above.
    icon->set_pixel_size(40);
    icon->override_color(Gdk::RGBA(AppColors::light().danger.css()));
    icon->set_valign(Gtk::ALIGN_START);
    auto* text = Gtk::manage(new Gtk::Label(body));
    text->set_name("welcome-error-body");
    text->set_line_wrap(true);
    text->set_max_width_chars(60);
    // Selectable text lets the user copy the error message.
    text->set_selectable(true);
    text->set_xalign(0);
    row->pack_start(*icon, false, false);
    row->pack_start(*text, true, true);
    dialog->get_content_area()->pack_start(*row, true, true);
    dialog->add_button(t.ok(), Gtk::RESPONSE_OK);
    present(dialog, [](int) {});
}

// Suspends the caller until a response arrives. The two buttons carry the responses 0 and 1, while
// GTK's own response codes are negative: closing the window sends RESPONSE_DELETE_EVENT, -4, which
// becomes nullopt and not Ignore.
Task<std::optional<bool>> GtkWelcomeDialogs::askRecovery(std::string title, std::vector<std::string> lines) {
    const S t = appStrings();
    Completion<std::optional<bool>> answered(_executor);
    auto* dialog = makeDialog(_window, title, "welcome-recovery-dialog");
    for (const auto& line : lines) {
        auto* label = Gtk::manage(new Gtk::Label(line));
        label->set_halign(Gtk::ALIGN_START);
        label->set_xalign(0);
        label->set_line_wrap(true);
        dialog->get_content_area()->pack_start(*label, false, false);
    }
    auto* ignore = dialog->add_button(t.guiEnvIgnore(), 0);
    ignore->set_relief(Gtk::RELIEF_NONE);
    ignore->set_name("recovery-ignore");
    auto* recover = dialog->add_button(t.welcomeScreenRecover(), 1);
    recover->set_name("recovery-recover");
    recover->get_style_context()->add_class("suggested-action");
    // The handler holds its own copy of the completion, and must be mutable because complete is
    // called on that copy.
    present(dialog, [answered](int response) mutable {
        if (response == 0 || response == 1) {
            answered.complete(response == 1);
        } else {
            answered.complete(std::nullopt);
        }
    });
    auto waiting = answered.wait();
    co_return co_await waiting;
}

void GtkWelcomeDialogs::showLicenses(std::string version) {
    const S t = appStrings();
    auto* dialog = makeDialog(_window, t.welcomeScreenOssLicenses(), "licences-dialog");
    // Replaces the 420-pixel width set by makeDialog, giving the long texts room.
    dialog->set_default_size(640, 560);
    auto* heading = Gtk::manage(new Gtk::Label());
    // The label parses markup, so the version is escaped; a plain "<" or "&" in it would otherwise
    // break the heading.
    heading->set_markup("<b>Morvalen Timetable</b> " + Glib::Markup::escape_text(version));
    heading->set_halign(Gtk::ALIGN_START);
    auto* view = Gtk::manage(new Gtk::TextView());
    view->set_editable(false);
    view->set_wrap_mode(Gtk::WRAP_WORD_CHAR);
    view->set_left_margin(8);
    view->set_right_margin(8);
    auto buffer = view->get_buffer();
    auto bold = buffer->create_tag("package");
    bold->property_weight() = Pango::WEIGHT_BOLD;
    bold->property_pixels_above_lines() = 12;
    try {
        LicenseRegistry::instance().collect([&](const LicenseEntry& entry) {
            std::string packages;
            // The separator goes before each name but the first, so the names "a" and "b" become
            // "a, b".
            for (const auto& package : entry.packages) packages += (packages.empty() ? "" : ", ") + package;
            buffer->insert_with_tag(buffer->end(), packages + "\n", bold);
            buffer->insert(buffer->end(), entry.text + "\n");
            return true;
        });
    } catch (const std::exception& error) {
        // A failure part way keeps the licences already inserted and adds the error text below
        // them, so the page still opens.
        buffer->insert(buffer->end(), std::string("\n") + error.what() + "\n");
    }
    auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
    scroller->add(*view);
    scroller->set_vexpand(true);
    dialog->get_content_area()->pack_start(*heading, false, false);
    dialog->get_content_area()->pack_start(*scroller, true, true);
    dialog->add_button(t.close(), Gtk::RESPONSE_CLOSE);
    present(dialog, [](int) {});
}

}  // namespace morvalen
