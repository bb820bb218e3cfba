/*
 * Holds the state behind the export dialog, checks the user's choices and runs the chosen export
 * as a coroutine. Setters change fields and, for most of them, notify listeners; startExport hands
 * over to _run, which validates, raises the exporting state and awaits the HTML, PDF or Excel
 * routine. Those routines report back through _setProgress and finish with a message sent through
 * _show, or with an exception that _run turns into an error message. The _shown flag gates these
 * reports, so work that outlives the dialog ends silently. The coroutines hold a shared pointer to
 * the model, which keeps it alive across their suspensions.
 */
#include "ui/dialogs/export/export_dialog_model.h"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <exception>
#include <set>

#include "export/excel/excel_export_service.h"
#include "export/excel/excel_strings.h"
#include "export/pdf/pdf_generator.h"
#include "export/pdf/pdf_strings.h"
#include "interfaces/clipboard.h"
#include "interfaces/clock.h"
#include "interfaces/executor.h"
#include "interfaces/key_value_store.h"
#include "interfaces/open_file_picker.h"
#include "interfaces/url_launcher.h"
#include "interfaces/usage_event_service.h"
#include "interfaces/xdg_directories.h"
#include "objects/school.h"
#include "services/export/export_orchestrator.h"
#include "services/localization/lookup_s.h"
#include "utils/asset_text_bundle.h"
#include "utils/text.h"

namespace morvalen {

namespace {

// Gives the value for the format field of the usage event; Excel is reported as "xlsx". The return
// after the switch covers a value outside the enumeration.
std::string formatProperty(ExportFormat format) {
    switch (format) {
        case ExportFormat::html:
            return "html";
        case ExportFormat::pdf:
            return "pdf";
        case ExportFormat::excel:
            return "xlsx";
    }
    return "html";
}

// "studentGroups" of "ExportType.studentGroups".
std::string pdfTypeName(ExportType type) {
    const std::string text = toString(type);
    const auto dot = text.find('.');
    // A text without a dot is returned whole.
    return dot == std::string::npos ? text : text.substr(dot + 1);
}

// An empty job counts as finished, which also avoids a division by zero. For example, 3 of 4 gives
// 0.75 and 0 of 0 gives 1.0.
double fractionOf(int done, int total) {
    return total == 0 ? 1.0 : static_cast<double>(done) / static_cast<double>(total);
}

// Compares the last five characters without regard to case, so "Plan.XLSX" passes and "Plan.xls"
// does not. The length check has to come first, because the subtraction below would wrap around
// for a shorter name.
bool endsWithXlsx(const std::string& name) {
    if (name.size() < 5) {
        return false;
    }
    std::string ending = name.substr(name.size() - 5);
    // tolower is undefined for negative values other than EOF, hence the unsigned char parameter
    // for bytes above 127.
    std::transform(ending.begin(), ending.end(), ending.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ending == ".xlsx";
}

std::string describe(const std::exception& error) {
    return pdf::errorText(error);
}

// The folder of a path: the text before its last "/".
std::string folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

}  // namespace

std::string toString(ExportFormat format) {
    switch (format) {
        case ExportFormat::html:
            return "ExportFormat.html";
        case ExportFormat::pdf:
            return "ExportFormat.pdf";
        case ExportFormat::excel:
            return "ExportFormat.excel";
    }
    return "ExportFormat.html";
}

// Wraps text in single quotes, inside which a POSIX shell expands nothing. A single quote cannot
// be escaped there, so each one closes the string, adds an escaped quote and opens it again: it's
// becomes 'it'\''s'.
std::string shellQuoted(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) {
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

std::string fileUri(const std::string& path) {
    static const char* hex = "0123456789ABCDEF";
    std::string uri = "file://";
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) || c == '-' || c == '.' || c == '_' || c == '~' || c == '/') {
            uri += c;
        } else {
            uri += '%';
            // The high four bits give the first hex digit and the low four the second, so a space,
            // 0x20, becomes "%20".
            uri += hex[byte >> 4];
            uri += hex[byte & 0x0F];
        }
    }
    return uri;
}

// ---- CommandBlockModel ----

CommandBlockModel::CommandBlockModel(Executor& executor, Clipboard& clipboard, std::string label, std::string command,
                                     std::string copyTooltip, std::string copiedTooltip)
    : _clipboard(clipboard),
      _label(std::move(label)),
      _command(std::move(command)),
      _copyTooltip(std::move(copyTooltip)),
      _copiedTooltip(std::move(copiedTooltip)),
      _timer(executor) {}

// Raises the copied flag for the length of copiedFor, then lowers it from the timer. Listeners are
// told both times, each time after the flag has changed, so they read the new value.
void CommandBlockModel::copy() {
    _clipboard.setText(_command);
    _copied = true;
    _timer.start(copiedFor, [this] {
        _copied = false;
        notifyListeners();
    });
    notifyListeners();
}

// ---- ExportDialogModel ----

std::shared_ptr<ExportDialogModel> ExportDialogModel::create(std::shared_ptr<School> school, S strings,
                                                             ExportDialogPlatform platform,
                                                             ExportDialogResources resources) {
    // The model has to be owned by a shared_ptr, because the export and folder-picking coroutines
    // call shared_from_this.
    return std::shared_ptr<ExportDialogModel>(
        new ExportDialogModel(std::move(school), std::move(strings), std::move(platform), std::move(resources)));
}

ExportDialogModel::ExportDialogModel(std::shared_ptr<School> school, S strings, ExportDialogPlatform platform,
                                     ExportDialogResources resources)
    : _school(std::move(school)),
      _s(std::move(strings)),
      _platform(std::move(platform)),
      _resources(std::move(resources)) {
    _selected = {ExportType::studentGroups};
    // The folder name comes first because the workbook name is derived from it. Both are only
    // starting values that the user can edit.
    _folderName = defaultName();
    _fileName = _folderName + ".xlsx";
    _loadLastExportPath();
}

const std::vector<ExportType>& ExportDialogModel::offeredTypes() {
    static const std::vector<ExportType> types = {ExportType::studentGroups, ExportType::professors, ExportType::rooms,
                                                  ExportType::meetings};
    return types;
}

std::string ExportDialogModel::defaultName() const {
    const std::time_t now = std::chrono::system_clock::to_time_t(_platform.clock.wallNow());
    std::tm local{};
    localtime_r(&now, &local);
    // Eight digits and the terminator need nine bytes, so the buffer has room to spare. Month and
    // day keep their leading zeros.
    char date[16];
    std::strftime(date, sizeof date, "%Y%m%d", &local);
    // The English word whatever the interface speaks: the names travel with the files.
    return lookupS("en").timetables() + "_" + (_school ? _school->getName() : std::string()) + "_" + date;
}

void ExportDialogModel::_loadLastExportPath() {
    if (!_platform.preferences) {
        return;
    }
    try {
        const auto stored = _platform.preferences->getString(lastExportPathKey);
        // An empty stored value is treated like a missing one, so _outputFolder stays unset and
        // _run will ask for a folder.
        if (stored && !stored->empty()) {
            _outputFolder = *stored;
        }
    } catch (...) {
        // A store that cannot be read leaves the dialog without a folder.
    }
}

void ExportDialogModel::_saveLastExportPath(const std::string& path) {
    if (!_platform.preferences) {
        return;
    }
    try {
        _platform.preferences->setString(lastExportPathKey, path);
    } catch (...) {
        // Remembering the folder is a convenience; the export does not depend on it.
    }
}

// Choosing PDF resets page size and orientation to the defaults of the current report type,
// dropping earlier choices. The other formats leave both untouched.
void ExportDialogModel::selectFormat(ExportFormat format) {
    _format = format;
    if (format == ExportFormat::pdf) {
        _applyPdfDefaults();
    }
    notifyListeners();
}

// The two school-wide reports get A0 and every other report type A4; the orientation becomes
// landscape in either case. This runs on a change of format or report type, so a size picked by
// hand lasts until the next such change.
void ExportDialogModel::_applyPdfDefaults() {
    const bool schoolReport = _reportType == pdf::ReportType::schoolProfessorReport ||
                              _reportType == pdf::ReportType::schoolStudentGroupReport;
    _pageSize = schoolReport ? pdf::PageSize::a0 : pdf::PageSize::a4;
    _orientation = pdf::PageOrientation::landscape;
}

bool ExportDialogModel::isSelected(ExportType type) const {
    return std::find(_selected.begin(), _selected.end(), type) != _selected.end();
}

// Keeps _selected free of duplicates and in the order the types were ticked. The PDF export
// follows that order, while the HTML and Excel exports copy the types into a set. A call that
// changes nothing returns without notifying.
void ExportDialogModel::setSelected(ExportType type, bool selected) {
    const auto it = std::find(_selected.begin(), _selected.end(), type);
    if (selected && it == _selected.end()) {
        _selected.push_back(type);
    } else if (!selected && it != _selected.end()) {
        _selected.erase(it);
    } else {
        return;
    }
    notifyListeners();
}

// Stores the text as typed and notifies nobody. Trimming and the check for an empty name wait
// until the export runs; setFileName works the same way.
void ExportDialogModel::setFolderName(std::string name) {
    _folderName = std::move(name);
}

void ExportDialogModel::setFileName(std::string name) {
    _fileName = std::move(name);
}

void ExportDialogModel::selectReportType(pdf::ReportType type) {
    _reportType = type;
    _applyPdfDefaults();
    notifyListeners();
}

void ExportDialogModel::selectPageSize(pdf::PageSize size) {
    _pageSize = size;
    notifyListeners();
}

void ExportDialogModel::selectOrientation(pdf::PageOrientation orientation) {
    _orientation = orientation;
    notifyListeners();
}

void ExportDialogModel::setIncludeSchoolLogo(bool include) {
    _includeSchoolLogo = include;
    notifyListeners();
}

void ExportDialogModel::setCombinePdfs(bool combine) {
    _combinePdfs = combine;
    notifyListeners();
}

void ExportDialogModel::setIncludeTableOfContents(bool include) {
    _includeTableOfContents = include;
    notifyListeners();
}

// Opens the picker at the current folder and remembers the choice both here and in the
// preferences. A running export blocks it, and a dismissed picker leaves the old folder in place.
Task<void> ExportDialogModel::selectOutputFolder() {
    auto self = shared_from_this();
    if (_exporting) {
        co_return;
    }
    auto picking = _platform.folderPicker.pickFolder(_s.exportSelectFolderTitle(), _outputFolder.value_or(""));
    const std::optional<std::string> picked = co_await picking;
    // The dialog may have been closed while the picker was open, so _shown is tested again after
    // the await.
    if (!self->_shown || !picked || picked->empty()) {
        co_return;
    }
    self->_outputFolder = *picked;
    self->_saveLastExportPath(*picked);
    self->notifyListeners();
}

// The single way out for result and error messages; once the dialog is closed, or when no handler
// is set, the message is dropped.
void ExportDialogModel::_show(ExportMessage message) {
    if (_shown && onMessage) {
        onMessage(message);
    }
}

void ExportDialogModel::_showError(std::string text) {
    ExportMessage message;
    message.kind = ExportMessage::Kind::error;
    message.title = _s.exportErrorTitle();
    message.body = std::move(text);
    _show(std::move(message));
}

void ExportDialogModel::_setProgress(double fraction, std::string message) {
    if (!_shown) {
        return;
    }
    // The fraction is clamped to the range 0 to 1, so a value outside it cannot reach the progress
    // bar.
    _progress = std::clamp(fraction, 0.0, 1.0);
    // Once Cancel was pressed the row keeps saying so, whatever the export reports meanwhile.
    if (!_cancelling) {
        _progressMessage = std::move(message);
    }
    notifyListeners();
}

// The shared pointer is passed by value and so lives in the coroutine frame, keeping the model
// alive until the export ends, even if the dialog has gone by then.
Task<void> ExportDialogModel::startExport() {
    return _run(shared_from_this());
}

// Runs one export from validation to clean-up. Each failed check shows its own error and returns
// before any state changes, so the user can correct the input and start again. The export routines
// rely on these checks: they dereference _outputFolder, and the PDF one takes the first selected
// type.
Task<void> ExportDialogModel::_run(std::shared_ptr<ExportDialogModel> self) {
    if (self->_exporting || !self->_shown) {
        co_return;
    }
    if (self->_selected.empty()) {
        self->_showError(self->_s.exportSelectAtLeastOneType());
        co_return;
    }
    if (!self->_outputFolder || self->_outputFolder->empty()) {
        self->_showError(self->_s.exportSelectBaseFolder());
        co_return;
    }
    // Only the name that the chosen format uses is checked, and a name made of spaces alone counts
    // as empty. PDF needs neither name.
    if (self->_format == ExportFormat::html && text::trim(self->_folderName).empty()) {
        self->_showError(self->_s.exportEnterFolderName());
        co_return;
    }
    if (self->_format == ExportFormat::excel && text::trim(self->_fileName).empty()) {
        self->_showError(self->_s.exportEnterFileName());
        co_return;
    }

    // Logged after validation, so a start refused for missing input is not counted as an attempt.
    UsageEventFields fields;
    fields.format = formatProperty(self->_format);
    UsageEventService::instance()->log("export_attempted", fields);

    self->_exporting = true;
    self->_progress = 0;
    self->_progressMessage = self->_s.exportStartingProgress();
    self->_cancelling = false;
    // Each run gets a fresh token, so a cancellation of an earlier run cannot stop this one.
    self->_token = std::make_shared<pdf::CancellationToken>();
    self->notifyListeners();

    // Collects the text of an escaping exception so that both handlers share one error message
    // below. Failures that a routine reports itself, such as an unsuccessful HTML result, leave it
    // empty.
    std::optional<std::string> failure;
    try {
        switch (self->_format) {
            case ExportFormat::html: {
                auto running = self->_exportHtml();
                co_await running;
                break;
            }
            case ExportFormat::pdf: {
                auto running = self->_exportPdf();
                co_await running;
                break;
            }
            case ExportFormat::excel: {
                auto running = self->_exportExcel();
                co_await running;
                break;
            }
        }
    } catch (const std::exception& error) {
        failure = describe(error);
    } catch (...) {
        failure = "Exception: unknown failure";
    }
    if (failure) {
        self->_showError(self->_s.exportFailedDetail(*failure));
    }
    // Repeats the disconnect of the HTML export for the case where that routine was left by an
    // exception.
    self->_progressSubscription.disconnect();
    // Messages go out before this point, so _exporting is still true while onMessage runs. If the
    // dialog has closed meanwhile, the fields are left alone, as no listener remains to draw them.
    if (self->_shown) {
        self->_exporting = false;
        self->_cancelling = false;
        self->_token.reset();
        self->notifyListeners();
    }
}

// Writes the web folder through an orchestrator. The assets, directories and orchestrator are
// locals of the coroutine, so they stay alive while the export is awaited.
Task<void> ExportDialogModel::_exportHtml() {
    auto self = shared_from_this();
    AssetTextBundle assets(_resources.assetRoot);
    XdgDirectories xdg;
    // The XDG directories serve as the default when the resources bring none of their own.
    const Directories& directories = _resources.directories ? *_resources.directories : xdg;
    ExportOrchestrator orchestrator(assets, directories);
    _progressSubscription = orchestrator.addProgressListener(
        [this](const ExportProgress& event) { _setProgress(event.fraction, event.message); });
    ExportConfig config;
    config.exportTypes = std::set<ExportType>(_selected.begin(), _selected.end());
    // With the folder "/home/u" and the name " Site " the output goes to "/home/u/Site". _run has
    // already made sure that a folder is set.
    config.outputDirectory = *_outputFolder + "/" + text::trim(_folderName);
    auto running = orchestrator.exportSchool(config, _school);
    const ExportResult result = co_await running;
    _progressSubscription.disconnect();
    if (!_shown) {
        co_return;
    }
    // A failure reported in the result is shown here, with a general text when the result carries
    // no message; a thrown one goes up to _run.
    if (!result.success) {
        _showError(result.errorMessage.value_or(_s.exportFailed()));
        co_return;
    }
    ExportMessage message;
    message.kind = ExportMessage::Kind::webSuccess;
    message.title = _s.exportSuccessTitle();
    message.body = _s.exportSuccessItems(result.itemCount);
    message.path = result.outputPath.value_or("");
    // The output is itself a folder, so the path shown and the folder to open are the same.
    message.folder = message.path;
    message.closesDialog = true;
    _show(std::move(message));
}

// Makes either one combined PDF from all selected types or one generator run per type, then
// reports success or cancellation. It catches standard exceptions itself to give them a
// PDF-specific text; anything else thrown reaches _run.
Task<void> ExportDialogModel::_exportPdf() {
    auto self = shared_from_this();
    try {
        pdf::PDFGenerator generator(_school, pdf::PdfStrings::from(_s), _resources.assetRoot, _resources.directories,
                                    _resources.pdfYield);
        // Builds the settings for one generator call from the dialog's current fields; only the
        // type and the combine flag differ between calls.
        const auto configFor = [this](ExportType type, bool combine) {
            pdf::PDFExportConfig config;
            config.exportType = type;
            config.reportType = _reportType;
            config.pageSize = _pageSize;
            config.orientation = _orientation;
            config.includeSchoolLogo = _includeSchoolLogo;
            config.saveLocation = _outputFolder;
            config.combinePdfs = combine;
            config.includeTableOfContents = _includeTableOfContents;
            return config;
        };
        // Selection and token are copied because the loop below suspends between runs; the list it
        // walks must not change under it.
        const std::vector<ExportType> types = _selected;
        const auto token = _token;
        std::vector<std::string> files;
        // One file across all types is made only for individual timetables. For other report types
        // the combine flag is passed on to each run instead.
        if (_combinePdfs && _reportType == pdf::ReportType::individualTimetables) {
            files = generator.generateCombinedPDF(
                types, configFor(types.front(), true),
                [this](int done, int total) {
                    _setProgress(fractionOf(done, total), _s.exportGeneratingTimetables(done, total));
                },
                token.get());
        } else {
            const double runs = static_cast<double>(types.size());
            for (std::size_t i = 0; i < types.size(); ++i) {
                // Between the runs the loop lets the events through, so Cancel is heard.
                auto pausing = sleepFor(_platform.executor, Executor::Duration::zero());
                co_await pausing;
                // Leaves the loop but keeps the files of the finished runs, so the cancellation
                // message can count them.
                if (token->isCancelled()) {
                    break;
                }
                const auto config = configFor(types[i], _combinePdfs);
                const std::string name = pdfTypeName(config.exportType);
                const auto written = generator.generatePDFs(
                    config,
                    [this, i, runs, name](int done, int total) {
                        // Each type takes an equal share of the bar. With two types, 3 of 4 files
                        // done in the second run gives (1 + 0.75) / 2 = 0.875.
                        _setProgress((static_cast<double>(i) + fractionOf(done, total)) / runs,
                                     "Generating " + name + " PDFs (" + std::to_string(done) + " of " +
                                         std::to_string(total) + ")...");
                    },
                    token.get());
                files.insert(files.end(), written.begin(), written.end());
            }
        }
        if (!_shown) {
            co_return;
        }
        // The token decides the message, not the number of files: a cancelled export is reported
        // as cancelled even if files were written.
        if (token->isCancelled()) {
            _showCancellationMessage(files.size());
        } else {
            _showPdfSuccess(files);
        }
    } catch (const std::exception& error) {
        _showError(_s.exportPdfFailedDetail(describe(error)));
    }
}

void ExportDialogModel::_showPdfSuccess(const std::vector<std::string>& files) {
    // The folder is taken from the first file written, so "/out/a.pdf" gives "/out". With no files
    // it falls back to the chosen folder, then to a text for an unknown location.
    std::string folder = files.empty() ? _outputFolder.value_or(_s.exportUnknownLocation()) : folderOf(files.front());
    ExportMessage message;
    message.kind = ExportMessage::Kind::pdfSuccess;
    message.title = _s.exportPdfSuccessTitle();
    message.body = _s.exportPdfSuccessBody(static_cast<long long>(files.size()), folder);
    // The body names the folder; the files written are named under it, one a line, so the user
    // knows what to look for there.
    for (const auto& file : files) {
        // For this kind of message the path field holds a list of bare file names: "/out/a.pdf"
        // and "/out/b.pdf" become "a.pdf" and "b.pdf" on two lines. The line break goes in before
        // each name but the first, so none trails.
        if (!message.path.empty()) message.path += "\n";
        message.path += std::filesystem::path(file).filename().string();
    }
    message.closesDialog = true;
    _show(std::move(message));
}

// Names the chosen output folder, since there may be no file to take a folder from.
void ExportDialogModel::_showCancellationMessage(std::size_t count) {
    ExportMessage message;
    message.kind = ExportMessage::Kind::pdfCancelled;
    message.title = _s.exportPdfCancelledTitle();
    message.body =
        _s.exportPdfCancelledBody(static_cast<long long>(count), _outputFolder.value_or(_s.exportUnknownLocation()));
    message.closesDialog = true;
    _show(std::move(message));
}

// Writes the workbook through the export service and shows where it went. Exceptions are not
// caught here and reach _run, which shows the error.
Task<void> ExportDialogModel::_exportExcel() {
    auto self = shared_from_this();
    std::string name = text::trim(_fileName);
    // "Plan" becomes "Plan.xlsx", while "Plan.XLSX" is kept as typed.
    if (!endsWithXlsx(name)) {
        name += ".xlsx";
    }
    const std::string path = *_outputFolder + "/" + name;
    ExcelExportService service;
    auto running = service.exportWorkbook(
        _platform.executor, _school, std::set<ExportType>(_selected.begin(), _selected.end()),
        ExcelStrings::fromTable(_s), path,
        [this](int done, int total) { _setProgress(fractionOf(done, total), _s.exportStartingProgress()); });
    const std::string written = co_await running;
    if (!_shown) {
        co_return;
    }
    const auto slash = written.rfind('/');
    ExportMessage message;
    message.kind = ExportMessage::Kind::excelSuccess;
    message.title = _s.exportExcelSuccessTitle();
    message.body = _s.exportExcelSuccessBody();
    message.path = written;
    // For "/out/plan.xlsx" the folder is "/out". For a file directly under the root the text
    // before the slash would be empty, so the whole path is kept instead.
    message.folder = slash == std::string::npos || slash == 0 ? written : written.substr(0, slash);
    message.closesDialog = true;
    _show(std::move(message));
}

// Without a token there is no export to cancel, and a second press changes nothing.
void ExportDialogModel::cancelExport() {
    if (!_token || _cancelling) {
        return;
    }
    // With this flag up, _setProgress keeps moving the bar but no longer replaces the text set on
    // the next line.
    _cancelling = true;
    _progressMessage = _s.exportCancellingProgress();
    _token->cancel();
    notifyListeners();
}

// Cuts the model off from the dialog; further calls do nothing. The token is left alone, so
// closing does not cancel a running export. That export goes on, and its later progress and
// messages are dropped because _shown is false.
void ExportDialogModel::close() {
    if (!_shown) {
        return;
    }
    _shown = false;
    _progressSubscription.disconnect();
    onMessage = nullptr;
    disposeListeners();
}

// Builds the commands that serve the exported folder, and the address to open. Both commands join
// their steps with "&&", so the server starts only if changing to the folder worked. Port 8000
// appears in both commands and in the address, so the three have to change together.
ServerInstructions ExportDialogModel::serverInstructions(const std::string& path) {
    ServerInstructions instructions;
    // Bound to the loopback address: the school's data stays on this machine.
    instructions.linuxCommand = "cd " + shellQuoted(path) + " && python3 -m http.server 8000 --bind 127.0.0.1";
    // The /d switch lets cd change the drive as well as the folder.
    instructions.windowsCommand = "cd /d \"" + path + "\" && python -m http.server 8000 --bind 127.0.0.1";
    instructions.address = "http://localhost:8000";
    return instructions;
}

// Every call gives a new block with its own copied state, so copying one command does not mark
// another as copied.
std::unique_ptr<CommandBlockModel> ExportDialogModel::makeCommandBlock(std::string label, std::string command) const {
    return std::make_unique<CommandBlockModel>(_platform.executor, _platform.clipboard, std::move(label),
                                               std::move(command), _s.copy(), _s.exportServerCopied());
}

// The path is turned into a file URI first, so spaces and other special characters reach the
// launcher percent-encoded. The result of the launch is ignored as well as exceptions.
void ExportDialogModel::openExportFolder(const std::string& path) const {
    try {
        (void)_platform.launcher.launch(fileUri(path));
    } catch (...) {
        // The file manager is a courtesy; nothing to tell when it does not open.
    }
}

}  // namespace morvalen
