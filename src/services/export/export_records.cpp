/*
 * Serialises the export records to JSON from the inside out: a timetable calls toJson on its
 * sessions and details, a time collection on its slots. ordered_json keeps insertion order, so the
 * order of the assignments is the order of the keys in the output. Missing values take two forms:
 * a session omits the key, while a timetable writes null for absent details.
 */
#include "services/export/export_records.h"

#include <nlohmann/json.hpp>

namespace morvalen {

using Json = nlohmann::ordered_json;

namespace {

template <typename T>
void putIfSet(Json& json, const char* key, const std::optional<T>& value) {
    // An unset value adds no key at all; a set one is written even when it is zero or empty.
    if (value) json[key] = *value;
}

}  // namespace

Json ColorData::toJson() const {
    Json json = Json::object();
    json["backgroundColor"] = backgroundColor;
    json["fontColor"] = fontColor;
    return json;
}

Json SessionData::toJson() const {
    Json json = Json::object();
    json["backgroundColor"] = backgroundColor;
    json["fontColor"] = fontColor;
    json["timeSlot"] = timeSlot;
    json["dayOfWeek"] = dayOfWeek;
    json["duration"] = duration;
    putIfSet(json, "lectureName", lectureName);
    putIfSet(json, "professorName", professorName);
    putIfSet(json, "studentGroupName", studentGroupName);
    putIfSet(json, "courseName", courseName);
    putIfSet(json, "roomName", roomName);
    putIfSet(json, "multiSessionRef", multiSessionRef);
    putIfSet(json, "timeCollectionId", timeCollectionId);
    putIfSet(json, "startMinutes", startMinutes);
    putIfSet(json, "slotDurationMinutes", slotDurationMinutes);
    putIfSet(json, "durationMinutes", durationMinutes);
    return json;
}

Json MultiSessionDetail::toJson() const {
    Json json = Json::object();
    json["id"] = id;
    json["fullContent"] = fullContent;
    return json;
}

Json TimetableData::toJson() const {
    Json json = Json::object();
    json["id"] = id;
    json["name"] = name;
    json["type"] = type;
    // Starts as an explicit array so that an empty list is written as [] and not as null.
    json["timeCollectionIds"] = Json::array();
    for (const auto& tc : timeCollectionIds) json["timeCollectionIds"].push_back(tc);
    json["sessions"] = Json::array();
    for (const auto& session : sessions) json["sessions"].push_back(session.toJson());
    // Absent details and an empty list stay distinct in the output: the first becomes null, the
    // second [].
    if (multiSessionDetails) {
        json["multiSessionDetails"] = Json::array();
        for (const auto& detail : *multiSessionDetails) json["multiSessionDetails"].push_back(detail.toJson());
    } else {
        json["multiSessionDetails"] = nullptr;
    }
    return json;
}

Json TimeSlotData::toJson() const {
    Json json = Json::object();
    json["index"] = index;
    json["startTime"] = startTime;
    json["endTime"] = endTime;
    json["startMinutes"] = startMinutes;
    json["durationMinutes"] = durationMinutes;
    return json;
}

Json TimeCollectionData::toJson() const {
    Json json = Json::object();
    json["id"] = id;
    json["numberOfDays"] = numberOfDays;
    json["timeSlots"] = Json::array();
    for (const auto& slot : timeSlots) json["timeSlots"].push_back(slot.toJson());
    // Written as null on every call, so the key is present whatever the collection holds.
    json["startTimesPerDay"] = nullptr;
    return json;
}

}  // namespace morvalen
