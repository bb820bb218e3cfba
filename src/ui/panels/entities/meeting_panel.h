#pragma once

#include <memory>

#include "ui/panels/base_panel.h"

namespace morvalen {

class DataEnvironment;
class MVObject;

// The read-only summary of one meeting: properties, attendees and scheduling ("MeetingPanel");
// shown wherever a configuration names it. Its edit, add and remove buttons have no action yet,
// so they are drawn insensitive.
class MeetingPanel : public BasePanel {
public:
    MeetingPanel(std::shared_ptr<DataEnvironment> environment, std::shared_ptr<MVObject> meeting);
    static void registerPanel();
};

}  // namespace morvalen
