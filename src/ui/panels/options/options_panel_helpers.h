#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ui/panels/options/options_chip_flow.h"
#include "ui/panels/options/options_panel_rows.h"

namespace Gtk {
class Box;
class Widget;
}  // namespace Gtk

namespace morvalen {

class ChoiceButton;

// The widgets every options page is made of: a header bar with the page's title above a
// scrolling body of titled sections, each a card of rows. Every builder returns a managed widget
// that its container takes.
class OptionsPanelHelpers {
public:
    OptionsPanelHelpers() = delete;

    // The whole page: the header above a vertically scrolling column of at most 800 pixels,
    // centred, holding the sections one below the other.
    // column, when given, receives the column of sections (a page that keeps its widgets adds and
    // removes sections there).
    static Gtk::Widget* buildOptionsForm(const std::string& title, const std::vector<Gtk::Widget*>& sections,
                                         Gtk::Box** column = nullptr);
    static Gtk::Widget* buildOptionsHeader(const std::string& title);
    // The title (and an optional muted line under it) above a card holding the rows.
    static Gtk::Widget* buildOptionSection(const std::string& title, const std::vector<Gtk::Widget*>& rows,
                                           const std::optional<std::string>& subtitle = std::nullopt);
    // A row of a section's card known by a key that stands for everything the row shows: a row
    // with the same key shows the same.
    struct KeyedRow {
        std::string key;
        std::function<Gtk::Widget*()> build;
    };
    // Makes the card of a section (from buildOptionSection) hold these rows in this order: a row
    // whose key the card already holds stays as it is, the others are built, and rows of keys no
    // longer given go. A change in one row of a long card builds that row only.
    static void syncSectionRows(Gtk::Widget& section, const std::vector<KeyedRow>& rows);
    // The drop-down at the end of a row from buildDropdownOption.
    static ChoiceButton* rowChoice(Gtk::Widget& row);
    // A list row: the title (and subtitle) with a drop-down at its end; onChosen gets the index.
    template <typename Value>
    static Gtk::Widget* buildDropdownOption(const OptionDropdown<Value>& dropdown, const std::string& title,
                                            const std::optional<std::string>& subtitle, const std::string& name,
                                            std::function<void(std::optional<Value>)> onChosen,
                                            bool boldTitle = false) {
        std::vector<std::pair<std::string, bool>> entries;
        for (const auto& entry : dropdown.entries) entries.emplace_back(entry.label, entry.italic);
        return _dropdownRow(
            entries, dropdown.selected, dropdown.enabled, title, subtitle, name,
            [dropdown, onChosen = std::move(onChosen)](int index) { onChosen(dropdown.valueAt(index)); }, boldTitle);
    }
    // A list row with a short numeric field at its end, showing the value; it stores nothing, so
    // it is drawn insensitive.
    static Gtk::Widget* buildNumberOption(const FixedNumberRow& row, const std::string& name);
    // A switch list row; without onToggled it stores nothing and is drawn insensitive.
    static Gtk::Widget* buildSwitchOption(const std::string& title, const std::optional<std::string>& subtitle,
                                          bool value, const std::string& name,
                                          std::function<void(bool)> onToggled = {});
    // A page of fixed rows (the multi-lecture's and the meeting's options).
    static Gtk::Widget* buildFixedPage(const FixedOptionsPage& page);
    // A title and subtitle column, as the rows show them. The subtitle wraps; the title wraps
    // unless wrapTitle is false (a fixed short title, laid out once per measure).
    static Gtk::Widget* buildRowTexts(const std::string& title, const std::optional<std::string>& subtitle,
                                      bool subtitleIsError = false, bool boldTitle = false, bool wrapTitle = true);
    // Rounded toggle chips that wrap from line to line, drawn in one widget (an OptionsChipFlow).
    static Gtk::Widget* buildChipFlow(std::vector<OptionsChipFlow::Chip> chips, const std::string& name);

private:
    static Gtk::Widget* _dropdownRow(const std::vector<std::pair<std::string, bool>>& entries, int selected,
                                     bool enabled, const std::string& title, const std::optional<std::string>& subtitle,
                                     const std::string& name, std::function<void(int)> onChosen, bool boldTitle);
};

}  // namespace morvalen
