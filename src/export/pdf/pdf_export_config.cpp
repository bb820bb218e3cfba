/*
 * Gives export settings and PDF errors their text form and creates errors by category. The
 * settings and the exception print their enum fields through the toString overloads defined here,
 * and errorText uses the exception's own toString, so an error wrapped in another keeps its
 * category and cause in the text.
 */
#include "export/pdf/pdf_export_config.h"

#include <utility>

namespace morvalen::pdf {

std::string toString(ReportType value) {
    switch (value) {
        case ReportType::individualTimetables:
            return "ReportType.individualTimetables";
        case ReportType::schoolProfessorReport:
            return "ReportType.schoolProfessorReport";
        case ReportType::schoolStudentGroupReport:
            return "ReportType.schoolStudentGroupReport";
    }
    // Reached only by a value outside the enumerators, such as one cast from a number. The switch
    // has no default, so compilers can warn when a new enumerator is not handled.
    return "ReportType.individualTimetables";
}

std::string toString(PageSize value) {
    switch (value) {
        case PageSize::a0:
            return "PageSize.a0";
        case PageSize::a4:
            return "PageSize.a4";
        case PageSize::letter:
            return "PageSize.letter";
    }
    return "PageSize.a4";
}

// Anything other than landscape prints as portrait.
std::string toString(PageOrientation value) {
    return value == PageOrientation::landscape ? "PageOrientation.landscape" : "PageOrientation.portrait";
}

std::string toString(ErrorCategory value) {
    switch (value) {
        case ErrorCategory::configuration:
            return "ErrorCategory.configuration";
        case ErrorCategory::data:
            return "ErrorCategory.data";
        case ErrorCategory::generation:
            return "ErrorCategory.generation";
    }
    return "ErrorCategory.generation";
}

// The calls name their namespace because this member hides the free toString functions. A missing
// save location prints as "null".
std::string PDFExportConfig::toString() const {
    const auto flag = [](bool value) { return value ? std::string("true") : std::string("false"); };
    return "PDFExportConfig(exportType: " + morvalen::toString(exportType) +
           ", reportType: " + pdf::toString(reportType) + ", pageSize: " + pdf::toString(pageSize) +
           ", orientation: " + pdf::toString(orientation) + ", includeSchoolLogo: " + flag(includeSchoolLogo) +
           ", saveLocation: " + saveLocation.value_or("null") + ", combinePdfs: " + flag(combinePdfs) +
           ", includeTableOfContents: " + flag(includeTableOfContents) + ")";
}

// The base class is initialised first and copies the message, so moving it into the member
// afterwards is fine. Moving it in the base initialiser would leave _message without its text.
PDFGenerationException::PDFGenerationException(std::string message, ErrorCategory category, std::string cause,
                                               std::string stackTrace)
    : std::runtime_error(message),
      _message(std::move(message)),
      _category(category),
      _cause(std::move(cause)),
      _stackTrace(std::move(stackTrace)) {}

// Like data, takes no stack trace; only generation accepts one.
PDFGenerationException PDFGenerationException::configuration(std::string message, std::string cause) {
    return PDFGenerationException(std::move(message), ErrorCategory::configuration, std::move(cause), "");
}

PDFGenerationException PDFGenerationException::data(std::string message, std::string cause) {
    return PDFGenerationException(std::move(message), ErrorCategory::data, std::move(cause), "");
}

PDFGenerationException PDFGenerationException::generation(std::string message, std::string cause,
                                                          std::string stackTrace) {
    return PDFGenerationException(std::move(message), ErrorCategory::generation, std::move(cause),
                                  std::move(stackTrace));
}

// Empty cause and stack trace are left out, so the shortest form is a single line with message and
// category.
std::string PDFGenerationException::toString() const {
    std::string text = "PDFGenerationException: " + _message + " (category: " + pdf::toString(_category) + ")";
    if (!_cause.empty()) text += "\nCaused by: " + _cause;
    if (!_stackTrace.empty()) text += "\nStack trace:\n" + _stackTrace;
    return text;
}

// The dynamic type decides, so a PDFGenerationException caught as std::exception still shows
// category and cause. For others, a what() of "disk full" gives "Exception: disk full".
std::string errorText(const std::exception& error) {
    if (const auto* pdfError = dynamic_cast<const PDFGenerationException*>(&error)) return pdfError->toString();
    return std::string("Exception: ") + error.what();
}

}  // namespace morvalen::pdf
