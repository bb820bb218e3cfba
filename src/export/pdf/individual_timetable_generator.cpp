/*
 * Turns one school object into a timetable page and adds it to a PDF document. From either
 * generateTimetable or addTimetablePage, control prepares the fonts and the logo and computes the
 * layout at once, while the page itself is built by a callback the document runs later. That
 * callback plans twice: first with estimated text sizes, to decide which sessions move to the
 * details box, then with the page font, once the grid's height is known, to settle one font size
 * for the session cells. The layout's extensiveMultiSessions list is the shared state that ties
 * starred grid cells to their details entries.
 */
#include "export/pdf/individual_timetable_generator.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <set>

#include "export/pdf/pdf_branding.h"
#include "export/pdf/pdf_style_manager.h"
#include "export/session_lessons.h"
#include "export/session_time_span.h"
#include "objects/course.h"
#include "objects/group_lecture.h"
#include "objects/lecture.h"
#include "objects/meeting.h"
#include "objects/professor.h"
#include "objects/room.h"
#include "objects/school.h"
#include "objects/sessions/session.h"
#include "objects/stand_by.h"
#include "objects/student_group.h"
#include "services/export/extractors/owner_reads.h"
#include "time/time_collection.h"
#include "utils/text.h"

namespace morvalen::pdf {
namespace {

const PdfColor lineColor = PdfColor::fromHex(0xBDBDBD);
const PdfColor headerFill = PdfColor::fromHex(0xEEEEEE);
// Differs slightly from white, so a free slot can be told from a session whose lecture gives no
// colour.
const PdfColor emptyFill = PdfColor::fromHex(0xF5F5F5);

// Compares by pointer, so two separate sessions with the same content count as different entries.
bool holds(const std::vector<std::shared_ptr<Session>>& list, const Session* session) {
    return std::any_of(list.begin(), list.end(), [&](const auto& entry) { return entry.get() == session; });
}

}  // namespace

// What the cells of one grid share while it is built.
struct IndividualTimetableGenerator::GridContext {
    // The references are only good while _buildTimetableGrid runs, so a context must not be kept
    // or captured for later.
    const PageContext& page;
    const IndividualTimetableLayout& layout;
    MVObject& item;
    // Height of one slot row; a session over several rows gets a multiple of it.
    double rowHeight;
    // Chosen once for the whole grid, so all session cells print at the same size.
    double fontSize;
};

// The styles are held by reference and must outlive the generator. The school may be null: the
// page then has no school name or logo, and sessions come from the item itself or its own school.
IndividualTimetableGenerator::IndividualTimetableGenerator(std::shared_ptr<School> school, PDFStyleManager& styles,
                                                           PdfStrings strings)
    : _school(std::move(school)), _styles(styles), _strings(std::move(strings)) {}

std::shared_ptr<PdfDocument> IndividualTimetableGenerator::generateTimetable(const std::shared_ptr<MVObject>& item,
                                                                             const PDFExportConfig& config) {
    _log.info("Generating individual timetable for item: " + getItemName(item.get()));
    try {
        // Fonts come first because the document takes the regular and bold font on construction.
        _styles.initFonts();
        _prepareLogo(config);
        auto document = std::make_shared<PdfDocument>(_styles.regularFont(), _styles.boldFont());
        _addPage(*document, item, config);
        _log.info("Individual timetable generated successfully");
        return document;
    } catch (const PDFGenerationException&) {
        // Passed on unchanged so that its category and cause are not buried in a second exception.
        throw;
    } catch (const std::exception& error) {
        _log.severe(std::string("Failed to generate individual timetable: ") + error.what());
        // The cause text goes into the message as well as its own field. The stack trace stays
        // empty, which makes toString leave that section out.
        throw PDFGenerationException::generation(
            "Failed to generate individual timetable for " + getItemName(item.get()) + ": " + errorText(error),
            errorText(error), "");
    }
}

// Prepares fonts and logo anew on each call, so a caller can add pages for several items to one
// document, even with different configs.
void IndividualTimetableGenerator::addTimetablePage(PdfDocument& document, const std::shared_ptr<MVObject>& item,
                                                    const PDFExportConfig& config) {
    _styles.initFonts();
    _prepareLogo(config);
    _addPage(document, item, config);
}

void IndividualTimetableGenerator::_prepareLogo(const PDFExportConfig& config) {
    // Cleared first so that a config without a logo, or a failed load, cannot leave the logo of an
    // earlier call on this page. A load failure is only logged and the page is made without it.
    _logo = nullptr;
    if (!config.includeSchoolLogo || !_school) return;
    try {
        _logo = _styles.loadSchoolLogo(*_school);
    } catch (const std::exception& error) {
        _log.warning(std::string("School logo could not be loaded: ") + error.what());
    }
}

void IndividualTimetableGenerator::_addPage(PdfDocument& document, const std::shared_ptr<MVObject>& item,
                                            const PDFExportConfig& config) {
    if (!item) throw ArgumentError("No item to print");
    // The layout is computed here, not in the callback, because the document needs the page format
    // when the page is added.
    auto layout = std::make_shared<IndividualTimetableLayout>(PDFLayoutCalculator::calculateIndividualTimetableLayout(
        *item, config.pageSize, config.orientation, _school.get()));
    _log.fine("Layout calculated: " + std::to_string(layout->workingDays.size()) + " days, " +
              std::to_string(layout->timeSlots.size()) + " time slots");
    // Copied because the next _prepareLogo call replaces the member before this page may have been
    // built.
    const auto logo = _logo;
    // The layout and the item are captured as shared pointers to keep them alive until the
    // callback runs. The layout is shared and not const because building the page adds outliers to
    // it.
    document.addPage(layout->pageFormat, [this, layout, item, logo](const PageContext& page) {
        return _buildTimetablePage(page, *layout, *item, logo);
    });
}

// ---- Reading the item ----

IndividualTimetableGenerator::Sessions IndividualTimetableGenerator::getSessionsForItem(MVObject* item) const {
    if (!item) return {};
    try {
        if (auto sessions = export_reads::sessionsOf(*item); sessions && !sessions->empty()) return *sessions;
    } catch (...) {
    }
    try {
        // The item's own school wins over the generator's, which is only the fallback.
        std::shared_ptr<School> school = export_reads::schoolOf(*item);
        if (!school) school = _school;
        if (school) {
            Sessions belonging;
            for (const auto& session : school->sessions()) {
                if (!session) continue;
                // A stand-by duty's sessions name it as their parent.
                if (sessionBelongsTo(*session, item) || session->getParentLecture().get() == item) {
                    belonging.push_back(session);
                }
            }
            if (!belonging.empty()) return belonging;
        }
    } catch (...) {
    }
    try {
        if (auto* group = dynamic_cast<StudentGroup*>(item)) {
            Sessions joinedSessions;
            for (const auto& lecture : group->getLectures()) {
                // Caught per lecture, so one that cannot be read does not lose the sessions of the
                // others.
                try {
                    if (!lecture) continue;
                    for (auto& session : lecture->getSessions()) joinedSessions.push_back(session);
                } catch (...) {
                }
            }
            return joinedSessions;
        }
    } catch (...) {
    }
    return {};
}

std::shared_ptr<TimeCollection> IndividualTimetableGenerator::getTimeCollectionForItem(MVObject* item) const {
    return PDFLayoutCalculator::getTimeCollectionForItem(item, _school.get());
}

// The checks run from top to bottom and the first matching type decides; other types get the
// general timetable text.
std::string IndividualTimetableGenerator::getItemMetadata(const MVObject& item) const {
    if (dynamic_cast<const Professor*>(&item)) return _strings.professorSchedule;
    if (dynamic_cast<const Room*>(&item)) return _strings.roomSchedule;
    if (dynamic_cast<const StudentGroup*>(&item)) return _strings.studentGroupSchedule;
    if (dynamic_cast<const Meeting*>(&item)) return _strings.meetingSchedule;
    if (dynamic_cast<const StandBy*>(&item)) return _strings.standBySchedule;
    return _strings.timetable;
}

// Only an object that really is a Lecture supplies a colour. A missing lecture, another lecture
// type or a failed read gives white.
PdfColor IndividualTimetableGenerator::getSessionBackgroundColor(const Session& session) {
    try {
        const auto lecture = session.getLecture();
        if (const auto* own = dynamic_cast<const Lecture*>(lecture.get())) {
            return PDFStyleManager::convertColor(own->getColor());
        }
    } catch (...) {
    }
    return PdfColor::fromHex(0xFFFFFF);
}

// Falls back from the lecture's name to the session's name to the general multi label. Each read
// has its own catch, so a failure in the first still lets the second be tried.
std::string IndividualTimetableGenerator::getSessionShortName(const Session& session) const {
    try {
        if (const auto lecture = session.getLecture()) {
            const auto name = lecture->getName();
            if (!name.empty()) return name;
        }
    } catch (...) {
    }
    try {
        const auto name = session.getName();
        if (!name.empty()) return name;
    } catch (...) {
    }
    return _strings.multiLabel;
}

// Room and lecture are read separately, so either can be missing or fail and the other still
// shows. With neither, the plain word for a session is returned, so the result does not depend on
// finding any data.
std::string IndividualTimetableGenerator::getFullSessionDescription(const Session& session) const {
    std::vector<std::string> texts;
    try {
        if (const auto lecture = session.getLecture()) {
            const auto name = lecture->getName();
            if (!name.empty()) texts.push_back(_strings.lecture + ": " + name);
        }
    } catch (...) {
    }
    try {
        if (const auto room = session.getAssignedRoom()) texts.push_back(_strings.room + ": " + room->getName());
    } catch (...) {
    }
    return texts.empty() ? _strings.session : text::join(texts, ", ");
}

std::string IndividualTimetableGenerator::slotLabel(const Session& session,
                                                    const IndividualTimetableLayout& layout) const {
    try {
        const std::string dayName = _getDayName(session.getDay());
        const auto range = sessionTimeRange(session);
        if (!range) return dayName;
        for (const auto& row : layout.timeSlots) {
            // Only an exact start counts. A session starting at minute 490 does not match a row
            // starting at 480, so it is labelled with its day alone.
            if (row.startMinutes == range->start) return dayName + " " + row.label;
        }
        return dayName;
    } catch (...) {
        // groupedDetails drops empty labels, so a failure here only removes the time from the
        // entry.
        return "";
    }
}

// Merges sessions that show the same lessons into one entry, in order of first appearance. If two
// sessions with equal lessons fall on different days, the result is one entry whose "when" lists
// both labels, separated by a comma; the entry keeps the first of the two sessions.
std::vector<GroupedDetail> IndividualTimetableGenerator::groupedDetails(const IndividualTimetableLayout& layout,
                                                                        MVObject& item) const {
    const std::string itemName = getItemName(&item);
    struct Group {
        GroupedDetail detail;
        std::vector<std::string> labels;
    };
    // Runs parallel to groups: the key at an index belongs to the group at the same index, so both
    // must grow together.
    std::vector<std::string> keys;
    std::vector<Group> groups;
    for (const auto& session : layout.extensiveMultiSessions) {
        if (!session) continue;
        auto lessons = ownerLessons(*session, &item, itemName);
        std::vector<std::string> keyParts;
        for (const auto& parts : lessons) keyParts.push_back(text::join(parts, "|"));
        // Built before the lessons are moved into the group, since they are empty or unspecified
        // afterwards.
        const std::string key = text::join(keyParts, "/");
        auto found = std::find(keys.begin(), keys.end(), key);
        if (found == keys.end()) {
            keys.push_back(key);
            groups.push_back({{std::move(lessons), session, ""}, {}});
            // The push may have moved the vector's storage, so the iterator has to be taken again.
            found = keys.end() - 1;
        }
        Group& group = groups[static_cast<std::size_t>(found - keys.begin())];
        const auto label = slotLabel(*session, layout);
        // Several sessions may share a day and row; their label is listed once.
        if (!label.empty() && std::find(group.labels.begin(), group.labels.end(), label) == group.labels.end()) {
            group.labels.push_back(label);
        }
    }
    std::vector<GroupedDetail> details;
    for (auto& group : groups) {
        group.detail.when = text::join(group.labels, ", ");
        details.push_back(std::move(group.detail));
    }
    return details;
}

// ---- The page ----

NodePtr IndividualTimetableGenerator::_buildTimetablePage(const PageContext& page, IndividualTimetableLayout& layout,
                                                          MVObject& item, const std::shared_ptr<PdfImage>& logo) {
    // This first plan has to finish before the parts are put together, because the details box
    // takes height away from the grid. The null font makes it work with estimates.
    if (const auto collection = getTimeCollectionForItem(&item)) {
        const auto plan =
            planPage(layout, item, getSessionsForItem(&item), collection.get(), layout.rowHeight, nullptr);
        for (const auto& outlier : plan.outliers) {
            // The check keeps sessions already set aside from appearing twice, also if the
            // callback runs again on the same layout.
            if (!holds(layout.extensiveMultiSessions, outlier.get())) layout.extensiveMultiSessions.push_back(outlier);
        }
    }
    std::vector<NodePtr> children{_buildHeader(item, logo), spacer(0, 10)};
    const IndividualTimetableLayout* grid = &layout;
    // Built late because the height left for the grid is known only after the other parts are
    // measured. The page, layout and item are captured by reference or pointer and must still
    // exist then.
    children.push_back(flexible(builder([this, &page, grid, &item](double, double height) {
        // The extra row is the header: eight time slots make nine rows.
        const int rows = static_cast<int>(grid->timeSlots.size()) + 1;
        double rowHeight = PDFLayoutCalculator::fittingRowHeight(rows, height);
        // Written as a negated test so that NaN is caught along with zero and negative values. The
        // fallback takes the layout's own row height times the rows as the available height.
        if (!(rowHeight > 0)) rowHeight = PDFLayoutCalculator::fittingRowHeight(rows, grid->rowHeight * rows);
        return _buildTimetableGrid(page, *grid, item, rowHeight);
    })));
    if (layout.hasExtensiveMultiSessions()) {
        children.push_back(spacer(0, 8));
        children.push_back(_buildMultiSessionDetails(layout, item));
    }
    children.push_back(spacer(0, 10));
    children.push_back(_buildFooter(page));
    return column(std::move(children), Align::stretch);
}

NodePtr IndividualTimetableGenerator::_buildHeader(MVObject& item, const std::shared_ptr<PdfImage>& logo) const {
    BoxOptions options;
    options.fill = headerFill;
    options.border({1, lineColor});
    options.padding = Insets::all(10);
    options.alignX = Align::stretch;
    auto titles = column({text(getItemName(&item), _styles.getHeaderStyle()), spacer(0, 5),
                          text(getItemMetadata(item), _styles.getCellStyle(PdfColor::fromHex(0x616161)))});
    // A long name is clipped inside its flexible share instead of running into the school's name
    // and logo.
    BoxOptions clipped;
    clipped.clip = true;
    return box(
        row({flexible(box(titles, clipped)), buildSchoolIdentity(_styles, _school ? _school->getName() : "", logo)},
            Align::center),
        options);
}

NodePtr IndividualTimetableGenerator::_buildFooter(const PageContext& page) const {
    return buildPageFooter(_styles, formatExportDate(std::chrono::system_clock::now()), _strings.byline,
                           _strings.pageOf(page.pageNumber, page.pageCount));
}

// Returns null, meaning a box without text, for blank content, an endless height or too little
// room. For example, a height of 10 with a padding of 4.8 leaves 10 - 9.6 = 0.4, which is not
// above 0.5. Otherwise the text shrinks if it is too large.
NodePtr IndividualTimetableGenerator::_fittedText(const std::string& content, const TextStyle& style,
                                                  double height) const {
    if (text::trim(content).empty() || !std::isfinite(height) || !(height - 2 * cellPadding(height) > 0.5)) {
        return nullptr;
    }
    return scaleDown(text(content, style, {Align::center}));
}

NodePtr IndividualTimetableGenerator::_buildHeaderCell(const GridContext& grid, const std::string& label,
                                                       std::optional<PdfColor> fill) const {
    BoxOptions options;
    options.height = grid.rowHeight;
    options.padding = Insets::symmetric(5, cellPadding(grid.rowHeight));
    options.fill = fill;
    // Cells draw only right and bottom lines; the left and top edges come from their neighbours or
    // the grid's frame, so no line is drawn double.
    options.right = options.bottom = {1, lineColor};
    options.alignX = options.alignY = Align::center;
    return box(_fittedText(label, _styles.getHeaderStyle(), grid.rowHeight), options);
}

NodePtr IndividualTimetableGenerator::_buildSessionCell(const GridContext& grid,
                                                        const std::shared_ptr<Session>& session, double height) const {
    BoxOptions options;
    options.height = height;
    // The padding follows the full height of the cell, which for a session over several rows is
    // more than one row.
    options.padding = Insets::symmetric(5, cellPadding(height));
    options.right = options.bottom = {1, lineColor};
    options.alignX = options.alignY = Align::center;
    if (!session) {
        options.fill = emptyFill;
        return box(nullptr, options);
    }
    const PdfColor fill = getSessionBackgroundColor(*session);
    options.fill = fill;
    const TextStyle style = _styles.getCellStyle(labelColorOn(fill)).withSize(grid.fontSize);
    return box(_fittedText(_getSessionContent(grid, *session, height), style, height), options);
}

std::string IndividualTimetableGenerator::_getSessionContent(const GridContext& grid, Session& session,
                                                             double height) const {
    // A session set aside shows only the first text of its first lesson, or its short name, with a
    // star that points to the details box.
    if (holds(grid.layout.extensiveMultiSessions, &session)) {
        const auto lessons = ownerLessons(session, &grid.item, getItemName(&grid.item));
        const std::string first =
            !lessons.empty() && !lessons.front().empty() ? lessons.front().front() : getSessionShortName(session);
        const double width = dayWidth(grid.layout);
        const PdfFont* font = grid.page.regularFont;
        // The 0.01 absorbs rounding: at a font size of 8, a fitting size of 7.995 still counts as
        // fitting.
        if (fittingFontSize(first + " *", font, width, height) >= grid.fontSize - 0.01) return first + " *";
        // The marker stays whatever the label loses.
        const std::string label =
            shortenToFit(first, font, width - widestLineEm(" *", font) * grid.fontSize, height, grid.fontSize);
        return label + " *";
    }
    return arrangementAt(cellArrangements(session, grid.item), grid.page.regularFont, dayWidth(grid.layout), height,
                         grid.fontSize);
}

NodePtr IndividualTimetableGenerator::_buildTimetableGrid(const PageContext& page,
                                                          const IndividualTimetableLayout& layout, MVObject& item,
                                                          double rowHeight) const {
    const auto sessions = getSessionsForItem(&item);
    const auto collection = getTimeCollectionForItem(&item);
    if (!collection) {
        BoxOptions options;
        options.padding = Insets::all(20);
        return box(text("No time collection available", _styles.getCellStyle()), options);
    }
    // Planned again with the real row height and font, but only the font size is used; the details
    // box keeps the outliers of the first plan.
    const double fontSize = planPage(layout, item, sessions, collection.get(), rowHeight, page.regularFont).fontSize;
    const GridContext grid{page, layout, item, rowHeight, fontSize};

    // Each column is stacked on its own. Rows line up across columns only because every column
    // starts with one header cell and its cells add up to the same number of row heights.
    std::vector<NodePtr> timeColumn{_buildHeaderCell(grid, _strings.timeColumnHeader, headerFill)};
    for (const auto& slot : layout.timeSlots) timeColumn.push_back(_buildHeaderCell(grid, slot.label));
    BoxOptions timeWidth;
    timeWidth.width = 80;
    std::vector<NodePtr> columns{box(column(std::move(timeColumn), Align::stretch), timeWidth)};

    const int rows = static_cast<int>(layout.timeSlots.size());
    for (const int day : layout.workingDays) {
        std::vector<NodePtr> cells{_buildHeaderCell(grid, _getDayName(day), headerFill)};
        for (int index = 0; index < rows;) {
            const auto session = findSessionAtTimeSlot(sessions, day, layout.timeSlots[static_cast<std::size_t>(index)],
                                                       collection.get());
            if (!session) {
                cells.push_back(_buildSessionCell(grid, nullptr, rowHeight));
                ++index;
                continue;
            }
            // Capped at the rows left, so a session running past the last slot cannot make its
            // column taller. With 6 rows, a span of 3 from index 4 becomes min(3, 2) = 2, and the
            // index moves to 6, ending the day. The loop relies on a span of at least 1 to
            // advance.
            const int span = std::min(rowSpan(*session, layout.timeSlots, index), rows - index);
            cells.push_back(_buildSessionCell(grid, session, span * rowHeight));
            index += span;
        }
        columns.push_back(flexible(column(std::move(cells), Align::stretch)));
    }
    BoxOptions frame;
    frame.border({1, lineColor});
    frame.alignX = Align::stretch;
    return box(row(std::move(columns), Align::start), frame);
}

NodePtr IndividualTimetableGenerator::_buildMultiSessionDetails(const IndividualTimetableLayout& layout,
                                                                MVObject& item) const {
    if (!layout.hasExtensiveMultiSessions()) return spacer(0, 0);
    const TextStyle detail = _styles.getCellStyle(PdfColor::fromHex(0x000000)).withSize(8);
    const TextStyle detailBold = detail.withFont(_styles.boldFont());
    std::vector<NodePtr> entries{text(_strings.multiSessionDetails, _styles.getHeaderStyle().withSize(10)),
                                 spacer(0, 6)};
    for (const auto& group : groupedDetails(layout, item)) {
        // The same star marks the cell in the grid.
        std::vector<NodePtr> parts{text("* ", detail)};
        if (!group.when.empty()) parts.push_back(text(group.when + "  ", detailBold));
        std::vector<NodePtr> lines;
        if (group.lessons.empty()) {
            // Without lessons for the owner, the entry still names the lecture and room, or at
            // least says it is a session.
            lines.push_back(text(getFullSessionDescription(*group.session), detail));
        } else {
            for (const auto& lesson : group.lessons) lines.push_back(text(text::join(lesson, " \u00B7 "), detail));
        }
        BoxOptions clipped;
        clipped.clip = true;
        parts.push_back(flexible(box(column(std::move(lines)), clipped)));
        entries.push_back(row(std::move(parts), Align::start));
        entries.push_back(spacer(0, 4));
    }
    BoxOptions options;
    options.fill = PdfColor::fromHex(0xFAFAFA);
    options.border({1, lineColor});
    options.padding = Insets::all(8);
    options.alignX = Align::stretch;
    return box(column(std::move(entries)), options);
}

}  // namespace morvalen::pdf
