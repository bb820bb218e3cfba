/*
 * Builds a distribution picker once, in its constructor, in one of two forms that the model
 * decides: a fixed text with a note under it, or a labelled drop-down with an error line when the
 * model reports a problem. _fixed keeps which form was built, and the accessors answer by it. A
 * later pick only goes out through _onChanged; the error line stays as it was built.
 */
#include "ui/widgets/distribution_dropdown.h"

#include <glibmm/markup.h>
#include <gtkmm/frame.h>

#include <algorithm>

#include "generated/s.h"
#include "ui/widgets/small_pickers_model.h"

namespace morvalen {

// The model lives only during construction, so what is needed later is copied into _choices and
// the labels. onChanged may be empty.
DistributionDropdown::DistributionDropdown(int count, const std::string& distribution,
                                           std::function<void(const std::string&)> onChanged)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4), _onChanged(std::move(onChanged)) {
    const S texts = S::of();
    const DistributionDropdownModel model(count, distribution);
    set_name("distribution-dropdown");
    _label.set_text(texts.distributionDropdownSessionDistribution());
    _label.set_xalign(0.0f);
    _fixed = model.fixedForm();
    // This form returns early and leaves _choices empty, so choices() gives an empty list and
    // choose() does nothing.
    if (_fixed) {
        pack_start(_label, Gtk::PACK_SHRINK);
        auto* box = Gtk::make_managed<Gtk::Frame>();
        box->get_style_context()->add_class("mv-fixed-distribution");
        _fixedText.set_text(model.fixedText());
        _fixedText.set_xalign(0.0f);
        _fixedText.set_margin_top(6);
        _fixedText.set_margin_bottom(6);
        _fixedText.set_margin_start(8);
        _fixedText.set_margin_end(8);
        _fixedText.get_style_context()->add_class("mv-muted");
        box->add(_fixedText);
        pack_start(*box, Gtk::PACK_SHRINK);
        _note.set_markup("<i>" + Glib::Markup::escape_text(texts.distributionDropdownStandardEnforced()) + "</i>");
        _note.set_xalign(0.0f);
        _note.get_style_context()->add_class("mv-body-small");
        pack_start(_note, Gtk::PACK_SHRINK);
        show_all();
        return;
    }
    _choices = model.choices();
    const std::string shown = model.shown();
    // Appended in the order of _choices, so a row number in the drop-down is also an index into
    // _choices.
    for (const auto& choice : _choices) _dropDown.append(choice);
    const auto found = std::find(_choices.begin(), _choices.end(), shown);
    if (found != _choices.end()) {
        _dropDown.set_active(static_cast<int>(found - _choices.begin()));
    } else {
        _dropDown.append(shown);
        _dropDown.set_active(0);
        _dropDown.set_sensitive(false);
    }
    _dropDown.set_name("distribution-choice");
    // Connected after the first set_active, so building the widget reports nothing. The range
    // check covers -1 for no active row, and an appended row that has no counterpart in _choices.
    _dropDown.signal_changed().connect([this] {
        const int index = _dropDown.get_active_row_number();
        if (index < 0 || index >= static_cast<int>(_choices.size()) || !_onChanged) return;
        _onChanged(_choices[static_cast<std::size_t>(index)]);
    });
    _row.set_tooltip_text(texts.distributionDropdownTooltip());
    _row.pack_start(_label, Gtk::PACK_SHRINK);
    _row.pack_start(_dropDown, Gtk::PACK_SHRINK);
    pack_start(_row, Gtk::PACK_SHRINK);
    // Without a problem _error keeps no text and is not packed, which is why errorText() is then
    // empty.
    if (const auto problem = model.error(texts)) {
        _error.set_text(*problem);
        _error.set_xalign(0.0f);
        _error.set_line_wrap(true);
        _error.set_name("distribution-error");
        _error.get_style_context()->add_class("mv-error-text");
        pack_start(_error, Gtk::PACK_SHRINK);
    }
    show_all();
}

std::string DistributionDropdown::errorText() const {
    return _fixed ? std::string() : std::string(_error.get_text());
}

std::string DistributionDropdown::fixedText() const {
    return _fixed ? std::string(_fixedText.get_text()) : std::string();
}

// Goes through set_active, so the changed handler reports it like a pick by the user. A text that
// is not among the choices is ignored.
void DistributionDropdown::choose(const std::string& distribution) {
    const auto found = std::find(_choices.begin(), _choices.end(), distribution);
    if (found != _choices.end()) _dropDown.set_active(static_cast<int>(found - _choices.begin()));
}

}  // namespace morvalen
