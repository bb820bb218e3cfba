#include "persistence/backup_service.h"

#include <nlohmann/json.hpp>

#include "interfaces/executor.h"
#include "persistence/atomic_file.h"
#include "persistence/document_file.h"
#include "utils/iso_time.h"
#include "utils/log_sink.h"

namespace morvalen {

using Json = nlohmann::ordered_json;

BackupService::BackupService(Executor& executor, std::string documentPath)
    : _executor(executor), _documentPath(std::move(documentPath)), _timer(executor) {}

void BackupService::scheduleAutoSave(std::function<void()> callback) {
    _timer.start(interval, std::move(callback));
}

Task<std::optional<std::string>> BackupService::performBackup(OwnedJson map) {
    // Everything the write needs is copied first: nothing of this object is touched after the wait.
    const std::string backupPath = backupFilePath();
    const std::string documentPath = _documentPath;
    Executor& executor = _executor;
    std::string failure;
    try {
        Json content = map ? map.get() : Json::object();
        if (!content.is_object()) {
            content = Json::object();
        }
        content["backupTimestamp"] = toLocalIsoString(executor.clock().wallNow());
        std::string text = content.dump();
        // A back-up that could not be restored is no safety net; the last good one stays.
        if (const auto problem = documentTextProblem(text)) {
            throw FormatError("The back-up could not be restored (" + *problem + ")");
        }
        // Named locals: a temporary inside a co_await expression is not safe with every compiler.
        // A failed write leaves the previous back-up, so the file may exist whatever happens; set
        // again afterwards, as a removal may have run meanwhile.
        auto work = [backupPath, text = std::move(text), mayExist = _mayExist] {
            mayExist->store(true);
            writeFileAtomically(backupPath, text);
            mayExist->store(true);
        };
        auto writing = runBlocking(executor, std::move(work));
        co_await writing;
    } catch (const std::exception& error) {
        failure = error.what();
    }
    if (!failure.empty()) {
        LogSink::write("BackupService: backup write failed — " + failure);
        co_return failure;
    }
    LogSink::write("BackupService: backup saved → " + documentPath + ".bak");
    co_return std::nullopt;
}

Task<bool> BackupService::checkForBackup() {
    const std::string path = backupFilePath();
    auto work = [path, mayExist = _mayExist] {
        const bool exists = fileExists(path);
        if (!exists) mayExist->store(false);
        return exists;
    };
    auto checking = runBlocking(_executor, std::move(work));
    const bool exists = co_await checking;
    co_return exists;
}

Task<std::optional<OwnedJson>> BackupService::restoreBackup() {
    const std::string path = backupFilePath();
    const std::string documentPath = _documentPath;
    std::optional<OwnedJson> result;
    try {
        auto work = [path]() -> std::optional<OwnedJson> {
            if (!fileExists(path)) {
                return std::nullopt;
            }
            Json parsed = parseDocumentText(readFileCapped(path, documentLimits().fileBytes));
            if (!parsed.is_object()) {
                throw FormatError("Back-up file does not hold a JSON object");
            }
            return OwnedJson(std::move(parsed));
        };
        auto reading = runBlocking(_executor, std::move(work));
        result = co_await reading;
    } catch (const std::exception& error) {
        LogSink::write(std::string("BackupService: restore failed — ") + error.what());
        throw;
    }
    if (result) {
        LogSink::write("BackupService: restored from " + documentPath + ".bak");
    }
    co_return result;
}

Task<void> BackupService::discardBackup() {
    if (!_mayExist->load()) co_return;
    auto removing = runBlocking(_executor, discardWork());
    const bool removed = co_await removing;
    reportDiscarded(removed);
}

std::function<bool()> BackupService::discardWork() const {
    return [path = backupFilePath(), mayExist = _mayExist] {
        // Read on the worker: a back-up written since the work was made is removed too.
        if (!mayExist->load()) return false;
        const bool removed = removeFileIfExists(path);
        mayExist->store(false);
        return removed;
    };
}

void BackupService::reportDiscarded(bool removed) {
    if (removed) {
        LogSink::write("BackupService: backup discarded");
    }
}

void BackupService::dispose() {
    _timer.stop();
}

}  // namespace morvalen
