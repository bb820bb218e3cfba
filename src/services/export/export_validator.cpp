/*
 * Checks a finished export in memory and returns the problems as a list instead of throwing.
 * validateAll joins the results of three independent checks: the manifest's basics, the links from
 * timetables to time collections, and the session values. An empty list means that none of them
 * objected. The checks read nothing but their arguments and keep no state, so each can also be run
 * alone. validationFailureText turns such a list into one short message.
 */
#include "services/export/export_validator.h"

#include <set>

namespace morvalen {
namespace {

ExportError invalid(std::string message) {
    return ExportError(ExportErrorType::dataValidation, std::move(message));
}

}  // namespace

// The count in the first line covers all errors, while only three are spelled out. Five errors
// give "(5 errors)", three messages and "... and 2 more errors"; exactly three give no closing
// line.
std::string validationFailureText(const std::vector<ExportError>& errors) {
    std::string message = "Export validation failed (" + std::to_string(errors.size()) + " errors):";
    for (std::size_t i = 0; i < errors.size() && i < 3; ++i) message += "\n" + errors[i].message();
    if (errors.size() > 3) message += "\n... and " + std::to_string(errors.size() - 3) + " more errors";
    return message;
}

std::vector<ExportError> ExportValidator::validateAll(const ManifestData& manifest,
                                                      const std::vector<TimeCollectionData>& timeCollections,
                                                      const std::vector<TimetableData>& timetables) const {
    // Manifest errors come first, then references, then sessions. This order decides which three
    // messages validationFailureText shows.
    auto errors = validateJsonWellFormed(manifest);
    for (auto& error : validateTimeCollectionReferences(timetables, timeCollections))
        errors.push_back(std::move(error));
    for (auto& error : validateSessionData(timetables)) errors.push_back(std::move(error));
    return errors;
}

std::vector<ExportError> ExportValidator::validateJsonWellFormed(const ManifestData& manifest) const {
    std::vector<ExportError> errors;
    if (manifest.schoolName.empty()) errors.push_back(invalid("Manifest schoolName is empty"));
    if (manifest.items.empty()) errors.push_back(invalid("Manifest has no items to export"));
    return errors;
}

std::vector<ExportError> ExportValidator::validateTimeCollectionReferences(
    const std::vector<TimetableData>& timetables, const std::vector<TimeCollectionData>& timeCollections) const {
    std::set<std::string> known;
    for (const auto& collection : timeCollections) known.insert(collection.id);
    std::vector<ExportError> errors;
    for (const auto& timetable : timetables) {
        for (const auto& id : timetable.timeCollectionIds) {
            // An id listed twice by one timetable is reported twice, since only the known ids are
            // kept in a set.
            if (!known.count(id)) {
                errors.push_back(
                    invalid("Timetable \"" + timetable.name + "\" references non-existent TimeCollection: " + id));
            }
        }
    }
    return errors;
}

std::vector<ExportError> ExportValidator::validateSessionData(const std::vector<TimetableData>& timetables) const {
    std::vector<ExportError> errors;
    for (const auto& timetable : timetables) {
        const std::string prefix = "Session in timetable \"" + timetable.name + "\" has ";
        for (const auto& session : timetable.sessions) {
            if (session.timeSlot < 0)
                errors.push_back(invalid(prefix + "invalid timeSlot: " + std::to_string(session.timeSlot)));
            // Days count from 0, so 6 is the last of seven. The slot check above has no upper
            // limit.
            if (session.dayOfWeek < 0 || session.dayOfWeek > 6) {
                errors.push_back(invalid(prefix + "invalid dayOfWeek: " + std::to_string(session.dayOfWeek)));
            }
            if (session.backgroundColor.empty()) errors.push_back(invalid(prefix + "empty backgroundColor"));
            if (session.fontColor.empty()) errors.push_back(invalid(prefix + "empty fontColor"));
        }
    }
    return errors;
}

}  // namespace morvalen
