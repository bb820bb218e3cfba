/*
 * Builds a labelled drop-down whose rows stand in the order of _counts, so a row's index leads to
 * its count and back. The model supplies the counts and the first selection; later changes reach
 * the callback through the drop-down's signal.
 */
#include "ui/widgets/session_count_picker.h"

#include <algorithm>

#include "generated/s.h"
#include "ui/widgets/small_pickers_model.h"

namespace morvalen {

SessionCountPicker::SessionCountPicker(int count, int maximum, std::function<void(int)> onChanged)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8), _onChanged(std::move(onChanged)) {
    const S texts = S::of();
    const SessionCountPickerModel model(count, maximum);
    _counts = model.counts();
    set_name("session-count-picker");
    _label.set_text(texts.sessionCountPickerSessionsPerWeek());
    _label.set_xalign(0.0f);
    for (int value : _counts) _dropDown.append(SessionCountPickerModel::label(texts, value));
    // Selected before the handler is connected, so building the picker reports nothing.
    _dropDown.set_active(model.selectedIndex());
    _dropDown.set_name("session-count-dropdown");
    _dropDown.signal_changed().connect([this] {
        const int index = _dropDown.get_active_row_number();
        // The index is -1 while no row is active.
        if (index < 0 || index >= static_cast<int>(_counts.size()) || !_onChanged) return;
        _onChanged(_counts[static_cast<std::size_t>(index)]);
    });
    pack_start(_label, Gtk::PACK_SHRINK);
    pack_start(_dropDown, Gtk::PACK_SHRINK);
    show_all();
}

// A count that is not offered leaves the selection as it is.
void SessionCountPicker::choose(int count) {
    const auto found = std::find(_counts.begin(), _counts.end(), count);
    if (found != _counts.end()) _dropDown.set_active(static_cast<int>(found - _counts.begin()));
}

}  // namespace morvalen
