#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace morvalen {

// The plain records of a timetable export; their JSON forms are what the web viewer reads.

struct ColorData {
    std::string backgroundColor;
    std::string fontColor;
    nlohmann::ordered_json toJson() const;
};

// One placed session as one owner's timetable shows it.
struct SessionData {
    std::optional<std::string> lectureName;
    std::optional<std::string> professorName;
    std::optional<std::string> studentGroupName;
    std::optional<std::string> courseName;  // never filled by the extractors
    std::optional<std::string> roomName;
    std::string backgroundColor;
    std::string fontColor;
    std::int64_t timeSlot = 0;
    std::int64_t dayOfWeek = 0;
    std::int64_t duration = 1;  // boundary steps of the owner's timetable
    std::optional<std::string> multiSessionRef;
    std::optional<std::string> timeCollectionId;
    std::optional<std::int64_t> startMinutes;
    std::optional<std::int64_t> slotDurationMinutes;
    std::optional<std::int64_t> durationMinutes;
    nlohmann::ordered_json toJson() const;
};

// The full text of a session too long for its cell.
struct MultiSessionDetail {
    std::string id;  // "ms_" + session id
    std::string fullContent;
    nlohmann::ordered_json toJson() const;
};

struct TimetableData {
    std::string id;
    std::string name;
    std::string type;
    std::vector<std::string> timeCollectionIds;
    std::vector<SessionData> sessions;
    std::optional<std::vector<MultiSessionDetail>> multiSessionDetails;  // never an empty list
    nlohmann::ordered_json toJson() const;
};

struct TimeSlotData {
    std::int64_t index = 0;
    std::string startTime;  // "HH:MM"
    std::string endTime;
    std::int64_t startMinutes = 0;
    std::int64_t durationMinutes = 0;
    nlohmann::ordered_json toJson() const;
};

struct TimeCollectionData {
    std::string id;
    std::int64_t numberOfDays = 0;
    std::vector<TimeSlotData> timeSlots;
    nlohmann::ordered_json toJson() const;  // "startTimesPerDay" is always null
};

}  // namespace morvalen
