#pragma once

#include <string>
#include <vector>

#include "services/export/export_error.h"
#include "services/export/export_records.h"
#include "services/export/manifest_data.h"

namespace morvalen {

// Checks the extracted data before anything is written; every error is a dataValidation one.
class ExportValidator {
public:
    std::vector<ExportError> validateAll(const ManifestData& manifest,
                                         const std::vector<TimeCollectionData>& timeCollections,
                                         const std::vector<TimetableData>& timetables) const;
    std::vector<ExportError> validateJsonWellFormed(const ManifestData& manifest) const;
    std::vector<ExportError> validateTimeCollectionReferences(
        const std::vector<TimetableData>& timetables, const std::vector<TimeCollectionData>& timeCollections) const;
    std::vector<ExportError> validateSessionData(const std::vector<TimetableData>& timetables) const;
};

// "Export validation failed (n errors):" with the first three messages and a count of the rest.
std::string validationFailureText(const std::vector<ExportError>& errors);

}  // namespace morvalen
