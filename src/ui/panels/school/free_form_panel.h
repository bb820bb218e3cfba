#pragma once

#include <memory>
#include <string_view>

#include "ui/panels/base_panel.h"

namespace morvalen {

class DataEnvironment;
class Directories;
class FreeFormModel;

// The school's notes and logo ("FreeFormPanel", the school's "Comments" tab).
class FreeFormPanel : public BasePanel {
public:
    FreeFormPanel(std::shared_ptr<DataEnvironment> environment, std::shared_ptr<const Directories> directories);

    // A FlowPanelState<FreeFormModel>.
    std::unique_ptr<BasePanelState> createState() override;
    std::shared_ptr<FreeFormModel> createModel() const;
    // directories: where the logos folder lies; none for the XDG folders.
    static void registerPanel(std::shared_ptr<const Directories> directories = nullptr);

private:
    std::shared_ptr<const Directories> _directories;
};

// Whether the bytes decode as a picture the toolkit can show; safe on a worker thread.
bool logoLoadsAsPicture(std::string_view bytes);

}  // namespace morvalen
