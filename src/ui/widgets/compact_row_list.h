#pragma once

#include <gtkmm/eventbox.h>
#include <gtkmm/layout.h>
#include <gtkmm/scrolledwindow.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Gtk {
class Image;
class Label;
}  // namespace Gtk

namespace morvalen {

// A scrolled list of dense rows of one height that builds widgets only for the rows in view (and
// a few beyond), so lists of thousands refill within a frame. Each row shows a title, an optional
// suffix after it in small italics, an optional second line and an optional trailing icon; a
// selected row wears the style class "selected". A press on a row reports its index.
class CompactRowList : public Gtk::ScrolledWindow {
public:
    struct Row {
        std::string title;
        std::string suffix;
        std::string detail;
        std::string trailingIcon;
        bool selected = false;
    };
    using Source = std::function<Row(std::size_t index)>;
    using Pressed = std::function<void(std::size_t index)>;

    CompactRowList(int rowHeight, Pressed onPress);
    ~CompactRowList() override;

    // The list now has count rows, each read from source when it comes into view.
    void setRows(std::size_t count, Source source);
    std::size_t rowCount() const noexcept { return _count; }
    int rowHeight() const noexcept { return _rowHeight; }
    // Rows with a widget now.
    std::size_t builtRowCount() const { return _rows.size(); }
    // The widget of a row in view, or null.
    Gtk::EventBox* rowWidget(std::size_t row) const;
    // Scrolls so the row is in view.
    void scrollTo(std::size_t row);

private:
    struct RowWidgets {
        Gtk::EventBox box;
        Gtk::Label* title = nullptr;
        Gtk::Label* suffix = nullptr;
        Gtk::Label* detail = nullptr;
        Gtk::Image* icon = nullptr;
        std::size_t row = 0;
    };

    void _syncRows();
    void _releaseAll();
    std::unique_ptr<RowWidgets> _makeRow();
    void _fill(RowWidgets& widgets, std::size_t row);

    int _rowHeight;
    Pressed _onPress;
    Gtk::Layout _layout;
    std::size_t _count = 0;
    Source _source;
    std::map<std::size_t, std::unique_ptr<RowWidgets>> _rows;
    std::vector<std::unique_ptr<RowWidgets>> _spare;
    int _width = 0;
};

}  // namespace morvalen
