/*
 * Builds the record of one session from its lessons, its lecture's colour and its time collection.
 * The lessons from ownerLessons supply both the single name fields and the joined text, so the two
 * agree. The colour goes from the lecture through ensureValidCssColor to colorsOf, which picks a
 * font colour to match. Failed colour and time reads are caught and leave defaults or partial
 * data, but a failure in ownerLessons goes to the caller.
 */
#include "services/export/extractors/session_extractor.h"

#include <regex>

#include "objects/lecture.h"
#include "objects/meeting.h"
#include "objects/sessions/session.h"
#include "time/mv_interval.h"
#include "time/time_collection.h"
#include "utils/text.h"

namespace morvalen {
namespace {

constexpr const char* defaultBackground = "#E3F2FD";

std::optional<std::string> nonEmpty(const std::string& text) {
    if (text.empty()) return std::nullopt;
    return text;
}

std::string joinLines(const std::vector<SessionLesson>& lessons) {
    std::string text;
    for (std::size_t i = 0; i < lessons.size(); ++i) {
        if (i > 0) text += "\n";
        text += SessionExtractor::lessonLine(lessons[i]);
    }
    return text;
}

std::string colourOf(const MVObject& lecture) {
    if (const auto* lective = dynamic_cast<const Lecture*>(&lecture)) return lective->getColor();
    if (const auto* meeting = dynamic_cast<const Meeting*>(&lecture)) return meeting->getColor();
    return "";
}

// Reads two hex digits as 0 to 255, so "E3" gives 227. std::stoi throws when it finds no digit.
int hexPair(const std::string& text, std::size_t at) {
    return std::stoi(text.substr(at, 2), nullptr, 16);
}

}  // namespace

// Empty parts are skipped together with their separator, so a lesson without a professor gives
// "lecture · room". The student group is not part of the line.
std::string SessionExtractor::lessonLine(const SessionLesson& lesson) {
    std::string line;
    for (const std::string* part : {&lesson.lecture, &lesson.professor, &lesson.room}) {
        if (part->empty()) continue;
        if (!line.empty()) line += " \u00B7 ";
        line += *part;
    }
    return line;
}

// Hex colours of 3, 6 or 8 digits are trimmed and put in upper case, so " #abc " becomes "#ABC".
// Texts starting with "rgb(" or "rgba(" pass on that prefix alone and keep their case. Anything
// else becomes the default background.
std::string SessionExtractor::ensureValidCssColor(const std::string& text) {
    static const std::regex hex("^#([0-9A-Fa-f]{3}|[0-9A-Fa-f]{6}|[0-9A-Fa-f]{8})$");
    const std::string value = text::trim(text);
    if (!value.empty() && value[0] == '#' && std::regex_match(value, hex)) {
        std::string upper = value;
        for (char& c : upper) {
            if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
        }
        return upper;
    }
    if (value.rfind("rgb(", 0) == 0 || value.rfind("rgba(", 0) == 0) return value;
    return defaultBackground;
}

ColorData SessionExtractor::extractColors(const Session& session) const {
    std::string colour;
    try {
        auto lecture = session.getLecture();
        if (!lecture) lecture = session.getParentLecture();
        if (lecture) colour = colourOf(*lecture);
    } catch (...) {
        // An empty colour makes colorsOf use the default background.
        colour.clear();
    }
    return colorsOf(colour);
}

ColorData SessionExtractor::colorsOf(const std::string& colour) {
    ColorData colours{ensureValidCssColor(colour.empty() ? std::string(defaultBackground) : colour), "#000000"};
    const std::string& background = colours.backgroundColor;
    try {
        // Only the 7 and 9 character forms have two digits per channel at these positions. "#ABC"
        // and rgb() backgrounds keep the black font, and an alpha pair is ignored.
        if (background[0] == '#' && (background.size() == 7 || background.size() == 9)) {
            // Weighted brightness from 0 to 1. For #E3F2FD it is (0.299 * 227 + 0.587 * 242 +
            // 0.114 * 253) / 255, about 0.94, so the text is black.
            const double luminance =
                (0.299 * hexPair(background, 1) + 0.587 * hexPair(background, 3) + 0.114 * hexPair(background, 5)) /
                255.0;
            colours.fontColor = luminance >= 0.5 ? "#000000" : "#FFFFFF";
        }
    } catch (...) {
        colours.fontColor = "#000000";
    }
    return colours;
}

std::string SessionExtractor::extractSessionText(Session& session, const MVObject* owner) const {
    return joinLines(ownerLessons(session, owner));
}

SessionData SessionExtractor::extractSession(Session& session, const MVObject* owner) const {
    SessionData data;
    const auto lessons = ownerLessons(session, owner);
    if (lessons.size() == 1) {
        data.lectureName = nonEmpty(lessons[0].lecture);
        data.professorName = nonEmpty(lessons[0].professor);
        data.studentGroupName = nonEmpty(lessons[0].group);
        data.roomName = nonEmpty(lessons[0].room);
    } else if (lessons.size() > 1) {
        // Several lessons share the one lecture field, one per line, and the other name fields
        // stay unset.
        data.lectureName = joinLines(lessons);
    }
    const auto colours = extractColors(session);
    data.backgroundColor = colours.backgroundColor;
    data.fontColor = colours.fontColor;
    // TimetableExtractor adds the detail under the same id and by the same limit. Change both
    // together, or a reference will lack its text. Exactly 100 units give no reference.
    if (text::utf16Length(joinLines(lessons)) > 100) data.multiSessionRef = "ms_" + std::to_string(session.id);
    data.timeSlot = session.getHour();
    data.dayOfWeek = session.getDay();
    data.duration = 1;
    try {
        const auto collection = session.getTimeCollection();
        const std::int64_t day = session.getDay();
        const std::int64_t slot = session.getHour();
        // The slot is checked against that day's count before the interval is read, since days may
        // differ in length.
        if (collection && day >= 0 && slot >= 0 && slot < collection->getNumSlots(static_cast<int>(day))) {
            data.timeCollectionId = std::to_string(collection->id);
            const auto interval = collection->getInterval(static_cast<int>(day), static_cast<int>(slot));
            if (interval) {
                data.startMinutes = interval->getStartMinutes();
                data.slotDurationMinutes = interval->getDurationMinutes();
                data.durationMinutes = session.getDuration(day, slot);
            }
        }
    } catch (...) {
        // The values read before the failure stay.
    }
    return data;
}

}  // namespace morvalen
