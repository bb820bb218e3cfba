#pragma once

#include <gtkmm/eventbox.h>
#include <gtkmm/image.h>
#include <gtkmm/layout.h>
#include <gtkmm/scrolledwindow.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "feedback/timetable_problem.h"
#include "generated/s.h"
#include "ui/problems/problem_list_layout.h"

namespace Gtk {
class Image;
class Label;
}  // namespace Gtk

namespace morvalen {

// The problems in a scrolled list that builds widgets only for the rows in view (and a few
// beyond), so thousands of problems refilter within a frame. A click on a row reports it.
class ProblemListView : public Gtk::ScrolledWindow {
public:
    using Activated = std::function<void(const TimetableProblem&)>;

    explicit ProblemListView(Activated onActivate);
    ~ProblemListView() override;

    void setProblems(std::vector<TimetableProblem> problems, const S& texts);
    std::size_t rowCount() const { return _problems.size(); }
    // Rows with a widget now.
    std::size_t builtRowCount() const { return _rows.size(); }
    // The widget of a row in view, or null.
    Gtk::EventBox* rowWidget(std::size_t row) const;
    const problems_view::ProblemRow& rowContent(std::size_t row) const { return _content.at(row); }
    void activate(std::size_t row);

private:
    // The widgets of one row; reused for another row when it scrolls out of view.
    struct RowWidgets {
        Gtk::EventBox box;
        Gtk::Image* icon = nullptr;
        Gtk::Label* title = nullptr;
        Gtk::Label* description = nullptr;
        Gtk::Label* entity = nullptr;
        std::size_t row = 0;
    };

    void _relayout();
    void _syncRows();
    // Every row widget out of view (a new list or new heights).
    void _releaseAll();
    std::unique_ptr<RowWidgets> _makeRow();
    void _fill(RowWidgets& widgets, std::size_t row);

    Activated _onActivate;
    Gtk::Layout _layout;
    std::vector<TimetableProblem> _problems;
    std::vector<problems_view::ProblemRow> _content;
    std::vector<int> _lines;
    problems_view::ProblemListLayout _geometry;
    std::map<std::size_t, std::unique_ptr<RowWidgets>> _rows;
    std::vector<std::unique_ptr<RowWidgets>> _spare;
    int _width = 0;
    // The description font's average character width; 0 until measured.
    double _charWidth = 0;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace morvalen
