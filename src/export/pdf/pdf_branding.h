#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "export/pdf/pdf_layout.h"

namespace morvalen::pdf {

class PDFStyleManager;

// The footer of every page: a rule, then the left text, the byline ("by Morvalen Timetable") and
// the right text.
NodePtr buildPageFooter(const PDFStyleManager& styles, const std::string& leftText, const std::string& byline,
                        const std::string& rightText, std::optional<Insets> inset = std::nullopt);
// The local date, as 2025-03-07.
std::string formatExportDate(std::chrono::system_clock::time_point when);
// The school's logo (28 pt high) and name; an empty block when both are missing.
NodePtr buildSchoolIdentity(const PDFStyleManager& styles, const std::string& schoolName,
                            const std::shared_ptr<PdfImage>& logo);

}  // namespace morvalen::pdf
