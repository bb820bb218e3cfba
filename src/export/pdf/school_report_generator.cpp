/*
 * Builds a PDF timetable overview in which each teacher or student group has one row along a
 * shared time axis. Both public report calls go through _generate, which prepares fonts and logo,
 * collects the items, lets paginate cut them into row and column ranges, and adds one page
 * callback per range. A callback assembles header, grid and footer; the grid then matches each
 * item's sessions to global column indexes and fits their text into cells. Page ranges are planned
 * from fixed sizes, while the drawn row heights and column widths follow the space handed to the
 * grid. _logo is set anew at the start of each run and read when a page is built.
 */
#include "export/pdf/school_report_generator.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>

#include "export/pdf/individual_timetable_generator.h"
#include "export/pdf/pdf_branding.h"
#include "export/pdf/pdf_style_manager.h"
#include "export/session_time_span.h"
#include "objects/course.h"
#include "objects/group_lecture.h"
#include "objects/group_multi_lecture.h"
#include "objects/group_sub_lecture.h"
#include "objects/meeting.h"
#include "objects/professor.h"
#include "objects/room.h"
#include "objects/school.h"
#include "objects/sessions/multi_session.h"
#include "objects/sessions/session.h"
#include "objects/student_group.h"
#include "services/export/extractors/owner_reads.h"
#include "utils/text.h"

namespace morvalen::pdf {
namespace {

const PdfColor gridColor = PdfColor::fromHex(0xBDBDBD);
const PdfColor labelFill = PdfColor::fromHex(0xEEEEEE);
const PdfColor cellFill = PdfColor::fromHex(0xF5F5F5);
const PdfColor black = PdfColor::fromHex(0x000000);
// paginate plans with the literals 100 and 46, the same as this label width and default column
// width, so a change here has to be made there too.
constexpr double labelWidth = 100;
constexpr double defaultColumnWidth = 46;
constexpr std::int64_t anyRoomId = -10;

bool hasWord(const MVObject& object, const char* word) {
    return object.className().find(word) != std::string::npos;
}

// Prefers the group's description over its name. A null pointer or another kind of lecture fails
// the cast and gives an empty label, and so does any exception, so callers can pass the result on
// unchecked.
std::string groupLabelOf(const MVObject* lecture) {
    const auto* groupLecture = dynamic_cast<const GroupLecture*>(lecture);
    if (!groupLecture) return "";
    try {
        const auto group = groupLecture->studentGroup();
        if (!group) return "";
        auto label = group->getDescription();
        if (label.empty()) label = group->getName();
        return label;
    } catch (...) {
        return "";
    }
}

// Only group lectures and meetings are asked for teachers; any other kind yields an empty list.
std::vector<std::shared_ptr<Professor>> teachersOf(const MVObject& lecture) {
    if (const auto* group = dynamic_cast<const GroupLecture*>(&lecture)) return group->getProfessors();
    if (const auto* meeting = dynamic_cast<const Meeting*>(&lecture)) return meeting->getProfessors();
    return {};
}

// Divides the height so that the header, 2.5 rows tall, and all item rows fill it. Without a
// usable height the layout's own row height gives the total, and 20 is the last resort.
double reportRowHeight(const SchoolReportLayout& layout, int items, double available) {
    double value = std::isfinite(available) && available > 0 ? available : layout.rowHeight * (items + 1);
    if (!std::isfinite(value) || value <= 0) return 20;
    // One unit is held back for the frame's two 0.5 borders. With 361 available and 10 items, 360
    // / 12.5 gives rows of 28.8 and a header of 72, together 360.
    const double kept = (value - 1) / (items + 2.5);
    return kept > 0 ? kept : value / (items + 2.5);
}

// Shares what the label column and one unit for the frame leave over: 561 wide with 10 columns
// gives (561 - 101) / 10 = 46. Zero columns return early, which avoids the division by zero.
double reportColumnWidth(int columns, double available) {
    if (columns == 0) return 0;
    if (!std::isfinite(available) || available <= 0) return defaultColumnWidth;
    const double width = (available - labelWidth - 1) / columns;
    return width > 0 ? width : defaultColumnWidth;
}

}  // namespace

SchoolReportGenerator::SchoolReportGenerator(std::shared_ptr<School> school, PDFStyleManager& styles,
                                             PdfStrings strings)
    : _school(std::move(school)), _styles(styles), _strings(std::move(strings)) {}

std::shared_ptr<PdfDocument> SchoolReportGenerator::generateProfessorReport(const PDFExportConfig& config) {
    return _generate(config, true);
}

std::shared_ptr<PdfDocument> SchoolReportGenerator::generateStudentGroupReport(const PDFExportConfig& config) {
    return _generate(config, false);
}

// Shared body of both reports. A PDFGenerationException passes through unchanged so it isn't
// wrapped twice; other standard exceptions are logged and turned into one.
std::shared_ptr<PdfDocument> SchoolReportGenerator::_generate(const PDFExportConfig& config, bool forProfessors) {
    const std::string what =
        forProfessors ? "Failed to generate professor report" : "Failed to generate student group report";
    try {
        // The fonts must be initialised before the document is created, because its constructor
        // takes both of them.
        _styles.initFonts();
        _prepareLogo(config);
        auto document = std::make_shared<PdfDocument>(_styles.regularFont(), _styles.boldFont());
        auto layout = std::make_shared<SchoolReportLayout>(PDFLayoutCalculator::calculateSchoolReportLayout(
            *_school, config.pageSize, config.orientation, forProfessors));
        Items items;
        if (forProfessors) {
            for (const auto& teacher : _school->professors()) items.push_back(teacher);
        } else {
            // Groups are reached through their courses, so the rows follow course order and then
            // the group order within each course.
            for (const auto& course : _school->courses()) {
                if (!course) continue;
                for (const auto& group : course->studentGroups()) items.push_back(group);
            }
        }
        for (const auto& page : paginate(*layout, static_cast<int>(items.size()))) {
            // Each page gets its own copy of its slice. For the single page paginate returns when
            // there are no items or no columns, equal start and end offsets simply give empty
            // slices.
            auto pageItems = std::make_shared<Items>(items.begin() + page.rowStart, items.begin() + page.rowEnd);
            auto columns = std::make_shared<std::vector<TimeColumn>>(layout->timeColumns.begin() + page.colStart,
                                                                     layout->timeColumns.begin() + page.colEnd);
            const int colStart = page.colStart;
            // The callback owns the layout, items and columns through shared pointers, but holds
            // the generator only as a raw this. The generator must therefore still exist whenever
            // a page is built.
            document->addPage(layout->pageFormat, [this, layout, pageItems, columns, colStart,
                                                   forProfessors](const PageContext& context) {
                return _buildSchoolReportPage(context, *layout, *pageItems, colStart, *columns, forProfessors);
            });
        }
        return document;
    } catch (const PDFGenerationException&) {
        throw;
    } catch (const std::exception& error) {
        _log.severe(what + ": " + error.what());
        throw PDFGenerationException::generation(what + ": " + errorText(error), errorText(error), "");
    }
}

void SchoolReportGenerator::_prepareLogo(const PDFExportConfig& config) {
    // Cleared first, so that a logo from an earlier run can't appear when this run excludes it or
    // fails to load it.
    _logo = nullptr;
    if (!config.includeSchoolLogo) return;
    try {
        _logo = _styles.loadSchoolLogo(*_school);
    } catch (const std::exception& error) {
        // A logo that fails to load only costs the picture; the report goes on without it.
        _log.warning(std::string("School logo could not be loaded: ") + error.what());
    }
}

// Plans the pages without drawing anything. Rows are cut into equal bands, columns into ranges
// that keep a day together whenever it fits on one page, and every band is then combined with
// every range.
std::vector<ReportPage> SchoolReportGenerator::paginate(const SchoolReportLayout& layout, int itemCount) {
    const int columns = static_cast<int>(layout.timeColumns.size());
    // There is always at least one page. Without time columns all items land on it in a single
    // band, and their rows consist of the label alone.
    if (itemCount <= 0 || columns == 0) return {ReportPage{0, 0, std::max(itemCount, 0), 0}};
    const PageFormat& format = layout.pageFormat;
    const double height = PDFLayoutCalculator::calculateAvailableHeight(format);
    // Each row is planned at 14 units and one row is taken off at the end: 440 usable units give
    // floor(31.4) - 1 = 30 rows. At least 1 is kept, since the row loop below steps by this
    // number.
    const int rowsPerPage =
        std::max(1, static_cast<int>(std::floor((height - (format.height - format.availableHeight())) / 14)) - 1);
    // A usable width of 561 gives floor(461 / 46) = 10 columns. The minimum of 1 keeps the loop
    // that splits a long day moving forward.
    const int columnsPerPage = std::max(1, static_cast<int>(std::floor((format.availableWidth() - 100) / 46)));

    // Days are packed greedily. With 15 columns per page and five days of 6 columns each, the
    // ranges become [0, 12), [12, 24) and [24, 30).
    std::vector<std::pair<int, int>> ranges;  // [start, end)
    int blockStart = 0;
    int pageStart = 0;
    // Runs one step past the last column so that the final day is closed by the same code.
    // blockStart is the first column of the current day, pageStart the first column not yet
    // assigned to a range.
    for (int i = 1; i <= columns; ++i) {
        if (i < columns && layout.timeColumns[static_cast<std::size_t>(i)].day ==
                               layout.timeColumns[static_cast<std::size_t>(i - 1)].day) {
            continue;
        }
        // A day too long for one page first flushes the days waiting before it, then is split by
        // itself: 20 columns at 15 per page become 15 and 5.
        if (i - blockStart > columnsPerPage) {
            if (pageStart < blockStart) ranges.emplace_back(pageStart, blockStart);
            for (int start = blockStart; start < i; start += columnsPerPage) {
                ranges.emplace_back(start, std::min(start + columnsPerPage, i));
            }
            // The split day is fully assigned, so the next day starts a new range even if the last
            // piece left room.
            pageStart = i;
        } else if (i - pageStart > columnsPerPage) {
            // Adding this day would overflow the page, so the range closes before it and the day
            // opens the next one. The day alone fits, as the branch above has ruled out longer
            // ones.
            ranges.emplace_back(pageStart, blockStart);
            pageStart = blockStart;
        }
        blockStart = i;
    }
    // Writes out the days still waiting; after a split final day pageStart equals columns and
    // nothing is left.
    if (pageStart < columns) ranges.emplace_back(pageStart, columns);

    std::vector<ReportPage> pages;
    for (int rowStart = 0; rowStart < itemCount; rowStart += rowsPerPage) {
        const int rowEnd = std::min(rowStart + rowsPerPage, itemCount);
        // ReportPage lists each end before its start, so the values must stay in this order. All
        // column ranges of one row band come before the next band.
        for (const auto& [start, end] : ranges) pages.push_back({end, start, rowEnd, rowStart});
    }
    return pages;
}

NodePtr SchoolReportGenerator::_buildSchoolReportPage(const PageContext& page, const SchoolReportLayout& layout,
                                                      const Items& items, int colStart,
                                                      const std::vector<TimeColumn>& columns,
                                                      bool forProfessors) const {
    // The grid is built in a callback because its measurements depend on the width and height
    // passed in. It refers to layout, items and columns by reference, so the shared pointers held
    // by the page callback in _generate must outlive it.
    auto grid = builder([this, &layout, &items, colStart, &columns](double width, double height) {
        return _buildGrid(layout, items, colStart, columns, width, height);
    });
    auto footer = buildPageFooter(_styles, formatExportDate(std::chrono::system_clock::now()), _strings.byline,
                                  _strings.pageOf(page.pageNumber, page.pageCount), Insets::all(10));
    return column({_buildHeader(forProfessors), flexible(grid), footer}, Align::stretch);
}

NodePtr SchoolReportGenerator::_buildHeader(bool forProfessors) const {
    BoxOptions options;
    options.padding = Insets::all(10);
    options.bottom = {1, gridColor};
    options.alignX = Align::stretch;
    auto titles = column(
        {text(_school->getName(), _styles.getHeaderStyle()), spacer(0, 5),
         text(forProfessors ? "Professor Schedule Report" : "Student Group Schedule Report", _styles.getCellStyle())});
    std::vector<NodePtr> children{flexible(titles)};
    // The logo joins the row only when _prepareLogo found one; otherwise the titles stand alone.
    if (_logo) children.push_back(scaleDown(image(_logo, 36)));
    return box(row(std::move(children), Align::center), options);
}

// Picks between scaling the whole text down and wrapping it at the smallest permitted size. width
// and height are those of the outer cell; the 8 taken off each is the 4 of padding on both sides,
// which must match the padding the callers set on their boxes.
NodePtr SchoolReportGenerator::_fittedText(const std::string& content, const TextStyle& style, double width,
                                           double height, Align alignment, std::optional<int> maxLines) const {
    // Blank text and cells with no real space inside the padding give a null node, so the box is
    // drawn empty.
    if (text::trim(content).empty() || width - 8 <= 1 || height - 8 <= 1) return nullptr;
    TextOptions options{Align::center, maxLines, maxLines.has_value()};
    // Scaled down to the cell, but never below the smallest size a reader can read: then the
    // text is wrapped and cut to what the cell holds at that size instead.
    std::string shown = content;
    // Surplus explicit lines are dropped before measuring, so that a hidden sixth line can't
    // shrink the five that are shown.
    if (maxLines && *maxLines > 0) {
        auto lines = text::split(shown, '\n');
        if (lines.size() > static_cast<std::size_t>(*maxLines)) lines.resize(static_cast<std::size_t>(*maxLines));
        shown = text::join(lines, "\n");
    }
    const double innerWidth = width - 8;
    const double innerHeight = height - 8;
    const PdfFont* font = style.font.set ? &style.font : nullptr;
    const double lineCount = static_cast<double>(std::count(shown.begin(), shown.end(), '\n') + 1);
    const double em = IndividualTimetableGenerator::widestLineEm(shown, font);
    // em is the widest line's width at size 1. In a 46-wide cell 38 remain inside, so a line of 8
    // em allows a size of 4.75. Text without measurable width keeps the style's size, which avoids
    // dividing by zero.
    const double byWidth = em > 0 ? innerWidth / em : style.size;
    const double byHeight = innerHeight / (lineCount * IndividualTimetableGenerator::lineHeight(font));
    const double smallest = IndividualTimetableGenerator::smallestFontSize;
    // The tightest of the three limits decides. If it is still readable the text goes out
    // unwrapped in its normal style and is scaled as a whole.
    if (std::min({style.size, byWidth, byHeight}) >= smallest) {
        return scaleDown(text(shown, style, options), alignment, Align::center);
    }
    // A style that is already smaller than the limit keeps its own size; this step never enlarges
    // text.
    const TextStyle small = style.withSize(std::min(style.size, smallest));
    return scaleDown(text(fitTextToBox(shown, font, innerWidth, innerHeight, small.size), small, options), alignment,
                     Align::center);
}

// Note the argument order: height comes before width. Header cells take the header style, ignore
// textColor and have no line limit, while body cells show at most five lines.
NodePtr SchoolReportGenerator::_buildCell(const std::string& content, PdfColor fill, double height, double width,
                                          PdfColor textColor, bool header) const {
    BoxOptions options;
    options.width = width;
    options.height = height;
    options.padding = Insets::all(4);
    options.fill = fill;
    options.bottom = options.right = {0.5, gridColor};
    options.alignX = options.alignY = Align::stretch;
    const TextStyle style = header ? _styles.getHeaderStyle() : _styles.getCellStyle(textColor);
    return box(_fittedText(content, style, width, height, Align::center, header ? std::nullopt : std::optional<int>(5)),
               options);
}

// Builds the header row and one row per item from a single row height and column width, so that
// cells line up across the rows.
NodePtr SchoolReportGenerator::_buildGrid(const SchoolReportLayout& layout, const Items& items, int colStart,
                                          const std::vector<TimeColumn>& columns, double width, double height) const {
    const int count = static_cast<int>(items.size());
    const double rowHeight = reportRowHeight(layout, count, height);
    const double columnWidth = reportColumnWidth(static_cast<int>(columns.size()), width);
    // The factor 2.5 is the header's share in reportRowHeight; changing only one of the two would
    // make the grid miss the available height.
    std::vector<NodePtr> headerCells{_buildCell("", labelFill, 2.5 * rowHeight, labelWidth, black, true)};
    for (const auto& timeColumn : columns) {
        headerCells.push_back(_buildCell(timeColumn.label, labelFill, 2.5 * rowHeight, columnWidth, black, true));
    }
    std::vector<NodePtr> rows{row(std::move(headerCells))};
    for (const auto& item : items) {
        // Null items are passed over here but were counted for the row height, so each leaves its
        // share of the height unused.
        if (item) rows.push_back(_buildItemRow(layout, *item, colStart, columns, rowHeight, columnWidth));
    }
    BoxOptions frame;
    frame.border({0.5, gridColor});
    return box(column(std::move(rows)), frame);
}

// Builds the label cell and then walks this page's columns from left to right, placing either an
// empty cell or a session cell that may cover several columns. The widths always add up to the
// label plus all page columns.
NodePtr SchoolReportGenerator::_buildItemRow(const SchoolReportLayout& layout, MVObject& item, int colStart,
                                             const std::vector<TimeColumn>& columns, double rowHeight,
                                             double columnWidth) const {
    BoxOptions labelOptions;
    labelOptions.width = labelWidth;
    labelOptions.height = rowHeight;
    labelOptions.padding = Insets::all(4);
    labelOptions.fill = labelFill;
    labelOptions.bottom = labelOptions.right = {0.5, gridColor};
    labelOptions.alignX = labelOptions.alignY = Align::stretch;
    std::vector<NodePtr> cells{
        box(_fittedText(getItemLabel(item), _styles.getCellStyle(), labelWidth, rowHeight, Align::start, std::nullopt),
            labelOptions)};
    // Maps all of the item's sessions over the whole axis, not just this page, which is why
    // look-ups below add colStart.
    const auto sessions = mapSessionsToColumns(_getSessionsForItem(item), layout);
    // This axis covers only the current page, so axisSpan is given the local index s and not the
    // global one.
    std::vector<AxisCell> axis;
    for (const auto& column : columns) {
        axis.push_back({column.day, column.startMinutes, column.startMinutes + column.durationMinutes});
    }
    const int pageColumns = static_cast<int>(columns.size());
    for (int s = 0; s < pageColumns;) {
        const auto found = sessions.find(colStart + s);
        if (found == sessions.end()) {
            cells.push_back(_buildCell("", cellFill, rowHeight, columnWidth, black));
            ++s;
            continue;
        }
        const auto range = sessionTimeRange(*found->second);
        // A session without a time range takes one column, and none may run past the page's right
        // edge: a span of 4 starting at the second last column is cut to 2. The loop relies on the
        // span being at least 1.
        const int span = std::min(range ? axisSpan(axis, s, range) : 1, pageColumns - s);
        const PdfColor fill = IndividualTimetableGenerator::getSessionBackgroundColor(*found->second);
        cells.push_back(_buildCell(getSessionContent(*found->second, item), fill, rowHeight, span * columnWidth,
                                   IndividualTimetableGenerator::labelColorOn(fill)));
        // Covered columns are skipped without a look-up. A span of 3 at column 4 continues at 7,
        // so a session starting at 5 or 6 gets no cell.
        s += span;
    }
    return row(std::move(cells));
}

// Tries name, then description, then toString. An exception in the first two counts as an empty
// value and moves on to the next.
std::string SchoolReportGenerator::getItemLabel(const MVObject& item) const {
    try {
        auto name = item.getName();
        if (!name.empty()) return name;
    } catch (...) {
    }
    try {
        auto description = item.getDescription();
        if (!description.empty()) return description;
    } catch (...) {
    }
    return item.toString();
}

// A missing list or a failed read gives no sessions, so the item keeps its row with empty cells.
std::vector<std::shared_ptr<Session>> SchoolReportGenerator::_getSessionsForItem(MVObject& item) const {
    try {
        if (auto sessions = export_reads::sessionsOf(item)) return *sessions;
    } catch (const std::exception& error) {
        _log.warning(std::string("Failed to get sessions for item: ") + error.what());
    }
    return {};
}

// Finds each session's column through a text key of time collection, day and hour. Sessions
// without a matching slot are left out, and a failure affects only the session that caused it.
std::map<int, std::shared_ptr<Session>> SchoolReportGenerator::mapSessionsToColumns(
    const std::vector<std::shared_ptr<Session>>& sessions, const SchoolReportLayout& layout) const {
    std::map<int, std::shared_ptr<Session>> columns;
    for (const auto& session : sessions) {
        try {
            if (!session) continue;
            const auto day = session->getDay();
            const auto hour = session->getHour();
            if (day < 0 || hour < 0) continue;
            std::optional<std::string> id;
            // A collection that can't be read is treated like an absent one: the layout's main
            // collection takes its place.
            try {
                if (const auto collection = session->getTimeCollection()) id = std::to_string(collection->id);
            } catch (...) {
            }
            if (!id) id = layout.mainTimeCollectionId;
            if (!id) continue;
            // For collection 7, day 2 and hour 3 the key is "7|2|3"; it must have the same form as
            // the keys stored in slotColumns.
            const auto found = layout.slotColumns.find(*id + "|" + std::to_string(day) + "|" + std::to_string(hour));
            // emplace doesn't overwrite, so when several sessions fall on one column the first in
            // the list is shown.
            if (found != layout.slotColumns.end()) columns.emplace(found->second, session);
        } catch (const std::exception& error) {
            _log.warning(std::string("Error mapping session to column: ") + error.what());
        }
    }
    return columns;
}

// Names the lectures of the child sessions, one per line, leaving out repeats and the row's own
// label. Children labelled "Bio", "Bio" and "Chem" give "Bio" and "Chem"; if nothing remains, the
// general multi-session label is used.
std::string SchoolReportGenerator::getMultiSessionLabel(Session& session, const std::string& itemLabel) const {
    std::vector<std::string> labels;
    std::vector<std::shared_ptr<Session>> children;
    try {
        if (const auto* multi = dynamic_cast<const MultiSession*>(&session)) children = multi->getChildSessions(0);
    } catch (...) {
    }
    for (const auto& child : children) {
        // Stops at four labels, which stays within the five lines a body cell shows.
        if (labels.size() >= 4) break;
        try {
            const auto lecture = child ? child->getParentLecture() : nullptr;
            if (!lecture) continue;
            std::string label = text::trim(lecture->getAlias().value_or(""));
            if (label.empty()) label = text::trim(lecture->getName());
            if (!label.empty() && label != itemLabel &&
                std::find(labels.begin(), labels.end(), label) == labels.end()) {
                labels.push_back(label);
            }
        } catch (...) {
        }
    }
    return labels.empty() ? _strings.multiLabel : text::join(labels, "\n");
}

// Collects up to five parts in order of importance: lecture, group, teachers, the lecture's room,
// the session's assigned rooms. Each part is read in its own try block, so a failure loses that
// part and keeps the others.
std::string SchoolReportGenerator::getSessionContent(Session& session, const MVObject& item) const {
    const std::string itemLabel = getItemLabel(item);
    try {
        if (hasWord(session, "MultiSession")) return getMultiSessionLabel(session, itemLabel);
        std::vector<std::string> parts;
        // Drops empty text, the row's own label and exact repeats. In a teacher's row a lone "A"
        // that matches the label disappears, whereas "A, B" stays whole because only complete
        // strings are compared.
        const auto add = [&](const std::string& candidate) {
            if (!candidate.empty() && candidate != itemLabel &&
                std::find(parts.begin(), parts.end(), candidate) == parts.end()) {
                parts.push_back(candidate);
            }
        };
        std::shared_ptr<MVObject> lecture;
        try {
            lecture = session.getParentLecture();
            if (!lecture) lecture = session.getLecture();
        } catch (...) {
        }
        if (lecture) {
            try {
                std::string label = text::trim(lecture->getAlias().value_or(""));
                if (label.empty()) label = lecture->getName();
                add(label);
            } catch (...) {
            }
            try {
                std::string group = groupLabelOf(lecture.get());
                // A sub-lecture without a group label of its own takes the one of its
                // multi-lecture.
                if (group.empty()) {
                    if (const auto* sub = dynamic_cast<const GroupSubLecture*>(lecture.get())) {
                        group = groupLabelOf(sub->getGroupMultiLecture().get());
                    }
                }
                add(group);
            } catch (...) {
            }
            try {
                std::vector<std::string> names;
                for (const auto& teacher : teachersOf(*lecture)) {
                    if (!teacher) continue;
                    const auto name = teacher->getName();
                    // A teacher without a name still counts and appears under the general word for
                    // a professor.
                    names.push_back(name.empty() ? _strings.professor : name);
                }
                add(text::join(names, ", "));
            } catch (...) {
            }
            try {
                std::shared_ptr<RoomInstance> room;
                // A sub-lecture's own room takes precedence; otherwise only the first entry of a
                // group lecture's room list is used.
                if (auto* sub = dynamic_cast<GroupSubLecture*>(lecture.get())) room = sub->getRoom();
                if (!room) {
                    if (auto* group = dynamic_cast<GroupLecture*>(lecture.get())) {
                        const auto rooms = group->getRooms();
                        if (!rooms.empty()) room = rooms.front();
                    }
                }
                if (room && room->id != anyRoomId) add(room->getName());
            } catch (...) {
            }
        }
        try {
            std::vector<std::string> names;
            for (const auto& room : session.getAssignedRooms()) {
                if (room) names.push_back(room->getName());
            }
            // When these rooms read the same as the lecture's room, add drops the repeat: "A1"
            // twice is shown once, but "A1, B2" after "A1" stays as a further line.
            add(text::join(names, ", "));
        } catch (...) {
        }
        if (!parts.empty()) return text::join(parts, "\n");
        // Reached only when no part was usable. Description and then name are tried, again without
        // repeating the row's label, and an empty result leaves a coloured cell without text.
        const auto description = session.getDescription();
        if (!description.empty() && description != itemLabel) return description;
        const auto name = session.getName();
        if (!name.empty() && name != itemLabel) return name;
        return "";
    } catch (const std::exception& error) {
        _log.warning(std::string("Error getting session content: ") + error.what());
        return "";
    }
}

}  // namespace morvalen::pdf
