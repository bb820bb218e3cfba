#pragma once

#include <gtkmm/box.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/label.h>

#include <functional>
#include <memory>

#include "objects/model_fwd.h"
#include "ui/widgets/profile_selection_row_model.h"

namespace morvalen {

class DataEnvironment;

// The teacher's working profile in a drop-down: "None" and the school's teacher profiles. Shows
// nothing for any other entity. Choosing an entry calls back with that profile (none for "None");
// the row itself changes nothing, and building or refreshing it never calls back.
class ProfileSelectionRow : public Gtk::Box {
public:
    using Changed = std::function<void(const std::shared_ptr<ProfessorProfile>& profile)>;

    ProfileSelectionRow(std::shared_ptr<MVObject> entity, std::shared_ptr<DataEnvironment> environment,
                        Changed onProfileChanged, bool flag = false);

    // Reads the profiles and the teacher's choice again.
    void refresh();
    Gtk::ComboBoxText& dropDown() { return _dropDown; }
    const ProfileSelectionChoices& choices() const noexcept { return _choices; }

private:
    std::shared_ptr<MVObject> _entity;
    std::shared_ptr<DataEnvironment> _environment;
    Changed _onProfileChanged;
    ProfileSelectionChoices _choices;
    Gtk::Label _label;
    Gtk::ComboBoxText _dropDown;
    sigc::connection _changed;
};

}  // namespace morvalen
