#include "environment/data_environment.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <utility>

#include <nlohmann/json.hpp>

#include "exceptions/errors.h"
#include "interfaces/executor.h"
#include "objects/course.h"
#include "objects/school.h"
#include "objects/sessions/session.h"
#include "persistence/atomic_file.h"
#include "persistence/backup_service.h"
#include "persistence/document_contents.h"
#include "persistence/document_file.h"
#include "persistence/document_validator.h"
#include "services/localization/app_strings.h"
#include "utils/log_sink.h"
#include "utils/owned_json.h"
#include "utils/text.h"
#include "validation/validation_engine.h"

namespace morvalen {

using Json = nlohmann::ordered_json;

namespace {

constexpr const char* constructionLine =
    "DataEnvironment: Model data environments will be initialized by GuiEnvironment";

// The text of a caught exception as the document's messages show it; the size guard's failure
// carries its own prefix.
std::string describe(const std::exception& error) {
    if (const auto* guard = dynamic_cast<const DocumentValidationException*>(&error)) {
        return guard->toString();
    }
    return error.what();
}

std::string describe(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& caught) {
        return describe(caught);
    } catch (...) {
        return "unknown error";
    }
}

std::string lowered(std::string_view value) {
    return text::toLower(value);
}

// A read failure worded for the user, from the operating system's error number.
std::exception_ptr mapReadError(const OsFileError& error) {
    const std::string message = lowered(error.what());
    if (error.code() == 1) {
        return std::make_exception_ptr(OsFileError(
            "macOS sandbox denied access: use the Open File dialog to re-select the file", 1, error.path()));
    }
    if (error.code() == 13 || message.find("permission") != std::string::npos) {
        return std::make_exception_ptr(OsFileError("Permission denied: Cannot read file", 13, error.path()));
    }
    return std::make_exception_ptr(error);
}

// A write failure worded for the user, from the operating system's error number.
OsFileError mapWriteError(const OsFileError& error) {
    const std::string message = lowered(error.what());
    if (error.code() == 28 || error.code() == 112 || message.find("no space") != std::string::npos ||
        message.find("disk full") != std::string::npos) {
        return OsFileError("Disk full: Not enough space to save file. Please free up disk space.", error.code(),
                           error.path());
    }
    if (error.code() == 13 || message.find("permission") != std::string::npos) {
        return OsFileError("Permission denied: Cannot write to file. Check file permissions.", error.code(),
                           error.path());
    }
    return OsFileError("Cannot save file: " + std::string(error.what()), error.code(), error.path());
}

// Below this many bytes of text a parsed document is given back faster than a worker starts.
constexpr std::size_t disposedOnWorkerFrom = std::size_t{1} << 20;

// A parsed document is a great many small blocks: a large one is given back on a worker while the
// interface thread goes on with the school read from it, a small one in a job after the load.
void disposeInBackground(Executor& executor, OwnedJson tree, std::size_t textBytes) {
    auto held = std::make_shared<OwnedJson>(std::move(tree));
    try {
        if (textBytes < disposedOnWorkerFrom) {
            executor.post([held] { held->reset(); });
        } else {
            executor.runInBackground([held] { held->reset(); }, [] {});
        }
    } catch (...) {
        // No worker or job to be had: the tree goes here instead.
    }
}

// The school a load replaced goes in a job of its own, once the open document is in place: a
// large school takes a while to take apart.
void releaseLater(Executor& executor, std::shared_ptr<School> school) {
    if (!school) return;
    try {
        executor.post([school] {});
    } catch (...) {
        // An executor that takes no more jobs: the school goes here instead.
    }
}

// What the worker of a load hands back: the parsed file, or why it could not be read.
struct ReadOutcome {
    OwnedJson document;
    TreeExtent extent;  // of the parsed document, so the size guard need not walk it again
    std::size_t textBytes = 0;
    std::exception_ptr error;
};

// The titles a failed load or save reports its failure under, by the kind of failure.
struct FailureTexts {
    const char* action;  // "loading", "saving"
    const char* fileSystemTitle;
    const char* formatLogName;
    const char* formatTitle;
    const char* unexpectedTitle;
};

// Logs a failed load or save and gives the one error problem it adds to the document.
TimetableProblem failureProblem(const std::exception_ptr& failure, const FailureTexts& texts,
                                const std::shared_ptr<School>& school) {
    const ProblemDetails details{.severity = ProblemSeverity::error};
    const std::string what = std::string(" ") + texts.action + " document: ";
    try {
        std::rethrow_exception(failure);
    } catch (const FileSystemError& error) {
        LogSink::write("File system error" + what + error.what());
        return TimetableProblem(texts.fileSystemTitle, error.what(), school, details);
    } catch (const FormatError& error) {
        LogSink::write(texts.formatLogName + what + error.what());
        return TimetableProblem(texts.formatTitle, error.what(), school, details);
    } catch (...) {
        const std::string text = describe(std::current_exception());
        LogSink::write("Unexpected error" + what + text);
        return TimetableProblem(texts.unexpectedTitle, "Unexpected error: " + text, school, details);
    }
}

}  // namespace

// ---- Construction and lifecycle ----

DataEnvironment::DataEnvironment(Executor& executor, std::string filePath, std::shared_ptr<School> school,
                                 std::optional<DocumentMetadata> metadata)
    : _executor(executor),
      _filePath(std::move(filePath)),
      _metadata(metadata ? std::move(*metadata) : DocumentMetadata::create(_filePath, executor.clock().wallNow())),
      _changes(executor) {
    if (!school) {
        throw ArgumentError("A data environment needs a school");
    }
    _backup = std::make_unique<BackupService>(executor, _filePath);
    LogSink::write(constructionLine);
    _adoptSchool(std::move(school));
    _validationEngine = _makeValidationEngine(*this);
    _appendValidationNotPerformedProblem();
}

DataEnvironment::~DataEnvironment() {
    // The timers call back into this object; they must go first.
    _autoValidationTimer.reset();
    if (_backup) {
        _backup->dispose();
    }
}

const Clock& DataEnvironment::clock() const {
    return _executor.clock();
}

void DataEnvironment::dispose() {
    if (_disposed) {
        return;
    }
    _disposed = true;
    if (_autoValidationTimer) {
        _autoValidationTimer->stop();
        _autoValidationTimer.reset();
    }
    _schoolConnection.disconnect();
    _objectEditsConnection.disconnect();
    _changes.close();
    _backup->dispose();
    disposeListeners();
}

// ---- The document ----

std::vector<TimetableProblem> DataEnvironment::problems() const {
    return _problems;
}

void DataEnvironment::addProblem(TimetableProblem problem) {
    _problems.push_back(std::move(problem));
}

bool DataEnvironment::isUseRooms() const {
    return _school->isUseRooms;
}

void DataEnvironment::registerWindow(const std::string& windowId) {
    _registeredWindowIds.insert(windowId);
    notifyListeners();
}

void DataEnvironment::unregisterWindow(const std::string& windowId) {
    _registeredWindowIds.erase(windowId);
    notifyListeners();
}

void DataEnvironment::_adoptSchool(std::shared_ptr<School> school) {
    _schoolConnection.disconnect();
    _objectEditsConnection.disconnect();
    _school = std::move(school);
    _schoolConnection = _school->addListener([this] { _onSchoolChanged(); });
    _objectEditsConnection = _school->objectEdits().addListener([this] { _onObjectEdited(); });
}

void DataEnvironment::_onSchoolChanged() {
    markAsChanged();
    markValidationStale(false);
    notifyListeners();
}

void DataEnvironment::_onObjectEdited() {
    // One edit may notify many objects: the listeners hear only what they can see change, the
    // first edit since the last save and a reminder to check again.
    const bool wasUnsaved = _hasUnsavedChanges;
    const std::size_t problemsBefore = _problems.size();
    markAsChanged();
    markValidationStale(false);
    if (!wasUnsaved || _problems.size() != problemsBefore) notifyListeners();
}

TimetableProblem DataEnvironment::_validationNotPerformedProblem() const {
    const S texts = appStrings();
    return TimetableProblem(texts.validationNotPerformedTitle(), texts.validationNotPerformedMessage(), _school,
                            ProblemDetails{.entityType = "System",
                                           .problemType = ProblemType::validationNotPerformed,
                                           .severity = ProblemSeverity::error});
}

void DataEnvironment::_appendValidationNotPerformedProblem() {
    _problems.push_back(_validationNotPerformedProblem());
}

// ---- Change records ----

void DataEnvironment::markAsChanged() {
    _hasUnsavedChanges = true;
    ++_changeCount;
    if (_disposed) {
        return;
    }
    _backup->scheduleAutoSave([this] {
        if (_hasUnsavedChanges && !_isSaving) {
            startTask(_doBackup());
        }
    });
}

void DataEnvironment::broadcastChange(const DataChange& change) {
    _changeHistory.push_back(change);
    if (_changes.isClosed()) {
        LogSink::write("Warning: Attempted to broadcast change on closed stream");
        return;
    }
    try {
        _changes.add(change);
        if (change.changeType() != ChangeType::loaded && change.changeType() != ChangeType::saved) {
            markAsChanged();
            markValidationStale(false);
        }
        notifyListeners();
    } catch (const std::exception& error) {
        LogSink::write(std::string("Error broadcasting change: ") + error.what());
        try {
            addProblem(TimetableProblem("Synchronization Warning",
                                        std::string("Failed to broadcast change to all windows: ") + error.what(),
                                        _school, ProblemDetails{.severity = ProblemSeverity::warning}));
        } catch (const std::exception& inner) {
            LogSink::write(std::string("Error broadcasting change: ") + inner.what());
        }
    }
}

void DataEnvironment::applyChange(const DataChange& change) {
    _applyChangeToModel(change);
    broadcastChange(change);
}

void DataEnvironment::_applyChangeToModel(const DataChange& change) {
    try {
        const std::string& type = change.entityType();
        const bool updateWithValues = change.changeType() == ChangeType::updated && change.newValue().hasValue();
        if (type == "school") {
            if (!updateWithValues) {
                return;
            }
            const Json& values = change.newValue().get();
            if (!values.is_object() || !values.contains("name")) {
                return;
            }
            const Json& name = values["name"];
            if (!name.is_string()) {
                throw TypeError("Field \"name\": type '" + std::string(name.type_name()) +
                                "' is not a subtype of type 'String'");
            }
            _school->setName(name.get<std::string>());
        } else if (type == "course" || type == "professor") {
            // Delivered only.
        } else if (type == "session") {
            if (!updateWithValues) {
                return;
            }
            if (!change.entityId()) {
                throw ArgumentError("Change record for a session has no entity id");
            }
            const auto session = _school->findSessionById(*change.entityId());
            if (!session) {
                LogSink::write("Warning: Session " + *change.entityId() + " not found for update");
                return;
            }
            const Json& values = change.newValue().get();
            if (!values.is_object()) {
                throw TypeError("Session change values are not a map");
            }
            const auto integerAt = [&](const char* key) -> std::optional<std::int64_t> {
                const auto it = values.find(key);
                if (it == values.end()) {
                    return std::nullopt;
                }
                if (!it->is_number_integer()) {
                    throw TypeError(std::string("Field \"") + key + "\": type '" + it->type_name() +
                                    "' is not a subtype of type 'int'");
                }
                return it->get<std::int64_t>();
            };
            if (const auto day = integerAt("day")) {
                session->day = *day;
            }
            if (const auto hour = integerAt("hour")) {
                session->hour = *hour;
            }
            // A null room takes the session out of its room (the board's remove); nothing else
            // is read from the key.
            if (const auto room = values.find("room"); room != values.end() && room->is_null()) {
                session->roomID.reset();
                session->setAssignedRoom(nullptr);
            }
            if (const auto status = values.find("status"); status != values.end() && status->is_number_integer()) {
                session->setStatus(sessionStatusFromIndex(status->get<std::int64_t>()));
            }
        } else {
            LogSink::write("Unknown entity type: " + type);
        }
    } catch (const std::exception& error) {
        LogSink::write(std::string("Error applying change: ") + error.what());
        addProblem(TimetableProblem(
            "Change Application Error", std::string("Failed to apply change: ") + error.what(), _school,
            ProblemDetails{
                .entityId = change.entityId(), .entityType = change.entityType(), .severity = ProblemSeverity::error}));
    }
}

Json DataEnvironment::exportToJson() const {
    Json map = Json::object();
    map["school"] = _school->toJson();
    map["metadata"] = _metadata.toJson();
    Json list = Json::array();
    for (const auto& problem : _problems) {
        list.push_back(problem.toJson());
    }
    map["problems"] = std::move(list);
    return map;
}

void DataEnvironment::applyLocalizedBreakLunchNames(const std::string& breakName, const std::string& lunchName) {
    // The interface language's names, not an edit: the document stays as it was.
    const School::QuietEdits quiet(*_school);
    for (const auto& course : _school->courses()) {
        course->setLocalizedBreakLunchNames(breakName, lunchName);
    }
}

// ---- Document file ----

void DataEnvironment::_refuseWhileBusy(std::string_view operation) const {
    if (_isSaving) {
        throw StateError("Cannot " + std::string(operation) + " the document: a save is already running");
    }
    if (_isLoading) {
        throw StateError("Cannot " + std::string(operation) + " the document: a load is already running");
    }
}

Task<void> DataEnvironment::loadFromFile() {
    _refuseWhileBusy("load");
    _isLoading = true;
    notifyListeners();

    std::exception_ptr failure;
    try {
        const std::string path = _filePath;
        // Awaiters and their work are named locals: a temporary inside a co_await expression is not
        // safe with every compiler we build on.
        const std::string backupPath = _backup->backupFilePath();
        auto readWork = [path, backupPath]() -> ReadOutcome {
            ReadOutcome outcome;
            // What an interrupted save or back-up of this document left beside it goes now.
            removeStaleTemporaries(path);
            removeStaleTemporaries(backupPath);
            try {
                if (!fileExists(path)) {
                    throw FileSystemError("File does not exist: " + path);
                }
                std::string text;
                try {
                    text = readFileCapped(path, documentLimits().fileBytes);
                } catch (const OsFileError& error) {
                    std::rethrow_exception(mapReadError(error));
                }
                outcome.textBytes = text.size();
                outcome.document = parseDocumentText(text, outcome.extent);
            } catch (...) {
                outcome.error = std::current_exception();
            }
            return outcome;
        };
        auto reading = runBlocking(_executor, std::move(readWork));
        ReadOutcome read = co_await reading;
        if (read.error) {
            std::rethrow_exception(read.error);
        }
        Json& document = read.document.get();
        if (!document.is_object()) {
            throw std::runtime_error("The document file does not hold a JSON object");
        }

        // Both parts are read before either replaces anything, so a failure leaves the document
        // exactly as it was.
        // Unreadable metadata is skipped with a warning; an unreadable school fails the load.
        std::optional<DocumentMetadata> newMetadata;
        try {
            newMetadata = DocumentContents::readMetadata(document, clock().wallNow());
            if (newMetadata) {
                newMetadata->fileName = _metadata.fileName;
                newMetadata->filePath = _metadata.filePath;
            }
        } catch (const std::exception& error) {
            LogSink::write(std::string("Warning: Could not load metadata: ") + error.what());
        }
        std::shared_ptr<School> newSchool;
        try {
            // Nothing reads the parsed document after the school: it goes on a worker.
            newSchool = DocumentContents::readSchool(std::as_const(document), read.extent);
        } catch (const std::exception& error) {
            disposeInBackground(_executor, std::move(read.document), read.textBytes);
            throw FormatError("Invalid school data: " + describe(error));
        }
        disposeInBackground(_executor, std::move(read.document), read.textBytes);

        if (newMetadata) {
            _metadata = std::move(*newMetadata);
        }
        std::shared_ptr<School> previous;
        if (newSchool) {
            previous = _school;
            _adoptSchool(std::move(newSchool));
            adoptAutolocatedAsPendingSolution();
            LogSink::write(constructionLine);
        }
        _hasUnsavedChanges = false;
        broadcastChange(
            DataChange(ChangeType::loaded, "document", std::nullopt, {}, "Document loaded from file", clock()));
        std::erase_if(_problems, [](const TimetableProblem& problem) {
            return problem.problemType() == ProblemType::validationNotPerformed;
        });
        _appendValidationNotPerformedProblem();
        releaseLater(_executor, std::move(previous));
    } catch (...) {
        failure = std::current_exception();
    }

    if (failure) {
        addProblem(failureProblem(
            failure, {"loading", "File System Error", "Format error", "File Format Error", "Load Error"}, _school));
    }
    _isLoading = false;
    notifyListeners();
    if (failure) {
        std::rethrow_exception(failure);
    }
}

Json DataEnvironment::saveAsEnvelope() const {
    return DocumentContents::envelope(_metadata, *_school);
}

Task<void> DataEnvironment::saveToFile() {
    _refuseWhileBusy("save");
    _isSaving = true;
    notifyListeners();

    // An edit made while the file is being written is not in the file: the document then stays
    // unsaved and keeps its back-up.
    const std::uint64_t changesAtStart = _changeCount;
    std::exception_ptr failure;
    try {
        _metadata.lastModified = clock().wallNow();
        _metadata.version += 1;
        std::string text;
        JsonStructure structure;
        try {
            text = DocumentContents::savedText(_metadata, *_school, structure);
        } catch (const std::exception& error) {
            throw FormatError(std::string("Failed to encode data to JSON: ") + error.what());
        }
        // A file the program could not open again is never written: the old one stays. The
        // back-up goes on the same trip once the file is written: it holds nothing the file lacks,
        // and an edit made meanwhile gets a new one below.
        struct Written {
            std::exception_ptr error;
            bool backupRemoved = false;
            std::string backupFailure;
        };
        const std::string path = _filePath;
        auto writeWork = [path, text = std::move(text), structure, discard = _backup->discardWork()] {
            Written written;
            try {
                writeDocumentText(path, text, structure);
            } catch (const OsFileError& error) {
                written.error = std::make_exception_ptr(mapWriteError(error));
                return written;
            } catch (...) {
                written.error = std::current_exception();
                return written;
            }
            try {
                written.backupRemoved = discard();
            } catch (const std::exception& error) {
                written.backupFailure = error.what();
            }
            return written;
        };
        auto writing = runBlocking(_executor, std::move(writeWork));
        const Written written = co_await writing;
        if (written.error) {
            std::rethrow_exception(written.error);
        }
        BackupService::reportDiscarded(written.backupRemoved);
        if (!written.backupFailure.empty()) {
            LogSink::write("Warning: Could not delete the back-up after saving: " + written.backupFailure);
        }

        if (_changeCount == changesAtStart) {
            _hasUnsavedChanges = false;
            _undoRedoService.clear();
        } else {
            LogSink::write("DataEnvironment: document changed while saving; it keeps its unsaved changes");
            // The back-up removed with the write is older than the file: after a crash it would
            // bring back less than the file holds. A new one holds the document as it stands.
            auto renewing = _writeBackup();
            co_await std::move(renewing);
        }
        broadcastChange(DataChange(ChangeType::saved, "document", std::nullopt, {}, "Document saved to file", clock()));
    } catch (...) {
        failure = std::current_exception();
    }

    if (failure) {
        addProblem(failureProblem(failure, {"saving", "Save Error", "Format error", "Data Format Error", "Save Error"},
                                  _school));
    }
    _isSaving = false;
    notifyListeners();
    if (failure) {
        std::rethrow_exception(failure);
    }
}

bool DataEnvironment::isTemporaryFilePath(std::string_view path) {
    const auto slash = path.find_last_of('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (name == "unnamed.mvx" || name == "unknown.mvx" || name == "untitled.mvx") {
        return true;
    }
    if (text::startsWith(name, "untitled_") && text::endsWith(name, ".mvx")) {
        return true;
    }
    try {
        return pathIsInside(path, systemTemporaryDirectory());
    } catch (const std::exception& error) {
        LogSink::write(std::string("Could not determine temp directory: ") + error.what());
        return false;
    }
}

// ---- Back-up ----

Task<bool> DataEnvironment::checkForBackup() {
    auto checking = _backup->checkForBackup();
    const bool exists = co_await std::move(checking);
    co_return exists;
}

Task<void> DataEnvironment::discardBackup() {
    auto discarding = _backup->discardBackup();
    co_await std::move(discarding);
}

Task<void> DataEnvironment::_doBackup() {
    if (_isSaving) {
        co_return;
    }
    auto writing = _writeBackup();
    co_await std::move(writing);
}

Task<void> DataEnvironment::_writeBackup() {
    auto writing = _backup->performBackup(DocumentContents::envelope(_metadata, *_school));
    const std::optional<std::string> failure = co_await std::move(writing);
    // A back-up that could not be written leaves the user without the safety net: say so.
    if (failure) {
        addProblem(TimetableProblem("Backup Error", "The back-up file could not be written: " + *failure, _school,
                                    ProblemDetails{.severity = ProblemSeverity::warning}));
    }
}

Task<void> DataEnvironment::restoreBackup() {
    auto reading = _backup->restoreBackup();
    std::optional<OwnedJson> backup = co_await std::move(reading);
    if (!backup) {
        co_return;
    }
    const Json& map = backup->get();

    // Both parts are read before either replaces anything: a back-up that fails half-way leaves
    // the document as it was.
    // Here either part failing fails the restore.
    std::shared_ptr<School> newSchool = DocumentContents::readSchool(map);
    std::optional<DocumentMetadata> newMetadata = DocumentContents::readMetadata(map, clock().wallNow());
    if (newMetadata) {
        if ((newMetadata->fileName.empty() || newMetadata->fileName == "untitled") && !_metadata.fileName.empty()) {
            newMetadata->fileName = _metadata.fileName;
        }
        if (newMetadata->filePath.empty()) {
            newMetadata->filePath = _metadata.filePath;
        }
    }

    if (newSchool) {
        _adoptSchool(std::move(newSchool));
        adoptAutolocatedAsPendingSolution();
        LogSink::write(constructionLine);
    }
    if (newMetadata) {
        _metadata = std::move(*newMetadata);
    }
    _hasUnsavedChanges = true;
    // A save still writing holds the state before the restore: it must not mark this one saved.
    ++_changeCount;
    _undoRedoService.clear();
    notifyListeners();
}

}  // namespace morvalen
