#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "objects/problem_severity.h"

namespace morvalen {

class MVObject;

// The severity a problem of this type receives when its maker gives none.
ProblemSeverity defaultSeverityOf(ProblemType type);

// The optional inputs of a problem record; makers name only what they set:
//   TimetableProblem(title, text, lecture, {.entityType = "GroupLecture", .problemType =
//   ProblemType::noRoomAssigned})
struct ProblemDetails {
    std::optional<std::string> entityId;
    std::optional<std::string> entityType;
    // A JSON object of extra details, or none.
    std::shared_ptr<const nlohmann::ordered_json> metadata;
    ProblemType problemType = ProblemType::none;
    // None: the default of problemType.
    std::optional<ProblemSeverity> severity;
};

// One problem of a document: what validation found, what failed while loading, saving or
// changing it, and the system's own reminders. Immutable after construction; copies are cheap:
// a copy shares the original's one record (texts, source, details), so a check reporting many
// alike problems, and every list that passes problems on, copies a pointer per problem.
class TimetableProblem {
public:
    using WallTime = std::chrono::system_clock::time_point;

    // A session given as source is replaced by its lecture, which then decides entityId and
    // entityType; any other source keeps the given ones.
    TimetableProblem(std::string title, std::string description, std::shared_ptr<MVObject> source,
                     ProblemDetails details = {});
    // The same with texts that alike problems share: a check reporting one problem per colliding
    // session words them once, instead of a copy of each text per problem. None reads as empty.
    using SharedText = std::shared_ptr<const std::string>;
    TimetableProblem(SharedText title, SharedText description, std::shared_ptr<MVObject> source,
                     ProblemDetails details = {});

    // The creation time in whole milliseconds since the epoch, as decimal text.
    const std::string& id() const noexcept { return _read().id; }
    ProblemSeverity severity() const noexcept { return _read().severity; }
    const std::string& title() const noexcept { return _read().title(); }
    const std::string& description() const noexcept { return _read().description(); }
    ProblemType problemType() const noexcept { return _read().problemType; }
    // The object the problem is about (memory only; never written).
    const std::shared_ptr<MVObject>& source() const noexcept { return _read().source; }
    WallTime timestamp() const { return _read().timestamp; }
    const std::optional<std::string>& entityId() const noexcept { return _read().entityId; }
    const std::optional<std::string>& entityType() const noexcept { return _read().entityType; }
    // Null when the maker gave none.
    const std::shared_ptr<const nlohmann::ordered_json>& metadata() const noexcept { return _read().metadata; }

    // "id", "severity", "title", "description", "problemType", "timestamp", "entityId",
    // "entityType", "metadata"; absent values as null.
    nlohmann::ordered_json toJson() const;
    // "TimetableProblem(id: …, severity: ProblemSeverity.…, title: …)".
    std::string toString() const;

    // Asks the process-wide navigation hook to show the problem's object; does nothing without one.
    void navigateTo() const;

private:
    struct Record {
        std::string id;
        ProblemSeverity severity{};
        std::string ownTitle;
        std::string ownDescription;
        // Set instead of the two above when the texts are shared.
        SharedText sharedTitle;
        SharedText sharedDescription;
        ProblemType problemType{};
        std::shared_ptr<MVObject> source;
        WallTime timestamp;
        std::optional<std::string> entityId;
        std::optional<std::string> entityType;
        std::shared_ptr<const nlohmann::ordered_json> metadata;

        const std::string& title() const noexcept { return sharedTitle ? *sharedTitle : ownTitle; }
        const std::string& description() const noexcept {
            return sharedDescription ? *sharedDescription : ownDescription;
        }
        // Takes the source and details, sets the id from the creation time and puts a session
        // source's lecture in its place.
        void finish(std::shared_ptr<MVObject> source, ProblemDetails details);
    };

    // Made by every constructor and never changed afterwards; null only once moved from, when the
    // problem reads as an empty one.
    const Record& _read() const noexcept { return _record ? *_record : _empty(); }
    static const Record& _empty() noexcept;
    // The record with its texts set, finished with the source and details.
    static std::shared_ptr<const Record> _made(Record record, std::shared_ptr<MVObject> source, ProblemDetails details);

    std::shared_ptr<const Record> _record;
};

// The entity type a problem reports for a lecture of the given class name ("group_lecture" …).
std::string lectureEntityType(const std::string& className);

}  // namespace morvalen
