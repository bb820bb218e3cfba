/*
 * Turns the back end's profile JSON into a UserProfile and back, and renders the records as short
 * text for messages. fromJson and toJson are counterparts: the same ten keys are read by name and
 * written again under those names. The creation time is the one value that changes form on the
 * way, from ISO text to a time point and then to UTC text. The small helpers at the top hold no
 * state and serve only the toString methods and toJson.
 */
#include "services/auth/auth_records.h"

#include <nlohmann/json.hpp>

#include "utils/iso_time_parse.h"
#include "utils/json_read.h"

namespace morvalen {

namespace {

std::string boolText(bool value) {
    return value ? "true" : "false";
}
std::string optionalText(const std::optional<std::string>& value) {
    return value ? *value : "null";
}

// UTC ISO 8601 with milliseconds and "Z".
std::string utcIsoText(std::chrono::system_clock::time_point time) {
    // Both floors round toward the past, so the time of day is never negative, even before 1970:
    // one millisecond before the epoch becomes day -1 plus 86399999 ms and prints as
    // 1969-12-31T23:59:59.999Z.
    const auto ms = std::chrono::floor<std::chrono::milliseconds>(time);
    const auto days = std::chrono::floor<std::chrono::days>(ms);
    const std::chrono::year_month_day date{days};
    const std::chrono::hh_mm_ss clock{ms - days};
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
                  static_cast<int>(clock.seconds().count()), static_cast<int>(clock.subseconds().count()));
    return text;
}

}  // namespace

std::string LoginResult::toString() const {
    return "LoginResult(success: " + boolText(success) + ", requires2fa: " + boolText(requires2fa) +
           ", requires2faSetup: " + boolText(requires2faSetup) + ", error: " + optionalText(error) + ")";
}

std::string AuthResult::toString() const {
    return "AuthResult(success: " + boolText(success) + ", error: " + optionalText(error) + ")";
}

std::string ProfileResult::toString() const {
    return "ProfileResult(success: " + boolText(success) + ", error: " + optionalText(error) + ")";
}

UserProfile UserProfile::fromJson(const Json& map) {
    UserProfile profile;
    profile.customerId = readText(map, "customerId");
    profile.email = readText(map, "email");
    profile.name = readText(map, "name");
    profile.surname = readText(map, "surname");
    profile.address = readOptionalText(map, "address");
    profile.phone = readOptionalText(map, "phone");
    profile.schoolName = readOptionalText(map, "schoolName");
    profile.taxId = readOptionalText(map, "taxId");
    profile.totpEnabled = readBool(map, "totpEnabled");
    if (const auto created = readOptionalText(map, "createdAt")) {
        // The read stands outside this try, so a value of the wrong type still throws; only a text
        // that does not parse is dropped, and the rest of the profile survives.
        try {
            profile.createdAt = parseIsoDateTime(*created);
        } catch (const std::exception&) {
            profile.createdAt.reset();
        }
    }
    return profile;
}

Json UserProfile::toJson() const {
    return Json{{"customerId", customerId},
                {"email", email},
                {"name", name},
                {"surname", surname},
                {"address", jsonOrNull(address)},
                {"phone", jsonOrNull(phone)},
                {"schoolName", jsonOrNull(schoolName)},
                {"taxId", jsonOrNull(taxId)},
                {"totpEnabled", totpEnabled},
                {"createdAt", createdAt ? Json(utcIsoText(*createdAt)) : Json(nullptr)}};
}

std::string UserProfile::toString() const {
    return "UserProfile(customerId: " + customerId + ", email: " + email + ")";
}

}  // namespace morvalen
