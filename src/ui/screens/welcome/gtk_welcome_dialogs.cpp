#include "ui/screens/welcome/gtk_welcome_dialogs.h"

#include <gtkmm.h>

#include "app/app_colors.h"
#include "interfaces/completion.h"
#include "objects/school.h"
#include "services/localization/app_strings.h"
#include "solver_cpsat/oss_licenses.h"
#include "utils/log_sink.h"

namespace morvalen {

namespace {

Gtk::Window* currentDialog = nullptr;

// Shows the dialog; on its response runs answer, then hides and frees it after the signal.
void present(Gtk::Dialog* dialog, std::function<void(int)> answer) {
    dialog->signal_response().connect([dialog, answer](int response) {
        answer(response);
        dialog->hide();
        if (currentDialog == dialog) currentDialog = nullptr;
        Glib::signal_idle().connect_once([dialog] { delete dialog; });
    });
    currentDialog = dialog;
    dialog->show_all();
}

Gtk::Dialog* makeDialog(Gtk::Window& parent, const std::string& title, const char* name) {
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
    const S t = appStrings();
    Completion<bool> answered(_executor);
    auto* dialog = makeDialog(_window, t.enterSchoolName(), "school-name-dialog");
    dialog->set_deletable(false);
    auto* entry = Gtk::manage(new Gtk::Entry());
    entry->set_name("school-name-entry");
    entry->set_placeholder_text(t.schoolNameDialogNameHint());
    entry->set_activates_default(true);
    auto* label = Gtk::manage(new Gtk::Label(t.schoolName()));
    label->set_halign(Gtk::ALIGN_START);
    dialog->get_content_area()->pack_start(*label, false, false);
    dialog->get_content_area()->pack_start(*entry, false, false);
    dialog->add_button(t.cancel(), Gtk::RESPONSE_CANCEL);
    auto* save = dialog->add_button(t.ok(), Gtk::RESPONSE_OK);
    save->get_style_context()->add_class("suggested-action");
    dialog->set_default_response(Gtk::RESPONSE_OK);
    present(dialog, [entry, school, answered](int response) mutable {
        const std::string name = Glib::ustring(entry->get_text()).raw();
        const bool ok = response == Gtk::RESPONSE_OK && !name.empty();
        if (ok) school->setName(name);
        answered.complete(ok);
    });
    auto waiting = answered.wait();
    co_return co_await waiting;
}

Task<std::optional<std::vector<SchoolYear>>> GtkWelcomeDialogs::chooseSchoolYears() {
    const S t = appStrings();
    SchoolSystemData catalogue;
    try {
        catalogue = SchoolSystemData::load(_assetsDirectory);
    } catch (const std::exception& error) {
        LogSink::write(std::string("WelcomeScreen: school systems not available: ") + error.what());
    }
    using Answer = std::optional<std::vector<SchoolYear>>;
    Completion<Answer> answered(_executor);
    auto* dialog = makeDialog(_window, t.quickSetupDialogTitle(), "quick-setup-dialog");
    auto* intro = Gtk::manage(new Gtk::Label(t.quickSetupDialogIntro()));
    intro->set_line_wrap(true);
    intro->set_max_width_chars(50);
    intro->set_halign(Gtk::ALIGN_START);
    intro->set_xalign(0);
    auto* countries = Gtk::manage(new Gtk::ComboBoxText());
    countries->set_name("quick-setup-country");
    for (const auto& system : catalogue.systems) countries->append(system.country);
    auto* years = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
    auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller->set_min_content_height(260);
    scroller->add(*years);
    auto systems = std::make_shared<std::vector<SchoolSystem>>(catalogue.systems);
    auto checks = std::make_shared<std::vector<std::pair<Gtk::CheckButton*, SchoolYear>>>();
    countries->signal_changed().connect([countries, years, systems, checks] {
        for (auto* child : years->get_children()) years->remove(*child), delete child;
        checks->clear();
        const int index = countries->get_active_row_number();
        if (index < 0 || static_cast<std::size_t>(index) >= systems->size()) return;
        for (const auto& cycle : (*systems)[static_cast<std::size_t>(index)].cycles) {
            auto* heading = new Gtk::Label();
            heading->set_markup("<b>" + Glib::Markup::escape_text(cycle.name) + "</b>");
            heading->set_halign(Gtk::ALIGN_START);
            years->pack_start(*heading, false, false);
            for (const auto& year : cycle.years) {
                auto* check = new Gtk::CheckButton(year.name);
                years->pack_start(*check, false, false);
                checks->emplace_back(check, year);
            }
        }
        years->show_all();
    });
    dialog->get_content_area()->pack_start(*intro, false, false);
    dialog->get_content_area()->pack_start(*countries, false, false);
    dialog->get_content_area()->pack_start(*scroller, true, true);
    if (!catalogue.systems.empty()) countries->set_active(0);
    dialog->add_button(t.cancel(), Gtk::RESPONSE_CANCEL);
    auto* create = dialog->add_button(t.quickSetupCreateButton(), Gtk::RESPONSE_OK);
    create->get_style_context()->add_class("suggested-action");
    present(dialog, [checks, answered, years](int response) mutable {
        if (response != Gtk::RESPONSE_OK) {
            answered.complete(std::nullopt);
        } else {
            std::vector<SchoolYear> chosen;
            for (const auto& [check, year] : *checks) {
                if (check->get_active()) chosen.push_back(year);
            }
            answered.complete(chosen);
        }
        for (auto* child : years->get_children()) years->remove(*child), delete child;
        checks->clear();
    });
    auto waiting = answered.wait();
    co_return co_await waiting;
}

Task<void> GtkWelcomeDialogs::showSetupDone(DemoSchoolResult result) {
    const S t = appStrings();
    Completion<bool> closed(_executor);
    auto* dialog = makeDialog(_window, t.quickSetupDoneTitle(), "quick-setup-done-dialog");
    dialog->set_deletable(false);
    std::vector<std::string> lines{t.quickSetupDoneIntro(),
                                   "• " + t.quickSetupDoneCourses(result.coursesCreated),
                                   "• " + t.quickSetupDoneProfessors(result.professorsCreated),
                                   "• " + t.quickSetupDoneRooms(result.roomsCreated),
                                   "• " + t.quickSetupDoneAssignments(result.lecturesAssigned),
                                   "• " + t.quickSetupDoneMeeting(),
                                   "• " + t.quickSetupDoneTimetable(result.sessionsPlaced)};
    for (const auto& line : lines) {
        auto* label = Gtk::manage(new Gtk::Label(line));
        label->set_halign(Gtk::ALIGN_START);
        label->set_line_wrap(true);
        dialog->get_content_area()->pack_start(*label, false, false);
    }
    auto* done = dialog->add_button(t.quickSetupDoneButton(), Gtk::RESPONSE_OK);
    done->get_style_context()->add_class("suggested-action");
    present(dialog, [closed](int) mutable { closed.complete(true); });
    auto waiting = closed.wait();
    co_await waiting;
}

void GtkWelcomeDialogs::showOpenError(std::string body) {
    const S t = appStrings();
    auto* dialog = makeDialog(_window, t.welcomeScreenErrorOpeningFileTitle(), "welcome-error-dialog");
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
    auto* icon = Gtk::manage(new Gtk::Image());
    icon->set_from_icon_name("dialog-error-symbolic", Gtk::ICON_SIZE_DIALOG);
    icon->set_pixel_size(40);
    icon->override_color(Gdk::RGBA(AppColors::light().danger.css()));
    icon->set_valign(Gtk::ALIGN_START);
    auto* text = Gtk::manage(new Gtk::Label(body));
    text->set_name("welcome-error-body");
    text->set_line_wrap(true);
    text->set_max_width_chars(60);
    text->set_selectable(true);
    text->set_xalign(0);
    row->pack_start(*icon, false, false);
    row->pack_start(*text, true, true);
    dialog->get_content_area()->pack_start(*row, true, true);
    dialog->add_button(t.ok(), Gtk::RESPONSE_OK);
    present(dialog, [](int) {});
}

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
    dialog->set_default_size(640, 560);
    auto* heading = Gtk::manage(new Gtk::Label());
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
            for (const auto& package : entry.packages) packages += (packages.empty() ? "" : ", ") + package;
            buffer->insert_with_tag(buffer->end(), packages + "\n", bold);
            buffer->insert(buffer->end(), entry.text + "\n");
            return true;
        });
    } catch (const std::exception& error) {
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
