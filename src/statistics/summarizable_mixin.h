#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "objects/mv_object.h"
#include "statistics/summarizable.h"

namespace morvalen {

// The table the statistics panel shows for an object.
struct SummarizableTableData {
    std::vector<std::string> headers;
    std::vector<SummaryRow> rows;
    std::optional<SummaryData> summary;

    bool isEmpty() const { return rows.empty(); }
};

// Base of the school objects that produce a statistics table (courses, teachers, student groups),
// between MVObject and those classes. Each class names its columns and answers the Summarizable
// operations; the table is assembled here.
class SummarizableMixin : public MVObject, public Summarizable {
public:
    explicit SummarizableMixin(std::string name = "") : MVObject(std::move(name)) {}

    // The column titles of the object's table.
    virtual std::vector<std::string> getSummaryHeaders() const = 0;

    // Headers, rows from getSummaryContent and the figures from getSummaryData.
    SummarizableTableData getTableData();

    // The fixed column titles of each summarizable kind.
    static std::vector<std::string> studentGroupHeaders() { return {"Tutor", "Main Room", "Sessions", "Slots"}; }
    static std::vector<std::string> professorHeaders() { return {"Course", "Group", "Lecture", "Room", "Sessions"}; }
    static std::vector<std::string> courseHeaders() { return {"Name", "Color", "Sessions", "Optional", "Type"}; }

    // Whole hours, ":" and two-digit minutes: 90 → "1:30", 5 → "0:05", 600 → "10:00".
    // A negative amount keeps its sign in front: -30 → "-0:30".
    static std::string formatMinutes(std::int64_t minutes);
};

}  // namespace morvalen
