#pragma once

#include <string>
#include <string_view>

namespace morvalen {

// The desktop theme's icon for an icon name of the configurations and dialogs ("person",
// "meeting_room", "event", …); a generic one for a name the table does not know.
std::string themeIconName(std::string_view configurationIcon);

}  // namespace morvalen
