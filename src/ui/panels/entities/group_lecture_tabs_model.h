#pragma once

#include <vector>

#include "objects/model_fwd.h"
#include "ui/panels/panel_descriptor.h"

namespace morvalen {

// Which tabs the tabbed views of a group lecture and a group sub-lecture show, in order.
namespace group_lecture_tabs {

// Timetable (taken), Options (always), Professors and Rooms (taken, not a multi-lecture),
// Relationships (taken), Synchronisation (taken and synchronised).
std::vector<PanelDescriptor> forGroupLecture(const GroupLecture& lecture);
// Options (always), Professors and Rooms (while the group takes the sub-lecture).
std::vector<PanelDescriptor> forGroupSubLecture(const GroupSubLecture& subLecture);
// The tab to show after the set changed: the one of the panel type shown before, else the first.
int keptTab(const std::vector<PanelDescriptor>& before, int shown, const std::vector<PanelDescriptor>& after);

}  // namespace group_lecture_tabs
}  // namespace morvalen
