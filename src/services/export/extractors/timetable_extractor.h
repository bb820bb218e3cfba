#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "services/export/export_item.h"
#include "services/export/export_records.h"
#include "services/export/extractors/session_extractor.h"

namespace morvalen {

class Session;

// One TimetableData per export item, in item order.
class TimetableExtractor {
public:
    std::vector<TimetableData> extractTimetables(const std::vector<ExportItem>& items) const;
    TimetableData extractTimetable(const ExportItem& item) const;

    // The owner's placed sessions (or, when it has none, the school's placed sessions that name
    // it among their resources), each once.
    static std::vector<std::shared_ptr<Session>> sessionsFromSource(MVObject& owner);
    static std::vector<std::int64_t> buildTimeBoundaries(const std::vector<std::shared_ptr<Session>>& sessions);
    static std::int64_t calculateSessionDuration(const Session& session, const std::vector<std::int64_t>& boundaries);
    static std::optional<std::int64_t> sessionStartMinutes(const Session& session);
    static std::vector<std::string> timeCollectionIds(MVObject& owner);

private:
    SessionExtractor _sessions;
};

}  // namespace morvalen
