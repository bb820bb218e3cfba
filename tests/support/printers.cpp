/*
 * Writes a problem or a session as one line of readable text, the pointer overload passing a set
 * session on to the reference overload.
 */
#include "support/printers.h"

#include <ostream>

#include "feedback/timetable_problem.h"
#include "objects/sessions/session.h"

namespace morvalen {

void PrintTo(const TimetableProblem& problem, std::ostream* out) {
    *out << problem.toString();
}

void PrintTo(const Session& session, std::ostream* out) {
    *out << session.className() << "(id " << session.id << ", day " << session.day << ", hour " << session.hour
         << ", length " << session.getLength() << ")";
}

void PrintTo(const std::shared_ptr<Session>& session, std::ostream* out) {
    // A null pointer gets its own words, since the call below dereferences it.
    if (!session) {
        *out << "null session";
        return;
    }
    PrintTo(*session, out);
}

}  // namespace morvalen
