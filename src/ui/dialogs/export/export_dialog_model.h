#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "export/pdf/pdf_export_config.h"
#include "generated/s.h"
#include "interfaces/task.h"
#include "interfaces/timer.h"
#include "interfaces/yield_hook.h"
#include "services/export/export_item.h"
#include "utils/change_notifier.h"

namespace morvalen {

class Clipboard;
class Clock;
class Directories;
class Executor;
class FolderPicker;
class KeyValueStore;
class School;
class UrlLauncher;

enum class ExportFormat { html, pdf, excel };

// "ExportFormat." followed by the value's name.
std::string toString(ExportFormat format);

// What the export dialog reaches of the desktop. The store may be none (nothing is remembered).
struct ExportDialogPlatform {
    Executor& executor;
    FolderPicker& folderPicker;
    Clipboard& clipboard;
    UrlLauncher& launcher;
    std::shared_ptr<KeyValueStore> preferences;
    const Clock& clock;
};

// Where the exports find what they copy and draw with.
struct ExportDialogResources {
    std::filesystem::path assetRoot;           // holds the "assets" folder (viewer, logo, fonts)
    const Directories* directories = nullptr;  // none: the XDG folders
    YieldHook pdfYield;                        // runs between the PDF pages (the app pumps its events)
};

// One message the dialog puts on top of itself when an export ends or a check fails.
struct ExportMessage {
    enum class Kind { error, webSuccess, pdfSuccess, pdfCancelled, excelSuccess };
    Kind kind = Kind::error;
    std::string title;
    std::string body;
    // The path shown as selectable text (web: the export folder; workbook: the file; PDF: the
    // names of the files written, one a line), or "".
    std::string path;
    // The folder "Open export folder" opens ("" when the message has no such button).
    std::string folder;
    // OK closes the export dialog as well (every message but the error).
    bool closesDialog = false;
};

// The two commands that serve a web export on the local machine.
struct ServerInstructions {
    std::string linuxCommand;
    std::string windowsCommand;
    std::string address;
};

// One command with its copy button: copying sets the copied flag for 2 seconds.
class CommandBlockModel : public ChangeNotifier {
public:
    static constexpr std::chrono::seconds copiedFor{2};

    CommandBlockModel(Executor& executor, Clipboard& clipboard, std::string label, std::string command,
                      std::string copyTooltip, std::string copiedTooltip);

    const std::string& label() const noexcept { return _label; }
    const std::string& command() const noexcept { return _command; }
    bool copied() const noexcept { return _copied; }
    const std::string& tooltip() const { return _copied ? _copiedTooltip : _copyTooltip; }
    void copy();

private:
    Clipboard& _clipboard;
    std::string _label;
    std::string _command;
    std::string _copyTooltip;
    std::string _copiedTooltip;
    bool _copied = false;
    Timer _timer;
};

// The export dialog's state and rules, without a display: the options, the checks, the runs of
// the three exports with their progress and cancellation, and the texts of their results.
// Listeners hear every change. Asynchronous steps keep the model alive and, after each wait,
// touch nothing once the dialog has closed.
class ExportDialogModel : public ChangeNotifier, public std::enable_shared_from_this<ExportDialogModel> {
public:
    static constexpr const char* lastExportPathKey = "last_export_path";

    static std::shared_ptr<ExportDialogModel> create(std::shared_ptr<School> school, S strings,
                                                     ExportDialogPlatform platform, ExportDialogResources resources);

    // The four kinds the dialog offers, in the order of its check boxes.
    static const std::vector<ExportType>& offeredTypes();

    // ---- Options ----
    ExportFormat format() const noexcept { return _format; }
    void selectFormat(ExportFormat format);
    // Ticked kinds in the order they were last ticked.
    const std::vector<ExportType>& selectedTypes() const noexcept { return _selected; }
    bool isSelected(ExportType type) const;
    void setSelected(ExportType type, bool selected);
    const std::optional<std::string>& outputFolder() const noexcept { return _outputFolder; }
    const std::string& folderName() const noexcept { return _folderName; }
    void setFolderName(std::string name);
    const std::string& fileName() const noexcept { return _fileName; }
    void setFileName(std::string name);

    pdf::ReportType reportType() const noexcept { return _reportType; }
    void selectReportType(pdf::ReportType type);
    pdf::PageSize pageSize() const noexcept { return _pageSize; }
    void selectPageSize(pdf::PageSize size);
    pdf::PageOrientation orientation() const noexcept { return _orientation; }
    void selectOrientation(pdf::PageOrientation orientation);
    bool includeSchoolLogo() const noexcept { return _includeSchoolLogo; }
    void setIncludeSchoolLogo(bool include);
    bool combinePdfs() const noexcept { return _combinePdfs; }
    void setCombinePdfs(bool combine);
    bool includeTableOfContents() const noexcept { return _includeTableOfContents; }
    void setIncludeTableOfContents(bool include);

    // ---- Running ----
    bool exporting() const noexcept { return _exporting; }
    bool cancelling() const noexcept { return _cancelling; }
    double progress() const noexcept { return _progress; }
    const std::string& progressMessage() const noexcept { return _progressMessage; }
    // Cancel in the progress row: shown while exporting and not yet cancelling.
    bool cancelShown() const { return _exporting && !_cancelling; }

    // Browse: the folder picker; a chosen folder becomes the output folder and is remembered.
    Task<void> selectOutputFolder();
    // Export: the checks, then the chosen export; ends when its result has been told.
    Task<void> startExport();
    void cancelExport();

    // The dialog has gone: nothing is shown or changed from now on; a running export goes on.
    void close();
    bool isShown() const noexcept { return _shown; }

    // Receives every message the dialog shows on top of itself.
    std::function<void(const ExportMessage&)> onMessage;

    // ---- Result dialogs ----
    static ServerInstructions serverInstructions(const std::string& path);
    std::unique_ptr<CommandBlockModel> makeCommandBlock(std::string label, std::string command) const;
    // Opens the folder in the file manager; failures are ignored.
    void openExportFolder(const std::string& path) const;
    const S& strings() const noexcept { return _s; }

    // "Timetables_<school>_<yyyymmdd>" from the local date.
    std::string defaultName() const;

private:
    ExportDialogModel(std::shared_ptr<School> school, S strings, ExportDialogPlatform platform,
                      ExportDialogResources resources);

    void _loadLastExportPath();
    void _saveLastExportPath(const std::string& path);
    void _applyPdfDefaults();
    static Task<void> _run(std::shared_ptr<ExportDialogModel> self);
    Task<void> _exportHtml();
    Task<void> _exportPdf();
    Task<void> _exportExcel();
    void _show(ExportMessage message);
    void _showError(std::string text);
    void _showPdfSuccess(const std::vector<std::string>& files);
    void _showCancellationMessage(std::size_t count);
    void _setProgress(double fraction, std::string message);

    std::shared_ptr<School> _school;
    S _s;
    ExportDialogPlatform _platform;
    ExportDialogResources _resources;

    ExportFormat _format = ExportFormat::html;
    std::vector<ExportType> _selected;
    std::optional<std::string> _outputFolder;
    std::string _folderName;
    std::string _fileName;
    bool _exporting = false;
    double _progress = 0;
    std::string _progressMessage;
    bool _cancelling = false;
    std::shared_ptr<pdf::CancellationToken> _token;
    Connection _progressSubscription;
    pdf::ReportType _reportType = pdf::ReportType::individualTimetables;
    pdf::PageSize _pageSize = pdf::PageSize::a4;
    pdf::PageOrientation _orientation = pdf::PageOrientation::landscape;
    bool _includeSchoolLogo = true;
    bool _combinePdfs = false;
    bool _includeTableOfContents = false;
    bool _shown = true;
};

// The command's folder quoted for a POSIX shell: single quotes, each "'" written as '\''.
std::string shellQuoted(const std::string& text);

// A "file://" URI of an absolute path, each byte outside the unreserved set and "/" escaped.
std::string fileUri(const std::string& path);

}  // namespace morvalen
