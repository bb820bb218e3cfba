#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>

#include <memory>
#include <string>
#include <vector>

namespace morvalen {

class DataEnvironment;
class ProfileManagementModel;
class ProfileWizardView;

// The profile list (a New button and one card per profile with its summary and its edit,
// duplicate and delete buttons), or in its place the wizard under a back button.
class ProfileManagementView : public Gtk::Box {
public:
    ProfileManagementView(std::shared_ptr<ProfileManagementModel> model, std::shared_ptr<DataEnvironment> environment,
                          std::string assetsDirectory);
    ~ProfileManagementView() override;

    Gtk::Button* newButton() const noexcept { return _new; }
    Gtk::Button* backButton() const noexcept { return _back; }
    ProfileWizardView* wizard() const noexcept { return _wizard; }
    // The summary text of each card, in list order.
    const std::vector<std::string>& cardSummaries() const noexcept { return _summaries; }

private:
    void _rebuild();
    void _rebuildLater();
    std::unique_ptr<Gtk::Widget> _buildList();
    std::unique_ptr<Gtk::Widget> _buildWizard();

    std::shared_ptr<ProfileManagementModel> _model;
    std::shared_ptr<DataEnvironment> _environment;
    std::string _assetsDirectory;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
    std::unique_ptr<Gtk::Widget> _content;
    Gtk::Button* _new = nullptr;
    Gtk::Button* _back = nullptr;
    ProfileWizardView* _wizard = nullptr;
    std::vector<std::string> _summaries;
    std::vector<Gtk::Button*> _edits;
};

}  // namespace morvalen
