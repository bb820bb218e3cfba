/*
 * Presents the export options as a GTK dialog and follows an export through progress, result
 * message and server instructions. The state lives in ExportDialogModel: widget handlers pass the
 * user's choices to it, and its change notifications make refresh() copy everything back into the
 * widgets, with the syncing flag keeping the two directions apart. Results arrive through the
 * model's onMessage callback and open a second dialog, from which a third with shell commands can
 * be opened. Closing hides the windows at once but defers deletion to an idle callback, because it
 * usually starts inside a signal handler of one of them.
 */
#include "ui/dialogs/export/export_dialog.h"

#include <gtkmm.h>

#include <array>
#include <filesystem>
#include <utility>

#include "environment/gui_environment.h"
#include "exceptions/errors.h"
#include "interfaces/completion.h"
#include "interfaces/executor.h"
#include "services/localization/app_strings.h"
#include "ui/platform/glib_executor.h"
#include "ui/platform/gtk_desktop.h"
#include "ui/platform/gtk_dialogs.h"
#include "ui/theme/program_style_sheets.h"
#include "ui/theme/program_styles.h"

namespace morvalen {

namespace {

// GTK's own response codes are negative, so these positive ones cannot collide with
// Gtk::RESPONSE_OK or the delete event.
constexpr int responseHowToView = 1;
constexpr int responseOpenFolder = 2;

// The class names must match the add_class() calls below. The @mv_ colours are not defined in this
// string, so the sheet has to be loaded together with one that defines them.
const char* const exportCss = R"css(
.export-folder-box { border: 1px solid @mv_border; border-radius: 6px; padding: 6px 8px; }
.export-notice { background-color: alpha(@mv_info, 0.14); border-radius: 8px; padding: 10px; }
.export-notice image { color: @mv_info; }
.export-mono { font-family: monospace; }
.export-command-box { border: 1px solid @mv_border; border-radius: 8px; padding: 4px 4px 4px 10px;
                      background-color: @mv_surface_muted; }
.export-command { font-family: monospace; font-size: 12pt; }
.export-copied { color: @mv_accent; }
.export-address { font-family: monospace; font-weight: bold; color: @mv_accent; }
.export-muted { color: @mv_text_secondary; font-size: smaller; }
.export-subtitle { font-size: smaller; }
)css";

// The text is escaped because set_markup() parses it: a label such as "Rooms & halls" would
// otherwise be invalid markup.
Gtk::Label* boldLabel(const std::string& text) {
    auto* label = Gtk::make_managed<Gtk::Label>();
    label->set_markup("<b>" + Glib::Markup::escape_text(text) + "</b>");
    label->set_xalign(0);
    return label;
}

// The limit of 50 characters caps the natural width; without it a long sentence would ask for one
// wide line instead of wrapping.
Gtk::Label* wrappedLabel(const std::string& text) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_line_wrap(true);
    label->set_xalign(0);
    label->set_max_width_chars(50);
    return label;
}

// Lets a word-wrapped label break the path that starts at byte from of its text only after a "/"
// (or at a line end), never inside a file or folder name; the text itself stays as it is, so a
// copy of it is exact. Word wrapping already refuses a break before "/"; each name between
// separators is kept whole. The names' ranges never touch, or the label would merge them into one
// unbreakable run.
void keepNamesWhole(Gtk::Label& label, const std::string& text, std::size_t from) {
    PangoAttrList* attributes = pango_attr_list_new();
    // For "/srv/out" with from 0, the first search stops at byte 0 and yields an empty name, which
    // is skipped. The next two give the ranges 1 to 4 and 5 to 8, leaving the slash at byte 4
    // outside both. Pango counts in bytes, as std::string does, so names with accents need no
    // conversion.
    std::size_t start = from;
    while (start < text.size()) {
        // A newline ends a name too, so a text with one path per line is handled in a single pass.
        std::size_t end = text.find_first_of("/\n", start);
        if (end == std::string::npos) end = text.size();
        if (end > start) {
            PangoAttribute* whole = pango_attr_allow_breaks_new(FALSE);
            whole->start_index = static_cast<guint>(start);
            whole->end_index = static_cast<guint>(end);
            // The list takes ownership of the attribute, so it is not freed here.
            pango_attr_list_insert(attributes, whole);
        }
        start = end + 1;
    }
    gtk_label_set_attributes(label.gobj(), attributes);
    // The label holds its own reference to the list; this gives up the local one.
    pango_attr_list_unref(attributes);
}

// A path as selectable monospaced text, wrapped between its folders.
Gtk::Label* pathLabel(const std::string& path) {
    auto* label = Gtk::make_managed<Gtk::Label>(path);
    label->set_selectable(true);
    label->set_line_wrap(true);
    label->set_line_wrap_mode(Pango::WRAP_WORD);
    label->set_xalign(0);
    label->set_max_width_chars(50);
    label->get_style_context()->add_class("export-mono");
    keepNamesWhole(*label, path, 0);
    return label;
}

Gtk::Button* iconButton(const std::string& text, const char* icon) {
    auto* button = Gtk::make_managed<Gtk::Button>(text);
    auto* image = Gtk::make_managed<Gtk::Image>();
    image->set_from_icon_name(icon, Gtk::ICON_SIZE_BUTTON);
    button->set_image(*image);
    // Without this, GTK's settings may hide the image of a button that also has a text.
    button->set_always_show_image(true);
    return button;
}

void padContent(Gtk::Dialog& dialog) {
    auto* area = dialog.get_content_area();
    area->set_spacing(12);
    area->set_margin_top(18);
    area->set_margin_bottom(12);
    area->set_margin_start(18);
    area->set_margin_end(18);
}

// Hides a dialog now and frees it once its signal handlers have returned.
void dismiss(std::unique_ptr<Gtk::Dialog>& slot) {
    // An empty slot is fine, so callers can dismiss a dialog without first asking whether it is
    // open.
    if (!slot) {
        return;
    }
    slot->hide();
    // Releasing empties the slot immediately, so a caller such as showMessage() can put a new
    // dialog in it while the old one still waits for its idle deletion.
    auto* dialog = slot.release();
    Glib::signal_idle().connect_once([dialog] { delete dialog; });
}

// Gives the folder of the running executable, resolved through the Linux /proc link. If that fails
// it falls back to the current directory; the error_code overloads report failure without
// throwing, and a second failure yields an empty path.
std::filesystem::path besideProgram() {
    std::error_code error;
    const auto executable = std::filesystem::canonical("/proc/self/exe", error);
    return error ? std::filesystem::current_path(error) : executable.parent_path();
}

// One shell command with its copy button.
struct CommandBlockView {
    std::unique_ptr<CommandBlockModel> model;
    Gtk::Box box{Gtk::ORIENTATION_VERTICAL, 6};
    Gtk::Box frame{Gtk::ORIENTATION_HORIZONTAL, 6};
    Gtk::Label command;
    Gtk::Button copyButton;
    Gtk::Image icon;
    Connection connection;

    // The handlers capture this, so a block must stay at one address; commandBlocks therefore
    // holds them by unique_ptr and may grow without moving them. The box and its children are
    // members and belong to the block, apart from the managed title label.
    explicit CommandBlockView(std::unique_ptr<CommandBlockModel> m) : model(std::move(m)) {
        box.pack_start(*boldLabel(model->label()), false, false);
        command.set_text(model->command());
        command.set_selectable(true);
        command.set_line_wrap(true);
        // Commands can contain long unbroken paths, so breaking inside a word is allowed when no
        // word boundary fits.
        command.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
        command.set_xalign(0);
        command.set_max_width_chars(40);
        command.get_style_context()->add_class("export-command");
        frame.get_style_context()->add_class("export-command-box");
        frame.pack_start(command, true, true);
        copyButton.set_relief(Gtk::RELIEF_NONE);
        copyButton.set_valign(Gtk::ALIGN_CENTER);
        copyButton.add(icon);
        copyButton.set_name("export-copy");
        frame.pack_start(copyButton, false, false);
        box.pack_start(frame, false, false);
        // A click just asks the model to copy. The icon and tooltip follow when the model notifies
        // its listener, so they show the model's state and not the click.
        copyButton.signal_clicked().connect([this] { model->copy(); });
        connection = model->addListener([this] { refresh(); });
        refresh();
    }

    // Handles both directions, since the copied state may end again: the check mark and accent
    // class are then replaced by the plain copy icon.
    void refresh() {
        icon.set_from_icon_name(model->copied() ? "object-select-symbolic" : "edit-copy-symbolic",
                                Gtk::ICON_SIZE_BUTTON);
        if (model->copied()) {
            icon.get_style_context()->add_class("export-copied");
        } else {
            icon.get_style_context()->remove_class("export-copied");
        }
        copyButton.set_tooltip_text(model->tooltip());
    }
};

}  // namespace

// Gives the style code access to the string, which has static lifetime and must not be freed.
const char* style_sheets::exportDialog() {
    return exportCss;
}

// Holds the widgets, the model and the two follow-up dialogs. Handlers capture this, so an Impl
// must stay in place for its whole life; ExportDialog owns it through a unique_ptr.
struct ExportDialog::Impl {
    ExportDialog& owner;
    Executor& executor;
    Gtk::Dialog dialog;
    // These three are filled in only where the options bring no service of their own. The model is
    // given references to them, so they are declared before it and destroyed after this struct
    // lets go of the model.
    std::unique_ptr<FolderPicker> ownPicker;
    std::unique_ptr<Clipboard> ownClipboard;
    std::unique_ptr<UrlLauncher> ownLauncher;
    std::shared_ptr<ExportDialogModel> model;
    S t;

    Gtk::ScrolledWindow scroller;
    Gtk::Box column{Gtk::ORIENTATION_VERTICAL, 8};
    std::array<Gtk::RadioButton, 3> formats;
    Gtk::Box pdfBox{Gtk::ORIENTATION_VERTICAL, 8};
    Gtk::ComboBoxText reportType;
    Gtk::ComboBoxText pageSize;
    Gtk::ComboBoxText orientation;
    Gtk::CheckButton logo;
    Gtk::CheckButton combine;
    Gtk::CheckButton tableOfContents;
    Gtk::Box folderBox{Gtk::ORIENTATION_HORIZONTAL, 0};
    Gtk::Label folderLabel;
    // Managed by its container and assigned in build(). refresh() uses browse and cancelProgress
    // without a null test, so build() has to run before the first refresh.
    Gtk::Button* browse = nullptr;
    Gtk::Box htmlBox{Gtk::ORIENTATION_VERTICAL, 4};
    Gtk::Entry folderName;
    Gtk::Box excelBox{Gtk::ORIENTATION_VERTICAL, 4};
    Gtk::Entry fileName;
    std::array<Gtk::CheckButton, 4> items;
    Gtk::Box progressBox{Gtk::ORIENTATION_VERTICAL, 6};
    Gtk::ProgressBar progressBar;
    Gtk::Label progressMessage;
    Gtk::Button* cancelProgress = nullptr;
    // Both action buttons are added after build(), hence the null tests on them in refresh().
    Gtk::Button* cancelAction = nullptr;
    Gtk::Button* exportAction = nullptr;

    // Null while no such dialog is open. They are emptied through dismiss(), which delays the
    // deletion, and not by reset(), since that would destroy a dialog while its response handler
    // is still running.
    std::unique_ptr<Gtk::Dialog> message;
    std::unique_ptr<Gtk::Dialog> instructions;
    // The blocks own widgets that are packed into the instructions dialog, so the two are cleared
    // together throughout.
    std::vector<std::unique_ptr<CommandBlockView>> commandBlocks;
    Connection connection;
    // True while refresh() sets widgets from the model; handlers that write to the model return
    // without doing so during that time.
    bool syncing = false;
    // Set at the very start of closing, before the windows are deleted, so late notifications and
    // a second close() do nothing.
    bool closed = false;

    // Static because it runs in the initializer list, before the rest of the object exists. The
    // caller's executor wins, then the one of the running GUI environment; with neither,
    // construction fails with StateError.
    static Executor& executorOf(const ExportDialogOptions& options) {
        if (options.executor != nullptr) {
            return *options.executor;
        }
        if (auto* gui = GUIEnvironment::instance()) {
            return gui->executor();
        }
        throw StateError("The export dialog needs the program's event loop");
    }

    // Sets things up in a fixed order: services, model, widgets, handlers, then the first refresh.
    // The window is already visible when the constructor returns.
    Impl(ExportDialog& o, Gtk::Window& parent, std::shared_ptr<School> school, ExportDialogOptions options)
        : owner(o), executor(executorOf(options)), t(options.strings.value_or(appStrings())) {
        installProgramStyles();
        FolderPicker* picker = options.folderPicker;
        if (picker == nullptr) {
            ownPicker = std::make_unique<GtkFolderPicker>(executor, dialog);
            picker = ownPicker.get();
        }
        Clipboard* clipboard = options.clipboard;
        if (clipboard == nullptr) {
            ownClipboard = std::make_unique<GtkClipboard>();
            clipboard = ownClipboard.get();
        }
        UrlLauncher* launcher = options.launcher;
        if (launcher == nullptr) {
            ownLauncher = std::make_unique<GtkUriLauncher>(&dialog);
            launcher = ownLauncher.get();
        }
        auto preferences = options.preferences;
        // With neither a given store nor a GUI environment, preferences stays empty and is passed
        // to the model like that.
        if (!preferences) {
            if (auto* gui = GUIEnvironment::instance()) {
                preferences = gui->preferencesService().store();
            }
        }
        // By default, resources are looked for beside the program, and the yield hook pumps
        // pending events so that the window can react during a long export.
        ExportDialogResources resources = options.resources.value_or(
            ExportDialogResources{besideProgram(), nullptr, YieldHook([] { pumpPendingEvents(); })});
        model = ExportDialogModel::create(
            std::move(school), t,
            ExportDialogPlatform{executor, *picker, *clipboard, *launcher, preferences, executor.clock()},
            std::move(resources));

        dialog.set_name("export-dialog");
        dialog.set_transient_for(parent);
        dialog.set_modal(true);
        dialog.set_title(t.exportTitle());
        dialog.set_resizable(false);
        padContent(dialog);
        build();
        cancelAction = dialog.add_button(t.cancel(), Gtk::RESPONSE_CANCEL);
        cancelAction->set_name("export-cancel-action");
        exportAction = dialog.add_button(t.export_(), Gtk::RESPONSE_OK);
        exportAction->set_name("export-start");
        exportAction->get_style_context()->add_class("suggested-action");
        // OK starts the export and leaves the dialog open. Any other response closes it, which
        // covers Cancel, Escape and the window's close button; the last two still arrive during an
        // export, when the action buttons are insensitive.
        dialog.signal_response().connect([this](int response) {
            if (response == Gtk::RESPONSE_OK) {
                startTask(model->startExport());
            } else {
                close();
            }
        });
        // The dialog's own handler has answered DELETE_EVENT; keep GTK from destroying the window.
        dialog.signal_delete_event().connect([](GdkEventAny*) { return true; });
        // Connected before the first refresh and before the user can start an export, so no result
        // message is lost.
        model->onMessage = [this](const ExportMessage& shown) { showMessage(shown); };
        connection = model->addListener([this] { refresh(); });
        refresh();
        dialog.show_all();
        // show_all() has just revealed the boxes that the refresh above had hidden, such as the
        // progress area and the options of the other formats, so they must be hidden again.
        refresh();
    }

    // Creates and connects the widgets without giving them values; the refresh that follows fills
    // them from the model. It must run once, since it packs member widgets into their containers.
    void build() {
        scroller.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
        scroller.set_size_request(400, 600);
        scroller.add(column);
        column.set_margin_end(8);
        dialog.get_content_area()->pack_start(scroller, true, true);

        column.pack_start(*boldLabel(t.exportFormatLabel()), false, false);
        auto* segments = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
        segments->get_style_context()->add_class("linked");
        // The position in these arrays is cast to ExportFormat in the handler, and refresh() casts
        // back the other way, so the order here has to match the enum's values.
        const std::array<const char*, 3> formatLabels = {"HTML", "PDF", "Excel"};
        const std::array<const char*, 3> formatNames = {"export-format-html", "export-format-pdf",
                                                        "export-format-excel"};
        auto group = formats[0].get_group();
        for (std::size_t i = 0; i < formats.size(); ++i) {
            if (i > 0) formats[i].set_group(group);
            formats[i].set_label(formatLabels[i]);
            // Draws the radio buttons as ordinary toggle buttons, which together with the linked
            // style class look like one segmented control.
            formats[i].set_mode(false);
            formats[i].set_name(formatNames[i]);
            segments->pack_start(formats[i], true, true);
            formats[i].signal_toggled().connect([this, i] {
                // Switching format toggles two buttons, the one going off and the one coming on.
                // The active test lets just the latter reach the model.
                if (!syncing && formats[i].get_active()) {
                    model->selectFormat(static_cast<ExportFormat>(i));
                }
            });
        }
        column.pack_start(*segments, false, false);

        // PDF options.
        pdfBox.set_margin_top(4);
        pdfBox.pack_start(*boldLabel(t.exportReportTypeLabel()), false, false);
        // The ids are internal keys, unlike the translated labels: the change handler below
        // compares against them and reportId() returns them, so all three places must agree.
        reportType.append("individualTimetables", t.exportReportTypeIndividual());
        reportType.append("schoolProfessorReport", t.exportReportTypeSchoolProfessor());
        reportType.append("schoolStudentGroupReport", t.exportReportTypeSchoolStudentGroup());
        reportType.set_name("export-report-type");
        pdfBox.pack_start(reportType, false, false);
        auto* sizes = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
        sizes->set_homogeneous(true);
        auto* sizeColumn = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
        sizeColumn->pack_start(*boldLabel(t.exportPageSizeLabel()), false, false);
        pageSize.append("a0", "A0 (841×1189mm)");
        pageSize.append("a4", "A4 (210×297mm)");
        pageSize.append("letter", "Letter (8.5×11in)");
        pageSize.set_name("export-page-size");
        sizeColumn->pack_start(pageSize, false, false);
        auto* orientationColumn = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
        orientationColumn->pack_start(*boldLabel(t.exportOrientationLabel()), false, false);
        orientation.append("landscape", t.exportOrientationLandscape());
        orientation.append("portrait", t.exportOrientationPortrait());
        orientation.set_name("export-orientation");
        orientationColumn->pack_start(orientation, false, false);
        sizes->pack_start(*sizeColumn, true, true);
        sizes->pack_start(*orientationColumn, true, true);
        pdfBox.pack_start(*sizes, false, false);
        addCheck(pdfBox, logo, t.exportIncludeSchoolLogo(), "", "export-logo");
        addCheck(pdfBox, combine, t.exportCombinePdf(), t.exportCombinePdfSubtitle(), "export-combine");
        addCheck(pdfBox, tableOfContents, t.exportIncludeTableOfContents(), t.exportIncludeTableOfContentsSubtitle(),
                 "export-toc");
        column.pack_start(pdfBox, false, false);
        reportType.signal_changed().connect([this] {
            if (syncing) return;
            // With nothing selected the id is empty and matches no branch, so the model keeps its
            // report type. The page size and orientation handlers work the same way.
            const auto id = reportType.get_active_id();
            if (id == "schoolProfessorReport") {
                model->selectReportType(pdf::ReportType::schoolProfessorReport);
            } else if (id == "schoolStudentGroupReport") {
                model->selectReportType(pdf::ReportType::schoolStudentGroupReport);
            } else if (id == "individualTimetables") {
                model->selectReportType(pdf::ReportType::individualTimetables);
            }
        });
        pageSize.signal_changed().connect([this] {
            if (syncing) return;
            const auto id = pageSize.get_active_id();
            if (id == "a0") model->selectPageSize(pdf::PageSize::a0);
            if (id == "a4") model->selectPageSize(pdf::PageSize::a4);
            if (id == "letter") model->selectPageSize(pdf::PageSize::letter);
        });
        orientation.signal_changed().connect([this] {
            if (syncing) return;
            const auto id = orientation.get_active_id();
            if (id == "landscape") model->selectOrientation(pdf::PageOrientation::landscape);
            if (id == "portrait") model->selectOrientation(pdf::PageOrientation::portrait);
        });
        logo.signal_toggled().connect([this] {
            if (!syncing) model->setIncludeSchoolLogo(logo.get_active());
        });
        combine.signal_toggled().connect([this] {
            if (!syncing) model->setCombinePdfs(combine.get_active());
        });
        tableOfContents.signal_toggled().connect([this] {
            if (!syncing) model->setIncludeTableOfContents(tableOfContents.get_active());
        });

        // Output folder.
        auto* folderTitle = boldLabel(t.exportOutputFolderLabel());
        folderTitle->set_margin_top(4);
        column.pack_start(*folderTitle, false, false);
        auto* folderRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        folderLabel.set_xalign(0);
        // Shortens a long path in the middle, so its start and its last folder stay readable;
        // refresh() puts the full path in the tooltip.
        folderLabel.set_ellipsize(Pango::ELLIPSIZE_MIDDLE);
        folderLabel.set_name("export-folder");
        folderBox.get_style_context()->add_class("export-folder-box");
        folderBox.pack_start(folderLabel, true, true);
        folderRow->pack_start(folderBox, true, true);
        browse = iconButton(t.exportBrowseButton(), "folder-open-symbolic");
        browse->set_name("export-browse");
        folderRow->pack_start(*browse, false, false);
        column.pack_start(*folderRow, false, false);
        // Choosing a folder is asynchronous. The label is not set here but by refresh(), once the
        // model reports a change.
        browse->signal_clicked().connect([this] { startTask(model->selectOutputFolder()); });

        // Web folder name.
        htmlBox.set_margin_top(4);
        htmlBox.pack_start(*boldLabel(t.exportFolderNameLabel()), false, false);
        folderName.set_placeholder_text(t.exportFolderNameHint());
        folderName.set_name("export-folder-name");
        htmlBox.pack_start(folderName, false, false);
        auto* folderHelper = wrappedLabel(t.exportFolderNameHelper());
        folderHelper->get_style_context()->add_class("export-muted");
        htmlBox.pack_start(*folderHelper, false, false);
        column.pack_start(htmlBox, false, false);
        // Fires on every edit, so the model holds the current text when the export starts, without
        // a separate read at that point.
        folderName.signal_changed().connect([this] {
            if (!syncing) model->setFolderName(folderName.get_text());
        });

        // Workbook file name.
        excelBox.set_margin_top(4);
        excelBox.pack_start(*boldLabel(t.exportExcelFileNameLabel()), false, false);
        fileName.set_placeholder_text(t.exportExcelFileNameHint());
        fileName.set_name("export-file-name");
        excelBox.pack_start(fileName, false, false);
        auto* fileHelper = wrappedLabel(t.exportExcelFileNameHelper());
        fileHelper->get_style_context()->add_class("export-muted");
        excelBox.pack_start(*fileHelper, false, false);
        column.pack_start(excelBox, false, false);
        fileName.signal_changed().connect([this] {
            if (!syncing) model->setFileName(fileName.get_text());
        });

        // Items.
        auto* itemsTitle = boldLabel(t.exportItemsToExportLabel());
        itemsTitle->set_margin_top(4);
        column.pack_start(*itemsTitle, false, false);
        // Labels, names and check boxes are matched by index with
        // ExportDialogModel::offeredTypes(), so a new or moved type needs the same change in these
        // arrays and in the size of items.
        const std::array<std::string, 4> itemLabels = {t.studentGroups(), t.professors(), t.rooms(), t.meetings()};
        const std::array<const char*, 4> itemNames = {"export-item-studentGroups", "export-item-professors",
                                                      "export-item-rooms", "export-item-meetings"};
        for (std::size_t i = 0; i < items.size(); ++i) {
            items[i].set_label(itemLabels[i]);
            items[i].set_name(itemNames[i]);
            column.pack_start(items[i], false, false);
            items[i].signal_toggled().connect([this, i] {
                if (!syncing) model->setSelected(ExportDialogModel::offeredTypes()[i], items[i].get_active());
            });
        }

        // Progress.
        progressBox.set_margin_top(8);
        progressBox.pack_start(progressBar, false, false);
        auto* progressRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        progressMessage.set_xalign(0);
        progressMessage.set_line_wrap(true);
        progressMessage.set_name("export-progress-message");
        progressRow->pack_start(progressMessage, true, true);
        cancelProgress = iconButton(t.cancel(), "process-stop-symbolic");
        cancelProgress->set_name("export-cancel-progress");
        cancelProgress->get_style_context()->add_class("destructive-action");
        progressRow->pack_start(*cancelProgress, false, false);
        progressBox.pack_start(*progressRow, false, false);
        column.pack_start(progressBox, false, false);
        // Only asks the model to cancel. Hiding the progress area and enabling the options again
        // is left to refresh(), when the model says so.
        cancelProgress->signal_clicked().connect([this] { model->cancelExport(); });
    }

    // Packs a check box with an optional explanation beneath it, indented to line up with the
    // label. An empty subtitle adds no line, as for the school logo.
    void addCheck(Gtk::Box& box, Gtk::CheckButton& check, const std::string& title, const std::string& subtitle,
                  const char* name) {
        auto* holder = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
        check.set_label(title);
        check.set_name(name);
        holder->pack_start(check, false, false);
        if (!subtitle.empty()) {
            auto* line = wrappedLabel(subtitle);
            line->set_margin_start(26);
            line->get_style_context()->add_class("export-muted");
            holder->pack_start(*line, false, false);
        }
        box.pack_start(*holder, false, false);
    }

    // The reverse of the mapping in the report type handler. The individual timetables case leaves
    // the switch and shares the final return, so a value outside the enum also gets a valid id.
    static const char* reportId(pdf::ReportType type) {
        switch (type) {
            case pdf::ReportType::schoolProfessorReport:
                return "schoolProfessorReport";
            case pdf::ReportType::schoolStudentGroupReport:
                return "schoolStudentGroupReport";
            case pdf::ReportType::individualTimetables:
                break;
        }
        return "individualTimetables";
    }

    // Copies the model's whole state into the widgets, however small the change was. The syncing
    // flag is needed because set_active(), set_active_id() and set_text() emit the same signals as
    // the user does, and the handlers would send the values back to the model in the middle of the
    // update.
    void refresh() {
        if (closed) return;
        syncing = true;
        const auto& m = *model;
        // While an export runs the options and both action buttons are locked, so what the user
        // sees stays the set of choices it was started with.
        const bool idle = !m.exporting();
        formats[static_cast<std::size_t>(m.format())].set_active(true);
        pdfBox.set_visible(m.format() == ExportFormat::pdf);
        htmlBox.set_visible(m.format() == ExportFormat::html);
        excelBox.set_visible(m.format() == ExportFormat::excel);
        reportType.set_active_id(reportId(m.reportType()));
        // Letter is the remaining case: a size that is neither A0 nor A4 is shown as Letter.
        pageSize.set_active_id(m.pageSize() == pdf::PageSize::a0   ? "a0"
                               : m.pageSize() == pdf::PageSize::a4 ? "a4"
                                                                   : "letter");
        orientation.set_active_id(m.orientation() == pdf::PageOrientation::landscape ? "landscape" : "portrait");
        logo.set_active(m.includeSchoolLogo());
        combine.set_active(m.combinePdfs());
        tableOfContents.set_active(m.includeTableOfContents());
        if (m.outputFolder()) {
            folderLabel.set_text(*m.outputFolder());
            folderLabel.set_tooltip_text(*m.outputFolder());
            folderLabel.get_style_context()->remove_class("dim-label");
        } else {
            folderLabel.set_text(t.exportNoFolderSelected());
            folderLabel.set_has_tooltip(false);
            folderLabel.get_style_context()->add_class("dim-label");
        }
        // Text is replaced only when it differs. Typing itself leads to a refresh, and setting the
        // same text again would move the cursor away from where the user is writing.
        if (folderName.get_text() != m.folderName()) folderName.set_text(m.folderName());
        if (fileName.get_text() != m.fileName()) fileName.set_text(m.fileName());
        for (std::size_t i = 0; i < items.size(); ++i) {
            items[i].set_active(m.isSelected(ExportDialogModel::offeredTypes()[i]));
            items[i].set_sensitive(idle);
        }
        for (auto& button : formats) button.set_sensitive(idle);
        for (Gtk::Widget* widget :
             std::initializer_list<Gtk::Widget*>{&reportType, &pageSize, &orientation, &logo, &combine,
                                                 &tableOfContents, browse, &folderName, &fileName}) {
            widget->set_sensitive(idle);
        }
        if (cancelAction) cancelAction->set_sensitive(idle);
        if (exportAction) exportAction->set_sensitive(idle);
        progressBox.set_visible(m.exporting());
        progressBar.set_fraction(m.progress());
        progressMessage.set_text(m.progressMessage());
        // Follows its own flag and not just the progress area, so the model can show progress
        // without offering to cancel.
        cancelProgress->set_visible(m.cancelShown());
        syncing = false;
    }

    // The flag goes up first and the listener is disconnected before the model closes, so nothing
    // the model does while closing reaches widgets that are about to go. The instructions are
    // dismissed before the message because they may be stacked on it.
    void close() {
        if (closed) return;
        closed = true;
        connection.disconnect();
        model->close();
        dismiss(instructions);
        commandBlocks.clear();
        dismiss(message);
        dialog.hide();
        auto* self = &owner;
        // Deferred because close() runs inside a response handler of this dialog or of the
        // message, and onClosed may delete the owner together with those widgets.
        Glib::signal_idle().connect_once([self] {
            // Moved into a local first: the callback set by show() deletes the owner, and the
            // function object would otherwise be destroyed while it is running.
            auto done = std::move(self->onClosed);
            if (done) done();
        });
    }

    // Opens the result dialog for one message, replacing any earlier message and the instructions
    // that belonged to it. The message kind decides on the width, the path and the extra buttons.
    void showMessage(const ExportMessage& shown) {
        dismiss(instructions);
        commandBlocks.clear();
        dismiss(message);
        message = std::make_unique<Gtk::Dialog>();
        Gtk::Dialog& box = *message;
        box.set_name("export-message");
        box.set_transient_for(dialog);
        box.set_modal(true);
        box.set_title(shown.title);
        box.set_resizable(false);
        padContent(box);
        auto* area = box.get_content_area();
        auto* title = Gtk::make_managed<Gtk::Label>();
        title->set_markup("<span size='large' weight='bold'>" + Glib::Markup::escape_text(shown.title) + "</span>");
        title->set_xalign(0);
        area->pack_start(*title, false, false);
        auto* body = wrappedLabel(shown.body);
        body->set_name("export-message-body");
        if (shown.kind == ExportMessage::Kind::pdfSuccess || shown.kind == ExportMessage::Kind::pdfCancelled) {
            // These bodies end with the folder, on a line of its own.
            const auto lineEnd = shown.body.rfind('\n');
            // For a body such as "Saved\n/srv/out" the last newline is at byte 5, so the path
            // starts at byte 6 and the sentence before it keeps its normal line breaks.
            if (lineEnd != std::string::npos) keepNamesWhole(*body, shown.body, lineEnd + 1);
        }
        area->pack_start(*body, false, false);
        // The three successes may show a path and get 460 pixels; the other kinds are a short text
        // in 340.
        const bool wide = shown.kind == ExportMessage::Kind::webSuccess ||
                          shown.kind == ExportMessage::Kind::excelSuccess ||
                          shown.kind == ExportMessage::Kind::pdfSuccess;
        area->set_size_request(wide ? 460 : 340, -1);
        if (wide && !shown.path.empty()) {
            auto* path = pathLabel(shown.path);
            path->set_name("export-message-path");
            if (shown.kind == ExportMessage::Kind::pdfSuccess) {
                // Many files: the list scrolls rather than growing the dialog past the screen.
                auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
                scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
                // Together with the maximum below, a short list takes just the height it needs and
                // a long one stops at 220 pixels and scrolls.
                scroll->set_propagate_natural_height(true);
                scroll->set_max_content_height(220);
                scroll->add(*path);
                area->pack_start(*scroll, false, false);
            } else {
                area->pack_start(*path, false, false);
            }
        }
        if (shown.kind == ExportMessage::Kind::webSuccess) {
            auto* notice = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
            notice->get_style_context()->add_class("export-notice");
            auto* icon = Gtk::make_managed<Gtk::Image>();
            icon->set_from_icon_name("dialog-information-symbolic", Gtk::ICON_SIZE_LARGE_TOOLBAR);
            icon->set_valign(Gtk::ALIGN_START);
            notice->pack_start(*icon, false, false);
            notice->pack_start(*wrappedLabel(t.exportHttpServerNotice()), true, true);
            area->pack_start(*notice, false, false);
            auto* how = iconButton(t.exportHowToViewButton(), "help-browser-symbolic");
            how->set_name("export-how-to-view");
            // Ties the button's click to a response code, so the one response handler below deals
            // with it like the standard buttons.
            box.add_action_widget(*how, responseHowToView);
        }
        if (shown.kind == ExportMessage::Kind::excelSuccess) {
            auto* open = iconButton(t.exportOpenFolderButton(), "folder-open-symbolic");
            open->set_name("export-open-folder");
            box.add_action_widget(*open, responseOpenFolder);
        }
        auto* ok = box.add_button(t.ok(), Gtk::RESPONSE_OK);
        ok->set_name("export-message-ok");
        ok->get_style_context()->add_class("suggested-action");
        box.set_default_response(Gtk::RESPONSE_OK);
        // The handler runs long after this call has returned, when the reference shown may no
        // longer be valid, so it captures a copy.
        const ExportMessage kept = shown;
        // Viewing instructions and opening the folder leave the message open, so the user can do
        // either more than once. OK ends the whole export dialog when the message says so;
        // otherwise the user returns to the options.
        box.signal_response().connect([this, kept](int response) {
            if (response == responseHowToView) {
                showInstructions(kept.path);
            } else if (response == responseOpenFolder) {
                model->openExportFolder(kept.folder);
            } else if (response == Gtk::RESPONSE_OK && kept.closesDialog) {
                close();
            } else {
                // OK of an error, the window's close button or Escape: only this dialog goes.
                dismiss(instructions);
                commandBlocks.clear();
                dismiss(message);
            }
        });
        // As with the main window, the response handler has already dealt with the close request,
        // and the dialog must survive until its idle deletion.
        box.signal_delete_event().connect([](GdkEventAny*) { return true; });
        box.show_all();
    }

    // Opens the dialog explaining how to view a web export through a local server, with one
    // copyable command per platform. An instructions dialog that is already open is replaced.
    void showInstructions(const std::string& path) {
        dismiss(instructions);
        commandBlocks.clear();
        instructions = std::make_unique<Gtk::Dialog>();
        Gtk::Dialog& box = *instructions;
        box.set_name("export-instructions");
        // Stacked on the message it was opened from, so that it appears above it; without a
        // message it belongs to the main dialog.
        box.set_transient_for(message ? static_cast<Gtk::Window&>(*message) : static_cast<Gtk::Window&>(dialog));
        box.set_modal(true);
        box.set_title(t.exportServerTitle());
        box.set_resizable(false);
        padContent(box);
        auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
        scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
        scroll->set_propagate_natural_height(true);
        scroll->set_max_content_height(560);
        auto* content = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
        content->set_size_request(520, -1);
        auto* title = Gtk::make_managed<Gtk::Label>();
        title->set_markup("<span size='large' weight='bold'>" + Glib::Markup::escape_text(t.exportServerTitle()) +
                          "</span>");
        title->set_xalign(0);
        content->pack_start(*title, false, false);
        content->pack_start(*wrappedLabel(t.exportServerIntro()), false, false);
        const ServerInstructions commands = ExportDialogModel::serverInstructions(path);
        // The push order fixes the indexes used just below: block 0 is the Linux and macOS
        // command, block 1 the Windows one. Their buttons then get distinct names in place of the
        // common one set by the constructor.
        commandBlocks.push_back(std::make_unique<CommandBlockView>(
            model->makeCommandBlock(t.exportServerMacLinux(), commands.linuxCommand)));
        commandBlocks.push_back(std::make_unique<CommandBlockView>(
            model->makeCommandBlock(t.exportServerWindows(), commands.windowsCommand)));
        commandBlocks[0]->copyButton.set_name("export-copy-linux");
        commandBlocks[1]->copyButton.set_name("export-copy-windows");
        // The boxes are members of the blocks and not managed widgets, so commandBlocks must keep
        // them alive for as long as the dialog displays them.
        for (auto& block : commandBlocks) content->pack_start(block->box, false, false);
        auto* note = wrappedLabel(t.exportServerWindowsNote());
        note->get_style_context()->add_class("export-muted");
        content->pack_start(*note, false, false);
        content->pack_start(*wrappedLabel(t.exportServerThenOpen()), false, false);
        auto* address = Gtk::make_managed<Gtk::Label>(commands.address);
        address->set_selectable(true);
        address->set_xalign(0);
        address->set_name("export-address");
        address->get_style_context()->add_class("export-address");
        content->pack_start(*address, false, false);
        scroll->add(*content);
        box.get_content_area()->pack_start(*scroll, true, true);
        auto* open = iconButton(t.exportOpenFolderButton(), "folder-open-symbolic");
        open->set_name("export-open-folder");
        box.add_action_widget(*open, responseOpenFolder);
        auto* closeButton = box.add_button(t.close(), Gtk::RESPONSE_CLOSE);
        closeButton->set_name("export-instructions-close");
        // The path is captured by value because the parameter refers to the caller's string.
        // Opening the folder returns early and keeps the instructions up; any other response
        // removes them together with their command blocks.
        box.signal_response().connect([this, path](int response) {
            if (response == responseOpenFolder) {
                model->openExportFolder(path);
                return;
            }
            dismiss(instructions);
            commandBlocks.clear();
        });
        box.signal_delete_event().connect([](GdkEventAny*) { return true; });
        box.show_all();
    }
};

// The Impl receives a reference to this object so that it can find onClosed later; the callback
// itself is not needed during construction.
ExportDialog::ExportDialog(Gtk::Window& parent, std::shared_ptr<School> school, ExportDialogOptions options)
    : _impl(std::make_unique<Impl>(*this, parent, std::move(school), std::move(options))) {}

// Covers deletion without a preceding close(): the listener is disconnected and the model closed,
// but onClosed is not called. After a normal close() the flag is already set and nothing is
// repeated.
ExportDialog::~ExportDialog() {
    if (_impl && !_impl->closed) {
        _impl->closed = true;
        _impl->connection.disconnect();
        _impl->model->close();
    }
}

// Opens the dialog and suspends the caller until it has been closed and deleted. The dialog is
// freed by the onClosed callback, which close() runs from an idle handler.
Task<void> ExportDialog::show(Gtk::Window& parent, std::shared_ptr<School> school, ExportDialogOptions options) {
    auto* dialog = new ExportDialog(parent, std::move(school), std::move(options));
    Completion<bool> closed(dialog->_impl->executor);
    // The callback holds its own copy of the completion, which is still usable after the dialog is
    // deleted. Completing last means that the caller resumes when the dialog no longer exists.
    dialog->onClosed = [dialog, closed]() mutable {
        delete dialog;
        closed.complete(true);
    };
    auto waiting = closed.wait();
    co_await waiting;
}

Gtk::Dialog& ExportDialog::dialog() {
    return _impl->dialog;
}
ExportDialogModel& ExportDialog::model() {
    return *_impl->model;
}
// Null when no message is open. The pointer is valid until the message is dismissed, so it should
// be fetched again after each response.
Gtk::Dialog* ExportDialog::messageDialog() {
    return _impl->message.get();
}
Gtk::Dialog* ExportDialog::instructionsDialog() {
    return _impl->instructions.get();
}
// Turns true as soon as closing begins, which is before the idle callback has run onClosed.
bool ExportDialog::isClosed() const {
    return _impl->closed;
}

}  // namespace morvalen
