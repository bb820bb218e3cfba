#pragma once

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "import_export/excel_template/excel_template_parser.h"

namespace morvalen {

// The teachers, rooms and courses that a template's lectures name without listing them, each list
// sorted.
struct ExcelTemplateValidation {
    std::vector<std::string> missingTeachers;
    std::vector<std::string> missingRooms;
    std::vector<std::string> missingCourses;
    bool isValid() const { return missingTeachers.empty() && missingRooms.empty() && missingCourses.empty(); }
};

// A template refused because its lectures name what it does not list: its own kind, which the
// import wizard catches to list the names instead of showing an error message.
class ExcelTemplateValidationException : public std::runtime_error {
public:
    explicit ExcelTemplateValidationException(ExcelTemplateValidation validation)
        : std::runtime_error("ExcelTemplateValidationException"), _validation(std::move(validation)) {}
    const ExcelTemplateValidation& validation() const noexcept { return _validation; }

private:
    ExcelTemplateValidation _validation;
};

class ExcelTemplateValidator {
public:
    // Names are compared without regard to case; a name missing several times is listed once,
    // spelled as the last lecture that names it.
    static ExcelTemplateValidation validate(const ExcelTemplateData& data);
};

}  // namespace morvalen
