#pragma once

#include <memory>
#include <vector>

#include "ui/panels/base_panel.h"

namespace Gtk {
class Window;
}

namespace morvalen {

class DataEnvironment;
class ItineraryModel;

// The selected lectures as a sequence of numbered cards ("ItineraryPanel"); shown wherever a
// configuration names it.
class ItineraryPanel : public BasePanel {
public:
    ItineraryPanel(std::shared_ptr<DataEnvironment> environment, std::shared_ptr<SelectedEntities> lectures);

    std::shared_ptr<ItineraryModel> createModel() const;
    std::unique_ptr<BasePanelState> createState() override;
    static void registerPanel();

    // The sort or details dialog on screen, if any (tests answer it).
    static Gtk::Window* openDialog();
};

}  // namespace morvalen
