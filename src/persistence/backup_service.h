#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "interfaces/task.h"
#include "interfaces/timer.h"
#include "utils/owned_json.h"

namespace morvalen {

class Executor;

// The back-up file of one document: its path followed by ".bak", written atomically 300 s after
// the last change, deleted by a successful save. The data environment decides when.
class BackupService {
public:
    static constexpr std::chrono::seconds interval{300};

    BackupService(Executor& executor, std::string documentPath);
    BackupService(const BackupService&) = delete;
    BackupService& operator=(const BackupService&) = delete;

    const std::string& documentPath() const noexcept { return _documentPath; }
    std::string backupFilePath() const { return _documentPath + ".bak"; }

    // Cancels the pending timer and sets a new one-shot timer of 300 s that runs callback.
    void scheduleAutoSave(std::function<void()> callback);
    bool hasPendingTimer() const { return _timer.isActive(); }
    // Writes the map plus "backupTimestamp" to the back-up file. Never fails: a failure is logged,
    // the previous back-up stays as it was, and the answer is the failure's text (none on success).
    Task<std::optional<std::string>> performBackup(OwnedJson map);
    Task<bool> checkForBackup();
    // The back-up's map, or none without a back-up file; throws when it cannot be read or parsed.
    Task<std::optional<OwnedJson>> restoreBackup();
    // Deletes the back-up file when it exists; throws when it exists and cannot be deleted. Once
    // this service knows there is none (it looked, or deleted it, and wrote none since), nothing is
    // asked of the disk and no worker is started.
    Task<void> discardBackup();
    // discardBackup's removal as blocking work for a worker already on its way, so that a save
    // removes the back-up on the trip that writes its file: the work answers whether a file went
    // (nothing is asked of the disk when this service knows there is none) and throws when one
    // exists and cannot be removed. Its answer goes to reportDiscarded on the executor.
    std::function<bool()> discardWork() const;
    static void reportDiscarded(bool removed);
    void dispose();

private:
    Executor& _executor;
    std::string _documentPath;
    Timer _timer;
    // False only while this service knows its back-up file is absent (a file left by an earlier
    // session is not known until looked for). Set by the workers, after the file's own change, so
    // it follows the file even when a write and a removal overlap; shared, as a worker may outlive
    // this object.
    std::shared_ptr<std::atomic<bool>> _mayExist = std::make_shared<std::atomic<bool>>(true);
};

}  // namespace morvalen
