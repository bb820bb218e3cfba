#pragma once

#include <memory>

#include "ui/panels/base_panel.h"

namespace morvalen {

class DataEnvironment;

// The school's "Time Collections" tab: it takes no entity, and each place that shows it hosts its
// own time-collection editor on the document's school.
class TimeCollectionPanel : public BasePanel {
public:
    explicit TimeCollectionPanel(std::shared_ptr<DataEnvironment> environment);

    // Installs the panel's builder in the panel factory and its view in the panel views.
    static void registerPanel();
};

}  // namespace morvalen
