#pragma once

#include <gtkmm/box.h>
#include <gtkmm/entry.h>

#include <memory>
#include <string>

#include "objects/model_fwd.h"

namespace Gtk {
class Switch;
}

namespace morvalen {

class DataEnvironment;
class ProfileWizardModel;

// The profile wizard on screen: a progress indicator while the definition is read, then the
// title, the name field and one card per section with its switch and, when on, its inputs.
class ProfileWizardView : public Gtk::Box {
public:
    ProfileWizardView(std::shared_ptr<DataEnvironment> environment, std::string profileType,
                      std::shared_ptr<Profile> profile, std::string assetsDirectory);
    ~ProfileWizardView() override;

    const std::shared_ptr<ProfileWizardModel>& model() const noexcept { return _model; }
    Gtk::Entry* nameField() const noexcept { return _name; }
    // The switch of the section of that top-step id, else null.
    Gtk::Switch* sectionSwitch(int id) const;
    // The field of the input labelled so, else null.
    Gtk::Entry* inputField(const std::string& label) const;

private:
    void _rebuild();
    void _rebuildLater();
    void _openTimePicker(Gtk::Entry& field, std::size_t step, std::size_t input);

    std::shared_ptr<ProfileWizardModel> _model;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
    std::unique_ptr<Gtk::Widget> _content;
    // Lives as long as the current content.
    std::shared_ptr<bool> _built;
    Gtk::Entry* _name = nullptr;
    std::vector<std::pair<int, Gtk::Switch*>> _switches;
    std::vector<std::pair<std::string, Gtk::Entry*>> _fields;
    bool _rebuildPending = false;
};

}  // namespace morvalen
