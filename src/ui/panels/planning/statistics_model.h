#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "objects/mv_color.h"
#include "statistics/summarizable.h"
#include "statistics/summarizable_mixin.h"
#include "ui/panels/panel_flow_model.h"

namespace morvalen {

class MVObject;

// The school-wide figures of the school's statistics tab, in the order of its rows.
struct SchoolStatisticsCounts {
    std::int64_t courses = 0;
    std::int64_t groups = 0;
    // Real course lectures only: the Lunch and Break pseudo-lectures (negative ids) are left out.
    std::int64_t lectures = 0;
    std::int64_t professors = 0;
    std::int64_t rooms = 0;
    std::int64_t meetings = 0;
    std::int64_t unplacedSessions = 0;
};

// Counts the school afresh (writes the unplaced-sessions debug line).
SchoolStatisticsCounts countSchoolStatistics(const School& school);

// Free, unplaced sessions of lective lectures. A session that sits in a multi-session is counted
// through its multi-session, which stays free at (-1, -1) only while it is not placed itself: an
// unplaced free multi-session counts once when one of its children is lective. Writes the line
// "[STATS] Total free lective sessions: " + count.
std::int64_t countUnplacedSessions(const School& school);

// The school's statistics tab: the counts are read at every build; change records of the document
// are gathered into one rebuild on the executor, however many arrive at once.
class SchoolStatisticsModel : public PanelFlowModel {
public:
    using PanelFlowModel::PanelFlowModel;

    std::string schoolName() const;
    SchoolStatisticsCounts counts() const;
    // A change record arrived, the panel was shown again, or the refresh button was pressed.
    void recount() { _requestRebuild(); }
};

// What one table cell shows for a value.
struct StatisticsCell {
    enum class Kind { text, check, cancel, swatch };
    Kind kind = Kind::text;
    std::string text;
    DisplayColor color;
};
StatisticsCell statisticsCell(const SummaryValue& value);
// The value's text form (a summary figure): numbers in decimal, a flag as "true" or "false",
// a colour as "#RRGGBB", none as the empty text.
std::string statisticsValueText(const SummaryValue& value);

// The statistics tab of a teacher, group or room: the table the object makes of itself, loaded on
// creation, when shown again and on refresh, and not on change records (an edit elsewhere shows
// once one of those happens). Objects without the statistics capability have no table.
class SummarizableStatisticsModel : public PanelFlowModel {
public:
    SummarizableStatisticsModel(std::shared_ptr<DataEnvironment> environment, std::shared_ptr<MVObject> entity);

    const std::shared_ptr<MVObject>& entity() const noexcept { return _entity; }
    // The object's name, or "Unknown" for no object.
    std::string title() const;
    // The model class of the object ("Professor", "StudentGroup", …).
    std::string entityClass() const;

    // Reads the table again and asks for a rebuild (the table is first read on creation).
    void load();
    // None for an object without a table; a table without rows shows the empty state.
    const std::optional<SummarizableTableData>& table() const noexcept { return _table; }
    bool showsTable() const { return _table && !_table->isEmpty(); }

private:
    void _readTable();

    std::shared_ptr<MVObject> _entity;
    std::optional<SummarizableTableData> _table;
};

}  // namespace morvalen
