#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "utils/ordered_map.h"

namespace morvalen {

struct FetHour {
    std::string name;
    // Minutes since midnight when the name begins with a time ("08:30", "8.30").
    std::optional<std::int64_t> startMinutes;
    // Where the hour ends when the name is a range of two times ("07:50 - 08:18").
    std::optional<std::int64_t> endMinutes;
};

struct FetGroup {
    std::string name;
    std::vector<std::string> subgroups;
};

struct FetYear {
    std::string name;
    std::vector<FetGroup> groups;
};

struct FetRoom {
    std::string name;
    std::optional<std::int64_t> capacity;
};

struct FetActivity {
    std::int64_t id = 0;
    std::vector<std::string> teachers;
    std::string subject;
    // Names of years, groups or subgroups.
    std::vector<std::string> students;
    // "Activity_Tag" names, in file order.
    std::vector<std::string> tags;
    std::int64_t duration = 1;
    // The "Duration" text as written, and whether it was a usable integer; a missing duration is
    // usable (1).
    std::string durationText;
    bool durationValid = true;
    bool active = true;
};

struct FetPreferredTime {
    std::string day;
    std::string hour;
    bool locked = false;
    // "Weight_Percentage"; 100 when missing or unreadable.
    double weight = 100.0;
    // False only when the constraint's "Active" text is "false".
    bool active = true;
    // Position of the constraint among the file's time constraints, counted from 0.
    std::int64_t ordinal = -1;
};

// An active "ConstraintMinDaysBetweenActivities" of some weight and at least one day: FET places
// its activities at least `minDays` days apart (where it can, below 100 %).
struct FetMinDaysBetween {
    std::vector<std::int64_t> activityIds;
    std::int64_t minDays = 1;
    double weight = 100.0;
    std::int64_t ordinal = -1;
};

// An active constraint that keeps activities to some times of the week: "…PreferredTimeSlots"
// (every hour of an activity lies in the listed slots) or "…PreferredStartingTimes" (an activity
// starts at one of the listed slots), for one activity or for the activities a filter selects.
struct FetAllowedTimes {
    std::string kind;  // the element name
    std::int64_t ordinal = -1;
    double weight = 100.0;
    bool startingTimes = false;
    // The one activity of the singular forms.
    std::optional<std::int64_t> activityId;
    // The filters of the plural forms, each none when it selects every activity. A name of blanks
    // is a name (FET compares names as written): it selects the activities whose name is blank.
    std::optional<std::string> teacher;
    std::optional<std::string> students;
    std::optional<std::string> subject;
    std::optional<std::string> tag;
    std::optional<std::int64_t> duration;
    // Slot keys of the listed times that name a day and an hour of the file.
    OrderedSet slots;
    // Some listed time names a day or an hour that the file does not have.
    bool unknownTimes = false;
};

// What the FET conversion uses of a ".fet" project file, in file order. Slot keys are
// "<day index>:<hour index>", both counted from 0.
struct FetData {
    std::string institutionName;
    // FET's mornings-afternoons mode (a "Mode" of "Mornings_Afternoons", or a version of one of
    // FET 5's mornings-afternoons builds): each day of the file is half a real day, a morning and
    // then its afternoon, and "MinDays" counts real days.
    bool morningsAfternoons = false;
    // Mornings-afternoons mode: each teacher whose "Mornings_Afternoons_Behavior" limits the real
    // days on which they teach both a morning and its afternoon, with that behaviour's text
    // ("Exclusive", "One day exception", …). FET 5's Morocco files make every teacher exclusive
    // but those of their exception lists.
    OrderedMap<std::string, std::string> teacherHalfDays;
    // FET's block-planning mode ("Mode" "Block_Planning", or a FET 5 version ending "-bp"): no
    // teacher or students set has two activities in one hour, on whatever days they lie.
    bool blockPlanning = false;
    std::vector<std::string> days;
    std::vector<FetHour> hours;
    std::vector<std::string> teachers;
    std::vector<FetYear> years;
    std::vector<FetRoom> rooms;
    std::vector<FetActivity> activities;
    // "Id" texts of activities that were skipped because the id is not a usable integer.
    std::vector<std::string> unreadableActivityIds;
    OrderedMap<std::string, OrderedSet> teacherNotAvailable;
    OrderedMap<std::string, OrderedSet> studentsNotAvailable;
    // The times of the unavailability constraints that the file switches off ("Active" false):
    // FET ignores them, so they are no rule, but they are the school's.
    OrderedMap<std::string, OrderedSet> teacherNotAvailableInactive;
    OrderedMap<std::string, OrderedSet> studentsNotAvailableInactive;
    OrderedMap<std::int64_t, FetPreferredTime> preferredTimes;
    // Slot keys of the active break times: no lesson takes place there.
    OrderedSet breakTimes;
    // Required (weight 100 %, active) preferred rooms: by subject, and by subject and activity tag
    // (key "<subject>\x1f<tag>"); the first constraint of a key wins.
    OrderedMap<std::string, std::string> preferredRooms;
    OrderedMap<std::string, std::string> preferredTagRooms;
    // The lessons FET keeps on different days; every other pair of lessons may share a day.
    std::vector<FetMinDaysBetween> minDaysBetween;
    std::vector<FetAllowedTimes> allowedTimes;
    // Positions among the time constraints of the active unavailable and break times, which the
    // conversion always carries.
    std::vector<std::int64_t> availabilityOrdinals;
    // How many unavailability constraints the file switches off.
    std::int64_t inactiveNotAvailable = 0;
    // How many constraints of every other kind the file switches off: none is read.
    std::int64_t inactiveConstraints = 0;
    // Active constraints of a kind the conversion carries, but with a weight below 100 %: FET
    // may break them, so they are not carried as rules. Element name → how often.
    OrderedMap<std::string, std::int64_t> softConstraints;
    // Element name of every other constraint kind → how often it occurs.
    OrderedMap<std::string, std::int64_t> unmappedConstraints;
};

}  // namespace morvalen
