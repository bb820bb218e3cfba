#pragma once

// For the benches that show panels: they register the program's own panels (the function the
// application calls) and fail loudly when a panel they show is not one of them.

#include <cstdio>
#include <string>

#include "ui/panels/panel_views.h"

namespace morvalen::bench {

// False, with a line on standard error, when the panel has no view of the program's: the bench
// would measure an empty page.
inline bool shownAsTheProgramShowsIt(const PanelView& view, const std::string& panelType) {
    if (view.widget) return true;
    std::fprintf(stderr, "FAILED: panel %s has no view of the program's own\n", panelType.c_str());
    return false;
}

// The bench's exit status: 2, with the panel types named on standard error, when any panel fell
// back to the "not implemented" page; else `status`.
inline int programPanelsStatus(const char* bench, int status = 0) {
    const auto& placeholders = PanelViews::placeholderTypes();
    if (placeholders.empty()) return status;
    std::fprintf(stderr, "%s: FAILED: panels fell back to the \"not implemented\" page:\n", bench);
    for (const auto& type : placeholders) std::fprintf(stderr, "  %s\n", type.c_str());
    return 2;
}

}  // namespace morvalen::bench
