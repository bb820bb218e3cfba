#pragma once

#include <memory>
#include <string>
#include <utility>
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
class TimeCollection;
}  // namespace morvalen

namespace morvalen::pdf {

class PDFStyleManager;

// The texts of one lesson of a cell: lecture, group, teachers, rooms (one to four).
using LessonParts = std::vector<std::string>;

// The text at `size` wrapped at blanks so that no line is wider than `innerWidth` (a word wider
// than that stays whole); names of a list and parts joined by dots are kept together where they fit.
std::string wrapTextToWidth(const std::string& text, const PdfFont* font, double innerWidth, double size);
// The text at `size` made to fit a box: wrapped, cut to the lines the box holds and each line to
// its width, a cut marked with "…". Measures with the font, or estimates without one.
std::string fitTextToBox(const std::string& text, const PdfFont* font, double innerWidth, double innerHeight,
                         double size);

struct PagePlan {
    std::vector<std::shared_ptr<Session>> outliers;  // smallest first
    double fontSize = 10;
};

// One entry of the details box: sessions that show the same lessons.
struct GroupedDetail {
    std::vector<LessonParts> lessons;
    std::shared_ptr<Session> session;
    std::string when;
};

// Draws the timetable of one school object (student group, teacher, room, meeting or stand-by
// duty) as one page: header, day-by-time grid with fitted cell texts, details box, footer.
// Page contents are built when the document is encoded, so the generator must outlive that.
class IndividualTimetableGenerator {
public:
    using Sessions = std::vector<std::shared_ptr<Session>>;

    IndividualTimetableGenerator(std::shared_ptr<School> school, PDFStyleManager& styles, PdfStrings strings);

    // A new document holding the item's page; failures become PDFGenerationExceptions.
    std::shared_ptr<PdfDocument> generateTimetable(const std::shared_ptr<MVObject>& item,
                                                   const PDFExportConfig& config);
    // Adds the item's page to the document; failures pass on as they are.
    void addTimetablePage(PdfDocument& document, const std::shared_ptr<MVObject>& item, const PDFExportConfig& config);

    // ---- Cell texts and page planning ----
    std::string getItemName(const MVObject* item) const;
    std::vector<LessonParts> ownerLessons(Session& session, MVObject* item, const std::string& itemName) const;
    LessonParts sessionParts(Session& session, const std::string& itemName) const;
    std::vector<std::string> cellArrangements(Session& session, MVObject& item) const;
    static std::vector<std::string> arrangementsOf(const std::vector<LessonParts>& lessons);
    static double cellPadding(double rowHeight);
    // Without a page font the estimates: 1.45 per line, 0.5 em per character.
    static double lineHeight(const PdfFont* page);
    static double widestLineEm(const std::string& text, const PdfFont* page);
    static double fittingFontSize(const std::string& text, const PdfFont* page, double width, double height);
    static std::pair<double, std::string> bestArrangement(const std::vector<std::string>& arrangements,
                                                          const PdfFont* page, double width, double height);
    static std::string arrangementAt(const std::vector<std::string>& arrangements, const PdfFont* page, double width,
                                     double height, double fontSize);
    // No cell text is printed smaller than this: a cell that cannot hold its text at this size,
    // even wrapped, is set aside into the details box.
    static constexpr double smallestFontSize = 6;
    // The text with each line broken at blanks so that no line is wider than the cell's inner
    // width at `size`; a word wider than that stays whole.
    static std::string wrapToWidth(const std::string& text, const PdfFont* page, double width, double size);
    // The text wrapped, then cut to the lines the cell holds at `size` and each line to the
    // width, a cut marked with "…".
    static std::string shortenToFit(const std::string& text, const PdfFont* page, double width, double height,
                                    double size);
    // Black or white, whichever reads better on the fill (their contrast with any fill is at
    // least 4.5 : 1).
    static PdfColor labelColorOn(const PdfColor& fill);
    // The contrast ratio of two colours, 1 to 21.
    static double contrastRatio(const PdfColor& a, const PdfColor& b);
    static std::shared_ptr<Session> findSessionAtTimeSlot(const Sessions& sessions, std::int64_t day,
                                                          const TimeSlotInfo& row, const TimeCollection* collection);
    static int rowSpan(const Session& session, const std::vector<TimeSlotInfo>& rows, int index);
    static double dayWidth(const IndividualTimetableLayout& layout);
    PagePlan planPage(const IndividualTimetableLayout& layout, MVObject& item, const Sessions& sessions,
                      const TimeCollection* collection, double rowHeight, const PdfFont* page) const;
    // Steps 2 to 6 of the planning: the outliers and the font size of recorded best sizes.
    static PagePlan planFromSizes(std::vector<std::pair<std::shared_ptr<Session>, double>> sizes);

    // ---- Page parts ----
    Sessions getSessionsForItem(MVObject* item) const;
    std::shared_ptr<TimeCollection> getTimeCollectionForItem(MVObject* item) const;
    std::string getItemMetadata(const MVObject& item) const;
    std::vector<GroupedDetail> groupedDetails(const IndividualTimetableLayout& layout, MVObject& item) const;
    std::string slotLabel(const Session& session, const IndividualTimetableLayout& layout) const;
    std::string getFullSessionDescription(const Session& session) const;
    std::string getSessionShortName(const Session& session) const;
    static PdfColor getSessionBackgroundColor(const Session& session);

private:
    struct GridContext;

    void _prepareLogo(const PDFExportConfig& config);
    void _addPage(PdfDocument& document, const std::shared_ptr<MVObject>& item, const PDFExportConfig& config);
    NodePtr _buildTimetablePage(const PageContext& page, IndividualTimetableLayout& layout, MVObject& item,
                                const std::shared_ptr<PdfImage>& logo);
    NodePtr _buildHeader(MVObject& item, const std::shared_ptr<PdfImage>& logo) const;
    NodePtr _buildFooter(const PageContext& page) const;
    NodePtr _buildTimetableGrid(const PageContext& page, const IndividualTimetableLayout& layout, MVObject& item,
                                double rowHeight) const;
    NodePtr _buildHeaderCell(const GridContext& grid, const std::string& label,
                             std::optional<PdfColor> fill = std::nullopt) const;
    NodePtr _fittedText(const std::string& content, const TextStyle& style, double height) const;
    NodePtr _buildSessionCell(const GridContext& grid, const std::shared_ptr<Session>& session, double height) const;
    std::string _getSessionContent(const GridContext& grid, Session& session, double height) const;
    NodePtr _buildMultiSessionDetails(const IndividualTimetableLayout& layout, MVObject& item) const;
    std::string _getDayName(std::int64_t day) const { return _strings.dayNameShort(day); }

    std::shared_ptr<School> _school;
    PDFStyleManager& _styles;
    PdfStrings _strings;
    std::shared_ptr<PdfImage> _logo;
    PdfLogger _log{"IndividualTimetableGenerator"};
};

}  // namespace morvalen::pdf
