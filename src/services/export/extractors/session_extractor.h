#pragma once

#include <string>

#include "export/session_lessons.h"
#include "services/export/export_records.h"

namespace morvalen {

class MVObject;
class Session;

// One placed session of one owner's timetable as a record with its texts and colours.
class SessionExtractor {
public:
    // Its `duration` is 1 until the timetable extractor sets it.
    SessionData extractSession(Session& session, const MVObject* owner) const;
    // The lesson lines joined by "\n".
    std::string extractSessionText(Session& session, const MVObject* owner) const;
    ColorData extractColors(const Session& session) const;

    // The colours of a lecture colour text: a valid CSS colour and a readable text colour on it.
    static ColorData colorsOf(const std::string& colourText);
    static std::string lessonLine(const SessionLesson& lesson);
    static std::string ensureValidCssColor(const std::string& text);
};

}  // namespace morvalen
