// What each cell of an individual timetable says, at which size, and which sessions are set
// aside into the details box.

#include <algorithm>
#include <cmath>
#include <set>

#include "export/pdf/individual_timetable_generator.h"
#include "export/session_lessons.h"
#include "export/session_time_span.h"
#include "objects/mv_object.h"
#include "objects/sessions/session.h"
#include "time/time_collection.h"
#include "utils/text.h"

namespace morvalen::pdf {
namespace {

// Decides what text a timetable cell holds, at which font size, and which sessions are left out of
// the common size. planPage walks the days and rows, asks cellArrangements for the possible texts
// of each session found and bestArrangement for the size they allow, then hands the sizes to
// planFromSizes, which derives one font size and the list of outliers. arrangementAt picks the
// text for a given size, wrapping or shortening where needed. The measuring functions share one
// convention: a width in em times the font size, with 10 units of cell width and cellPadding at
// top and bottom kept free.
const char* const dot = " \u00B7 ";

// Empty content gives one empty line and a trailing line break gives a final empty one, so the
// result always has at least one entry and fittingFontSize can divide by its size.
std::vector<std::string> linesOf(const std::string& content) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (true) {
        const auto end = content.find('\n', start);
        lines.push_back(content.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

// First part on one line, the others joined on a second.
std::string firstAndRest(const LessonParts& parts) {
    // Three parts A, B and C become "A", a line break, then "B · C"; a single part stays as it is.
    if (parts.size() <= 1) return parts.empty() ? "" : parts.front();
    return parts.front() + "\n" + text::join(std::vector<std::string>(parts.begin() + 1, parts.end()), dot);
}

bool isMulti(const Session& session) {
    return session.className().find("MultiSession") != std::string::npos;
}

// The pieces of a line between blanks, a lone separator dot kept with the piece before it so
// that no line begins with one.
std::vector<std::string> wordsOf(const std::string& line) {
    // "A · B" gives "A ·" and "B". Runs of blanks yield no empty pieces, and a dot that opens the
    // line stays a piece of its own, as there is nothing before it to join.
    std::vector<std::string> words;
    std::size_t start = 0;
    while (start <= line.size()) {
        auto end = line.find(' ', start);
        if (end == std::string::npos) end = line.size();
        std::string word = line.substr(start, end - start);
        if (!word.empty()) {
            if (word == "\u00B7" && !words.empty()) {
                words.back() += " " + word;
            } else {
                words.push_back(std::move(word));
            }
        }
        start = end + 1;
    }
    return words;
}

// The phrases of a line: names of a list ("Anna Berg, Carl Dahl") and parts joined by dots stay
// whole where they can, each keeping its comma or dot.
std::vector<std::string> phrasesOf(const std::string& line) {
    // "Anna Berg, Carl Dahl" gives "Anna Berg," and "Carl Dahl". A phrase ends only at a comma or
    // a separator dot, so a line with neither is one phrase.
    std::vector<std::string> phrases;
    std::string current;
    for (const auto& word : wordsOf(line)) {
        current = current.empty() ? word : current + " " + word;
        const char last = current.back();
        if (last == ',' || text::endsWith(current, "\u00B7")) {
            phrases.push_back(std::move(current));
            // A moved-from string has an unspecified value, so it is cleared before the next
            // phrase is collected.
            current.clear();
        }
    }
    if (!current.empty()) phrases.push_back(std::move(current));
    return phrases;
}

double lineWidth(const std::string& line, const PdfFont* page, double size) {
    return IndividualTimetableGenerator::widestLineEm(line, page) * size;
}

// The longest start of the line that, followed by "…", is no wider than `room`.
std::string cutToWidth(const std::string& line, const PdfFont* page, double size, double room) {
    const std::string ellipsis = "\u2026";
    if (lineWidth(line, page, size) <= room) return line;
    // Characters are removed as whole code points, since cutting bytes could split a UTF-8
    // sequence. Trimming keeps a blank from standing before the ellipsis. The bare ellipsis is
    // returned even when it is itself wider than the room.
    auto points = text::decodeUtf8(line);
    while (!points.empty()) {
        points.pop_back();
        const std::string candidate = text::trim(text::encodeUtf8(points)) + ellipsis;
        if (lineWidth(candidate, page, size) <= room) return candidate;
    }
    return ellipsis;
}

}  // namespace

std::string IndividualTimetableGenerator::getItemName(const MVObject* item) const {
    // Falls back from description to name to toString(). An exception from either of the first two
    // counts as an empty answer, while one from toString() reaches the caller.
    if (!item) return "";
    try {
        auto description = item->getDescription();
        if (!description.empty()) return description;
    } catch (...) {
    }
    try {
        auto name = item->getName();
        if (!name.empty()) return name;
    } catch (...) {
    }
    return item->toString();
}

std::vector<LessonParts> IndividualTimetableGenerator::ownerLessons(Session& session, MVObject* item,
                                                                    const std::string& itemName) const {
    std::vector<LessonParts> lessons;
    // The qualified name is needed to reach the free function, which this member of the same name
    // would otherwise hide. Lessons without parts are dropped, so the result can be empty even
    // when the session has lessons.
    for (const auto& lesson : morvalen::ownerLessons(session, item)) {
        auto parts = lessonParts(lesson, itemName);
        if (!parts.empty()) lessons.push_back(std::move(parts));
    }
    return lessons;
}

LessonParts IndividualTimetableGenerator::sessionParts(Session& session, const std::string& itemName) const {
    // Asks for the lessons without an owner and uses only the first, in contrast to ownerLessons,
    // which keeps one entry for each lesson that has parts.
    const auto lessons = morvalen::ownerLessons(session, nullptr);
    if (lessons.empty()) return {};
    return lessonParts(lessons.front(), itemName);
}

// Returns at least one text. Without usable lessons a multi session gets its fixed label; another
// session gets its own name, unless that is empty, cannot be read or merely repeats the item's
// name, and then the general session label.
std::vector<std::string> IndividualTimetableGenerator::cellArrangements(Session& session, MVObject& item) const {
    const std::string itemName = getItemName(&item);
    const bool multi = isMulti(session);
    std::vector<LessonParts> lessons;
    if (multi) {
        lessons = ownerLessons(session, &item, itemName);
    } else if (auto parts = sessionParts(session, itemName); !parts.empty()) {
        lessons.push_back(std::move(parts));
    }
    if (!lessons.empty()) return arrangementsOf(lessons);
    if (multi) return {_strings.multiLabel};
    std::string name;
    try {
        name = session.getName();
    } catch (...) {
    }
    if (!name.empty() && name != itemName) return {name};
    return {_strings.session};
}

std::vector<std::string> IndividualTimetableGenerator::arrangementsOf(const std::vector<LessonParts>& lessons) {
    // Candidates run from most lines to fewest, and the order matters because bestArrangement and
    // arrangementAt prefer the earlier one when several do. Three parts give three lines, then
    // two, then one; a single part gives the same text three times, which is reduced to one below.
    std::vector<std::string> candidates;
    if (lessons.size() == 1) {
        const auto& parts = lessons.front();
        candidates = {text::join(parts, "\n"), firstAndRest(parts), text::join(parts, dot)};
    } else {
        std::vector<std::string> stacked;
        std::vector<std::string> flat;
        for (const auto& parts : lessons) {
            stacked.push_back(firstAndRest(parts));
            flat.push_back(text::join(parts, dot));
        }
        candidates = {text::join(stacked, "\n"), text::join(flat, "\n")};
    }
    std::vector<std::string> arrangements;
    for (auto& candidate : candidates) {
        if (std::find(arrangements.begin(), arrangements.end(), candidate) == arrangements.end()) {
            arrangements.push_back(std::move(candidate));
        }
    }
    return arrangements;
}

double IndividualTimetableGenerator::cellPadding(double rowHeight) {
    if (!std::isfinite(rowHeight) || rowHeight <= 0) return 0;
    // A row of 9 gets (9 - 1) / 2 = 4 at top and bottom, and rows of 11 or more get 5. Between 1
    // and 11 the inner height therefore stays at 1 instead of vanishing.
    return std::clamp((rowHeight - 1) / 2, 0.0, 5.0);
}

double IndividualTimetableGenerator::lineHeight(const PdfFont* page) {
    if (!page) return 1.45;
    try {
        // The result is in em and must be multiplied by the font size. Without a font, or with
        // metrics that throw or give an implausibly small height, 1.45 is used.
        const double height = (page->ascentEm() - page->descentEm()) * 1.08;
        return height > 0.5 ? height : 1.45;
    } catch (...) {
        return 1.45;
    }
}

double IndividualTimetableGenerator::widestLineEm(const std::string& content, const PdfFont* page) {
    double widest = 0;
    for (const auto& line : linesOf(content)) {
        // Without a font each UTF-16 unit is taken as half an em, so ten letters count as 5 em.
        const double em = page ? page->lineWidthEm(line) : static_cast<double>(text::utf16Length(line)) * 0.5;
        widest = std::max(widest, em);
    }
    return widest;
}

double IndividualTimetableGenerator::fittingFontSize(const std::string& content, const PdfFont* page, double width,
                                                     double height) {
    // Blank text puts no limit on the size, so it gets the maximum of 10.
    if (text::trim(content).empty()) return 10;
    if (!std::isfinite(height)) return 6;
    const double inner = height - 2 * cellPadding(height);
    if (!(inner > 0)) return 6;
    const auto lines = static_cast<double>(linesOf(content).size());
    const double em = widestLineEm(content, page);
    // With width 110, height 40, two lines, a widest line of 12.5 em and line height 1.45, the
    // width allows 100 / 12.5 = 8 and the height 30 / 2.9 = 10.3, so the result is 8. Only the
    // upper end is capped; callers compare with smallestFontSize themselves.
    const double byWidth = em > 0 ? (width - 10) / em : 10;
    const double byHeight = inner / (lines * lineHeight(page));
    const double size = std::min(byWidth, byHeight);
    return size >= 10 ? 10 : size;
}

std::string wrapTextToWidth(const std::string& content, const PdfFont* font, double room, double size) {
    std::vector<std::string> out;
    for (const auto& line : linesOf(content)) {
        if (lineWidth(line, font, size) <= room) {
            out.push_back(line);
            continue;
        }
        std::string current;
        const auto add = [&](const std::string& piece) {
            const std::string longer = current.empty() ? piece : current + " " + piece;
            // The current line is written out only when it holds something, so a piece too wide
            // for the room takes a line of its own without an empty line before it. Such a piece
            // stays too wide here; fitTextToBox cuts it afterwards.
            if (!current.empty() && lineWidth(longer, font, size) > room) {
                out.push_back(current);
                current = piece;
            } else {
                current = longer;
            }
        };
        for (const auto& phrase : phrasesOf(line)) {
            if (lineWidth(phrase, font, size) <= room) {
                add(phrase);
                continue;
            }
            // A phrase wider than the box breaks between its words.
            for (const auto& word : wordsOf(phrase)) add(word);
        }
        out.push_back(current);
    }
    return text::join(out, "\n");
}

std::string fitTextToBox(const std::string& content, const PdfFont* font, double innerWidth, double innerHeight,
                         double size) {
    auto lines = linesOf(wrapTextToWidth(content, font, innerWidth, size));
    const double line = IndividualTimetableGenerator::lineHeight(font) * size;
    // An inner height of 30 at size 10 and line height 1.45 gives floor(30 / 14.5) = 2 lines. The
    // small addend keeps a quotient just under a whole number through rounding from losing a line,
    // and at least one line remains however low the box is.
    const auto fitting =
        std::max<std::size_t>(1, static_cast<std::size_t>(std::floor(std::max(0.0, innerHeight) / line + 1e-9)));
    const bool cut = lines.size() > fitting;
    if (cut) lines.resize(fitting);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const bool last = i + 1 == lines.size();
        // When lines were dropped, the last one kept is marked with an ellipsis even if it is
        // short. Should the mark make it too wide, cutToWidth removes that mark first and then
        // adds its own, so two never stand together.
        lines[i] = cutToWidth(last && cut ? lines[i] + " \u2026" : lines[i], font, size, innerWidth);
    }
    return text::join(lines, "\n");
}

std::string IndividualTimetableGenerator::wrapToWidth(const std::string& content, const PdfFont* page, double width,
                                                      double size) {
    // The 10 taken off must equal the allowance in fittingFontSize, because wrapped text is
    // measured again there.
    return wrapTextToWidth(content, page, width - 10, size);
}

std::string IndividualTimetableGenerator::shortenToFit(const std::string& content, const PdfFont* page, double width,
                                                       double height, double size) {
    return fitTextToBox(content, page, width - 10, height - 2 * cellPadding(height), size);
}

std::pair<double, std::string> IndividualTimetableGenerator::bestArrangement(
    const std::vector<std::string>& arrangements, const PdfFont* page, double width, double height) {
    // Starting at -1 lets any real size win; with no arrangements the result is -1 and an empty
    // text.
    std::pair<double, std::string> best{-1, arrangements.empty() ? "" : arrangements.front()};
    for (const auto& arrangement : arrangements) {
        const double size = fittingFontSize(arrangement, page, width, height);
        // A later arrangement must gain more than 0.01 to replace an earlier one, so near ties
        // keep the text with more lines.
        if (size > best.first + 0.01) best = {size, arrangement};
    }
    if (best.first >= smallestFontSize) return best;
    // Too small on lines of their own: the largest size, in half points, at which one of them
    // wrapped to the cell's width fits.
    for (double size = 10; size >= smallestFontSize - 1e-9; size -= 0.5) {
        for (const auto& arrangement : arrangements) {
            std::string wrapped = wrapToWidth(arrangement, page, width, size);
            // Sizes are tried downwards, so the first that fits is the largest. The wrapped text
            // is measured afresh because wrapping adds lines, and the 0.01 absorbs rounding in
            // that calculation.
            if (fittingFontSize(wrapped, page, width, height) >= size - 0.01) return {size, std::move(wrapped)};
        }
    }
    // Nothing fits at a readable size; the returned size below smallestFontSize is what makes
    // planFromSizes set the session aside.
    return best;
}

std::string IndividualTimetableGenerator::arrangementAt(const std::vector<std::string>& arrangements,
                                                        const PdfFont* page, double width, double height,
                                                        double fontSize) {
    // Tries the arrangements as they are, then wrapped at this size, and shortens only as a last
    // resort, so text is lost only when no arrangement fits whole. Below smallestFontSize the best
    // text is returned without shortening.
    for (const auto& arrangement : arrangements) {
        if (fittingFontSize(arrangement, page, width, height) >= fontSize - 0.01) return arrangement;
    }
    for (const auto& arrangement : arrangements) {
        std::string wrapped = wrapToWidth(arrangement, page, width, fontSize);
        if (fittingFontSize(wrapped, page, width, height) >= fontSize - 0.01) return wrapped;
    }
    const std::string best = bestArrangement(arrangements, page, width, height).second;
    if (fontSize < smallestFontSize) return best;
    return shortenToFit(best, page, width, height, fontSize);
}

PdfColor IndividualTimetableGenerator::labelColorOn(const PdfColor& fill) {
    const PdfColor black = PdfColor::fromHex(0x000000);
    const PdfColor white = PdfColor::fromHex(0xFFFFFF);
    // Pure red has luminance 0.2126, which gives about 5.3 against black and 4.0 against white, so
    // its label is black. A tie also goes to black.
    return contrastRatio(fill, black) >= contrastRatio(fill, white) ? black : white;
}

double IndividualTimetableGenerator::contrastRatio(const PdfColor& a, const PdfColor& b) {
    const auto channel = [](double value) {
        value = std::clamp(value, 0.0, 1.0);
        // Undoes the sRGB transfer curve, since the luminance weights below apply to linear light.
        return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    const auto luminance = [&channel](const PdfColor& color) {
        return 0.2126 * channel(color.red) + 0.7152 * channel(color.green) + 0.0722 * channel(color.blue);
    };
    const double first = luminance(a);
    const double second = luminance(b);
    // The lighter colour is put on top, so the order of the arguments does not matter. The result
    // runs from 1 for equal luminance to 21 for black on white, and the added 0.05 keeps the
    // divisor above zero.
    return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

std::shared_ptr<Session> IndividualTimetableGenerator::findSessionAtTimeSlot(const Sessions& sessions, std::int64_t day,
                                                                             const TimeSlotInfo& row,
                                                                             const TimeCollection* collection) {
    for (const auto& session : sessions) {
        try {
            if (!session || session->getDay() != day) continue;
            // A session's own time collection takes precedence over the one passed in. The first
            // match in list order wins, and a session that throws while being examined is skipped
            // so that the others can still be found.
            const auto own = session->getTimeCollection();
            if (row.matchesSlot(day, session->getHour(), own ? own.get() : collection)) return session;
        } catch (...) {
        }
    }
    return nullptr;
}

int IndividualTimetableGenerator::rowSpan(const Session& session, const std::vector<TimeSlotInfo>& rows, int index) {
    std::vector<AxisCell> cells;
    cells.reserve(rows.size());
    // Each row becomes an interval from its start to start plus duration, in minutes, and axisSpan
    // counts from `index` how many of them the session's time range covers.
    for (const auto& row : rows) cells.push_back({0, row.startMinutes, row.startMinutes + row.durationMinutes});
    return axisSpan(cells, index, sessionTimeRange(session));
}

double IndividualTimetableGenerator::dayWidth(const IndividualTimetableLayout& layout) {
    const auto days = static_cast<double>(layout.workingDays.size());
    if (days >= 1) {
        // The width of the day columns plus one more column, less 80, is shared among the days:
        // five days at 120 give (6 * 120 - 80) / 5 = 128. Without days, or when nothing positive
        // is left, the plain column width is used.
        const double width = ((days + 1) * layout.dayColumnWidth - 80) / days;
        if (width > 0) return width;
    }
    return layout.dayColumnWidth;
}

PagePlan IndividualTimetableGenerator::planPage(const IndividualTimetableLayout& layout, MVObject& item,
                                                const Sessions& sessions, const TimeCollection* collection,
                                                double rowHeight, const PdfFont* page) const {
    std::vector<std::pair<std::shared_ptr<Session>, double>> sizes;
    const double width = dayWidth(layout);
    const int rows = static_cast<int>(layout.timeSlots.size());
    for (const int day : layout.workingDays) {
        for (int index = 0; index < rows;) {
            const auto session =
                findSessionAtTimeSlot(sessions, day, layout.timeSlots[static_cast<std::size_t>(index)], collection);
            if (!session) {
                ++index;
                continue;
            }
            const int span = rowSpan(*session, layout.timeSlots, index);
            // The cell is measured at the height of all the rows it spans, so a long session is
            // not judged by the height of one row.
            const double size = bestArrangement(cellArrangements(*session, item), page, width, span * rowHeight).first;
            sizes.emplace_back(session, size);
            // Skips the rows already covered, so they do not add the session again. The span must
            // be at least 1 for the loop to advance.
            index += span;
        }
    }
    return planFromSizes(std::move(sizes));
}

PagePlan IndividualTimetableGenerator::planFromSizes(std::vector<std::pair<std::shared_ptr<Session>, double>> sizes) {
    PagePlan plan;
    if (sizes.empty()) return plan;
    // Smallest first; the stable sort keeps sessions of equal size in the order planPage found
    // them, by day and then by row, which also fixes the order of the outliers.
    std::stable_sort(sizes.begin(), sizes.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    const std::size_t count = sizes.size();
    // At most a third of the sessions, and no more than six, may be set aside merely for being
    // smaller than the rest. With fewer than three sessions this is zero.
    const std::size_t n = std::min<std::size_t>(count / 3, 6);
    const double reference = sizes[std::min(n, count - 1)].second;
    // For sizes 5, 7, 7.2, 9 and five of 10, n is 3 and the reference is 9; the first three lie
    // below 9 * 0.95 = 8.55 and are set aside, which lifts the common size from 5 to 9, provided
    // smallestFontSize is no greater.
    std::size_t j = 0;
    while (j < n && sizes[j].second < reference * 0.95) ++j;
    // Beyond those, every session that would need less than the smallest size is set aside.
    while (j < count && sizes[j].second < smallestFontSize) ++j;
    for (std::size_t i = 0; i < j; ++i) plan.outliers.push_back(sizes[i].first);
    // The smallest size left sets the size for the page, so every remaining session fits at it. If
    // all were set aside, the index is held at the last entry and the maximum raises the result to
    // smallestFontSize.
    plan.fontSize = std::max(smallestFontSize, sizes[std::min(j, count - 1)].second);
    return plan;
}

}  // namespace morvalen::pdf
