#include "objects/multi_session_sorter.h"

#include <set>

#include "objects/not_implemented.h"
#include "objects/professor.h"
#include "objects/sessions/session.h"
#include "objects/student_group.h"

namespace morvalen {

MultiSessionSorter::MultiSessionSorter(const std::vector<std::shared_ptr<Session>>& sessions,
                                       std::shared_ptr<Professor> professor)
    : _professor(std::move(professor)) {
    std::set<std::int64_t> seen;
    for (const auto& session : sessions) {
        if (session && seen.insert(session->id).second) _sessions.push_back(session);
    }
}

std::vector<MultiSessionSummaryRow> MultiSessionSorter::getSessionsSorted() const {
    notImplementedYet("MultiSessionSorter::getSessionsSorted");
}

bool MultiSessionSorter::_isSameGroups(const std::vector<std::shared_ptr<StudentGroup>>& a,
                                       const std::vector<std::shared_ptr<StudentGroup>>& b) {
    if (a.size() != b.size()) return false;
    for (const auto& group : a) {
        bool found = false;
        for (const auto& other : b) {
            if (other->id == group->id) {
                found = true;
                break;
            }
        }
        if (!found) return false;
    }
    return true;
}

}  // namespace morvalen
