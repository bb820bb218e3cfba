#pragma once

#include <memory>
#include <string>
#include <vector>

#include "objects/model_fwd.h"

namespace morvalen {

class MVObject;
class Session;

// What a timetable cell shows of one lecture of a session, for one owner.
struct SessionLesson {
    std::string group;      // may be empty
    std::string lecture;    // never empty
    std::string professor;  // teacher names joined by ", "
    std::string room;       // room names joined by ", "

    friend bool operator==(const SessionLesson&, const SessionLesson&) = default;
};

// Every export labels a session through these, so the web page, the workbook and the PDF files
// agree. They read the model tolerantly: a missing or failing read gives the empty fallback, and
// none of them throws.

// The lessons of the session for the owner (a student group, teacher or room; null for none), in
// order, distinct by lecture label.
std::vector<SessionLesson> ownerLessons(Session& session, const MVObject* owner = nullptr);
// The display texts of one lesson with the owner's own label left out.
std::vector<std::string> lessonParts(const SessionLesson& lesson, const std::string& ownerLabel);
// The session's lecture object (its parent lecture, else its lecture), or null.
std::shared_ptr<MVObject> lectureOf(const Session& session);
// Whether the owner is among the session's resources; true without an owner.
bool sessionBelongsTo(Session& session, const MVObject* owner);
// Whether the session is read as the sum of its child sessions' lessons. A multi-session without
// children reads as a session of its own lecture.
bool isMultiSession(const Session& session);

}  // namespace morvalen
