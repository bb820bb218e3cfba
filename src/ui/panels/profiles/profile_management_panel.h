#pragma once

#include <memory>
#include <string>

#include "ui/panels/base_panel.h"

namespace morvalen {

class ProfileManagementModel;

// The teacher or lecture profiles of the school as a panel ("ProfessorProfile" or
// "LectureProfile"). Each place that shows it makes its own state and model.
class ProfileManagementPanel : public BasePanel {
public:
    ProfileManagementPanel(std::shared_ptr<DataEnvironment> environment, std::string profileType,
                           std::string assetsDirectory);

    const std::string& profileType() const noexcept { return _profileType; }
    // Where the wizard reads its definition from.
    const std::string& assetsDirectory() const noexcept { return _assetsDirectory; }
    std::unique_ptr<BasePanelState> createState() override;

    // Installs the panel's builder and view; the wizard reads its definition under the directory.
    static void registerPanel(const std::string& assetsDirectory);

private:
    std::string _profileType;
    std::string _assetsDirectory;
};

class ProfileManagementPanelState : public BasePanelState {
public:
    explicit ProfileManagementPanelState(std::shared_ptr<ProfileManagementPanel> panel);
    ~ProfileManagementPanelState() override;

    const std::shared_ptr<ProfileManagementModel>& model() const noexcept { return _model; }
    // The tree sends its selection again after a change record; the same list of profiles keeps
    // its view, so an open wizard keeps the typed name and the open sections.
    bool canFollow(const BasePanel& panel) const override;

private:
    std::shared_ptr<ProfileManagementModel> _model;
};

}  // namespace morvalen
