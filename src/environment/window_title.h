#pragma once

#include <memory>
#include <string>

namespace morvalen {

class DocumentWindow;
class MVObject;

// The title bar text of a document window, from its tree selection: "Timetable" with nothing
// selected, a branch node's label, the one selected entity's title, or "Multiple items". Fixed
// English texts; it never fails.
std::string windowTitle(const DocumentWindow& window);
// The title of one selected entity ("Timetable" for none, "Unnamed" when it offers no text).
std::string entityTitle(const std::shared_ptr<MVObject>& entity);
// The label of a branch node of the school tree ("school" is the school's name).
std::string branchNodeLabel(const std::string& entityType, const DocumentWindow& window);

}  // namespace morvalen
