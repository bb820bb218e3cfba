/*
 * Lets the user search stored solver results by a range of dates, narrow them to a school and open
 * one as a document. Widget handlers write the user's choices into a StoredResultsImport model,
 * and the model's listener calls refresh, which redraws the widgets from the model. The syncing
 * flag breaks the loop this would make, as redrawing sets off the same widget signals. load gets a
 * file path from the model, opens it in a document window, closes the dialog and asks where to
 * save. Closing hides the dialog at once and calls onClosed later from the idle loop.
 */
#include "ui/dialogs/stored_results_dialog.h"

#include <gtkmm.h>

#include <algorithm>
#include <tuple>

#include <nlohmann/json.hpp>

#include "environment/data_environment.h"
#include "environment/gui_environment.h"
#include "interfaces/executor.h"
#include "services/auth/certificate_pinning.h"
#include "services/localization/app_strings.h"
#include "services/solver_results/stored_results_import.h"

namespace morvalen {

namespace {

using Json = nlohmann::ordered_json;

// Gtk::Calendar counts months from 0 and std::chrono from 1, so January comes in as 0 and leaves
// as 1. writeCalendar makes the opposite shift.
std::chrono::year_month_day readCalendar(const Gtk::Calendar& calendar) {
    guint year = 0, month = 0, day = 0;
    calendar.get_date(year, month, day);
    return std::chrono::year_month_day{std::chrono::year(static_cast<int>(year)), std::chrono::month(month + 1),
                                       std::chrono::day(day)};
}

// The month is selected before the day, so that the day is applied to the target month and not to
// the one shown before. Both calls can set off calendar signals, so refresh makes them with
// syncing set.
void writeCalendar(Gtk::Calendar& calendar, std::chrono::year_month_day date) {
    calendar.select_month(static_cast<unsigned>(date.month()) - 1, static_cast<int>(date.year()));
    calendar.select_day(static_cast<unsigned>(date.day()));
}

}  // namespace

// Holds the widgets and the state behind the public class. StoredResultsDialog owns it through
// _impl, so the owner reference stays valid for as long as this object exists.
struct StoredResultsDialog::Impl {
    StoredResultsDialog& owner;
    Executor& executor;
    GUIEnvironment& gui;
    std::unique_ptr<HttpClient> http;
    // Built on *http and declared after it: members are destroyed in reverse order, so the client
    // outlives the model that uses it.
    std::unique_ptr<StoredResultsImport> model;
    Gtk::Dialog dialog;
    Gtk::MenuButton fromButton;
    Gtk::MenuButton toButton;
    Gtk::Popover fromPopover;
    Gtk::Popover toPopover;
    Gtk::Calendar fromCalendar;
    Gtk::Calendar toCalendar;
    Gtk::Button searchButton;
    Gtk::Spinner searchSpinner;
    Gtk::Box errorBanner{Gtk::ORIENTATION_HORIZONTAL, 8};
    Gtk::Label errorLabel;
    Gtk::Box results{Gtk::ORIENTATION_VERTICAL, 8};
    Gtk::ComboBoxText schools;
    Gtk::Label count;
    Gtk::ScrolledWindow scroller;
    Gtk::ListBox rows;
    Gtk::Label noResults;
    Connection connection;
    // True while refresh writes into the widgets, so that their handlers can tell its changes from
    // the user's.
    bool syncing = false;
    // Set once by close() and not reset, as a dialog is not opened a second time.
    bool closed = false;

    Impl(StoredResultsDialog& o, Gtk::Window& parent, Executor& e, GUIEnvironment& g, std::string token)
        : owner(o), executor(e), gui(g), http(CertificatePinning::createClient(e)) {
        model = std::make_unique<StoredResultsImport>(*http, executor.clock(), std::move(token));
        const S t = appStrings();
        dialog.set_transient_for(parent);
        dialog.set_modal(true);
        dialog.set_title(t.canvasToolbarImportFromAws());
        dialog.set_default_size(560, -1);
        dialog.set_size_request(500, -1);
        auto* area = dialog.get_content_area();
        area->set_spacing(12);
        area->set_margin_top(24);
        area->set_margin_bottom(24);
        area->set_margin_start(24);
        area->set_margin_end(24);

        auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
        auto* icon = Gtk::make_managed<Gtk::Image>();
        icon->set_from_icon_name("folder-download-symbolic", Gtk::ICON_SIZE_LARGE_TOOLBAR);
        auto* title = Gtk::make_managed<Gtk::Label>();
        title->set_markup("<span size='x-large' weight='bold'>" +
                          Glib::Markup::escape_text(t.canvasToolbarImportFromAws()) + "</span>");
        header->pack_start(*icon, false, false);
        header->pack_start(*title, false, false);
        area->pack_start(*header, false, false);
        area->pack_start(*Gtk::make_managed<Gtk::Separator>(), false, false);

        auto* dates = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
        // Builds the From and To columns alike. The tuples hold pointers to the members, so the
        // loop sets up the real buttons, popovers and calendars and not copies of them.
        for (auto [button, popover, calendar, label] :
             {std::tuple{&fromButton, &fromPopover, &fromCalendar, t.awsImportDialogFrom()},
              std::tuple{&toButton, &toPopover, &toCalendar, t.awsImportDialogTo()}}) {
            auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
            auto* caption = Gtk::make_managed<Gtk::Label>(label);
            caption->set_halign(Gtk::ALIGN_START);
            column->pack_start(*caption, false, false);
            column->pack_start(*button, false, false);
            popover->add(*calendar);
            // A popover is not a child of its button, so the later dialog.show_all() does not
            // reach the calendar; it needs its own show().
            calendar->show();
            button->set_popover(*popover);
            dates->pack_start(*column, true, true);
        }
        fromButton.set_name("results-from");
        toButton.set_name("results-to");
        auto* searchRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
        auto* searchIcon = Gtk::make_managed<Gtk::Image>();
        searchIcon->set_from_icon_name("edit-find-symbolic", Gtk::ICON_SIZE_BUTTON);
        searchRow->pack_start(searchSpinner, false, false);
        searchRow->pack_start(*searchIcon, false, false);
        searchRow->pack_start(*Gtk::make_managed<Gtk::Label>(t.search()), false, false);
        searchButton.add(*searchRow);
        searchButton.set_name("results-search");
        searchButton.get_style_context()->add_class("suggested-action");
        searchButton.set_valign(Gtk::ALIGN_END);
        dates->pack_start(searchButton, false, false);
        area->pack_start(*dates, false, false);

        auto* errorIcon = Gtk::make_managed<Gtk::Image>();
        errorIcon->set_from_icon_name("dialog-error-symbolic", Gtk::ICON_SIZE_BUTTON);
        errorBanner.pack_start(*errorIcon, false, false);
        errorLabel.set_line_wrap(true);
        errorLabel.set_xalign(0);
        errorBanner.pack_start(errorLabel, true, true);
        errorBanner.get_style_context()->add_class("results-error");
        area->pack_start(errorBanner, false, false);

        results.pack_start(*Gtk::make_managed<Gtk::Separator>(), false, false);
        noResults.set_text(t.awsImportDialogNoResults());
        results.pack_start(noResults, false, false);
        schools.set_name("results-school");
        results.pack_start(schools, false, false);
        count.set_halign(Gtk::ALIGN_START);
        count.get_style_context()->add_class("dim-label");
        results.pack_start(count, false, false);
        scroller.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
        // The list grows with its rows up to 360 pixels and scrolls beyond that.
        scroller.set_max_content_height(360);
        scroller.set_propagate_natural_height(true);
        rows.set_selection_mode(Gtk::SELECTION_NONE);
        scroller.add(rows);
        results.pack_start(scroller, true, true);
        area->pack_start(results, true, true);

        auto css = Gtk::CssProvider::create();
        css->load_from_data(
            ".results-error { background-color: alpha(@mv_danger, 0.15); border-radius: 8px; "
            "padding: 10px; }");
        // A provider added to one widget's style context applies to that widget alone, so the rule
        // does not affect the rest of the application.
        errorBanner.get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);

        dialog.add_button(t.close(), Gtk::RESPONSE_CLOSE);
        // The response code is ignored: the Close button and the window manager's close request,
        // which Gtk::Dialog also reports as a response, end in the same way.
        dialog.signal_response().connect([this](int) { close(); });
        searchButton.signal_clicked().connect([this] { owner.search(); });
        // refresh selects the model's date in this calendar, which raises the same signal. Without
        // the syncing check that would count as a pick by the user and write to the model from
        // within its own redraw.
        fromCalendar.signal_day_selected().connect([this] {
            if (!syncing) {
                // A day outside the pickable range snaps back to its nearer end; the picker
                // stays open so another day can be chosen.
                const auto picked = readCalendar(fromCalendar);
                model->setFrom(picked);
                // Equal dates mean that pickable left the choice as it was, so the picker has done
                // its work and can go away.
                if (model->pickable(picked) == picked) fromPopover.popdown();
            }
        });
        toCalendar.signal_day_selected().connect([this] {
            if (!syncing) {
                // A day outside the pickable range snaps back to its nearer end; the picker
                // stays open so another day can be chosen.
                const auto picked = readCalendar(toCalendar);
                model->setTo(picked);
                if (model->pickable(picked) == picked) toPopover.popdown();
            }
        });
        // remove_all() and set_active() in refresh raise this signal as well. Without the check,
        // emptying the box for a redraw would deselect the school in the model.
        schools.signal_changed().connect([this] {
            if (!syncing) {
                const std::string name = schools.get_active_text();
                model->selectSchool(name.empty() ? std::nullopt : std::optional<std::string>(name));
            }
        });
        connection = model->addListener([this] { refresh(); });
        // show_all() has to come before refresh(), which hides the error banner, the spinner and
        // the results when they do not apply; in the other order they would be shown again.
        dialog.show_all();
        refresh();
    }

    // Reached both from the dialog's response and from a finished load, hence the guard, which
    // lets onClosed be scheduled only once. The model is closed and its listener disconnected
    // before the window is hidden, so no later notice redraws a closed dialog.
    void close() {
        if (closed) {
            return;
        }
        closed = true;
        model->close();
        connection.disconnect();
        dialog.hide();
        auto* self = &owner;
        // onClosed may delete this object, as the callback set by open() does, and close() may be
        // running inside a signal of the very dialog that would go. The idle callback puts the
        // deletion off until that handler has returned. It captures the owner, which is what holds
        // onClosed.
        Glib::signal_idle().connect_once([self] {
            if (self->onClosed) self->onClosed();
        });
    }

    // Rewrites the widgets from the model and keeps nothing of what they showed before. syncing is
    // held from the first write to the last, and the rows are made anew on each call, so no
    // pointer to a row may be kept across it.
    void refresh() {
        const S t = appStrings();
        syncing = true;
        fromButton.set_label(StoredResultsImport::displayDate(model->from()));
        toButton.set_label(StoredResultsImport::displayDate(model->to()));
        writeCalendar(fromCalendar, model->from());
        writeCalendar(toCalendar, model->to());
        searchButton.set_sensitive(!model->searching());
        searchSpinner.set_visible(model->searching());
        if (model->searching()) searchSpinner.start();
        errorBanner.set_visible(model->errorMessage().has_value());
        errorLabel.set_text(model->errorMessage().value_or(""));
        results.set_visible(model->resultsShown());
        // Both this label and the school box lie inside results, so they appear only when
        // resultsShown() is true as well; before that, an item count of 0 does not bring up the
        // message.
        noResults.set_visible(model->itemCount() == 0);
        schools.set_visible(model->itemCount() > 0);
        schools.remove_all();
        for (const auto& name : model->schoolNames()) schools.append(name);
        if (model->selectedSchool()) {
            const auto& names = model->schoolNames();
            // The combo box is filled in the order of schoolNames(), so the position in that list
            // is also the index to activate. A selected school that is not in the list leaves the
            // box without a choice.
            const auto it = std::find(names.begin(), names.end(), *model->selectedSchool());
            if (it != names.end()) schools.set_active(static_cast<int>(it - names.begin()));
        }
        const auto items = model->filteredItems();
        count.set_visible(model->selectedSchool().has_value());
        count.set_text(t.awsImportDialogFilesFound(static_cast<long long>(items.size())));
        // get_children() returns its own list of pointers, so removing rows while walking through
        // it does not disturb the loop.
        for (auto* child : rows.get_children()) {
            rows.remove(*child);
        }
        for (const Json* item : items) {
            // The value is first fetched as Json and tested, because asking for a string directly
            // throws when the field has another type. A missing id and a numeric one such as 17
            // both become an empty string.
            const std::string id = item->value("id", Json("")).is_string() ? item->value("id", std::string()) : "";
            // contains() must come first: operator[] on a const object requires the key to exist.
            const std::string received = item->contains("receivedAt") && (*item)["receivedAt"].is_string()
                                             ? (*item)["receivedAt"].get<std::string>()
                                             : "";
            auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
            auto* icon = Gtk::make_managed<Gtk::Image>();
            icon->set_from_icon_name("text-x-generic-symbolic", Gtk::ICON_SIZE_BUTTON);
            auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
            auto* title = Gtk::make_managed<Gtk::Label>(StoredResultsImport::displayDateTime(received));
            title->set_xalign(0);
            auto* subtitle = Gtk::make_managed<Gtk::Label>();
            // The id comes from the result data and is set as markup, so it is escaped; a
            // character such as & or < would otherwise break the markup.
            subtitle->set_markup("<span size='small'>" + Glib::Markup::escape_text(id) + "</span>");
            subtitle->set_xalign(0);
            subtitle->set_ellipsize(Pango::ELLIPSIZE_END);
            texts->pack_start(*title, false, false);
            texts->pack_start(*subtitle, false, false);
            row->pack_start(*icon, false, false);
            row->pack_start(*texts, true, true);
            // An empty loadingId equals no string, so with no load going each row gets a button.
            // During a load the matching row shows a spinner and the others a disabled button,
            // which keeps a second load from being started here.
            if (model->loadingId() == id) {
                auto* spinner = Gtk::make_managed<Gtk::Spinner>();
                spinner->set_size_request(24, 24);
                spinner->start();
                row->pack_end(*spinner, false, false);
            } else {
                auto* load = Gtk::make_managed<Gtk::Button>(t.awsImportDialogLoad());
                load->set_name("results-load-" + id);
                load->set_sensitive(!model->loadingId().has_value());
                // id is captured by value because the loop's variable is gone by the time the
                // button is pressed.
                load->signal_clicked().connect([this, id] { owner.load(id); });
                row->pack_end(*load, false, false);
            }
            row->set_margin_top(4);
            row->set_margin_bottom(4);
            // Position -1 appends, which keeps the order of filteredItems().
            rows.insert(*row, -1);
        }
        // These rows were made after the constructor's show_all(), so they need their own.
        rows.show_all();
        syncing = false;
    }
};

StoredResultsDialog::StoredResultsDialog(Gtk::Window& parent, Executor& executor, GUIEnvironment& gui,
                                         std::string accessToken)
    : _impl(std::make_unique<Impl>(*this, parent, executor, gui, std::move(accessToken))) {}

StoredResultsDialog::~StoredResultsDialog() = default;

StoredResultsDialog* StoredResultsDialog::open(Gtk::Window& parent, Executor& executor, GUIEnvironment& gui,
                                               std::string accessToken) {
    auto* dialog = new StoredResultsDialog(parent, executor, gui, std::move(accessToken));
    // The dialog owns itself from here on: close() leads to this callback, which deletes it. A
    // caller that replaces onClosed takes over the deletion, and the returned pointer must not be
    // used after closing.
    dialog->onClosed = [dialog] { delete dialog; };
    return dialog;
}

Gtk::Dialog& StoredResultsDialog::dialog() {
    return _impl->dialog;
}
StoredResultsImport& StoredResultsDialog::model() {
    return *_impl->model;
}

void StoredResultsDialog::search() {
    // Starts the search and returns without waiting; its progress and results reach the widgets
    // through the model's listener.
    startTask(_impl->model->search());
}

void StoredResultsDialog::load(const std::string& id) {
    Impl* impl = _impl.get();
    // The lambda captures nothing and takes its data as parameters. A coroutine copies its
    // parameters into its own frame, whereas captures would stay in the lambda object, which is
    // gone when load() returns at the first suspension. The id is taken by value for the same
    // reason, as the caller's string may not last.
    auto flow = [](Impl* self, std::string resultId) -> Task<void> {
        auto loading = self->model->load(resultId);
        const std::optional<std::string> path = co_await loading;
        if (!path || self->closed) {
            co_return;
        }
        // Taken out of self so that the save after close() goes through this reference and not
        // through the dialog's Impl.
        GUIEnvironment& gui = self->gui;
        // Read before the new window is made, which would otherwise be counted among the document
        // windows.
        const bool noWindows = gui.documentWindows().empty();
        try {
            auto opening = gui.openFile(*path);
            auto document = co_await opening;
            if (self->closed) {
                co_return;
            }
            auto creating = gui.createDocumentWindow(document, WindowType::document, noWindows);
            co_await creating;
            if (self->closed) {
                co_return;
            }
            // Closed only after the document has its window, so a failure while opening the file
            // or making the window can still be shown in this dialog. It also takes the modal
            // dialog off the screen before the save question appears.
            self->close();
            // The document must not stay in the temporary folder: ask where it goes.
            auto saving = gui.saveDocumentAs(document);
            co_await saving;
        } catch (const std::exception& error) {
            if (!self->closed) {
                // The model's banner carries the failure; openFile has also told the messages panel.
                self->errorLabel.set_text(appStrings().awsImportDialogErrorLoadingFileDetail(error.what()));
                // Shown directly, without going through the model, so the next refresh() sets the
                // banner and its text again from the model's errorMessage().
                self->errorBanner.show();
            }
        }
    };
    startTask(flow(impl, id));
}

}  // namespace morvalen
