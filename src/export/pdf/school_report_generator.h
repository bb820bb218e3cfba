#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "export/pdf/pdf_export_config.h"
#include "export/pdf/pdf_layout.h"
#include "export/pdf/pdf_layout_calculator.h"
#include "export/pdf/pdf_log.h"
#include "export/pdf/pdf_strings.h"

namespace morvalen {
class MVObject;
class School;
class Session;
}  // namespace morvalen

namespace morvalen::pdf {

class PDFStyleManager;

// One page of a school report: item rows [rowStart, rowEnd) and axis columns [colStart, colEnd).
struct ReportPage {
    int colEnd = 0;
    int colStart = 0;
    int rowEnd = 0;
    int rowStart = 0;
    friend bool operator==(const ReportPage&, const ReportPage&) = default;
};

// The whole school on a few pages: one row per teacher (or student group) along the union time
// axis of every time collection in use; cut into bands of rows, then into groups of whole days.
class SchoolReportGenerator {
public:
    SchoolReportGenerator(std::shared_ptr<School> school, PDFStyleManager& styles, PdfStrings strings);

    std::shared_ptr<PdfDocument> generateProfessorReport(const PDFExportConfig& config);
    std::shared_ptr<PdfDocument> generateStudentGroupReport(const PDFExportConfig& config);

    static std::vector<ReportPage> paginate(const SchoolReportLayout& layout, int itemCount);
    std::string getItemLabel(const MVObject& item) const;
    std::string getSessionContent(Session& session, const MVObject& item) const;
    std::string getMultiSessionLabel(Session& session, const std::string& itemLabel) const;
    // Global column index to the session that starts there.
    std::map<int, std::shared_ptr<Session>> mapSessionsToColumns(const std::vector<std::shared_ptr<Session>>& sessions,
                                                                 const SchoolReportLayout& layout) const;

private:
    using Items = std::vector<std::shared_ptr<MVObject>>;

    std::shared_ptr<PdfDocument> _generate(const PDFExportConfig& config, bool forProfessors);
    void _prepareLogo(const PDFExportConfig& config);
    NodePtr _buildSchoolReportPage(const PageContext& page, const SchoolReportLayout& layout, const Items& items,
                                   int colStart, const std::vector<TimeColumn>& columns, bool forProfessors) const;
    NodePtr _buildHeader(bool forProfessors) const;
    NodePtr _buildGrid(const SchoolReportLayout& layout, const Items& items, int colStart,
                       const std::vector<TimeColumn>& columns, double width, double height) const;
    NodePtr _buildItemRow(const SchoolReportLayout& layout, MVObject& item, int colStart,
                          const std::vector<TimeColumn>& columns, double rowHeight, double columnWidth) const;
    NodePtr _buildCell(const std::string& content, PdfColor fill, double height, double width, PdfColor textColor,
                       bool header = false) const;
    NodePtr _fittedText(const std::string& content, const TextStyle& style, double width, double height,
                        Align alignment, std::optional<int> maxLines) const;
    std::vector<std::shared_ptr<Session>> _getSessionsForItem(MVObject& item) const;

    std::shared_ptr<School> _school;
    PDFStyleManager& _styles;
    PdfStrings _strings;
    std::shared_ptr<PdfImage> _logo;
    PdfLogger _log{"SchoolReportGenerator"};
};

}  // namespace morvalen::pdf
