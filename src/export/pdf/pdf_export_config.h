#pragma once

#include <exception>
#include <optional>
#include <stdexcept>
#include <string>

#include "services/export/export_item.h"

namespace morvalen::pdf {

// Which kind of school object a PDF export prints: the export items' kinds.
using morvalen::ExportType;
enum class ReportType { individualTimetables, schoolProfessorReport, schoolStudentGroupReport };
enum class PageSize { a0, a4, letter };
enum class PageOrientation { landscape, portrait };

std::string toString(ReportType value);
std::string toString(PageSize value);
std::string toString(PageOrientation value);

// One export request; the export dialog gives every field.
struct PDFExportConfig {
    ExportType exportType = ExportType::studentGroups;
    ReportType reportType = ReportType::individualTimetables;
    PageSize pageSize = PageSize::a4;
    PageOrientation orientation = PageOrientation::landscape;
    bool includeSchoolLogo = false;
    std::optional<std::string> saveLocation;  // none: the default location
    bool combinePdfs = false;
    bool includeTableOfContents = false;

    std::string toString() const;
};

enum class ErrorCategory { configuration, data, generation };
std::string toString(ErrorCategory value);

// The one failure the PDF export reports to its caller.
class PDFGenerationException : public std::runtime_error {
public:
    static PDFGenerationException configuration(std::string message, std::string cause = "");
    static PDFGenerationException data(std::string message, std::string cause = "");
    static PDFGenerationException generation(std::string message, std::string cause, std::string stackTrace);

    const std::string& message() const noexcept { return _message; }
    ErrorCategory category() const noexcept { return _category; }
    const std::string& cause() const noexcept { return _cause; }
    const std::string& stackTrace() const noexcept { return _stackTrace; }
    // "PDFGenerationException: <message> (category: ErrorCategory.<name>)" with the cause and trace.
    std::string toString() const;

private:
    PDFGenerationException(std::string message, ErrorCategory category, std::string cause, std::string stackTrace);
    std::string _message;
    ErrorCategory _category;
    std::string _cause;
    std::string _stackTrace;
};

// Set by the export dialog's Cancel button; the driver reads it between objects.
class CancellationToken {
public:
    bool isCancelled() const noexcept { return _cancelled; }
    void cancel() { _cancelled = true; }

private:
    bool _cancelled = false;
};

// The text form of an error: "Exception: " + message for plain errors.
std::string errorText(const std::exception& error);

}  // namespace morvalen::pdf
