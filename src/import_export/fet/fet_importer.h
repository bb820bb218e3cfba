#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "import_export/fet/fet_data.h"
#include "import_export/importer.h"

namespace morvalen {

// Where FET's week lies in the converted grid. In FET's mornings-afternoons mode each of the
// file's days is half a real day, a morning and then its afternoon; the grid keeps real days, so
// that its distances in days are the real days FET's "MinDays" counts and a lecture's sessions lie
// on different real days: FET's day 2d is the grid's day d from its first hour, day 2d + 1 the
// same day after one break slot (no lesson runs from a morning into its afternoon). A last morning
// without its afternoon leaves that day's afternoon slots breaks. In every other mode the grid is
// FET's own.
class FetWeekLayout {
public:
    FetWeekLayout() = default;
    explicit FetWeekLayout(const FetData& data);

    bool paired() const { return _paired; }
    std::int64_t gridDays() const;
    std::int64_t gridHours() const;
    // Hours of one of FET's days, the longest a lesson can be.
    std::int64_t fetHours() const { return _fetHours; }
    std::pair<std::int64_t, std::int64_t> gridTimeOf(std::int64_t fetDay, std::int64_t fetHour) const;
    // FET's day and hour of a grid cell; none for the break between a morning and its afternoon.
    std::optional<std::pair<std::int64_t, std::int64_t>> fetTimeOf(std::int64_t day, std::int64_t hour) const;
    // Whether a lesson of `length` hours from the grid's `hour` stays within one of FET's days.
    bool fits(std::int64_t hour, std::int64_t length) const;
    // The file's data on the grid's days and hours: every time key and name moved, the break slots
    // between the halves added. Meaningful only when paired.
    FetData onGrid(const FetData& data) const;

private:
    bool _paired = false;
    std::int64_t _fetDays = 1;
    std::int64_t _fetHours = 1;
};

struct FetImportResult;

// Builds the school object of a converted FET file: FET years become courses and every activity
// one schedulable lesson.
//
// Student groups are the smallest sets of students that the file tells apart: a group whose
// subgroups are always taught together stays one student group, while groups that share FET
// subgroups (a year divided by language and by religion, say) are imported by subgroup, so that
// lessons of overlapping groups hold a common student group and can never run at the same time.
// A year without groups is its own one student group. An activity that reaches several student
// groups is one multi-session of their sessions: the solvers place it as one unit and its
// teachers are charged once. An activity without students is a meeting of its teachers.
//
// Lessons of one subject with different teachers are different lectures. A lecture's sessions lie on
// different days, so lessons share one only where a FET min-days constraint of 100 % keeps each pair
// of them apart, by the same number of days (a lecture profile carries two or more); the others,
// which FET may place on one day, are lectures of their own. FET's preferred time slots and
// starting times of 100 % that the week grid can hold exactly become forbidden slots of the
// lectures (or meetings) of the lessons they select. A constraint below 100 % is one FET may break:
// it is never made a rule, and it is named among those not imported.
class FetImporter : Importer {
public:
    FetImportResult build(const FetData& data, const std::string& schoolName);

private:
    nlohmann::ordered_json _buildTimeCollection(const FetData& data, std::int64_t id, std::int64_t days,
                                                std::int64_t slots) const;
    // Raises the cells of the slot keys to `wish` (2: impossible, 1: discouraged).
    static void _applyNotAvailable(std::vector<std::vector<std::int64_t>>& grid, const OrderedSet* keys,
                                   std::int64_t wish = 2);
    // `notImported`: constraint kind (element name, with " below 100%" for the soft ones of a
    // carried kind) → how many of the file's constraints were not carried.
    void _emitConstraintWarnings(const FetData& data, const OrderedMap<std::string, std::int64_t>& notImported,
                                 std::int64_t optionalSubjects);
};

// FET's own limits on the week grid; larger grids are refused before anything is built.
inline constexpr std::int64_t fetMaxDays = 35;
inline constexpr std::int64_t fetMaxHoursPerDay = 60;

// A FET conversion counts years, classes, lessons and meetings, its placed and unplaced sessions
// are its lessons with a position from FET and those without, and it keeps what a caller needs to
// map the result back onto the file.
struct FetImportResult : ImportResult {
    std::int64_t yearCount = 0;
    std::int64_t classCount = 0;
    // Schedulable lessons written: one per imported FET activity (a session, a multi-session of
    // the groups it reaches, or a teacher's meeting session).
    std::int64_t lessonCount = 0;
    std::int64_t meetingCount = 0;
    // The id of every lesson's schedulable session and the id of the FET activity it came from.
    std::vector<std::pair<std::int64_t, std::int64_t>> lessonActivities;
    // Positions among the file's time constraints (counted from 0) of the constraints carried in
    // full as rules the solvers keep, ascending.
    std::vector<std::int64_t> carriedConstraints;
    // How the file's days and hours became the grid's.
    FetWeekLayout layout;
};

}  // namespace morvalen
