/*
 * Shows a label and a drop-down filled from ProfileSelectionChoices, and hands the picked profile
 * to the callback. The drop-down's row number is the index into the profiles, so both must be
 * filled from the same choices.
 */
#include "ui/widgets/profile_selection_row.h"

#include <gtkmm.h>

#include "generated/s.h"

namespace morvalen {

ProfileSelectionRow::ProfileSelectionRow(std::shared_ptr<MVObject> entity, std::shared_ptr<DataEnvironment> environment,
                                         Changed onProfileChanged, bool /*flag*/)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8),
      _entity(std::move(entity)),
      _environment(std::move(environment)),
      _onProfileChanged(std::move(onProfileChanged)) {
    set_name("profile-selection-row");
    _dropDown.set_name("profile-selection-drop-down");
    _label.set_text(S::of().profileSelectionRowProfileLabel());
    pack_start(_label, Gtk::PACK_SHRINK);
    pack_start(_dropDown, Gtk::PACK_EXPAND_WIDGET);
    refresh();
    // Connected once the entry is set, so building reports no choice.
    _changed = _dropDown.signal_changed().connect([this] {
        const int index = _dropDown.get_active_row_number();
        // An emptied drop-down reports row -1, which is no choice. Row 0 passes and hands over a
        // null profile.
        if (index < 0 || index >= static_cast<int>(_choices.profiles.size())) return;
        if (_onProfileChanged) _onProfileChanged(_choices.profiles[static_cast<std::size_t>(index)]);
    });
}

void ProfileSelectionRow::refresh() {
    // On the first call, from the constructor, the connection is still empty and blocking it does
    // nothing. The earlier state is put back rather than plainly unblocked.
    const bool blocked = _changed.blocked();
    _changed.block();
    _choices = ProfileSelectionChoices::of(S::of(), _entity);
    _dropDown.remove_all();
    for (const auto& label : _choices.labels) _dropDown.append(label);
    if (_choices.shown) _dropDown.set_active(_choices.active);
    _changed.block(blocked);
    set_visible(_choices.shown);
    // Keeps a parent's show_all() from revealing a hidden row. It also skips the children, hence
    // their own show() calls.
    set_no_show_all(!_choices.shown);
    _label.show();
    _dropDown.show();
}

}  // namespace morvalen
