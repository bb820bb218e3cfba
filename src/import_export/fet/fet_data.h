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
};

// An active "ConstraintMinDaysBetweenActivities" of some weight and at least one day: FET places
// no two of its activities on one day (where it can, below 100 %).
struct FetMinDaysBetween {
    std::vector<std::int64_t> activityIds;
    std::int64_t minDays = 1;
    double weight = 100.0;
};

// What the FET conversion uses of a ".fet" project file, in file order. Slot keys are
// "<day index>:<hour index>", both counted from 0.
struct FetData {
    std::string institutionName;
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
    OrderedMap<std::int64_t, FetPreferredTime> preferredTimes;
    // Slot keys of the active break times: no lesson takes place there.
    OrderedSet breakTimes;
    // Required (weight 100 %, active) preferred rooms: by subject, and by subject and activity tag
    // (key "<subject>\x1f<tag>"); the first constraint of a key wins.
    OrderedMap<std::string, std::string> preferredRooms;
    OrderedMap<std::string, std::string> preferredTagRooms;
    // The lessons FET keeps on different days; every other pair of lessons may share a day.
    std::vector<FetMinDaysBetween> minDaysBetween;
    // Element name of every other constraint kind → how often it occurs.
    OrderedMap<std::string, std::int64_t> unmappedConstraints;
};

}  // namespace morvalen
