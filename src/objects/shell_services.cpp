/*
 * Connects the school model to the shell through two process-wide slots: the maker of generated
 * lecture sessions and a window-refresh callback, skipped while it is empty.
 */
#include "objects/shell_services.h"

#include <memory>

#include "objects/school.h"
#include "objects/sessions/simple_lecture_session.h"

namespace morvalen::shell {

void installLectureSessionFactory() {
    School::sessionFactory() = [] { return std::make_shared<SimpleLectureSession>(); };
}

WindowRefresh& windowRefreshHook() {
    static WindowRefresh hook;
    return hook;
}

void refreshAllWindows() {
    if (const auto& hook = windowRefreshHook()) hook();
}

}  // namespace morvalen::shell
