/*
 * Shows the import wizard as a modal GTK dialog and keeps it in step with an ImportWizardModel.
 * Clicks go to the model, either directly or as a coroutine started by startFlow; the model's
 * change notices come back through refresh, which sets the widgets from its state. Cancel closes
 * the model, whose onClose is set to hide the dialog and complete the wait that show is suspended
 * on. Then show ends and drops the wizard. A file-wide pointer names the wizard now on screen.
 */
#include "ui/dialogs/import/import_wizard_dialog.h"

#include <gtkmm.h>

#include "environment/screen_context.h"
#include "interfaces/completion.h"
#include "interfaces/executor.h"
#include "services/localization/app_strings.h"
#include "ui/dialogs/import/import_wizard_converters.h"
#include "ui/dialogs/import/import_wizard_environment.h"
#include "ui/platform/gtk_dialogs.h"
#include "utils/change_notifier.h"

namespace morvalen {

namespace {

// Not owning. Set by show and cleared by hide or by the destructor, whichever comes first, so it
// does not outlive the wizard it names.
ImportWizardDialog* onScreen = nullptr;

// The wizard as the screen of the back-up question: shown while the wizard is.
class WizardScreen : public ScreenContext {
public:
    WizardScreen(Executor& executor, Gtk::Window& window, const ImportWizardModel* const& model)
        : _dialogs(executor, window), _model(model) {}
    bool isMounted() const override { return _model && _model->isShown(); }
    Task<std::optional<std::string>> showChoiceDialog(ChoiceDialog choice) override {
        return _dialogs.showChoiceDialog(std::move(choice));
    }

private:
    GtkScreenContext _dialogs;
    // A reference to Impl's pointer, not a copy of it: the screen is built before the model,
    // counts as not mounted while the pointer is null, and sees the model once Impl fills it in.
    const ImportWizardModel* const& _model;
};

}  // namespace

// Holds the widgets and the model of one wizard. The order of the members matters: screen needs
// the dialog, environment needs screen, and the model is given the environment and the pickers, so
// each is declared after what it uses and let go before it.
struct ImportWizardDialog::Impl {
    Executor& executor;
    Gtk::Dialog dialog;
    std::unique_ptr<GtkOpenFilePicker> ownOpenPicker;
    std::unique_ptr<GtkFolderPicker> ownFolderPicker;
    std::unique_ptr<GtkSaveFilePicker> ownSavePicker;
    const ImportWizardModel* modelView = nullptr;
    WizardScreen screen;
    GuiImportWizardEnvironment environment;
    std::shared_ptr<ImportWizardModel> model;
    Completion<bool> closed;
    Connection listening;
    std::vector<std::pair<std::string, Gtk::RadioButton*>> radios;
    Gtk::Button* download = nullptr;
    Gtk::Box* busy = nullptr;
    Gtk::Spinner* spinner = nullptr;
    Gtk::Button* cancelButton = nullptr;
    Gtk::Button* nextButton = nullptr;
    // True while refresh sets the radio buttons, so that their toggled handlers do not send the
    // model's own origin back to it.
    bool syncing = false;

    Impl(Gtk::Window& parent, Executor& e, GUIEnvironment& gui, Platform& platform)
        : executor(e), screen(e, dialog, modelView), environment(gui, screen), closed(e) {
        // Own pickers are made just for the slots the platform leaves empty. These tests must
        // match the ones below, which dereference the own picker in the same cases.
        if (!platform.openFile) ownOpenPicker = std::make_unique<GtkOpenFilePicker>(e, dialog);
        if (!platform.folder) ownFolderPicker = std::make_unique<GtkFolderPicker>(e, dialog);
        if (!platform.saveFile) ownSavePicker = std::make_unique<GtkSaveFilePicker>(e, dialog);
        ImportWizardPickers pickers{platform.openFile ? *platform.openFile : *ownOpenPicker,
                                    platform.folder ? *platform.folder : *ownFolderPicker,
                                    platform.saveFile ? *platform.saveFile : *ownSavePicker};
        model = std::make_shared<ImportWizardModel>(
            environment, pickers, platform.converters ? std::move(*platform.converters) : standardImportConverters(e));
        modelView = model.get();
        build(parent);
    }

    void build(Gtk::Window& parent) {
        const S t = appStrings();
        dialog.set_name("import-wizard");
        dialog.set_transient_for(parent);
        dialog.set_modal(true);
        dialog.set_title(t.importWizardDialogImportData());
        dialog.set_resizable(false);
        auto* area = dialog.get_content_area();
        area->set_spacing(10);
        area->set_margin_top(20);
        area->set_margin_bottom(12);
        area->set_margin_start(24);
        area->set_margin_end(24);
        area->set_size_request(400, -1);

        auto* heading = Gtk::make_managed<Gtk::Label>();
        // The text is escaped because a '&' or '<' in a translation would otherwise be read as
        // Pango markup and could make the heading fail to parse.
        heading->set_markup("<span size='large' weight='bold'>" +
                            Glib::Markup::escape_text(t.importWizardDialogImportData()) + "</span>");
        heading->set_xalign(0);
        area->pack_start(*heading, false, false);
        auto* intro = Gtk::make_managed<Gtk::Label>(t.importWizardDialogSelectOrigin());
        intro->set_xalign(0);
        intro->set_line_wrap(true);
        intro->set_max_width_chars(48);
        area->pack_start(*intro, false, false);

        auto* choices = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
        Gtk::RadioButton::Group group;
        for (const auto& origin : ImportWizardModel::origins(t)) {
            auto* radio = Gtk::make_managed<Gtk::RadioButton>(group, origin.label);
            radio->set_name("import-origin-" + origin.key);
            const std::string key = origin.key;
            // Ticking another radio button fires toggled on both the old and the new one. Going
            // from "asc" to "fet" runs such a handler twice, and the get_active test lets only
            // "fet" through.
            radio->signal_toggled().connect([this, radio, key] {
                if (!syncing && radio->get_active()) model->selectOrigin(key);
            });
            choices->pack_start(*radio, false, false);
            if (origin.key == "template") {
                auto* hint = Gtk::make_managed<Gtk::Label>();
                hint->set_markup("<span size='small'>" + Glib::Markup::escape_text(t.importWizardDialogTemplateHint()) +
                                 "</span>");
                hint->set_xalign(0);
                hint->set_line_wrap(true);
                hint->set_margin_start(28);
                hint->get_style_context()->add_class("dim-label");
                choices->pack_start(*hint, false, false);
            }
            radios.emplace_back(origin.key, radio);
        }
        area->pack_start(*choices, false, false);

        download = Gtk::make_managed<Gtk::Button>();
        download->set_name("import-download-template");
        auto* downloadRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
        auto* downloadIcon = Gtk::make_managed<Gtk::Image>();
        downloadIcon->set_from_icon_name("folder-download-symbolic", Gtk::ICON_SIZE_BUTTON);
        downloadRow->pack_start(*downloadIcon, false, false);
        downloadRow->pack_start(*Gtk::make_managed<Gtk::Label>(t.importWizardDialogDownloadTemplate()), false, false);
        download->add(*downloadRow);
        download->set_halign(Gtk::ALIGN_START);
        download->set_margin_start(28);
        download->signal_clicked().connect([this] { startFlow(&ImportWizardModel::_downloadTemplate); });
        area->pack_start(*download, false, false);

        busy = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
        busy->set_name("import-converting");
        spinner = Gtk::make_managed<Gtk::Spinner>();
        spinner->set_size_request(32, 32);
        busy->pack_start(*spinner, false, false);
        busy->pack_start(*Gtk::make_managed<Gtk::Label>(t.importWizardDialogConvertingFile()), false, false);
        busy->set_margin_top(6);
        area->pack_start(*busy, false, false);

        cancelButton = dialog.add_button(t.cancel(), Gtk::RESPONSE_CANCEL);
        cancelButton->set_name("import-cancel");
        nextButton = dialog.add_button(t.importWizardDialogNext(), Gtk::RESPONSE_ACCEPT);
        nextButton->set_name("import-next");
        nextButton->get_style_context()->add_class("suggested-action");
        auto* nextIcon = Gtk::make_managed<Gtk::Image>();
        nextIcon->set_from_icon_name("go-next-symbolic", Gtk::ICON_SIZE_BUTTON);
        nextButton->set_image(*nextIcon);
        nextButton->set_image_position(Gtk::POS_RIGHT);
        nextButton->set_always_show_image(true);

        dialog.signal_response().connect([this](int response) {
            if (response == Gtk::RESPONSE_ACCEPT) {
                startFlow(&ImportWizardModel::_handleNext);
            } else {
                cancel();
            }
        });
        // The close button answers through the response above; the window itself never goes
        // away on its own.
        dialog.signal_delete_event().connect([](GdkEventAny*) { return true; });
        // The callbacks capture a bare this: a shared pointer stored in the model, which Impl
        // owns, would form a cycle and keep both alive.
        model->onClose = [this] { hide(); };
        model->showValidationErrors = [this](std::vector<std::string> lines) {
            return showValidation(std::move(lines));
        };
        listening = model->addListener([this] { refresh(); });
        // show_all also reveals the download button and the busy box, so refresh has to come after
        // it to hide what the state does not call for.
        area->show_all();
        refresh();
        dialog.show();
    }

    // Set by show right after construction; startFlow must not run before that, as it needs a live
    // pointer. Being weak, it does not keep Impl alive by itself.
    std::weak_ptr<Impl> self;

    void startFlow(Task<void> (ImportWizardModel::*step)()) {
        // The lambda captures nothing and takes what it needs as parameters, which are stored in
        // the coroutine frame. The frame thus holds Impl, with its dialog and model, until the
        // step ends, even if the wizard was closed meanwhile.
        auto run = [](std::shared_ptr<Impl> keep, Task<void> (ImportWizardModel::*which)()) -> Task<void> {
            auto flow = ((*keep->model).*which)();
            co_await flow;
        };
        startTask(run(self.lock(), step));
    }

    void cancel() {
        // The disabled button alone is not enough here: Escape and the window's close button also
        // arrive as responses, and they must not close the wizard during a conversion.
        if (model->converting()) return;
        model->close();
    }

    void hide() {
        // Listening stops first, so no refresh follows the hiding. Completing closed comes last,
        // since it lets show resume and release the wizard.
        listening.disconnect();
        dialog.hide();
        if (onScreen && onScreen->_impl.get() == this) onScreen = nullptr;
        closed.complete(true);
    }

    void refresh() {
        syncing = true;
        const bool idle = !model->converting();
        for (auto& [key, radio] : radios) {
            if (key == model->origin()) radio->set_active(true);
            radio->set_sensitive(idle);
        }
        download->set_visible(model->showsTemplateDownload());
        download->set_sensitive(idle);
        busy->set_visible(!idle);
        if (idle) {
            spinner->stop();
        } else {
            spinner->start();
        }
        cancelButton->set_sensitive(idle);
        nextButton->set_sensitive(idle);
        syncing = false;
    }

    Task<void> showValidation(std::vector<std::string> lines) {
        const S t = appStrings();
        Completion<bool> answered(executor);
        auto* box = new Gtk::MessageDialog(dialog, t.importWizardValidationTitle(), false, Gtk::MESSAGE_ERROR,
                                           Gtk::BUTTONS_NONE, true);
        box->set_name("import-validation");
        auto* icon = Gtk::make_managed<Gtk::Image>();
        icon->set_from_icon_name("dialog-error", Gtk::ICON_SIZE_DIALOG);
        icon->get_style_context()->add_class("error");
        box->set_image(*icon);
        icon->show();
        std::string body = t.importWizardValidationIntro() + "\n";
        for (const auto& line : lines) body += "\n\xE2\x80\xA2  " + line;
        box->set_secondary_text(body);
        box->add_button(t.close(), Gtk::RESPONSE_CLOSE);
        box->signal_response().connect([box, answered](int) mutable {
            answered.complete(true);
            box->hide();
            // Deletion waits for the idle loop, as the box is still emitting this signal. The
            // coroutine does not touch the box after its wait, so either may finish first.
            Glib::signal_idle().connect_once([box] { delete box; });
        });
        box->show();
        auto waiting = answered.wait();
        co_await waiting;
    }
};

ImportWizardDialog::ImportWizardDialog() = default;

ImportWizardDialog::~ImportWizardDialog() {
    // Covers a wizard destroyed without hide, for instance when the suspended show is destroyed.
    // The comparison leaves a newer wizard's entry alone.
    if (onScreen == this) onScreen = nullptr;
}

// The wizard lives in this coroutine's frame and goes once closed has completed. The parent,
// executor and gui are only referred to, so they must outlive the wait.
Task<void> ImportWizardDialog::show(Gtk::Window& parent, Executor& executor, GUIEnvironment& gui, Platform platform) {
    std::unique_ptr<ImportWizardDialog> wizard(new ImportWizardDialog());
    wizard->_impl = std::make_shared<Impl>(parent, executor, gui, platform);
    wizard->_impl->self = wizard->_impl;
    onScreen = wizard.get();
    auto closing = wizard->_impl->closed.wait();
    co_await closing;
}

Task<void> ImportWizardDialog::show(Gtk::Window& parent, Executor& executor, GUIEnvironment& gui) {
    return show(parent, executor, gui, Platform{});
}

ImportWizardDialog* ImportWizardDialog::current() {
    return onScreen;
}

Gtk::Dialog& ImportWizardDialog::dialog() {
    return _impl->dialog;
}
ImportWizardModel& ImportWizardDialog::model() {
    return *_impl->model;
}
void ImportWizardDialog::chooseOrigin(const std::string& key) {
    // Ticking fires the same toggled handler as a click, so the model hears of it. An unknown key,
    // or one already ticked, changes nothing.
    for (auto& [origin, radio] : _impl->radios) {
        if (origin == key) radio->set_active(true);
    }
}
void ImportWizardDialog::next() {
    _impl->dialog.response(Gtk::RESPONSE_ACCEPT);
}
// Goes through the response handler like the button, so it too is ignored during a conversion.
void ImportWizardDialog::cancel() {
    _impl->dialog.response(Gtk::RESPONSE_CANCEL);
}

}  // namespace morvalen
