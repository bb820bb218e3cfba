/*
 * Works out the figures and tables behind two statistics views and turns their values into what a
 * cell can show. For the school, counts() gathers fresh collection sizes and walks the sessions to
 * find the unplaced ones, keeping no result between calls. For a single object, _readTable() asks
 * the object for its table and holds it in _table until the next load(). The values of such a
 * table go through statisticsCell(), which chooses an icon, a swatch or text and takes the text
 * from statisticsValueText().
 */
#include "ui/panels/planning/statistics_model.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <exception>
#include <typeinfo>
#include <unordered_map>
#include <utility>

#include "environment/data_environment.h"
#include "generated/s.h"
#include "objects/course_lecture.h"
#include "objects/group_lecture.h"
#include "objects/school.h"
#include "objects/sessions/multi_session.h"
#include "objects/sessions/session.h"
#include "utils/log_sink.h"

namespace morvalen {
namespace {

using StatisticsLectureLookup = std::unordered_map<std::string, std::shared_ptr<GroupLecture>>;

// Whether the session's lecture is lective; none when no lecture answers (a meeting's session).
std::optional<bool> statisticsSessionLective(const Session& session, const StatisticsLectureLookup& lookup) {
    // The lecture attached to the session answers first, and the id is looked up only when neither
    // cast succeeds. A null lecture simply fails both casts.
    const auto lecture = session.getLecture();
    if (const auto* group = dynamic_cast<const GroupLecture*>(lecture.get())) return group->isLective();
    if (const auto* course = dynamic_cast<const CourseLecture*>(lecture.get())) return course->isLective();
    if (session.lectureID) {
        const auto found = lookup.find(*session.lectureID);
        if (found != lookup.end() && found->second) return found->second->isLective();
    }
    return std::nullopt;
}

// Whole numbers below 1e15 keep one decimal, so 3.0 gives "3.0"; others get the shortest text that
// reads back as the same value, so 2.75 gives "2.75". The limit also keeps the fixed form well
// within the buffer.
std::string statisticsRealText(double value) {
    if (!std::isfinite(value)) return std::isnan(value) ? "NaN" : (value > 0 ? "Infinity" : "-Infinity");
    char buffer[64];
    if (value == std::floor(value) && std::fabs(value) < 1e15) {
        std::snprintf(buffer, sizeof buffer, "%.1f", value);
        return buffer;
    }
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
    // to_chars writes no terminating zero, so the end of the text comes from written.ptr.
    return std::string(buffer, written.ptr);
}

std::string statisticsHexOf(const DisplayColor& color) {
    const auto channel = [](double value) {
        // Clamping comes before scaling, so a channel stays within 0 to 255 and fills exactly two
        // hex digits: 0.5 becomes 127.5, rounds to 128 and prints as 80. fmax turns a NaN into 0.
        return static_cast<int>(std::lround(std::fmin(1.0, std::fmax(0.0, value)) * 255.0));
    };
    // Exactly room for "#", six digits and the terminating zero.
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "#%02X%02X%02X", channel(color.red), channel(color.green),
                  channel(color.blue));
    return buffer;
}

}  // namespace

std::int64_t countUnplacedSessions(const School& school) {
    StatisticsLectureLookup lookup;
    for (const auto& lecture : school.getGroupLectures()) {
        // Keyed by the id in decimal, the form in which a session's lectureID is looked up. If two
        // lectures share an id, the first one stays.
        if (lecture) lookup.emplace(std::to_string(lecture->id), lecture);
    }
    std::int64_t count = 0;
    for (const auto& session : school.sessions()) {
        if (!session || session->getMultiSession()) continue;
        if (session->status != SessionStatus::free) continue;
        // Both parts must be set for a session to count as placed; day 2 with hour -1 is still
        // unplaced.
        if (session->day >= 0 && session->hour >= 0) continue;
        std::optional<bool> lective;
        // Compares the exact type, which makes the static_cast below valid; a class derived from
        // MultiSession would take the other branch.
        if (typeid(*session) == typeid(MultiSession)) {
            // A synchronisation: its children stay unplaced whatever it does, so it answers for them.
            const auto& multi = static_cast<const MultiSession&>(*session);
            for (const auto& child : multi.getChildSessions(2)) {
                if (child && statisticsSessionLective(*child, lookup).value_or(false)) {
                    lective = true;
                    break;
                }
            }
        } else {
            lective = statisticsSessionLective(*session, lookup);
        }
        // A session whose lecture is unknown counts as not lective. A multi-session adds one
        // however many of its children are lective.
        if (lective.value_or(false)) ++count;
    }
    LogSink::write("[STATS] Total free lective sessions: " + std::to_string(count));
    return count;
}

SchoolStatisticsCounts countSchoolStatistics(const School& school) {
    SchoolStatisticsCounts counts;
    counts.courses = static_cast<std::int64_t>(school.courses().size());
    counts.groups = school.getNumGroups();
    counts.lectures = school.getNumLectures();
    counts.professors = static_cast<std::int64_t>(school.professors().size());
    counts.rooms = static_cast<std::int64_t>(school.rooms().size());
    counts.meetings = static_cast<std::int64_t>(school.meetings().size());
    counts.unplacedSessions = countUnplacedSessions(school);
    return counts;
}

std::string SchoolStatisticsModel::schoolName() const {
    const auto school = this->school();
    return school ? school->getName() : std::string();
}

SchoolStatisticsCounts SchoolStatisticsModel::counts() const {
    const auto school = this->school();
    return school ? countSchoolStatistics(*school) : SchoolStatisticsCounts{};
}

std::string statisticsValueText(const SummaryValue& value) {
    if (std::holds_alternative<bool>(value)) return std::get<bool>(value) ? "true" : "false";
    if (const auto* whole = std::get_if<std::int64_t>(&value)) return std::to_string(*whole);
    if (const auto* real = std::get_if<double>(&value)) return statisticsRealText(*real);
    if (const auto* text = std::get_if<std::string>(&value)) return *text;
    if (const auto* color = std::get_if<DisplayColor>(&value)) return statisticsHexOf(*color);
    return "";
}

// A colour or a flag leaves the text empty, because the kind and the colour say all the view
// needs.
StatisticsCell statisticsCell(const SummaryValue& value) {
    StatisticsCell cell;
    if (const auto* color = std::get_if<DisplayColor>(&value)) {
        cell.kind = StatisticsCell::Kind::swatch;
        cell.color = *color;
    } else if (const auto* flag = std::get_if<bool>(&value)) {
        cell.kind = *flag ? StatisticsCell::Kind::check : StatisticsCell::Kind::cancel;
    } else {
        cell.text = statisticsValueText(value);
    }
    return cell;
}

SummarizableStatisticsModel::SummarizableStatisticsModel(std::shared_ptr<DataEnvironment> environment,
                                                         std::shared_ptr<MVObject> entity)
    : PanelFlowModel(std::move(environment)), _entity(std::move(entity)) {
    // Reads the table directly and not through load(), so creating the model requests no rebuild.
    _readTable();
}

std::string SummarizableStatisticsModel::title() const {
    return _entity ? _entity->getName() : S::of().statisticsPanelUnknownEntity();
}

std::string SummarizableStatisticsModel::entityClass() const {
    return _entity ? _entity->className() : std::string();
}

void SummarizableStatisticsModel::load() {
    // The table is replaced before the rebuild is requested, since the view takes its rows from
    // table() when it is built.
    _readTable();
    _requestRebuild();
}

void SummarizableStatisticsModel::_readTable() {
    // Cleared first, so that an object without the capability, or a read that throws, leaves no
    // table and not the previous one. The cast also yields null for a null entity.
    _table.reset();
    if (auto summarizable = std::dynamic_pointer_cast<SummarizableMixin>(_entity)) {
        _guarded("Loading statistics", [&] { _table = summarizable->getTableData(); });
    }
}

}  // namespace morvalen
